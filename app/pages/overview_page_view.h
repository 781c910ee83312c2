#pragma once

#include <QWidget>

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
class MetricCard;
}

// The view of a page of kind "reports": the date range, the metric cards, the breakdown with its
// bars and (on order pages) the sales by day, then the records toolbar and the page's rows in a
// scrolling table or "No matching records". Object names: "overview-page", "overview-progress",
// "metric-records", "metric-sales", "metric-collected", "metric-refunds", "overview-breakdown",
// "overview-sales", "overview-table", "overview-empty".
class OverviewPageView final : public QWidget {
    Q_OBJECT
public:
    OverviewPageView(NativeWorkspace& workspace, const NativePage& page, bool wide,
                     QWidget* parent = nullptr);

    OverviewPage& controller() const { return *m_page; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    QWidget* buildMetrics(bool wide);
    QWidget* buildCharts(bool wide);
    QString money(double amount) const;

    NativeWorkspace& m_workspace;
    bool m_wide;
    OverviewPage* m_page;
    DateRangeBar* m_dates;
    QProgressBar* m_progress;
    std::vector<ui::MetricCard*> m_metrics;
    BreakdownBars* m_bars = nullptr;
    QLabel* m_noBreakdown = nullptr;
    SalesChart* m_chart = nullptr;
    RecordsToolbar* m_toolbar;
    ReportTable* m_table;
    QWidget* m_empty;
    const void* m_shownRows = nullptr;
};

} // namespace brovana
