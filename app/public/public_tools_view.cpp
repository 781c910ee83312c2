#include "public/public_tools_view.h"

#include "core/records.h"
#include "pos/customer_menu_view.h"
#include "pos/live_display.h"
#include "pos/live_display_view.h"
#include "sync/offline_first_api.h"
#include "ui/action_card.h"
#include "ui/chip.h"
#include "ui/controls.h"
#include "ui/screen_bar.h"
#include "ui/theme.h"

#include <QButtonGroup>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace brovana {

namespace {

constexpr int columnWidth = 720;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QWidget* restaurantCard(NativePublicTools& tools, const Json& restaurant) {
    const auto scheme = ui::ColorScheme::brovana();
    auto* card = new ui::ActionCard(nullptr, 14);
    card->setObjectName(QStringLiteral("public-restaurant"));
    const QString name = qs(label(restaurant.value("name", Json())));
    card->setAccessibleName(name);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(ui::iconTile("restaurant", 22));
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = ui::label(name, "title");
    title->setWordWrap(true);
    text->addWidget(title);
    auto* line = ui::label(NativePublicTools::restaurantLine(restaurant), "body-muted");
    line->setObjectName(QStringLiteral("public-restaurant-line"));
    line->setWordWrap(true);
    text->addWidget(line);
    row->addLayout(text, 1);
    row->addWidget(ui::iconLabel("chevron-right", 22, scheme.onSurfaceVariant));
    card->body()->addLayout(row);
    QObject::connect(card, &ui::ActionCard::activated, &tools,
                     [&tools, restaurant] { tools.openRestaurant(restaurant); });
    return card;
}

} // namespace

PublicToolsView::PublicToolsView(NativePublicTools& tools, PublicToolsContext context,
                                 QWidget* parent)
    : QWidget(parent)
    , m_tools(tools)
    , m_context(std::move(context))
    , m_stack(new QStackedWidget)
    , m_bar(new ui::ScreenBar(QStringLiteral("Brovana")))
    , m_refresh(ui::button(QStringLiteral("Refresh"), "tonal", QStringLiteral("public-refresh")))
    , m_progress(new QProgressBar)
    , m_message(ui::label({}, "error")) {
    setObjectName(QStringLiteral("public-tools"));
    m_toolsPage = buildTools();
    m_stack->addWidget(m_toolsPage);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_tools.setScreens(this);
    connect(&m_tools, &NativePublicTools::changed, this, &PublicToolsView::render);
    render();
}

PublicToolsView::~PublicToolsView() {
    m_tools.setScreens(nullptr);
}

QWidget* PublicToolsView::buildTools() {
    auto* page = new QWidget;
    page->setProperty("surface", QStringLiteral("page"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar->addTrailing(m_refresh);
    layout->addWidget(m_bar);
    connect(m_bar, &ui::ScreenBar::backRequested, this, &PublicToolsView::closeRequested);
    connect(m_refresh, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_tools.load(), this, [] {}); });

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* centre = new QHBoxLayout(body);
    centre->setContentsMargins(16, 10, 16, 24);
    auto* column = new QWidget;
    column->setMaximumWidth(columnWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(12);
    columnLayout->addWidget(buildChips());
    m_progress->setObjectName(QStringLiteral("public-progress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    columnLayout->addWidget(m_progress);
    m_message->setObjectName(QStringLiteral("public-message"));
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("font-size: 14px;"));
    columnLayout->addWidget(m_message);
    m_contentSlot = new QVBoxLayout;
    m_contentSlot->setContentsMargins(0, 0, 0, 0);
    columnLayout->addLayout(m_contentSlot);
    columnLayout->addStretch();
    centre->addWidget(column, 1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    return page;
}

QWidget* PublicToolsView::buildChips() {
    auto* chipsScroll = new QScrollArea;
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* chips = new QWidget;
    auto* chipsLayout = new QHBoxLayout(chips);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    chipsLayout->setSpacing(8);
    auto* group = new QButtonGroup(this);
    static const char* const names[] = {"public-tab-restaurants", "public-tab-kitchen",
                                        "public-tab-queue"};
    for (int i = 0; i < 3; ++i) {
        // A button's "&" marks its shortcut letter; "&&" shows one.
        m_chips[i] = new ui::Chip(
            QString::fromUtf8(NativePublicTools::tabNames[i]).replace('&', QStringLiteral("&&")),
            QString::fromLatin1(names[i]));
        group->addButton(m_chips[i], i);
        chipsLayout->addWidget(m_chips[i]);
        connect(m_chips[i], &ui::Chip::clicked, this,
                [this, i] { QCoro::connect(m_tools.chooseTab(i), this, [] {}); });
    }
    chipsLayout->addStretch();
    chipsScroll->setWidget(chips);
    chipsScroll->setFixedHeight(chips->sizeHint().height() + 12);
    return chipsScroll;
}

QWidget* PublicToolsView::openedScreen() const {
    return m_stack->currentWidget() == m_toolsPage ? nullptr : m_stack->currentWidget();
}

void PublicToolsView::render() {
    m_refresh->setEnabled(!m_tools.loading());
    for (int i = 0; i < 3; ++i)
        m_chips[i]->setChecked(i == m_tools.tab());
    m_progress->setVisible(m_tools.loading());
    m_message->setText(m_tools.message());
    m_message->setVisible(!m_tools.message().isEmpty());
    renderContent();
}

void PublicToolsView::renderContent() {
    const std::string key =
        std::to_string(m_tools.tab()) + (m_tools.loading() ? "l" : "") + m_tools.payload().dump();
    if (key == m_contentKey)
        return;
    m_contentKey = key;
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    switch (m_tools.tab()) {
    case NativePublicTools::Restaurants:
        restaurantsTab(column);
        break;
    case NativePublicTools::KitchenDevice:
        kitchenTab(column);
        break;
    default:
        queueTab(column);
        break;
    }
    m_contentSlot->addWidget(m_content);
}

void PublicToolsView::restaurantsTab(QVBoxLayout* column) {
    column->addWidget(ui::label(QStringLiteral("Order from a restaurant"), "headline"));
    const Json restaurants = m_tools.restaurants();
    for (const Json& restaurant : restaurants)
        column->addWidget(restaurantCard(m_tools, restaurant));
    if (!m_tools.loading() && restaurants.empty()) {
        auto* none =
            ui::label(QStringLiteral("No restaurants are accepting online orders."), "body-muted");
        none->setObjectName(QStringLiteral("public-no-restaurants"));
        column->addWidget(none);
    }
}

void PublicToolsView::kitchenTab(QVBoxLayout* column) {
    column->addWidget(ui::label(QStringLiteral("Kitchen device"), "headline"));
    auto* hint =
        ui::label(QStringLiteral("Enter the pairing code from the restaurant’s kitchen display."),
                  "body-muted");
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* pair =
        ui::button(QStringLiteral("Enter pairing code"), "filled", QStringLiteral("public-pair"));
    auto* open = ui::button(QStringLiteral("Open paired kitchen"), "tonal",
                            QStringLiteral("public-open-kitchen"));
    auto* forget = ui::button(QStringLiteral("Forget pairing"), "outlined",
                              QStringLiteral("public-forget-pairing"));
    connect(pair, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_tools.pair(), this, [] {}); });
    connect(open, &QPushButton::clicked, this, [this] { m_tools.openPairedKitchen(); });
    connect(forget, &QPushButton::clicked, this, [this] { m_tools.forgetPairing(); });
    for (QPushButton* b : {pair, open, forget})
        buttons->addWidget(b);
    buttons->addStretch();
    column->addLayout(buttons);
}

void PublicToolsView::queueTab(QVBoxLayout* column) {
    auto* table = ui::button(QStringLiteral("Open table menu"), "filled",
                             QStringLiteral("public-open-table-menu"));
    connect(table, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_tools.openTableMenu(), this, [] {}); });
    column->addWidget(table, 0, Qt::AlignLeft);
    column->addSpacing(8);
    column->addWidget(ui::label(QStringLiteral("Queue & customer display"), "headline"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* queue = ui::button(QStringLiteral("Open guest queue"), "tonal",
                             QStringLiteral("public-open-queue"));
    auto* counter = ui::button(QStringLiteral("Open counter display"), "tonal",
                               QStringLiteral("public-open-counter"));
    connect(queue, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_tools.openQueueBoard(), this, [] {}); });
    connect(counter, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_tools.openCustomerDisplay(), this, [] {}); });
    buttons->addWidget(queue);
    buttons->addWidget(counter);
    buttons->addStretch();
    column->addLayout(buttons);
}

QCoro::Task<std::optional<Json>> PublicToolsView::editRecord(RecordFormRequest request) {
    co_return co_await m_context.openForm(std::move(request));
}

void PublicToolsView::openDisplay(LiveDisplayTarget target) {
    auto* display = new LiveNativeDisplay(m_context.api, m_context.clock, std::move(target));
    auto* view = new LiveDisplayView(*display);
    display->setParent(view);
    connect(view, &LiveDisplayView::closeRequested, this, [this, view] { pop(view); });
    push(view);
}

void PublicToolsView::openGuestMenu(Json restaurant, std::optional<std::string> tableToken) {
    auto* view = CustomerMenuView::create(
        m_context.api, {std::move(restaurant), Json::object(), std::move(tableToken)},
        m_context.openForm);
    connect(view, &CustomerMenuView::closeRequested, this, [this, view] { pop(view); });
    push(view);
}

void PublicToolsView::push(QWidget* screen) {
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
}

void PublicToolsView::pop(QWidget* screen) {
    m_stack->setCurrentWidget(m_toolsPage);
    m_stack->removeWidget(screen);
    screen->deleteLater();
}

} // namespace brovana
