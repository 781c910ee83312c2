#include "pages/overview_page_view.h"

#include "model/native_page.h"
#include "pages/breakdown_bars.h"
#include "pages/date_range_bar.h"
#include "pages/overview_page.h"
#include "pages/report_table.h"
#include "pages/sales_chart.h"
#include "records/csv_export_action.h"
#include "records/record_details.h"
#include "records/records_toolbar.h"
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

OverviewPageView::OverviewPageView(NativeWorkspace& workspace, const NativePage& page, bool wide,
                                   QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_wide(wide)
    , m_page(new OverviewPage(workspace, page, this))
    , m_dates(new DateRangeBar(workspace, !wide, nullptr, this))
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
    m_toolbar->setCompact(!wide);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_dates);
    layout->addWidget(m_progress);
    layout->addWidget(buildMetrics(wide));
    layout->addWidget(buildCharts(wide));
    layout->addWidget(m_toolbar);
    layout->addWidget(m_table);
    layout->addWidget(m_empty);

    connect(m_toolbar, &RecordsToolbar::searchChanged, &m_workspace,
            &NativeWorkspace::setSearchText);
    connect(m_toolbar, &RecordsToolbar::statusChanged, &m_workspace,
            &NativeWorkspace::setStatusFilter);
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
    m_page->refresh();
    render();
}

QWidget* OverviewPageView::buildMetrics(bool wide) {
    auto* row = new QWidget(this);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(16);
    std::vector<MetricSpec> specs{recordsMetric};
    if (m_page->orderPage())
        specs.insert(specs.end(), std::begin(orderMetrics), std::end(orderMetrics));
    const int columns = wide ? int(specs.size()) : 2;
    if (!wide) {
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    }
    for (std::size_t index = 0; index < specs.size(); ++index) {
        auto* card = new ui::MetricCard(QString::fromLatin1(specs[index].label),
                                        QStringLiteral("…"), specs[index].icon, row);
        card->setObjectName(QString::fromLatin1(specs[index].name));
        m_metrics.push_back(card);
        grid->addWidget(card, int(index) / columns, int(index) % columns);
    }
    if (wide)
        grid->setColumnStretch(columns, 1);
    return row;
}

QWidget* OverviewPageView::buildCharts(bool wide) {
    auto* row = new QWidget(this);
    auto* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(row))
                        : static_cast<QBoxLayout*>(new QVBoxLayout(row));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto* breakdown = titledCard(QStringLiteral("Breakdown"), QStringLiteral("overview-breakdown"));
    const bool orders = m_page->orderPage();
    m_bars = new BreakdownBars(
        [this, orders](double value) { return orders ? money(value) : QString::number(value); });
    m_noBreakdown = ui::label(QStringLiteral("No records in this range."), "body-muted");
    breakdown->body()->addWidget(m_bars);
    breakdown->body()->addWidget(m_noBreakdown);
    breakdown->body()->addStretch();
    layout->addWidget(breakdown, wide ? 2 : 0);

    if (orders) {
        auto* sales = titledCard(QStringLiteral("Sales by day"), QStringLiteral("overview-sales"));
        m_chart = new SalesChart([this](double value) { return money(value); });
        sales->body()->addWidget(m_chart);
        layout->addWidget(sales, wide ? 3 : 0);
    }
    return row;
}

QString OverviewPageView::money(double amount) const {
    return QString::fromStdString(m_workspace.money(amount));
}

void OverviewPageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Two narrow cards share a line and keep within it when a scroll bar takes some of it.
    const int width = ui::MetricCard::widthFor(window()->width());
    for (auto* card : m_metrics) {
        card->setMinimumWidth(m_wide ? width : 0);
        card->setMaximumWidth(width);
    }
}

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
    if (m_shownRows != rows.get()) {
        m_shownRows = rows.get();
        m_table->setRows(count > 0 ? rows : nullptr, m_page->columns());
    }
}

} // namespace brovana
