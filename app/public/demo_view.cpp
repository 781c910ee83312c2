#include "public/demo_view.h"

#include "core/records.h"
#include "pos/register_view.h"
#include "public/native_demo.h"
#include "ui/card.h"
#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace brovana {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

constexpr std::array<const char*, 4> tabIcons = {"dashboard", "bag", "receipt", "kitchen"};
constexpr std::array<const char*, 4> tabKeys = {"home", "pos", "orders", "kitchen"};

void clear(QVBoxLayout* column) {
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

DemoView::DemoView(NativeDemo& demo, QWidget* parent)
    : QWidget(parent)
    , m_demo(demo)
    , m_title(ui::label({}, "headline"))
    , m_pages(new QStackedWidget) {
    setObjectName(QStringLiteral("demo-view"));
    setProperty("surface", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("demo-bar"));
    bar->setProperty("surface", QStringLiteral("white"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(64);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 0, 12, 0);
    barLayout->setSpacing(10);
    barLayout->addWidget(ui::iconTile("shop", 20));
    m_title->setObjectName(QStringLiteral("demo-title"));
    barLayout->addWidget(m_title, 1);
    auto* close =
        ui::iconButton("close", QStringLiteral("Close demo"), QStringLiteral("demo-close"));
    barLayout->addWidget(close);
    root->addWidget(bar);
    connect(close, &QToolButton::clicked, this, &DemoView::closeRequested);

    m_pages->setObjectName(QStringLiteral("demo-pages"));
    m_pages->addWidget(buildHome());
    auto* pos = new QWidget;
    pos->setObjectName(QStringLiteral("demo-pos"));
    auto* posLayout = new QVBoxLayout(pos);
    posLayout->setContentsMargins(18, 18, 18, 18);
    m_register = new RegisterView(m_demo.pos());
    posLayout->addWidget(m_register);
    m_pages->addWidget(pos);
    m_pages->addWidget(scrollingPage(QStringLiteral("demo-orders"), m_orderCards));
    m_pages->addWidget(scrollingPage(QStringLiteral("demo-kitchen"), m_kitchenCards));
    root->addWidget(m_pages, 1);

    auto* nav = new QFrame;
    nav->setObjectName(QStringLiteral("demo-navigation"));
    nav->setProperty("surface", QStringLiteral("white"));
    nav->setAttribute(Qt::WA_StyledBackground);
    nav->setFixedHeight(66);
    auto* navLayout = new QHBoxLayout(nav);
    navLayout->setContentsMargins(8, 4, 8, 4);
    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        auto* tab = new QToolButton;
        tab->setObjectName(QStringLiteral("demo-tab-") + QString::fromLatin1(tabKeys[i]));
        tab->setProperty("variant", QStringLiteral("bottom-nav"));
        tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tab->setCheckable(true);
        tab->setText(QString::fromLatin1(NativeDemo::tabNames[i]));
        tab->setIconSize(QSize(24, 24));
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        tab->setCursor(Qt::PointingHandCursor);
        group->addButton(tab);
        navLayout->addWidget(tab);
        connect(tab, &QToolButton::clicked, this,
                [this, i] { m_demo.setTab(static_cast<int>(i)); });
        m_tabs[i] = tab;
    }
    root->addWidget(nav);
    connect(&m_demo, &NativeDemo::changed, this, &DemoView::render);
    render();
}

QWidget* DemoView::scrollingPage(const QString& name, QVBoxLayout*& column) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    auto* host = new QWidget;
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(12);
    column = new QVBoxLayout;
    column->setSpacing(12);
    outer->addLayout(column);
    outer->addStretch();
    scroll->setWidget(host);
    return scroll;
}

QWidget* DemoView::buildHome() {
    QVBoxLayout* column = nullptr;
    QWidget* page = scrollingPage(QStringLiteral("demo-home"), column);
    auto* heading = ui::label(QStringLiteral("Vodider Everare"), "display");
    heading->setObjectName(QStringLiteral("demo-heading"));
    column->addWidget(heading);
    auto* text =
        ui::label(QStringLiteral("Sample data. Practice a sale and follow it through the kitchen."),
                  "body-muted");
    text->setWordWrap(true);
    column->addWidget(text);
    auto* start =
        ui::button(QStringLiteral("New order"), "filled", QStringLiteral("demo-new-order"));
    start->setIcon(ui::icon("plus", ui::ColorScheme::brovana().onPrimary));
    start->setMinimumHeight(44);
    column->addWidget(start, 0, Qt::AlignLeft);
    connect(start, &QPushButton::clicked, this, [this] { m_demo.setTab(1); });
    m_count = ui::label({}, "title");
    m_count->setObjectName(QStringLiteral("demo-order-count"));
    column->addSpacing(8);
    column->addWidget(m_count);
    m_homeCards = new QVBoxLayout;
    m_homeCards->setSpacing(12);
    column->addLayout(m_homeCards);
    return page;
}

QWidget* DemoView::orderCard(const Json& order, bool kitchen) {
    const std::string id = label(atPath(order, "orderId"));
    const std::string status = label(atPath(order, "status"));
    auto* card = new ui::Card;
    card->setObjectName(QStringLiteral("demo-order-") + qs(id));
    card->setMaximumWidth(560);
    auto* title = ui::label(qs(id + " · " + status), "title");
    card->body()->addWidget(title);
    for (const Json& item : records(atPath(order, "items")))
        card->body()->addWidget(ui::label(
            qs(label(atPath(item, "qty")) + " × " + label(atPath(item, "name"))), nullptr));
    card->body()->addWidget(ui::label(
        qs(NativeDemo::money(atPath(order, "total")) + " · " + label(atPath(order, "payment"))),
        "body-muted"));
    card->setAccessibleName(title->text());
    if (kitchen && status != "Completed") {
        auto* advance = ui::button(NativeDemo::advanceLabel(status), "tonal",
                                   QStringLiteral("demo-advance-") + qs(id));
        advance->setAccessibleName(NativeDemo::advanceLabel(status) + QStringLiteral(" ") + qs(id));
        card->body()->addWidget(advance, 0, Qt::AlignLeft);
        connect(advance, &QPushButton::clicked, this, [this, id] { m_demo.advance(id); });
    }
    return card;
}

void DemoView::fillCards(QVBoxLayout* column, bool kitchen, int limit) {
    clear(column);
    int shown = 0;
    for (const Json& order : m_demo.orders()) {
        if (limit >= 0 && shown++ >= limit)
            break;
        column->addWidget(orderCard(order, kitchen));
    }
}

void DemoView::render() {
    m_title->setText(m_demo.title());
    m_pages->setCurrentIndex(m_demo.tab());
    const auto scheme = ui::ColorScheme::brovana();
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        const bool selected = static_cast<int>(i) == m_demo.tab();
        m_tabs[i]->setChecked(selected);
        m_tabs[i]->setIcon(
            ui::icon(tabIcons[i], selected ? scheme.primary : scheme.onSurfaceVariant));
    }
    m_count->setText(QStringLiteral("%1 orders").arg(m_demo.orders().size()));
    fillCards(m_homeCards, false, 3);
    fillCards(m_orderCards, false, -1);
    fillCards(m_kitchenCards, true, -1);
}

} // namespace brovana
