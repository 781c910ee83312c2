/*
 * Shows a heading, four metric cards, quick action buttons and the recent orders, all derived from
 * one dashboardState value. The constructor creates the fixed parts; render() recomputes the state
 * on each changed signal of the workspace and puts the new values into the existing widgets,
 * replacing only the quick action buttons when their pages change. The arrangement of the cards is
 * separate from the data: fitCards() works it out from the widths and runs after construction, on
 * resizing and on showing.
 */
#include "pages/dashboard_page.h"

#include "pages/dashboard_state.h"
#include "pages/record_list.h"
#include "ui/controls.h"
#include "ui/empty_state.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/metric_card.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace brovana {

namespace {

// Matched by position with the metrics of DashboardState and with m_metrics; changing the order in
// one of them would put names on the wrong cards.
constexpr std::array<const char*, 4> metricNames = {"metric-orders", "metric-sales",
                                                    "metric-open-orders", "metric-low-stock"};

QLabel* sectionHeading(const QString& text, const QString& name) {
    auto* heading = ui::label(text, "title");
    heading->setObjectName(name);
    return heading;
}

} // namespace

// The order list's money formatter refers to the workspace directly, so the workspace must outlive
// this page.
DashboardPage::DashboardPage(NativeWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_heading(ui::label({}, "headline"))
    , m_recentOrders(new RecordList([&workspace](const Json& v) { return workspace.money(v); }))
    , m_noOrders(
          new ui::EmptyState(QStringLiteral("No orders yet"),
                             QStringLiteral("Use POS & Billing to create your first order."))) {
    setObjectName(QStringLiteral("dashboard-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_heading->setObjectName(QStringLiteral("dashboard-heading"));
    column->addWidget(m_heading);

    // The labels and icons are fixed; render() updates the values.
    const DashboardState blank =
        dashboardState(Json::object(), {}, [](const Json&) { return std::string(); });
    auto* metrics = new QWidget;
    // The columns follow the width (fitCards); the cards never hold the page wider.
    metrics->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_metricsGrid = new QGridLayout(metrics);
    m_metricsGrid->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < m_metrics.size(); ++i) {
        const DashboardMetric& metric = blank.metrics[i];
        // The card is a child of the metrics widget but has no grid cell yet; fitCards() places
        // it.
        m_metrics[i] = new ui::MetricCard(metric.label, {}, {}, metric.icon, metrics);
        m_metrics[i]->setObjectName(QString::fromLatin1(metricNames[i]));
    }
    column->addWidget(metrics);

    column->addSpacing(6);
    column->addWidget(sectionHeading(QStringLiteral("Quick actions"),
                                     QStringLiteral("dashboard-quick-actions-heading")));
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("dashboard-quick-actions"));
    m_actions = new ui::FlowLayout(actions, 10);
    column->addWidget(actions);

    column->addSpacing(6);
    column->addWidget(sectionHeading(QStringLiteral("Recent orders"),
                                     QStringLiteral("dashboard-recent-orders-heading")));
    m_recentOrders->setObjectName(QStringLiteral("dashboard-recent-orders"));
    m_noOrders->setObjectName(QStringLiteral("dashboard-no-orders"));
    column->addWidget(m_recentOrders);
    column->addWidget(m_noOrders);

    connect(&m_workspace, &NativeWorkspace::changed, this, &DashboardPage::render);
    // Fills in the first values, since the signal reports only later changes.
    render();
    fitCards();
}

void DashboardPage::render() {
    const DashboardState state =
        dashboardState(m_workspace.pageData(), m_workspace.pages(),
                       [this](const Json& amount) { return m_workspace.money(amount); });
    m_heading->setText(state.heading);
    // A hidden label takes no room in the column, whereas an empty visible one would leave a gap
    // at the top.
    m_heading->setVisible(!state.heading.isEmpty());
    for (std::size_t i = 0; i < m_metrics.size(); ++i)
        m_metrics[i]->setValue(state.metrics[i].value);

    std::vector<std::string> ids;
    for (const NativePage& page : state.quickActions)
        ids.push_back(page.id);
    // Only ids and their order are compared, so a new title under the same id keeps the old
    // button. Keeping the buttons while nothing changed also spares the one being clicked or
    // focused.
    if (ids != m_actionIds)
        renderQuickActions(state.quickActions);

    m_recentOrders->setRecords(state.recentOrders, "orders");
    // Exactly one of the list and the empty state is visible at a time.
    const bool any = !state.recentOrders.empty();
    m_recentOrders->setVisible(any);
    m_noOrders->setVisible(!any);
}

void DashboardPage::renderQuickActions(const std::vector<NativePage>& pages) {
    while (QLayoutItem* item = m_actions->takeAt(0)) {
        // A button may be deleted from inside its own click: let the event loop do it.
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so the old button is hidden at once and doesn't
            // show among the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        // Frees only the layout's item; the widget is a separate object, handled above.
        delete item;
    }
    m_actionIds.clear();
    const QColor iconColor = ui::ColorScheme::brovana().primary;
    for (const NativePage& page : pages) {
        m_actionIds.push_back(page.id);
        auto* action = ui::button(ui::buttonText(page.title), "outlined",
                                  QString::fromStdString("quick-action-" + page.id));
        action->setIcon(ui::icon(ui::groupIcon(page.group), iconColor));
        // The page is captured by value: `pages` belongs to a state that render() drops on return,
        // long before a click.
        connect(action, &QPushButton::clicked, this, [this, page] { m_workspace.navigate(page); });
        m_actions->addWidget(action);
    }
}

void DashboardPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitCards();
}

// The page may have been built before it was placed in its final window, so the window width used
// in the constructor can be out of date by now.
void DashboardPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitCards();
}

// The cards wrap into as many columns as fit. On a narrow window two cards share what the
// margins and the scroll bar leave of it: 44 pixels less than the window, 6 of them between the
// cards.
void DashboardPage::fitCards() {
    const int windowWidth = window()->width();
    const int cardWidth = ui::metricCardWidth(windowWidth);
    const int spacing = windowWidth > 840 ? 12 : 6;
    // n cards need n widths but only n - 1 gaps, so one gap is added to the page width first. With
    // cards of 230 and a gap of 12, four need 956 pixels: (956 + 12) / 242 = 4, while 956 / 242
    // would give only 3.
    const int fit = (width() + spacing) / std::max(1, cardWidth + spacing);
    // At least one column even when the page is narrower than a card, as `columns` is a divisor
    // below, and no more columns than cards.
    const int columns = std::clamp(fit, 1, int(m_metrics.size()));
    // Done before the early return, because the card width can change while the number of columns
    // stays the same.
    for (ui::MetricCard* card : m_metrics)
        card->setFixedWidth(cardWidth);
    if (columns == m_metricColumns && spacing == m_metricsGrid->spacing())
        return;
    m_metricColumns = columns;
    m_metricsGrid->setSpacing(spacing);
    // Clears the stretch left by the previous arrangement. The bound is inclusive because with
    // four columns the stretched column is number 4, just past the last card.
    for (int column = 0; column <= int(m_metrics.size()); ++column)
        m_metricsGrid->setColumnStretch(column, 0);
    // Fills the rows from the left: with two columns, card 3 goes to row 1, column 1. Adding a
    // widget again moves it from its old cell.
    for (std::size_t i = 0; i < m_metrics.size(); ++i)
        m_metricsGrid->addWidget(m_metrics[i], int(i) / columns, int(i) % columns);
    // The empty column after the last card takes the leftover width and keeps the cards together
    // on the left.
    m_metricsGrid->setColumnStretch(columns, 1);
}

} // namespace brovana
