/*
 * Puts one report on screen: a ReportPage computes the rows, and render() turns its state into a
 * progress bar, an export button and one of four content widgets. A workspace change goes to
 * ReportPage::refresh and to the date bar; the controller's changed signal then brings control
 * back to render(). The table is refilled only when the controller holds a different row list from
 * the one last shown.
 */
#include "pages/report_page_view.h"

#include "model/native_page.h"
#include "pages/date_range_bar.h"
#include "pages/report_page.h"
#include "pages/report_table.h"
#include "pages/window_width.h"
#include "records/csv_export_action.h"
#include "records/record_details.h"
#include "records/records_view.h"
#include "ui/card.h"
#include "ui/controls.h"
#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/spinner.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brovana {

namespace {

const QString note = QStringLiteral(
    "Dates use this device’s timezone. Current stock and catalog reports show current values.");

// The card has no parent yet; the layout in the constructor adopts it.
QWidget* waitingCard() {
    auto* card = new ui::Card(nullptr, 32);
    card->setObjectName(QStringLiteral("report-waiting"));
    card->body()->addWidget(new ui::Spinner(32, ui::ColorScheme::brovana().primary), 0,
                            Qt::AlignHCenter);
    auto* text = ui::label(QStringLiteral("Computing the report…"), "body-muted");
    card->body()->addWidget(text, 0, Qt::AlignHCenter);
    return card;
}

} // namespace

// Members are initialised in the order the class declares them, which puts m_export before the
// date bar that takes it. The money lambda keeps a reference to the workspace, so the workspace
// must outlive the table.
ReportPageView::ReportPageView(NativeWorkspace& workspace, const NativePage& page, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_pageId(page.id)
    , m_page(new ReportPage(workspace, page.collection, this))
    , m_export(ui::button({}, "filled", QStringLiteral("report-export")))
    , m_dates(new DateRangeBar(workspace, m_export, this))
    , m_progress(new QProgressBar(this))
    , m_waiting(waitingCard())
    , m_table(new ReportTable(QStringLiteral("report-table"),
                              [&workspace](const Json& v) { return workspace.money(v); }))
    , m_empty(new ui::EmptyState(QStringLiteral("No report records"),
                                 QStringLiteral("Choose another date range or record activity.")))
    , m_errorCard(new ui::Card(nullptr, 24))
    , m_error(ui::label({}, "error")) {
    setObjectName(QStringLiteral("report-page"));
    auto* noteLabel = ui::label(note, "body-muted", this);
    noteLabel->setObjectName(QStringLiteral("report-note"));
    noteLabel->setWordWrap(true);
    m_export->setIcon(ui::icon("download", ui::ColorScheme::brovana().onPrimary));
    m_progress->setObjectName(QStringLiteral("report-progress"));
    // An empty range makes QProgressBar show a busy animation instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Computing the report"));
    m_empty->setObjectName(QStringLiteral("report-empty"));
    m_errorCard->setObjectName(QStringLiteral("report-error"));
    m_error->setWordWrap(true);
    m_errorCard->body()->addWidget(m_error);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(noteLabel);
    layout->addWidget(m_dates);
    layout->addWidget(m_progress);
    // The casts give the braced list a single element type, without which the loop does not
    // compile.
    for (QWidget* content :
         {m_waiting, static_cast<QWidget*>(m_table), m_empty, static_cast<QWidget*>(m_errorCard)})
        layout->addWidget(content);

    // The export is a coroutine; connecting it to an empty callback lets the click handler return
    // without waiting for it.
    connect(m_export, &QPushButton::clicked, this, [this] {
        QCoro::connect(exportPageRows(this, &m_workspace, m_pageId, m_page->rows()), this, [] {});
    });
    // open() returns at once, so the dialog lives on the heap and deletes itself when closed.
    connect(m_table, &ReportTable::detailsRequested, this, [this](const Json& record) {
        auto* dialog = new RecordDetailsDialog(record, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    connect(m_page, &ReportPage::changed, this, &ReportPageView::render);
    connect(&m_workspace, &NativeWorkspace::changed, m_page, &ReportPage::refresh);
    connect(&m_workspace, &NativeWorkspace::changed, m_dates, &DateRangeBar::render);
    // The follower is owned by this view and calls back from its own constructor, so m_dates must
    // exist by now.
    new WindowWidthFollower(
        this, [this](int width) { m_dates->setCompact(width <= RecordsView::wideWidth); });
    // The explicit render() gives the widgets their first state whether or not refresh() emitted
    // changed.
    m_page->refresh();
    render();
}

void ReportPageView::render() {
    m_progress->setVisible(m_page->computing());
    m_export->setText(m_page->exportText());
    m_export->setEnabled(m_page->canExport());
    // The waiting card depends on missing rows, not on computing(): while a later computation
    // runs, the earlier rows stay visible below the progress bar.
    if (!m_page->rows()) {
        showOnly(m_waiting);
        return;
    }
    if (!m_page->error().empty()) {
        m_error->setText(QString::fromStdString(m_page->error()));
        showOnly(m_errorCard);
        return;
    }
    showRows();
}

// `content` must be one of the four listed widgets; with any other pointer all four end up hidden.
void ReportPageView::showOnly(QWidget* content) {
    for (QWidget* each :
         {m_waiting, static_cast<QWidget*>(m_table), m_empty, static_cast<QWidget*>(m_errorCard)})
        each->setVisible(each == content);
}

void ReportPageView::showRows() {
    const auto& rows = m_page->rows();
    if (rows->empty()) {
        showOnly(m_empty);
        m_table->setRows(nullptr, {});
        m_shownRows = rows.get();
        return;
    }
    // Lists are told apart by address. A render for the same list, as when only the computing
    // state changed, skips setRows and the refitting of columns and height it brings.
    if (m_shownRows != rows.get()) {
        m_shownRows = rows.get();
        m_table->setRows(rows, m_page->columns());
    }
    showOnly(m_table);
}

} // namespace brovana
