#pragma once

#include "model/native_page.h"

#include <QWidget>
#include <array>
#include <string>
#include <vector>

class QGridLayout;
class QLabel;

namespace brovana {

class NativeWorkspace;
class RecordList;
namespace ui {
class FlowLayout;
class MetricCard;
} // namespace ui

// The dashboard of an outlet: its name, four metric cards in as many columns as fit (two on a
// narrow window), quick actions to the busiest pages and the latest orders. Follows the workspace.
// Object names: "dashboard-heading", "metric-orders", "metric-sales", "metric-open-orders",
// "metric-low-stock", "quick-action-<page id>", "dashboard-recent-orders" and
// "dashboard-no-orders".
class DashboardPage final : public QWidget {
    Q_OBJECT
public:
    explicit DashboardPage(NativeWorkspace& workspace, QWidget* parent = nullptr);

    // Recomputes the figures from the workspace and shows them.
    void render();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void renderQuickActions(const std::vector<NativePage>& pages);
    void fitCards();

    NativeWorkspace& m_workspace;
    QLabel* m_heading;
    std::array<ui::MetricCard*, 4> m_metrics;
    QGridLayout* m_metricsGrid;
    int m_metricColumns = 0;
    ui::FlowLayout* m_actions;
    std::vector<std::string> m_actionIds;
    RecordList* m_recentOrders;
    QWidget* m_noOrders;
};

} // namespace brovana
