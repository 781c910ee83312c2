/*
 * Shows the current order and passes its buttons on to the NativeRegister. The panel keeps no
 * order data of its own: each orderChanged signal runs render(), which reads the cart, quote, busy
 * flag and error from the register again and shows or hides parts built once in the constructor.
 * Only the cart rows and quote rows are made and deleted along the way. Clicks call the register,
 * directly or as a task through ui::launch, and the changed order comes back with orderChanged.
 * Panel and rows hold plain references, so the register has to outlive them.
 */
#include "pos/order_panel.h"

#include "core/records.h"
#include "pos/native_register.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/transient_notice.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace brovana {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A tinted band with an icon before a wrapped text.
QFrame* banner(const char* iconName, QLabel* text, const QColor& background,
               const QColor& foreground) {
    // The frame starts without a parent and takes over the text label through its layout, so the
    // caller has to put the frame into a layout of its own. The QFrame rule reaches the label too,
    // because QLabel derives from QFrame.
    auto* frame = new QFrame;
    frame->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 10px; }"
                                        "QLabel { color: %2; font-size: 13px; }")
                             .arg(background.name(), foreground.name()));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(ui::iconLabel(iconName, 20, foreground), 0, Qt::AlignTop);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return frame;
}

// "Details" as a step that answers nothing.
QCoro::Task<void> detailsStep(NativeRegister& pos) {
    // The yes or no of customerDetails() is dropped, as changed details reach the panel through
    // orderChanged. The coroutine keeps the reference to the register in its own frame, so it
    // doesn't depend on the click handler's lambda while it waits.
    co_await pos.customerDetails();
}

QToolButton* quantityButton(const char* iconName, const QString& tooltip, const QString& name) {
    auto* button = ui::iconButton(iconName, tooltip, name);
    button->setIconSize(QSize(18, 18));
    // The border radius of 17 below is half of this 34 pixel side, which makes the button round;
    // change both together.
    button->setFixedSize(34, 34);
    button->setProperty("variant", QStringLiteral("quantity"));
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 17px; }"
                       "QToolButton:focus { border: 2px solid %2; }")
            .arg(ui::ColorScheme::brovana().outlineVariant.name(),
                 ui::ColorScheme::brovana().primary.name()));
    return button;
}

} // namespace

// The position goes only into the object names. A row has no line until showLine() sets m_lineId,
// so renderLines() fills every row it makes before the user can click it.
OrderLineRow::OrderLineRow(NativeRegister& pos, int position, QWidget* parent)
    : QFrame(parent)
    , m_register(pos)
    , m_title(new ui::ElidedLabel)
    , m_quantity(ui::label({}, "body-muted"))
    , m_choices(ui::label({}, "caption"))
    , m_reduce(quantityButton("minus", QStringLiteral("Reduce quantity"),
                              QStringLiteral("pos-line-%1-reduce").arg(position)))
    , m_increase(quantityButton("plus", QStringLiteral("Increase quantity"),
                                QStringLiteral("pos-line-%1-increase").arg(position))) {
    setObjectName(QStringLiteral("pos-line-%1").arg(position));
    m_title->setProperty("text-style", QStringLiteral("title"));
    m_title->setStyleSheet(QStringLiteral("font-size: 15px;"));
    m_choices->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_choices);
    texts->addWidget(m_quantity);
    layout->addLayout(texts, 1);
    layout->addWidget(m_reduce, 0, Qt::AlignVCenter);
    layout->addWidget(m_increase, 0, Qt::AlignVCenter);
    // The id is read at the click, not captured here, so the buttons act on the line the row shows
    // at that moment.
    connect(m_reduce, &QToolButton::clicked, this, [this] { m_register.reduce(m_lineId); });
    connect(m_increase, &QToolButton::clicked, this, [this] { m_register.increase(m_lineId); });
}

// Runs on every render, for kept rows as well as new ones, because the quantity and the busy state
// can change while the line id stays the same.
void OrderLineRow::showLine(const Json& line) {
    m_lineId = label(atPath(line, "lineId"));
    const QString title = qs(m_register.lineTitle(line));
    const QString quantity = qs(label(atPath(line, "qty")));
    m_title->setFullText(title);
    m_quantity->setText(QStringLiteral("Quantity: ") + quantity);
    const QString choices = qs(m_register.lineSubtitle(line));
    m_choices->setText(choices);
    // A dish without choices hides the label, so that no blank line is left between title and
    // quantity.
    m_choices->setVisible(!choices.isEmpty());
    setAccessibleName(QStringLiteral("%1, quantity %2").arg(title, quantity));
    m_reduce->setAccessibleName(QStringLiteral("Reduce ") + title);
    m_increase->setAccessibleName(QStringLiteral("Increase ") + title);
    m_reduce->setEnabled(!m_register.busy());
    m_increase->setEnabled(!m_register.busy());
}

// Members are initialized in the order of the header, where m_quoteBox stands before the
// m_quoteLayout built on it. Both banners, m_printBill and m_linesLayout are set only in the body,
// so render() must not run before its end. The doubled ampersand in "Collect payment && send"
// shows as a single one; a single one would become a keyboard mnemonic.
OrderPanel::OrderPanel(NativeRegister& pos, QWidget* parent)
    : QFrame(parent)
    , m_register(pos)
    , m_details(ui::button(QStringLiteral("Details"), "tonal", QStringLiteral("pos-details")))
    , m_summary(ui::label({}, "body-muted"))
    , m_empty(new QWidget)
    , m_placed(ui::label({}, nullptr))
    , m_split(ui::button(QStringLiteral("Split bill"), "tonal", QStringLiteral("pos-split-bill")))
    , m_linesScroll(new QScrollArea)
    , m_quoteBox(new QWidget)
    , m_quoteLayout(new QVBoxLayout(m_quoteBox))
    , m_estimate(ui::label(QStringLiteral("Offline estimate. The server sets the final total when "
                                          "the order syncs."),
                           nullptr))
    , m_review(ui::button(QStringLiteral("Review total"), "filled", QStringLiteral("pos-review")))
    , m_send(ui::button({}, "filled", QStringLiteral("pos-send")))
    , m_collect(ui::button(QStringLiteral("Collect payment && send"), "tonal",
                           QStringLiteral("pos-collect")))
    , m_progress(new QProgressBar)
    , m_error(ui::label({}, "error")) {
    const auto scheme = ui::ColorScheme::brovana();
    setObjectName(QStringLiteral("pos-order-panel"));
    setProperty("surface", QStringLiteral("card"));
    setAccessibleName(QStringLiteral("Current order"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* title = ui::label(QStringLiteral("Current order"), "headline");
    title->setObjectName(QStringLiteral("pos-order-title"));
    header->addWidget(title, 1);
    m_details->setIcon(ui::icon("person", scheme.onSecondaryContainer));
    m_details->setToolTip(QStringLiteral("Order type, guest, table, delivery and discount"));
    header->addWidget(m_details);
    layout->addLayout(header);
    m_summary->setObjectName(QStringLiteral("pos-order-summary"));
    layout->addWidget(m_summary);
    layout->addWidget(ui::divider());

    // Stands in for the lines while the cart is empty. It holds both the follow-up to the order
    // placed last (banner, split, print) and the invitation to start a new one.
    m_empty->setObjectName(QStringLiteral("pos-order-empty"));
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(0, 8, 0, 8);
    emptyLayout->setSpacing(10);
    m_placedBanner =
        banner("check", m_placed, scheme.secondaryContainer, scheme.onSecondaryContainer);
    m_placedBanner->setObjectName(QStringLiteral("pos-order-placed-banner"));
    m_placed->setObjectName(QStringLiteral("pos-order-placed"));
    m_placed->setStyleSheet(QStringLiteral("font-weight: 600;"));
    emptyLayout->addWidget(m_placedBanner);
    m_split->setToolTip(
        QStringLiteral("Divide the order placed last and take each part's payment"));
    emptyLayout->addWidget(m_split, 0, Qt::AlignLeft);
    m_printBill =
        ui::button(QStringLiteral("Print bill"), "tonal", QStringLiteral("pos-print-bill"));
    m_printBill->setIcon(ui::icon("receipt", scheme.onSecondaryContainer));
    connect(m_printBill, &QPushButton::clicked, this,
            [this] { ui::launch(this, m_register.printBill()); });
    emptyLayout->addWidget(m_printBill, 0, Qt::AlignLeft);
    emptyLayout->addStretch();
    auto* invitation = ui::label(QStringLiteral("Choose a dish to start an order."), "body-muted");
    invitation->setAlignment(Qt::AlignCenter);
    invitation->setWordWrap(true);
    emptyLayout->addWidget(ui::iconLabel("receipt", 36, scheme.outline), 0, Qt::AlignHCenter);
    emptyLayout->addWidget(invitation);
    emptyLayout->addStretch();
    // This block and the lines below have the same stretch, and render() shows just one of them,
    // so they take turns in the same space.
    layout->addWidget(m_empty, 1);

    auto* linesHost = new QWidget;
    m_linesLayout = new QVBoxLayout(linesHost);
    m_linesLayout->setContentsMargins(0, 0, 6, 0);
    m_linesLayout->setSpacing(0);
    // The closing stretch keeps a short cart at the top. renderLines() inserts each row at its own
    // index, which leaves the stretch last.
    m_linesLayout->addStretch();
    m_linesScroll->setObjectName(QStringLiteral("pos-lines"));
    m_linesScroll->setWidgetResizable(true);
    m_linesScroll->setWidget(linesHost);
    m_linesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_linesScroll->setMinimumHeight(80);
    layout->addWidget(m_linesScroll, 1);
    layout->addWidget(ui::divider());

    m_quoteBox->setObjectName(QStringLiteral("pos-quote"));
    m_quoteLayout->setContentsMargins(0, 0, 0, 0);
    m_quoteLayout->setSpacing(4);
    layout->addWidget(m_quoteBox);
    m_estimateBanner =
        banner("cloud-off", m_estimate, scheme.warningContainer, QColor(0x8A, 0x3A, 0x0E));
    m_estimateBanner->setObjectName(QStringLiteral("pos-quote-estimate"));
    layout->addWidget(m_estimateBanner);

    // The buttons share one place in the column: render() shows "Review total" without a quote,
    // and the buttons that place the order once there is one.
    for (QPushButton* button : {m_review, m_send, m_collect}) {
        button->setMinimumHeight(44);
        layout->addWidget(button);
    }
    m_review->setToolTip(QStringLiteral("Price the order (Ctrl+Enter)"));
    m_progress->setObjectName(QStringLiteral("pos-progress"));
    // An empty range makes the bar a busy indicator without a percentage, since the length of the
    // work isn't known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Working"));
    layout->addWidget(m_progress);
    m_error->setObjectName(QStringLiteral("pos-error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("font-size: 13px;"));
    layout->addWidget(m_error);

    connect(m_details, &QPushButton::clicked, this,
            [this] { ui::launch(this, detailsStep(m_register)); });
    connect(m_split, &QPushButton::clicked, this, [this] { m_register.splitLastPlaced(); });
    connect(m_review, &QPushButton::clicked, this,
            [this] { ui::launch(this, m_register.review()); });
    connect(m_send, &QPushButton::clicked, this,
            [this] { ui::launch(this, m_register.place(false)); });
    connect(m_collect, &QPushButton::clicked, this,
            [this] { ui::launch(this, m_register.place(true)); });
    // The signal reports only later changes, so the state the register already has needs one
    // render by hand.
    connect(&m_register, &NativeRegister::orderChanged, this, &OrderPanel::render);
    render();
}

void OrderPanel::render() {
    const bool busy = m_register.busy();
    const bool empty = m_register.lines().empty();
    m_summary->setText(qs(m_register.orderSummary()));
    m_details->setEnabled(!busy);
    m_empty->setVisible(empty);
    const auto& placed = m_register.lastPlaced();
    // The banner also asks for an empty cart, although its parent is hidden otherwise, so its own
    // flag stays right whatever the parent does.
    m_placedBanner->setVisible(empty && placed.has_value());
    m_printBill->setVisible(empty && placed.has_value() && m_register.printsBills());
    // Without a placed order the old text stays in the label, unseen because the banner is hidden.
    if (placed)
        m_placed->setText(QStringLiteral("Order %1 placed.").arg(qs(*placed)));
    m_split->setVisible(empty && m_register.canSplitLastPlaced());
    m_linesScroll->setVisible(!empty);
    renderLines();
    renderQuote();
    // The quote decides which step is offered: none means the order must be priced first, and one
    // means it can be placed. When a quote disappears, the panel falls back to "Review total".
    const bool quoted = m_register.quote().has_value();
    m_review->setVisible(!quoted);
    m_review->setEnabled(!busy && !empty);
    m_send->setVisible(quoted);
    m_send->setText(m_register.guestMode() ? QStringLiteral("Place order")
                                           : QStringLiteral("Send to kitchen"));
    m_send->setEnabled(!busy);
    // Guests place the order without a payment here; only staff get the button that collects one
    // first.
    m_collect->setVisible(quoted && !m_register.guestMode());
    m_collect->setEnabled(!busy);
    m_progress->setVisible(busy);
    m_error->setText(qs(m_register.error()));
    m_error->setVisible(!m_register.error().empty());
}

// Keeps the leading rows whose line ids still match and rebuilds the rest, since object names
// carry the position. With rows A, B, C and B removed, keep stops at 1: the rows of B and C go,
// and C gets a new row named "pos-line-1".
void OrderPanel::renderLines() {
    const Json& lines = m_register.lines();
    std::size_t keep = 0;
    while (keep < m_rows.size() && keep < lines.size() &&
           m_rows[keep]->lineId() == label(atPath(lines[keep], "lineId")))
        ++keep;
    // The call may come from a click on a button in one of these rows, so deleting at once would
    // destroy the sender during its own signal. deleteLater() waits for the event loop, and hide()
    // takes the row off the screen until then.
    for (std::size_t i = keep; i < m_rows.size(); ++i) {
        m_rows[i]->hide();
        m_rows[i]->deleteLater();
    }
    // Drops the pointers to the rows about to be deleted, so that a later render can't touch them.
    m_rows.resize(keep);
    for (std::size_t i = keep; i < lines.size(); ++i) {
        auto* row = new OrderLineRow(m_register, static_cast<int>(i));
        // Outgoing rows are still in the layout here. Inserting at index i puts the new rows
        // before them, so the order on screen is right at once.
        m_linesLayout->insertWidget(static_cast<int>(i), row);
        m_rows.push_back(row);
    }
    // By now there is exactly one row for each line, which makes the shared index valid.
    for (std::size_t i = 0; i < lines.size(); ++i)
        m_rows[i]->showLine(lines[i]);
}

// Rebuilds every row instead of comparing, as the rows hold only labels and no state worth
// keeping.
void OrderPanel::renderQuote() {
    // takeAt() hands over the item but not its widget, so both need a delete. Nothing in these
    // rows is clickable, so no signal of theirs can be running and they can go immediately.
    while (QLayoutItem* item = m_quoteLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& quote = m_register.quote();
    m_quoteBox->setVisible(quote.has_value());
    m_estimateBanner->setVisible(m_register.quoteIsEstimate());
    if (!quote)
        return;
    for (const QuoteRow& row : quoteRows(*quote)) {
        // The key "total" picks out the row with larger text and 6 pixels of air above it.
        const bool total = row.key == "total";
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("pos-quote-") + qs(row.key));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, total ? 6 : 0, 0, 0);
        auto* name = ui::label(qs(row.label), total ? "headline" : "body-muted");
        auto* amount = ui::label(qs(m_register.money(row.value)), total ? "headline" : nullptr);
        amount->setObjectName(QStringLiteral("pos-quote-") + qs(row.key) +
                              QStringLiteral("-amount"));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(name, 1);
        layout->addWidget(amount);
        // Gives the row as one phrase to screen readers, label first and then the formatted
        // amount.
        line->setAccessibleName(name->text() + QStringLiteral(" ") + amount->text());
        m_quoteLayout->addWidget(line);
    }
}

} // namespace brovana
