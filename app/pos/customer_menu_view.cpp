/*
 * Draws a guest's menu from its controller: the changed signal leads to render(), which shows a
 * loading or error state until there is a payload, and then the header and the register. Clicks
 * start coroutines on the controller, which can call back through the prompts interface to open a
 * form or show a record. The header is replaced whenever a key made from its contents changes,
 * while the register is built once and stays until the view goes. The prompts are set in the
 * constructor and withdrawn in the destructor, so the controller holds them only while the view
 * exists.
 */
#include "pos/customer_menu_view.h"

#include "core/records.h"
#include "pos/register_view.h"
#include "records/forms/record_dialog.h"
#include "records/record_details.h"
#include "sync/native_commands.h"
#include "sync/offline_first_api.h"
#include "ui/card.h"
#include "ui/controls.h"
#include "ui/flow_layout.h"
#include "ui/screen_bar.h"
#include "ui/spinner.h"
#include "ui/theme.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brovana {

namespace {

constexpr int receiptHeight = 180;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Spaces become hyphens before the "&" is dropped, so "Food & drinks" gives "guest-food--drinks",
// with two hyphens.
QString buttonName(const QString& label) {
    return QStringLiteral("guest-") +
           label.toLower().replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char('&'));
}

} // namespace

CustomerMenuView::CustomerMenuView(NativeCustomerMenu& menu, OpenForm openForm, QWidget* parent)
    : QWidget(parent)
    , m_menu(menu)
    , m_openForm(openForm ? std::move(openForm) : formOpener(this))
    , m_bar(new ui::ScreenBar(menu.title())) {
    setObjectName(QStringLiteral("guest-menu"));
    setProperty("surface", QStringLiteral("page"));
    // Without this attribute a QWidget subclass does not paint the background that a style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(24, 16, 24, 16);
    m_body->setSpacing(14);
    layout->addLayout(m_body, 1);
    m_menu.setPrompts(this);
    connect(m_bar, &ui::ScreenBar::backRequested, this, &CustomerMenuView::closeRequested);
    connect(&m_menu, &NativeCustomerMenu::changed, this, &CustomerMenuView::render);
    // Drawn once by hand, since the menu may already hold a payload and need not signal a change
    // soon.
    render();
}

CustomerMenuView* CustomerMenuView::create(OfflineFirstApi& api, CustomerMenuEntry entry,
                                           OpenForm openForm) {
    auto* menu = new NativeCustomerMenu(api, new NativeCommands(api), std::move(entry));
    auto* view = new CustomerMenuView(*menu, std::move(openForm));
    // The view takes its menu by reference, so the menu has to exist first and gets its parent
    // afterwards. As a child it is deleted after the view's destructor body has run, which still
    // uses it.
    menu->setParent(view);
    return view;
}

CustomerMenuView::~CustomerMenuView() {
    // A menu passed in by a caller may outlive this view and must not call into it any more.
    m_menu.setPrompts(nullptr);
    // The register's view goes before the register it shows, whoever owns the menu.
    delete m_register;
}

void CustomerMenuView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The flag is set before the load starts, so hiding and showing the view again does not load a
    // second time, even after a failure; then "Retry" or "Refresh status" does it.
    if (!m_loaded) {
        m_loaded = true;
        QCoro::connect(m_menu.load(), this, [] {});
    }
}

QCoro::Task<std::optional<Json>> CustomerMenuView::editRecord(RecordFormRequest request) {
    co_return co_await m_openForm(std::move(request));
}

void CustomerMenuView::showRecord(QString title, Json record) {
    auto* dialog = new RecordDetailsDialog(record, this, nullptr, title);
    dialog->setObjectName(QStringLiteral("guest-orders-and-bill"));
    // open() returns at once, so nobody waits here to delete the dialog: it frees itself when
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void CustomerMenuView::render() {
    if (!m_menu.payload()) {
        // Retry may be what asked for this: its state goes once the click is over.
        if (m_state) {
            // deleteLater leaves the widget alive until control is back in the event loop; hiding
            // it keeps the old state from showing beside the new one.
            m_state->hide();
            m_state->deleteLater();
        }
        m_state = loadingState();
        m_body->addWidget(m_state, 1);
        return;
    }
    if (m_state) {
        m_state->deleteLater();
        // Cleared because the pointer would otherwise dangle and be used by the next render.
        m_state = nullptr;
    }
    renderHeader();
    // A payload can be there while pos() is still null; a later render then adds the register.
    // Once made it is kept, so redrawing the header does not disturb it.
    if (!m_register && m_menu.pos()) {
        m_register = new RegisterView(*m_menu.pos());
        m_body->addWidget(m_register, 1);
    }
}

QWidget* CustomerMenuView::loadingState() {
    auto* state = new QWidget;
    state->setObjectName(QStringLiteral("guest-menu-state"));
    auto* column = new QVBoxLayout(state);
    column->addStretch();
    // No error means the spinner, even before the first load has begun.
    if (m_menu.error().empty()) {
        column->addWidget(new ui::Spinner(36, ui::ColorScheme::brovana().primary), 0,
                          Qt::AlignCenter);
    } else {
        auto* error = ui::label(qs(m_menu.error()), "error");
        error->setObjectName(QStringLiteral("guest-menu-error"));
        error->setStyleSheet(QStringLiteral("font-size: 14px;"));
        error->setWordWrap(true);
        error->setAlignment(Qt::AlignCenter);
        column->addWidget(error);
        auto* retry = ui::button(QStringLiteral("Retry"), "filled", QStringLiteral("guest-retry"));
        retry->setEnabled(!m_menu.loading());
        connect(retry, &QPushButton::clicked, this,
                [this] { QCoro::connect(m_menu.load(), this, [] {}); });
        column->addWidget(retry, 0, Qt::AlignCenter);
    }
    column->addStretch();
    return state;
}

void CustomerMenuView::renderHeader() {
    const Json& payload = *m_menu.payload();
    // Everything the header depends on goes into one string, so that a change signal that alters
    // none of it leaves the buttons in place. With no error, no load running, no receipt, an empty
    // address and three actions it is "|null3". Anything new shown in the header has to be added
    // here, or a change to it alone would not be drawn.
    const std::string key = m_menu.error() + (m_menu.loading() ? "|loading|" : "|") +
                            payload.value("receipt", Json()).dump() +
                            label(atPath(payload, "settings.address")) +
                            std::to_string(m_menu.actions().size());
    if (m_header && key == m_headerKey)
        return;
    m_headerKey = key;
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("guest-menu-header"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const std::string address = label(atPath(payload, "settings.address"));
    if (!address.empty()) {
        auto* line = ui::label(qs(address), "body-muted");
        line->setObjectName(QStringLiteral("guest-menu-address"));
        line->setWordWrap(true);
        column->addWidget(line);
    }
    if (!m_menu.error().empty()) {
        auto* error = ui::label(qs(m_menu.error()), "error");
        error->setObjectName(QStringLiteral("guest-menu-error"));
        error->setWordWrap(true);
        column->addWidget(error);
    }
    const Json receipt = payload.value("receipt", Json());
    if (receipt.is_object())
        column->addWidget(receiptCard(receipt));
    auto* buttons = new QWidget;
    auto* flow = new ui::FlowLayout(buttons, 8);
    for (const GuestAction& action : m_menu.actions()) {
        auto* button = ui::button(action.label, "tonal", buttonName(action.label));
        // The action is captured by value, as the button lives on after the loop and the list it
        // came from.
        connect(button, &QPushButton::clicked, this,
                [this, action] { QCoro::connect(m_menu.runAction(action), this, [] {}); });
        flow->addWidget(button);
    }
    if (m_menu.entry().tableToken) {
        // "&&" shows one "&" (a single one marks a shortcut letter).
        auto* bill = ui::button(QStringLiteral("Orders && bill"), "tonal",
                                QStringLiteral("guest-orders-bill"));
        connect(bill, &QPushButton::clicked, this,
                [this] { QCoro::connect(m_menu.ordersAndBill(), this, [] {}); });
        flow->addWidget(bill);
    }
    auto* refresh = ui::button(QStringLiteral("Refresh status"), "outlined",
                               QStringLiteral("guest-refresh-status"));
    // Set only when the header is built; it follows the loading state because that is part of the
    // header's key.
    refresh->setEnabled(!m_menu.loading());
    connect(refresh, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_menu.load(), this, [] {}); });
    flow->addWidget(refresh);
    column->addWidget(buttons);
    if (m_header) {
        // The item that held the old header is handed back to us.
        delete m_body->replaceWidget(m_header, header);
        // Not deleted at once, since a click on one of its own buttons may have led here.
        m_header->deleteLater();
    } else {
        // Index 0 puts the header above whatever the body already holds; the register is appended
        // below it.
        m_body->insertWidget(0, header);
    }
    m_header = header;
}

// The receipt of the guest's last order: a summary line, and its details under a toggle. The
// details start open where the register stands beside its order panel and closed on a narrow
// window, where they would leave the dishes no room; the guest's own choice then holds.
QWidget* CustomerMenuView::receiptCard(const Json& receipt) {
    auto* card = new ui::Card(nullptr, 14);
    card->setObjectName(QStringLiteral("guest-receipt"));
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(ui::label(QStringLiteral("Your order"), "title"));
    std::vector<std::string> parts;
    // Missing or empty parts are skipped together with their separator: order "17" with status
    // "ready" and no total reads "17 · ready".
    for (const char* key : {"orderId", "status"})
        if (const std::string text = label(receipt.value(key, Json())); !text.empty())
            parts.push_back(text);
    if (receipt.contains("total"))
        parts.push_back(m_menu.money(receipt["total"]));
    std::string summary;
    for (const std::string& part : parts)
        summary += (summary.empty() ? "" : " · ") + part;
    auto* line = ui::label(qs(summary), "body-muted");
    line->setObjectName(QStringLiteral("guest-receipt-summary"));
    line->setWordWrap(true);
    heading->addWidget(line);
    top->addLayout(heading, 1);
    m_receiptToggle = ui::button({}, "text", QStringLiteral("guest-receipt-toggle"));
    connect(m_receiptToggle, &QPushButton::clicked, this, [this] {
        // Flips what is on screen, because m_receiptOpen is empty until the first click.
        // isVisibleTo ignores whether the view itself is hidden. The choice is stored in the view,
        // not in the card, and so survives a rebuilt header.
        m_receiptOpen = !m_receiptDetails->isVisibleTo(this);
        showReceiptDetails();
    });
    top->addWidget(m_receiptToggle, 0, Qt::AlignTop);
    card->body()->addLayout(top);
    // The receipt may be long; the register below keeps most of the height.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("guest-receipt-scroll"));
    scroll->setWidget(new RecordDetails(receipt));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(receiptHeight);
    card->body()->addWidget(scroll);
    m_receiptDetails = scroll;
    // Needs both the toggle and the details to be set; it also gives the toggle its text, left
    // empty above.
    showReceiptDetails();
    return card;
}

void CustomerMenuView::showReceiptDetails() {
    // Resizes also come when there is no receipt. The QPointer turns null once the card is
    // deleted, and this return then keeps m_receiptToggle, which went with the same card, from
    // being used.
    if (!m_receiptDetails)
        return;
    // Before any click the current width decides, and a width of exactly sideBySideWidth counts as
    // open.
    const bool open = m_receiptOpen.value_or(width() >= RegisterView::sideBySideWidth);
    m_receiptDetails->setVisible(open);
    const QString text = open ? QStringLiteral("Hide details") : QStringLiteral("Show details");
    m_receiptToggle->setText(text);
    // Read out by a screen reader, where "Show details" alone would not say of what.
    m_receiptToggle->setAccessibleName(text + QStringLiteral(" of your order"));
}

void CustomerMenuView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Until the guest has chosen, crossing the width limit opens or closes the details; the width
    // known when the card was built may not be the final one.
    showReceiptDetails();
}

} // namespace brovana
