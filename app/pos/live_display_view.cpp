/*
 * Draws a live display and rebuilds its content when something on it has changed. The display's
 * changed() signal leads to render(), which updates the bar and error line in place and then calls
 * renderBody(); that compares a key made of mode, state and payload with the last one and builds a
 * new page for the scroll area if they differ. The first show starts the polling, and the
 * destructor stops it. Full-screen state is kept here as well, so that leaving restores the window
 * as it was.
 */
#include "pos/live_display_view.h"

#include "core/records.h"
#include "pos/live_display.h"
#include "pos/service_boards.h"
#include "records/record_details.h"
#include "ui/card.h"
#include "ui/controls.h"
#include "ui/flow_layout.h"
#include "ui/screen_bar.h"
#include "ui/spinner.h"
#include "ui/theme.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

namespace brovana {

namespace {

// The width counted for one ticket when the number of columns is worked out. The cards themselves
// stretch to fill the row, down to a minimum of 280.
constexpr int ticketWidth = 340;
constexpr int bodyMargin = 32;
// How many times customerBody() opens the record groups it finds. Each pass searches again, so
// groups that appear when a parent opens are reached by the next pass.
constexpr int expandedLevels = 3;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Type for a wall screen: everything on the display is read from a distance.
QString displayStyle(const ui::ColorScheme& s) {
    // The rules match on the display-text property that displayLabel() sets, so a new role needs a
    // rule here; a label without a matching one gets the plain 20px. The six colours fill %1 to %6
    // in the order given below.
    return QStringLiteral(R"(
QLabel { font-size: 20px; }
QLabel[display-text="name"] { font-size: 36px; font-weight: 700; }
QLabel[display-text="ticket"] { font-size: 26px; font-weight: 700; }
QLabel[display-text="notes"] { font-size: 19px; font-style: italic; color: %1; }
QLabel[display-text="section"] { font-size: 30px; font-weight: 700; }
QLabel[display-text="muted"] { font-size: 20px; color: %1; }
QLabel[display-text="token"] { font-size: 48px; font-weight: 800; color: %2; background: %3;
    border-radius: 20px; padding: 14px 30px; }
QLabel[display-text="token-next"] { font-size: 40px; font-weight: 700; background: %4;
    border-radius: 20px; padding: 12px 26px; }
QLabel[display-text="error"] { font-size: 20px; color: %5; background: %6; border-radius: 10px;
    padding: 10px 14px; }
QLabel[text-style="caption"] { font-size: 16px; }
QToolButton#record-details-toggle { font-size: 19px; }
QPushButton[display-action="advance"] { font-size: 20px; padding: 12px 22px; border-radius: 24px; }
)")
        .arg(s.onSurfaceVariant.name(), s.onPrimaryContainer.name(), s.primaryContainer.name(),
             s.surfaceContainerHigh.name(), s.onErrorContainer.name(), s.errorContainer.name());
}

QLabel* displayLabel(const QString& text, const char* role) {
    auto* l = new QLabel(text);
    // The property is set before the label is first shown, because a style sheet does not look
    // again at a property changed later. A null role is allowed and gives an empty one, which no
    // rule matches.
    l->setProperty("display-text", QString::fromLatin1(role));
    l->setWordWrap(true);
    return l;
}

QString timeOfDay(Instant at) {
    return QDateTime::fromMSecsSinceEpoch(epochMillis(at)).toString(QStringLiteral("h:mm:ss AP"));
}

QWidget* ticketCard(LiveNativeDisplay& display, const Json& ticket) {
    const std::string id = label(ticket.value("id", Json()));
    auto* card = new ui::Card(nullptr, 18);
    card->setObjectName(QStringLiteral("display-ticket"));
    card->setProperty("orderId", qs(id));
    card->setMinimumWidth(280);
    card->body()->setSpacing(8);
    card->body()->addWidget(
        displayLabel(qs(id + " · " + label(ticket.value("status", Json()))), "ticket"));
    for (const std::string& line : itemLines(ticket))
        card->body()->addWidget(displayLabel(qs(line), "line"));
    const std::string notes = label(ticket.value("notes", Json()));
    if (!notes.empty())
        card->body()->addWidget(displayLabel(qs(notes), "notes"));
    card->body()->addStretch();
    auto* advance =
        ui::button(QStringLiteral("Advance ticket"), "filled", QStringLiteral("advance-ticket"));
    advance->setProperty("display-action", QStringLiteral("advance"));
    advance->setProperty("orderId", qs(id));
    advance->setAccessibleName(QStringLiteral("Advance ticket ") + qs(id));
    // While a status is being sent, the buttons are disabled; renderBody() builds the page again
    // when that ends, which enables them.
    advance->setEnabled(!display.advancing());
    // The id is copied into the handler, as the local one is gone by the time of the click. With
    // the display as context, the connection ends when the display does.
    QObject::connect(advance, &QPushButton::clicked, &display,
                     [&display, id] { QCoro::connect(display.advance(id), &display, [] {}); });
    card->body()->addWidget(advance, 0, Qt::AlignLeft);
    return card;
}

QWidget* tokenSection(const QString& heading, const std::vector<std::string>& tokens,
                      const char* role, const QString& objectName) {
    auto* section = new QWidget;
    section->setObjectName(objectName);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(displayLabel(heading, "section"));
    if (tokens.empty()) {
        column->addWidget(displayLabel(QStringLiteral("No tokens"), "muted"));
        return section;
    }
    auto* chips = new QWidget;
    auto* flow = new ui::FlowLayout(chips, 16);
    for (const std::string& token : tokens) {
        auto* chip = displayLabel(qs(token), role);
        chip->setObjectName(QStringLiteral("display-token"));
        chip->setWordWrap(false);
        chip->setAlignment(Qt::AlignCenter);
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    return section;
}

} // namespace

LiveDisplayView::LiveDisplayView(LiveNativeDisplay& display, QWidget* parent)
    : QWidget(parent)
    , m_display(display)
    , m_bar(new ui::ScreenBar(display.target().title))
    , m_updated(ui::label({}, "caption"))
    , m_refresh(ui::button(QStringLiteral("Refresh"), "tonal", QStringLiteral("display-refresh")))
    , m_fullScreen(ui::button({}, "outlined", QStringLiteral("display-full-screen")))
    , m_error(displayLabel({}, "error"))
    , m_scroll(new QScrollArea) {
    setObjectName(QStringLiteral("live-display"));
    setProperty("surface", QStringLiteral("page"));
    // A plain QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(displayStyle(ui::ColorScheme::brovana()));

    m_updated->setObjectName(QStringLiteral("display-updated"));
    m_bar->addTrailing(m_updated);
    m_bar->addTrailing(m_refresh);
    m_bar->addTrailing(m_fullScreen);
    m_error->setObjectName(QStringLiteral("display-error"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    auto* errorRow = new QVBoxLayout;
    errorRow->setContentsMargins(bodyMargin, 12, bodyMargin, 0);
    errorRow->addWidget(m_error);
    layout->addLayout(errorRow);
    layout->addWidget(m_scroll, 1);

    // Both shortcuts stay connected; Escape does nothing unless this view itself made the window
    // full screen.
    auto* f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(f11, &QShortcut::activated, this, &LiveDisplayView::toggleFullScreen);
    connect(escape, &QShortcut::activated, this, &LiveDisplayView::leaveFullScreen);
    connect(m_fullScreen, &QPushButton::clicked, this, &LiveDisplayView::toggleFullScreen);
    connect(m_refresh, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_display.refresh(), this, [] {}); });
    connect(m_bar, &ui::ScreenBar::backRequested, this, &LiveDisplayView::closeRequested);
    connect(&m_display, &LiveNativeDisplay::changed, this, &LiveDisplayView::render);
    render();
}

LiveDisplayView::~LiveDisplayView() {
    // The display has to be alive here. One that is a child of the view still is, since QObject
    // deletes children after this destructor has run.
    m_display.stop();
    leaveFullScreen();
}

void LiveDisplayView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Hiding and showing the view again does not start another poll, and polling goes on while it
    // is hidden.
    if (!m_started) {
        m_started = true;
        m_display.start();
    }
}

void LiveDisplayView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // For a width of 1100 this is (1100 - 64) / 340, so 3 columns; a narrow window still gets one.
    const int columns = std::max(1, (width() - 2 * bodyMargin) / ticketWidth);
    if (columns != m_columns && m_display.mode() == DisplayMode::Kitchen) {
        m_columns = columns;
        // The key does not hold the column count, so without clearing it renderBody() would find
        // nothing changed and keep the old grid.
        m_bodyKey.clear();
        renderBody();
    }
}

void LiveDisplayView::toggleFullScreen() {
    if (m_madeFullScreen) {
        leaveFullScreen();
        return;
    }
    QWidget* top = window();
    // The earlier state is kept so that a maximized window is maximized again afterwards.
    m_stateBeforeFullScreen = top->windowState();
    top->setWindowState(m_stateBeforeFullScreen | Qt::WindowFullScreen);
    m_madeFullScreen = true;
    render();
}

void LiveDisplayView::leaveFullScreen() {
    if (!m_madeFullScreen)
        return;
    m_madeFullScreen = false;
    window()->setWindowState(m_stateBeforeFullScreen & ~Qt::WindowFullScreen);
    render();
}

void LiveDisplayView::render() {
    // The time of the last good poll stays up while a new one runs or after one has failed;
    // "Loading…" can show just until the first good answer.
    const auto& last = m_display.lastRefreshed();
    m_updated->setText(last ? QStringLiteral("Updated ") + timeOfDay(*last)
                            : (m_display.refreshing() ? QStringLiteral("Loading…")
                                                      : QStringLiteral("Not updated yet")));
    m_refresh->setEnabled(!m_display.refreshing());
    m_fullScreen->setText(m_madeFullScreen ? QStringLiteral("Exit full screen")
                                           : QStringLiteral("Full screen"));
    m_fullScreen->setToolTip(QStringLiteral("F11"));
    m_error->setText(qs(m_display.error()));
    m_error->setVisible(!m_display.error().empty());
    renderBody();
}

void LiveDisplayView::renderBody() {
    // The spinner is for the time before the first result. After a failed first poll the error
    // line is up, and the page is drawn from the empty payload.
    const bool waiting = !m_display.lastRefreshed() && m_display.error().empty();
    // Whatever changes the page has to be in this key. A poll emits changed() twice; with the same
    // payload the key stays equal, and the page keeps its scroll position and opened records.
    // Example: a kitchen that is sending a status has "0a" before the payload's text.
    const std::string key = std::to_string(static_cast<int>(m_display.mode())) +
                            (waiting ? "w" : "") + (m_display.advancing() ? "a" : "") +
                            m_display.payload().dump();
    if (key == m_bodyKey)
        return;
    m_bodyKey = key;
    // takeWidget() gives the old page back to this code, which then must delete it. That waits for
    // the event loop, because a click on "Advance ticket" in that page can lead here while the
    // button is still handling it.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(bodyMargin, 20, bodyMargin, bodyMargin);
    column->setSpacing(20);
    if (waiting) {
        column->addStretch();
        column->addWidget(new ui::Spinner(40, ui::ColorScheme::brovana().primary), 0,
                          Qt::AlignCenter);
        column->addStretch();
        m_scroll->setWidget(page);
        return;
    }
    auto* name = displayLabel(qs(m_display.restaurantName()), "name");
    name->setObjectName(QStringLiteral("display-restaurant"));
    name->setVisible(!name->text().isEmpty());
    column->addWidget(name);
    switch (m_display.mode()) {
    case DisplayMode::Kitchen:
        column->addWidget(kitchenBody());
        break;
    case DisplayMode::QueueBoard:
        column->addWidget(queueBody());
        break;
    case DisplayMode::CustomerDisplay:
        column->addWidget(customerBody());
        break;
    }
    column->addStretch();
    // The scroll area owns the page from here on; the page has its layout before this call, as
    // QScrollArea requires.
    m_scroll->setWidget(page);
}

QWidget* LiveDisplayView::kitchenBody() {
    auto* board = new QWidget;
    board->setObjectName(QStringLiteral("display-kitchen"));
    const Json tickets = m_display.tickets();
    if (tickets.empty()) {
        auto* layout = new QVBoxLayout(board);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(displayLabel(QStringLiteral("No open tickets."), "muted"));
        return board;
    }
    // Set again here because a page can be built before a resize has set it, and zero columns
    // would break the divisions below.
    m_columns = std::max(1, (width() - 2 * bodyMargin) / ticketWidth);
    auto* grid = new QGridLayout(board);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(16);
    // Tickets fill the rows from the left: with 3 columns, the fifth one (i = 4) lands in row 1,
    // column 1.
    for (int i = 0; i < static_cast<int>(tickets.size()); ++i)
        grid->addWidget(ticketCard(m_display, tickets[static_cast<std::size_t>(i)]), i / m_columns,
                        i % m_columns);
    // Equal stretch also reserves the width of columns without a ticket, so a single ticket does
    // not spread over the board.
    for (int c = 0; c < m_columns; ++c)
        grid->setColumnStretch(c, 1);
    return board;
}

QWidget* LiveDisplayView::queueBody() {
    auto* board = new QWidget;
    board->setObjectName(QStringLiteral("display-queue"));
    auto* column = new QVBoxLayout(board);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(32);
    column->addWidget(tokenSection(QStringLiteral("Now serving"), m_display.queueTokens("Notified"),
                                   "token", QStringLiteral("display-now-serving")));
    column->addWidget(tokenSection(QStringLiteral("Up next"), m_display.queueTokens("Waiting"),
                                   "token-next", QStringLiteral("display-up-next")));
    return board;
}

QWidget* LiveDisplayView::customerBody() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("display-customer"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    const auto order = m_display.customerOrder();
    if (order)
        column->addWidget(customerOrderCard(*order));
    if (const std::string message = m_display.customerMessage(); !message.empty()) {
        auto* line = displayLabel(qs(message), "section");
        line->setObjectName(QStringLiteral("display-customer-message"));
        column->addWidget(line);
    }
    auto* details = new ui::Card(nullptr, 24);
    details->setObjectName(QStringLiteral("display-customer-details"));
    details->body()->addWidget(new RecordDetails(m_display.payload()));
    // Nobody taps a wall screen: without an order to show, nested records are opened, a few
    // levels deep; under an order they stay folded for the staff.
    if (!order)
        for (int level = 0; level < expandedLevels; ++level)
            for (auto* group : details->findChildren<RecordDetailsGroup*>())
                group->setExpanded(true);
    column->addWidget(details);
    return body;
}

QWidget* LiveDisplayView::customerOrderCard(const CustomerOrderSummary& order) {
    auto* card = new ui::Card(nullptr, 24);
    card->setObjectName(QStringLiteral("display-customer-order"));
    auto* heading = displayLabel(qs(order.heading), "ticket");
    heading->setObjectName(QStringLiteral("display-customer-heading"));
    card->body()->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    int row = 0;
    // grid and row are captured by reference, so the same helper fills the item grid first and,
    // once both are set anew below, the totals.
    const auto addRow = [&](const std::string& name, const std::string& amount, const char* role) {
        grid->addWidget(displayLabel(qs(name), role), row, 0);
        auto* money = displayLabel(qs(amount), role);
        money->setWordWrap(false);
        grid->addWidget(money, row, 1, Qt::AlignRight | Qt::AlignTop);
        ++row;
    };
    for (const auto& line : order.lines)
        addRow(line.item, line.amount, nullptr);
    card->body()->addLayout(grid);
    card->body()->addWidget(ui::divider());
    auto* totals = new QGridLayout;
    totals->setHorizontalSpacing(24);
    totals->setColumnStretch(0, 1);
    // From here on addRow() writes into the totals grid, from its first row.
    grid = totals;
    row = 0;
    addRow("Total", order.total, "section");
    if (order.paid)
        addRow("Paid", *order.paid, "muted");
    if (order.balance)
        addRow("Balance", *order.balance, "section");
    card->body()->addLayout(totals);
    return card;
}

} // namespace brovana
