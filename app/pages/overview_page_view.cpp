/*
 * Shows an analytics overview as metric cards, charts and a table, all drawn from one
 * OverviewPage. The toolbar's search and status go to the workspace, whose change signal makes the
 * page refresh; when the page signals a change, render copies its results into the widgets. Window
 * width takes a separate path through followWindow, which moves and resizes widgets without
 * needing new results. An order page adds three money cards and a sales chart.
 */
#include "pages/overview_page_view.h"

#include "model/native_page.h"
#include "pages/breakdown_bars.h"
#include "pages/date_range_bar.h"
#include "pages/overview_page.h"
#include "pages/report_table.h"
#include "pages/sales_chart.h"
#include "pages/window_width.h"
#include "records/csv_export_action.h"
#include "records/record_details.h"
#include "records/records_toolbar.h"
#include "records/records_view.h"
#include "ui/card.h"
#include "ui/controls.h"
#include "ui/empty_state.h"
#include "ui/metric_card.h"
#include "workspace/native_workspace.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace brovana {

namespace {

struct MetricSpec {
    const char* name;
    const char* label;
    const char* icon;
};

constexpr MetricSpec recordsMetric{"metric-records", "Records", "receipt"};
constexpr MetricSpec orderMetrics[] = {{"metric-sales", "Sales", "trending-up"},
                                       {"metric-collected", "Collected", "wallet"},
                                       {"metric-refunds", "Refunds", "refund"}};

ui::Card* titledCard(const QString& title, const QString& objectName) {
    auto* card = new ui::Card;
    card->setObjectName(objectName);
    card->body()->setSpacing(14);
    card->body()->addWidget(ui::label(title, "title"));
    return card;
}

} // namespace

OverviewPageView::OverviewPageView(NativeWorkspace& workspace, const NativePage& page,
                                   QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_page(new OverviewPage(workspace, page, this))
    , m_dates(new DateRangeBar(workspace, nullptr, this))
    , m_progress(new QProgressBar(this))
    , m_toolbar(new RecordsToolbar(this))
    , m_table(new ReportTable(
          QStringLiteral("overview-table"),
          [&workspace](const Json& v) { return workspace.money(v); }, this))
    , m_empty(new ui::EmptyState(QStringLiteral("No matching records"),
                                 QStringLiteral("Change the date range or record new activity."),
                                 this)) {
    setObjectName(QStringLiteral("overview-page"));
    m_progress->setObjectName(QStringLiteral("overview-progress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Computing the overview"));
    m_empty->setObjectName(QStringLiteral("overview-empty"));
    m_toolbar->setPage(page.id);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_dates);
    layout->addWidget(m_progress);
    // Both builders must run before the width follower below is created, because its callback lays
    // out the cards and charts they make.
    layout->addWidget(buildMetrics());
    layout->addWidget(buildCharts());
    layout->addWidget(m_toolbar);
    layout->addWidget(m_table);
    layout->addWidget(m_empty);

    connect(m_toolbar, &RecordsToolbar::searchChanged, &m_workspace,
            &NativeWorkspace::setSearchText);
    connect(m_toolbar, &RecordsToolbar::statusChanged, &m_workspace,
            &NativeWorkspace::setStatusFilter);
    // Exports the rows of the last finished computation, with cancelled and voided ones included.
    connect(m_toolbar, &RecordsToolbar::exportRequested, this, [this] {
        QCoro::connect(exportPageRows(this, &m_workspace, m_page->page().id, m_page->rows()), this,
                       [] {});
    });
    connect(m_table, &ReportTable::detailsRequested, this, [this](const Json& record) {
        auto* dialog = new RecordDetailsDialog(record, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    connect(m_page, &OverviewPage::changed, this, &OverviewPageView::render);
    connect(&m_workspace, &NativeWorkspace::changed, m_page, &OverviewPage::refresh);
    connect(&m_workspace, &NativeWorkspace::changed, m_dates, &DateRangeBar::render);
    new WindowWidthFollower(this, [this](int width) { followWindow(width); });
    // Starts the first computation; until its rows arrive, render shows the progress bar and the
    // cards keep their placeholder text.
    m_page->refresh();
    render();
}

QWidget* OverviewPageView::buildMetrics() {
    auto* row = new QWidget(this);
    m_metricGrid = new QGridLayout(row);
    m_metricGrid->setContentsMargins(0, 0, 0, 0);
    m_metricGrid->setSpacing(16);
    // The order matters: render writes card 0 as the record count and cards 1 to 3 as sales,
    // collected and refunds.
    std::vector<MetricSpec> specs{recordsMetric};
    if (m_page->orderPage())
        specs.insert(specs.end(), std::begin(orderMetrics), std::end(orderMetrics));
    for (const MetricSpec& spec : specs) {
        auto* card = new ui::MetricCard(QString::fromLatin1(spec.label), QStringLiteral("…"),
                                        spec.icon, row);
        card->setObjectName(QString::fromLatin1(spec.name));
        m_metrics.push_back(card);
    }
    return row;
}

QWidget* OverviewPageView::buildCharts() {
    auto* row = new QWidget(this);
    m_charts = new QBoxLayout(QBoxLayout::LeftToRight, row);
    m_charts->setContentsMargins(0, 0, 0, 0);
    m_charts->setSpacing(16);

    m_breakdown = titledCard(QStringLiteral("Breakdown"), QStringLiteral("overview-breakdown"));
    const bool orders = m_page->orderPage();
    m_bars = new BreakdownBars(
        [this, orders](double value) { return orders ? money(value) : QString::number(value); });
    m_noBreakdown = ui::label(QStringLiteral("No records in this range."), "body-muted");
    m_breakdown->body()->addWidget(m_bars);
    m_breakdown->body()->addWidget(m_noBreakdown);
    // The stretch takes the spare height, so the bars stay at the top of a card made tall by its
    // neighbour.
    m_breakdown->body()->addStretch();
    m_charts->addWidget(m_breakdown);

    // Only an order page gets m_sales and m_chart; arrange and render must keep checking before
    // they use them.
    if (orders) {
        m_sales = titledCard(QStringLiteral("Sales by day"), QStringLiteral("overview-sales"));
        m_chart = new SalesChart([this](double value) { return money(value); });
        m_sales->body()->addWidget(m_chart);
        m_charts->addWidget(m_sales);
    }
    return row;
}

void OverviewPageView::followWindow(int windowWidth) {
    // arrange has to come first, as it fills m_wide, which the loop dereferences. It returns early
    // when the form is unchanged, while the card widths are set on each call.
    arrange(windowWidth > RecordsView::wideWidth);
    // Two narrow cards share a line and keep within it when a scroll bar takes some of it.
    const int width = ui::metricCardWidth(windowWidth);
    for (auto* card : m_metrics) {
        // Equal minimum and maximum fix the width on a wide window; a minimum of 0 lets narrow
        // cards shrink.
        card->setMinimumWidth(*m_wide ? width : 0);
        card->setMaximumWidth(width);
    }
}

void OverviewPageView::arrange(bool wide) {
    // An empty m_wide equals neither true nor false, so a first call goes through with either
    // value.
    if (m_wide == wide)
        return;
    m_wide = wide;
    m_toolbar->setCompact(!*m_wide);
    m_dates->setCompact(!*m_wide);

    // All cards on one line on a wide window, two to a line on a narrow one.
    for (auto* card : m_metrics)
        m_metricGrid->removeWidget(card);
    // The bound includes one column past the cards, because the wide form puts its stretch there.
    for (int column = 0; column <= int(m_metrics.size()); ++column)
        m_metricGrid->setColumnStretch(column, 0);
    const int columns = *m_wide ? int(m_metrics.size()) : 2;
    // With four cards, the narrow form puts index 3 in row 1, column 1 (3 / 2 and 3 % 2); the wide
    // form puts it in row 0, column 3.
    for (std::size_t index = 0; index < m_metrics.size(); ++index)
        m_metricGrid->addWidget(m_metrics[index], int(index) / columns, int(index) % columns);
    if (*m_wide) {
        // The empty column after the last card takes the spare width, so the cards stay together
        // on the left.
        m_metricGrid->setColumnStretch(columns, 1);
    } else {
        m_metricGrid->setColumnStretch(0, 1);
        m_metricGrid->setColumnStretch(1, 1);
    }

    // The breakdown beside the sales on a wide window, above them on a narrow one.
    m_charts->setDirection(*m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Side by side, the stretch factors share the width as two fifths for the breakdown and three
    // fifths for the sales; stacked, neither is stretched.
    m_charts->setStretchFactor(m_breakdown, *m_wide ? 2 : 0);
    if (m_sales)
        m_charts->setStretchFactor(m_sales, *m_wide ? 3 : 0);
}

QString OverviewPageView::money(double amount) const {
    return QString::fromStdString(m_workspace.money(amount));
}

// Runs both when a computation starts and when its result is in. At the start the previous figures
// stay visible along with the progress bar; before a first result exists, only the progress bar is
// updated.
void OverviewPageView::render() {
    m_progress->setVisible(m_page->computing());
    if (!m_page->ready())
        return;
    const OverviewSummary& summary = m_page->summary();
    m_metrics[0]->setValue(QString::number(summary.records));
    if (m_page->orderPage()) {
        m_metrics[1]->setValue(money(summary.sales));
        m_metrics[2]->setValue(money(summary.collected));
        m_metrics[3]->setValue(money(summary.refunds));
        m_chart->setDays(summary.salesByDay);
    }
    m_bars->setGroups(summary.breakdown);
    m_bars->setVisible(!summary.breakdown.empty());
    m_noBreakdown->setVisible(summary.breakdown.empty());

    const auto& rows = m_page->rows();
    const int count = int(rows->size());
    m_toolbar->setState(m_page->statuses(), m_workspace.statusFilter(), count);
    m_table->setVisible(count > 0);
    m_empty->setVisible(count == 0);
    // At the start of a computation the rows are still the same, and comparing addresses avoids
    // filling the table again. New rows are built while the page still holds the old ones, so
    // their address differs.
    if (m_shownRows != rows.get()) {
        m_shownRows = rows.get();
        m_table->setRows(count > 0 ? rows : nullptr, m_page->columns());
    }
}

} // namespace brovana
