#pragma once

#include <QWidget>
#include <optional>
#include <vector>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QProgressBar;

namespace brovana {

class BreakdownBars;
class DateRangeBar;
class NativeWorkspace;
class OverviewPage;
class RecordsToolbar;
class ReportTable;
class SalesChart;
struct NativePage;
namespace ui {
class Card;
class MetricCard;
} // namespace ui

// The view of a page of kind "reports": the date range, the metric cards, the breakdown with its
// bars and (on order pages) the sales by day, then the records toolbar and the page's rows in a
// scrolling table or "No matching records". Object names: "overview-page", "overview-progress",
// "metric-records", "metric-sales", "metric-collected", "metric-refunds", "overview-breakdown",
// "overview-sales", "overview-table", "overview-empty". Follows its window's width: on a narrow
// window two metric cards to a line and the charts one above the other.
class OverviewPageView final : public QWidget {
    Q_OBJECT
public:
    OverviewPageView(NativeWorkspace& workspace, const NativePage& page, QWidget* parent = nullptr);

    OverviewPage& controller() const { return *m_page; }

private:
    void render();
    QWidget* buildMetrics();
    QWidget* buildCharts();
    // Sizes the metric cards for the window's width and lays them and the charts out for its
    // width class.
    void followWindow(int windowWidth);
    void arrange(bool wide);
    QString money(double amount) const;

    NativeWorkspace& m_workspace;
    // Whether the layout is the wide one; none before the first arrange.
    std::optional<bool> m_wide;
    OverviewPage* m_page;
    DateRangeBar* m_dates;
    QProgressBar* m_progress;
    QGridLayout* m_metricGrid = nullptr;
    std::vector<ui::MetricCard*> m_metrics;
    QBoxLayout* m_charts = nullptr;
    ui::Card* m_breakdown = nullptr;
    ui::Card* m_sales = nullptr;
    BreakdownBars* m_bars = nullptr;
    QLabel* m_noBreakdown = nullptr;
    SalesChart* m_chart = nullptr;
    RecordsToolbar* m_toolbar;
    ReportTable* m_table;
    QWidget* m_empty;
    const void* m_shownRows = nullptr;
};

} // namespace brovana
