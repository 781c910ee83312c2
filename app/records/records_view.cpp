/*
 * Assembles the record page from the toolbar, page buttons, table, cards, an optional board, an
 * empty state and a pager. NativeWorkspace holds the filters and the page data: input from the
 * child widgets changes the workspace or starts a command, and the workspace's changed signal
 * leads back to render, which recomputes the rows and sets the widgets from them. A window
 * crossing the wide limit also renders, through updateWidth. m_rows is shared with the table or
 * the cards, whichever is in use.
 */
#include "records/records_view.h"

#include "core/records.h"
#include "records/commands/record_commands.h"
#include "records/commands/row_action_bar.h"
#include "records/csv_export_action.h"
#include "records/customer_pager_state.h"
#include "records/forms/record_dialog.h"
#include "records/record_cards.h"
#include "records/record_details.h"
#include "records/record_rows.h"
#include "records/record_table.h"
#include "records/records_toolbar.h"
#include "ui/controls.h"
#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"
#include "workspace/thread_pool.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace brovana {

namespace {

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

RecordsView::RecordsView(NativeWorkspace& workspace, bool wide, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_wide(wide)
    , m_commands(new RecordCommands(workspace, formOpener(this), this))
    , m_toolbar(new RecordsToolbar(this))
    , m_pageButtons(buildPageButtons())
    , m_table(new RecordTable([&workspace](const Json& v) { return workspace.money(v); }, this))
    , m_cards(new RecordCards([&workspace](const Json& v) { return workspace.money(v); }, this))
    , m_pager(new QWidget(this))
    , m_pagerText(ui::label({}, "body-muted", m_pager))
    , m_pagerPrevious(ui::iconButton("chevron-left", QStringLiteral("Previous page"),
                                     QStringLiteral("records-pager-previous"), m_pager))
    , m_pagerNext(ui::iconButton("chevron-right", QStringLiteral("Next page"),
                                 QStringLiteral("records-pager-next"), m_pager))
    , m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("records-view"));
    m_pager->setObjectName(QStringLiteral("records-pager"));
    m_pagerText->setObjectName(QStringLiteral("records-pager-text"));
    auto* pagerLayout = new QHBoxLayout(m_pager);
    pagerLayout->setContentsMargins(0, 0, 0, 0);
    pagerLayout->addStretch();
    pagerLayout->addWidget(m_pagerText);
    pagerLayout->addWidget(m_pagerPrevious);
    pagerLayout->addWidget(m_pagerNext);

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(14);
    m_layout->addWidget(m_toolbar);
    m_layout->addWidget(m_pageButtons);
    m_layout->addWidget(m_table);
    m_layout->addWidget(m_cards);
    m_layout->addWidget(m_pager);
    m_layout->addStretch();

    connect(m_toolbar, &RecordsToolbar::searchChanged, &m_workspace,
            &NativeWorkspace::setSearchText);
    connect(m_toolbar, &RecordsToolbar::statusChanged, &m_workspace,
            &NativeWorkspace::setStatusFilter);
    // edit() gives a coroutine task; the callback is empty because its result is not used here.
    connect(m_toolbar, &RecordsToolbar::addRequested, this,
            [this] { QCoro::connect(m_commands->edit(), this, [] {}); });
    connect(m_toolbar, &RecordsToolbar::exportRequested, this, [this] {
        const std::string pageId = m_workspace.page() ? m_workspace.page()->id : std::string();
        QCoro::connect(exportPageRows(this, &m_workspace, pageId, m_rows), this, [] {});
    });
    connect(m_table, &RecordTable::detailsRequested, this, &RecordsView::openDetails);
    connect(m_cards, &RecordCards::detailsRequested, this, &RecordsView::openDetails);
    connect(m_pagerPrevious, &QToolButton::clicked, this, [this] { turnCustomerPage(-1); });
    connect(m_pagerNext, &QToolButton::clicked, this, [this] { turnCustomerPage(1); });
    connect(&m_workspace, &NativeWorkspace::changed, this, &RecordsView::render);
    // The workspace may already hold a page, and no signal announces that, so the first drawing is
    // started here.
    render();
}

void RecordsView::openDetails(const Json& record) {
    const auto& page = m_workspace.page();
    // On a page of this kind a record opens in the workspace and gets no details dialog.
    if (page && page->kind == "restaurants") {
        m_workspace.openRestaurant(record);
        return;
    }
    // The action bar is created without a parent; the dialog places it inside itself and so takes
    // it over.
    auto* dialog = new RecordDetailsDialog(record, this, new RowActionBar(m_workspace, record));
    // open() returns at once and nothing here keeps the pointer, so the dialog has to delete
    // itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void RecordsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateWidth();
}

// The width is that of the surrounding window, which depends on where the view was placed, so it
// is checked again when the view appears.
void RecordsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateWidth();
}

void RecordsView::updateWidth() {
    // A window exactly wideWidth wide counts as narrow. Rendering happens only when the limit is
    // crossed, so ordinary resizing does not recompute the rows.
    const bool wide = window()->width() > wideWidth;
    if (wide == m_wide)
        return;
    m_wide = wide;
    render();
}

void RecordsView::render() {
    const auto& page = m_workspace.page();
    // With no page open an empty NativePage stands in, so its id, kind, source and title can be
    // read below without a test.
    const NativePage current = page.value_or(NativePage{});
    const RowFilters filters{
        .search = m_workspace.searchText().toStdString(),
        .status = m_workspace.statusFilter().toStdString(),
        .from = m_workspace.dateFrom(),
        .to = m_workspace.dateTo(),
    };
    // The new rows are computed first, then swapped in, and the old list goes to
    // releaseInBackground. The table or the cards may still share the old list until their setRows
    // calls below.
    releaseInBackground(std::exchange(
        m_rows,
        std::make_shared<const RowList>(pageRows(current, m_workspace.sharedPageData(),
                                                 atPath(m_workspace.session(), "user"), filters))));
    const RowList& rows = *m_rows;
    const int count = int(rows.size());

    m_toolbar->setPage(current.id);
    m_toolbar->setCompact(!m_wide);
    m_toolbar->setState(statusChoices(rows, filters.status), m_workspace.statusFilter(), count);
    // page is tested first because *page may be read only when there is one.
    m_toolbar->setAdd(page && addsRecords(*page, !m_workspace.outlets().empty()),
                      !m_workspace.busy());
    const bool attendance = current.id.ends_with("/attendance");
    const bool rider = current.id == "rider";
    // The row of buttons is shown for either kind of page, and the single buttons are then picked:
    // check in and out for attendance, availability for the rider.
    m_pageButtons->setVisible(attendance || rider);
    m_checkIn->setVisible(attendance);
    m_checkOut->setVisible(attendance);
    m_riderAvailability->setVisible(rider);
    for (QPushButton* button : {m_checkIn, m_checkOut, m_riderAvailability})
        button->setEnabled(!m_workspace.busy());

    const std::vector<std::string> columns = chooseColumns(current.kind, rows);
    const bool any = count > 0;
    // A board, once set, takes the place of both the table and the cards. It is refilled only when
    // there are rows; otherwise it is hidden.
    if (m_board) {
        m_board->setVisible(any);
        if (any)
            m_board->setRows(rows.toJson());
    }
    m_table->setVisible(any && m_wide && !m_board);
    m_cards->setVisible(any && !m_wide && !m_board);
    // The view that is not in use gets no rows, so it does not keep an old list alive. For the
    // table this also means going back to its first page.
    if (any && m_wide && !m_board)
        m_table->setRows(m_rows, columns);
    else
        m_table->setRows(nullptr, {});
    m_cards->setRows(any && !m_wide && !m_board ? m_rows : nullptr, columns);
    if (any) {
        // The empty state is made on first need, so it may not exist yet.
        if (m_empty)
            m_empty->hide();
    } else {
        showEmptyState(current.title);
    }

    // Separate from the paging inside RecordTable, which splits rows already loaded: these arrows
    // change the workspace's page index and load again.
    const bool paged = isCustomerListing(current.source);
    m_pager->setVisible(paged);
    if (paged) {
        const CustomerPagerState pager =
            customerPager(m_workspace.pageIndex(), m_workspace.pageResponse(), count);
        m_pagerText->setText(qtext(pager.text));
        m_pagerPrevious->setEnabled(pager.canGoBack);
        m_pagerNext->setEnabled(pager.canGoForward);
    }
}

void RecordsView::setBoard(RecordsBoard* board) {
    // The view owns its board: the former one is deleted here, so the same board must not be
    // passed twice. Null removes the board and brings back the table or the cards.
    delete m_board;
    m_board = board;
    // Takes the table's position, which puts the board directly above it in the layout.
    if (m_board)
        m_layout->insertWidget(m_layout->indexOf(m_table), m_board);
    render();
}

void RecordsView::showEmptyState(const std::string& pageTitle) {
    // Kept between renders and rebuilt when the page title changes, since the heading contains it:
    // "Orders" gives "No orders yet".
    if (!m_empty || pageTitle != m_emptyTitle) {
        delete m_empty;
        m_emptyTitle = pageTitle;
        const QString heading =
            QStringLiteral("No ") + qtext(pageTitle).toLower() + QStringLiteral(" yet");
        m_empty = new ui::EmptyState(
            heading, QStringLiteral("Records from your account will appear here."), this);
        m_empty->setObjectName(QStringLiteral("records-empty"));
        // Position 1 is directly below the toolbar, which was added first.
        m_layout->insertWidget(1, m_empty);
    }
    m_empty->show();
}

// Runs within the constructor's initialiser list, so it must not rely on members set after it
// there, such as m_table or m_layout. The click handlers read m_commands when pressed, not now.
QWidget* RecordsView::buildPageButtons() {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("records-page-buttons"));
    const QColor iconColor = ui::ColorScheme::brovana().primary;
    m_checkIn =
        ui::button(QStringLiteral("Check in"), "outlined", QStringLiteral("records-check-in"), row);
    m_checkOut = ui::button(QStringLiteral("Check out"), "outlined",
                            QStringLiteral("records-check-out"), row);
    for (QPushButton* button : {m_checkIn, m_checkOut})
        button->setIcon(ui::icon("clock", iconColor));
    m_riderAvailability = ui::button(QStringLiteral("Update availability"), "outlined",
                                     QStringLiteral("records-rider-availability"), row);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_checkIn);
    layout->addWidget(m_checkOut);
    layout->addWidget(m_riderAvailability);
    layout->addStretch();
    connect(m_checkIn, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_commands->checkAttendance(true), this, [] {}); });
    connect(m_checkOut, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_commands->checkAttendance(false), this, [] {}); });
    connect(m_riderAvailability, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_commands->updateRiderAvailability(), this, [] {}); });
    // Hidden until render finds a page that uses these buttons.
    row->hide();
    return row;
}

void RecordsView::turnCustomerPage(int step) {
    // The index is not checked here; render enables each arrow only when customerPager allows that
    // direction. It is set before load() so that loading starts with the new page.
    m_workspace.setPageIndex(m_workspace.pageIndex() + step);
    QCoro::connect(m_workspace.load(), this, [] {});
}

} // namespace brovana
