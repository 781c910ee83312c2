/*
 * Builds the workspace screen and keeps it in step with the workspace object. The constructor
 * makes the fixed widgets once; from then on the `changed` signal leads to render(), which
 * refreshes panel, bars, strips and body from the workspace's state. resizeEvent() hands the width
 * to applyLayout(), which turns the side panel into a fixed column or a drawer over the page and
 * shows the bars of that layout. User actions go to the workspace rather than straight to the
 * widgets. The body is replaced only when its content key changes, so scroll position and typed
 * text can outlast a render.
 */
#include "workspace_view/workspace_view.h"

#include "core/records.h"
#include "pos/workspace_split_bill.h"
#include "records/record_details.h"
#include "records/records_view.h"
#include "ui/accessibility.h"
#include "ui/card.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/spinner.h"
#include "ui/strip.h"
#include "ui/theme.h"
#include "ui/transient_notice.h"
#include "workspace/native_workspace.h"
#include "workspace_view/content_router.h"
#include "workspace_view/more_sheet.h"
#include "workspace_view/pending_changes_dialog.h"
#include "workspace_view/side_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace brovana {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The smallest size the view asks for; 320 lies well inside the narrow layout, which begins at 840
// and below.
constexpr int narrowMinimumWidth = 320;
constexpr int narrowMinimumHeight = 480;

} // namespace

// The panel gets a callback that reads m_signOut when called, since the parameter itself has been
// moved from by then. The scrim is a direct child outside any layout, so its geometry has to be
// set by hand.
WorkspaceView::WorkspaceView(NativeWorkspace& workspace, std::function<void()> signOut,
                             QString serverUrl, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_signOut(std::move(signOut))
    , m_serverUrl(std::move(serverUrl))
    , m_panel(new SidePanel(workspace, [this] { m_signOut(); }))
    , m_scrim(new QWidget(this))
    , m_progress(new QProgressBar)
    , m_offline(new ui::Strip)
    , m_error(new ui::Strip)
    , m_scroll(new QScrollArea)
    , m_mainColumn(new QVBoxLayout) {
    const auto scheme = ui::ColorScheme::brovana();
    setObjectName(QStringLiteral("workspace-view"));
    setProperty("surface", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // By default a layout can impose its contents' minimum size on the window. That could stop the
    // window from shrinking far enough to reach the narrow layout, so minimumSizeHint() decides
    // instead.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    m_panel->setFixedWidth(270);
    root->addWidget(m_panel);
    root->addLayout(m_mainColumn, 1);
    m_mainColumn->setContentsMargins(0, 0, 0, 0);
    m_mainColumn->setSpacing(0);

    m_topBar = buildTopBar();
    m_compactHeader = buildCompactHeader();
    m_mainColumn->addWidget(m_topBar);
    m_mainColumn->addWidget(m_compactHeader);

    m_progress->setObjectName(QStringLiteral("workspace-progress"));
    // An empty range makes the bar show activity without a percentage, as the workspace reports
    // only that it is loading or busy.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_mainColumn->addWidget(m_progress);

    m_offline->setObjectName(QStringLiteral("workspace-offline"));
    m_offline->setTone(QColor(0xFF, 0xF2, 0xEB), QColor(0x8A, 0x3A, 0x0E));
    m_offline->setIcon("cloud-off");
    m_reviewChanges =
        ui::button(QStringLiteral("Review changes"), "text", QStringLiteral("review-changes"));
    m_offline->addTrailing(m_reviewChanges);
    m_mainColumn->addWidget(m_offline);

    m_error->setObjectName(QStringLiteral("workspace-error"));
    m_error->setTone(scheme.errorContainer, scheme.onErrorContainer);
    m_error->setIcon("error");
    m_retry = ui::button(QStringLiteral("Retry"), "text", QStringLiteral("workspace-retry"));
    m_error->addTrailing(m_retry);
    m_mainColumn->addWidget(m_error);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_workspace.load(); });
    connect(m_reviewChanges, &QPushButton::clicked, this,
            [this] { ui::launch(this, reviewChanges()); });

    m_scroll->setObjectName(QStringLiteral("workspace-body"));
    m_scroll->setWidgetResizable(true);
    m_mainColumn->addWidget(m_scroll, 1);
    m_bottomNav = buildBottomNavigation();
    m_mainColumn->addWidget(m_bottomNav);

    m_scrim->setObjectName(QStringLiteral("drawer-scrim"));
    m_scrim->setStyleSheet(QStringLiteral("background: rgba(20,16,14,90);"));
    m_scrim->hide();
    // A plain QWidget has no click signal, so presses on the scrim are caught in eventFilter().
    m_scrim->installEventFilter(this);
    // Bound to the Escape key; closeDrawer() does nothing outside the medium layout, so the
    // shortcut needs no condition here.
    auto* closeOnClick = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeOnClick, &QShortcut::activated, this, &WorkspaceView::closeDrawer);
    // The platform's usual Back keys and the dedicated Back key do the same: one step back in the
    // page history or, when that is empty, a request to the owner to leave the view.
    for (const auto& key : {QKeySequence(QKeySequence::Back), QKeySequence(Qt::Key_Back)}) {
        auto* back = new QShortcut(key, this);
        connect(back, &QShortcut::activated, this, [this] {
            if (!goBack())
                emit leaveRequested();
        });
    }
    connect(m_panel, &SidePanel::pageChosen, this, &WorkspaceView::closeDrawer);
    connect(&m_workspace, &NativeWorkspace::changed, this, &WorkspaceView::render);
    connect(&m_workspace, &NativeWorkspace::noticeRequested, this,
            [this](const QString& text) { ui::showNotice(this, text); });
    connect(&m_workspace, &NativeWorkspace::splitBillRequested, this,
            [this](const Json& order) { openWorkspaceSplitBill(m_workspace, this, order); });
    // Both calls use the bars, strips and buttons made above, so they must stay at the end. The
    // first applyLayout() is never skipped, because m_layoutApplied is still false.
    applyLayout(layoutClassFor(width()));
    render();
}

QWidget* WorkspaceView::buildTopBar() {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("workspace-top-bar"));
    bar->setProperty("surface", QStringLiteral("white"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(64);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 0, 16, 0);
    layout->setSpacing(10);
    m_menu =
        ui::iconButton("menu", QStringLiteral("Open navigation"), QStringLiteral("workspace-menu"));
    m_title = ui::label({}, "headline");
    m_title->setObjectName(QStringLiteral("workspace-title"));
    m_outlets = new QComboBox;
    m_outlets->setObjectName(QStringLiteral("outlet-chooser"));
    m_outlets->setAccessibleName(QStringLiteral("Outlet"));
    m_outlets->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_refresh =
        ui::iconButton("refresh", QStringLiteral("Refresh"), QStringLiteral("workspace-refresh"));
    m_topSignOut =
        ui::iconButton("logout", QStringLiteral("Sign out"), QStringLiteral("workspace-sign-out"));
    layout->addWidget(m_menu);
    layout->addWidget(m_title, 1);
    layout->addWidget(m_outlets);
    layout->addWidget(m_refresh);
    layout->addWidget(m_topSignOut);
    connect(m_menu, &QToolButton::clicked, this, &WorkspaceView::openDrawer);
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_workspace.load(); });
    connect(m_topSignOut, &QToolButton::clicked, this, [this] { m_signOut(); });
    // `activated` is emitted for a choice by the user and not for changes made in code. With
    // currentIndexChanged, the refilling in renderTopBar() would itself switch outlets.
    connect(m_outlets, &QComboBox::activated, this, [this](int index) {
        m_workspace.switchOutlet(m_outlets->itemData(index).toString().toStdString());
    });
    return bar;
}

QWidget* WorkspaceView::buildCompactHeader() {
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("workspace-compact-header"));
    header->setProperty("surface", QStringLiteral("white"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(64);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(14, 0, 10, 0);
    layout->addWidget(ui::iconTile("shop", 20), 0, Qt::AlignVCenter);
    layout->addSpacing(4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // The title may be longer than the narrow header allows, so both lines use labels that take
    // the full text and elide it.
    m_compactTitle = new ui::ElidedLabel;
    m_compactTitle->setObjectName(QStringLiteral("workspace-compact-title"));
    m_compactTitle->setProperty("text-style", QStringLiteral("title"));
    m_compactSubtitle = new ui::ElidedLabel;
    m_compactSubtitle->setObjectName(QStringLiteral("workspace-compact-subtitle"));
    m_compactSubtitle->setProperty("text-style", QStringLiteral("caption"));
    texts->addStretch();
    texts->addWidget(m_compactTitle);
    texts->addWidget(m_compactSubtitle);
    texts->addStretch();
    layout->addLayout(texts, 1);
    m_compactRefresh = ui::iconButton("refresh", QStringLiteral("Refresh"),
                                      QStringLiteral("workspace-compact-refresh"));
    connect(m_compactRefresh, &QToolButton::clicked, this, [this] { m_workspace.load(); });
    layout->addWidget(m_compactRefresh);
    return header;
}

// Makes just the empty bar; renderBottomNavigation() fills it, as its entries depend on the role
// and the current page.
QWidget* WorkspaceView::buildBottomNavigation() {
    auto* nav = new QFrame;
    nav->setObjectName(QStringLiteral("bottom-navigation"));
    nav->setProperty("surface", QStringLiteral("white"));
    nav->setAttribute(Qt::WA_StyledBackground);
    nav->setFixedHeight(66);
    auto* layout = new QHBoxLayout(nav);
    layout->setContentsMargins(8, 4, 8, 4);
    return nav;
}

QSize WorkspaceView::minimumSizeHint() const {
    return {narrowMinimumWidth, narrowMinimumHeight};
}

void WorkspaceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout(layoutClassFor(width()));
    // The scrim and an open drawer are in no layout, so they must follow the window's size here.
    // This comes after applyLayout(), which may have changed the class and hidden both.
    m_scrim->setGeometry(rect());
    if (m_layoutClass == LayoutClass::Medium && m_panel->isVisible())
        m_panel->setGeometry(0, 0, 300, height());
}

// Acts only when the class changes: going from 900 to 1000 stays Medium and returns at once, while
// going from 1090 to 1100 switches to Wide. The narrow and medium cases leave the panel hidden, so
// a drawer that was open is closed by the switch.
void WorkspaceView::applyLayout(LayoutClass layoutClass) {
    if (m_layoutApplied && layoutClass == m_layoutClass)
        return;
    m_layoutApplied = true;
    m_layoutClass = layoutClass;
    auto* root = static_cast<QHBoxLayout*>(layout());
    // The panel is taken out of the row first in all cases. Wide puts it back at the front, where
    // it takes up width; otherwise it stays a child without a layout place and can float over the
    // page.
    root->removeWidget(m_panel);
    m_scrim->hide();
    if (layoutClass == LayoutClass::Wide) {
        m_panel->setParent(this);
        m_panel->setFixedWidth(270);
        root->insertWidget(0, m_panel);
        m_panel->show();
    } else {
        m_panel->setParent(this);
        m_panel->setFixedWidth(300);
        m_panel->hide();
    }
    const bool narrow = layoutClass == LayoutClass::Narrow;
    m_topBar->setVisible(!narrow);
    m_compactHeader->setVisible(narrow);
    m_bottomNav->setVisible(narrow);
    // Medium has neither the fixed panel nor the bottom bar, so it needs the menu button to reach
    // the pages and its own sign-out button.
    m_menu->setVisible(layoutClass == LayoutClass::Medium);
    m_topSignOut->setVisible(layoutClass == LayoutClass::Medium);
    // Views of their own follow the width themselves and keep what was typed into them.
    if (!m_workspace.page() || !isRoutedPage(*m_workspace.page()))
        m_contentKey.clear();
    // A cleared key equals none of the keys renderBody() makes, so the body is built again for the
    // new layout.
    render();
}

// Closes the drawer on a press beside it. The event is passed on and not swallowed, since the base
// class's result is returned.
bool WorkspaceView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scrim && event->type() == QEvent::MouseButtonPress)
        closeDrawer();
    return QWidget::eventFilter(watched, event);
}

// The class has to be checked as well, because in the wide layout the panel is visible without
// being a drawer.
bool WorkspaceView::drawerOpen() const {
    return m_layoutClass == LayoutClass::Medium && m_panel->isVisible();
}

void WorkspaceView::openDrawer() {
    if (m_layoutClass != LayoutClass::Medium)
        return;
    m_scrim->setGeometry(rect());
    // The order of raising matters: the scrim goes above the page and the panel above the scrim.
    // The other way round, a press on the panel would land on the scrim and close the drawer.
    m_scrim->show();
    m_scrim->raise();
    m_panel->setGeometry(0, 0, 300, height());
    m_panel->show();
    m_panel->raise();
}

void WorkspaceView::closeDrawer() {
    // The panel's pageChosen signal arrives here in the wide layout too. Without this check,
    // choosing a page there would hide the fixed panel.
    if (m_layoutClass != LayoutClass::Medium)
        return;
    m_panel->hide();
    m_scrim->hide();
}

// Returns whether there was a step to take, so that the caller can decide what Back means on an
// empty history.
bool WorkspaceView::goBack() {
    if (m_workspace.history().empty())
        return false;
    m_workspace.goBack();
    return true;
}

// Not opened during a running action, when the other ways to navigate are disabled or held back as
// well. A page chosen in the sheet comes back as a signal, and the navigation itself happens here.
void WorkspaceView::openMoreSheet() {
    if (m_workspace.busy())
        return;
    auto* sheet = new MoreSheet(this, m_workspace, [this] { m_signOut(); });
    connect(sheet, &MoreSheet::pageChosen, this,
            [this](const NativePage& page) { m_workspace.navigate(page); });
    sheet->open();
}

// Safe to repeat with unchanged state: the lists are made again from the workspace, and
// renderBody() keeps its widgets as long as the key is the same.
void WorkspaceView::render() {
    m_panel->render();
    renderTopBar();
    renderBottomNavigation();
    renderStrips();
    renderBody();
}

void WorkspaceView::renderTopBar() {
    const auto& page = m_workspace.page();
    const QString title = page ? qs(page->title) : QStringLiteral("Brovana");
    m_title->setText(title);
    m_compactTitle->setFullText(title);
    const Json user = record(m_workspace.session().value("user", Json()));
    const QString subtitle = compactSubtitle(page, user, m_workspace.pageData(),
                                             m_workspace.outlets(), m_workspace.outletId());
    m_compactSubtitle->setFullText(subtitle);
    m_compactSubtitle->setVisible(!subtitle.isEmpty());

    const Json outlets = m_workspace.outlets();
    // Filled from scratch on each render. The shown name may be shortened, so the id is kept as
    // item data, which is what the chooser's handler passes to the workspace.
    m_outlets->clear();
    const int clip = width() < 600 ? 110 : 180;
    for (const Json& outlet : outlets) {
        const QString id = qs(label(outlet.value("id", Json())));
        const QString name = qs(label(outlet.value("name", Json())));
        m_outlets->addItem(m_outlets->fontMetrics().elidedText(name, Qt::ElideRight, clip), id);
        if (m_workspace.outletId() && id.toStdString() == *m_workspace.outletId())
            m_outlets->setCurrentIndex(m_outlets->count() - 1);
    }
    // With fewer than two outlets there is nothing to choose, and the narrow layout offers the
    // choice in the "More" sheet.
    m_outlets->setVisible(outlets.size() >= 2 && m_layoutClass != LayoutClass::Narrow);
    m_outlets->setEnabled(!m_workspace.busy());
    // Refresh also waits for a load in progress, whereas the outlet chooser and sign-out are
    // blocked only by a running action.
    const bool refreshable = !m_workspace.loading() && !m_workspace.busy();
    m_refresh->setEnabled(refreshable);
    m_compactRefresh->setEnabled(refreshable);
    m_topSignOut->setEnabled(!m_workspace.busy());
}

void WorkspaceView::renderBottomNavigation() {
    // Outside the narrow layout the hidden bar keeps its old entries. applyLayout() sets the class
    // before it calls render(), so they are replaced as soon as the bar is shown again.
    if (m_layoutClass != LayoutClass::Narrow)
        return;
    const auto scheme = ui::ColorScheme::brovana();
    auto* layout = m_bottomNav->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Entries may be deleted from inside their own click: let the event loop do it.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const std::string role = label(atPath(m_workspace.session(), "user.role"));
    const auto destinations = bottomDestinations(m_workspace.pages(), m_workspace.page(), role);
    bool anySelected = false;
    const auto addItem = [&](const QString& text, const char* iconName, bool selected,
                             const QString& name) {
        auto* item = new QToolButton;
        item->setObjectName(name);
        item->setProperty("variant", QStringLiteral("bottom-nav"));
        item->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        ui::markCurrentPage(item, selected);
        item->setText(text);
        item->setIcon(ui::icon(iconName, selected ? scheme.primary : scheme.onSurfaceVariant));
        item->setIconSize(QSize(24, 24));
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        item->setCursor(Qt::PointingHandCursor);
        layout->addWidget(item);
        return item;
    };
    for (const WorkspaceDestination& destination : destinations) {
        anySelected = anySelected || destination.selected;
        auto* item = addItem(destination.label, destination.icon, destination.selected,
                             qs("nav-" + destination.page.id));
        // The page is copied into the handler because `destinations` ends with this function,
        // while the button lives on.
        connect(item, &QToolButton::clicked, this,
                [this, page = destination.page] { m_workspace.navigate(page); });
    }
    // "More" is marked when no destination is. A cashier on "tables", whose bar holds Home, Orders
    // and Kitchen, therefore sees "More" as the current entry.
    auto* more = addItem(QStringLiteral("More"), "more", !anySelected, QStringLiteral("nav-more"));
    connect(more, &QToolButton::clicked, this, &WorkspaceView::openMoreSheet);
}

void WorkspaceView::renderStrips() {
    m_progress->setVisible(m_workspace.loading() || m_workspace.busy());
    const QString offline =
        offlineStripText(m_workspace.offlineCopy(), m_workspace.pendingRecovery(),
                         m_workspace.offlineNotice(), m_workspace.pageResponse());
    m_offline->setText(offline);
    m_offline->setVisible(!offline.isEmpty());
    // The button sits inside the offline strip. With pendingRecovery above 0 offlineStripText()
    // gives either the offline-copy text or the count, so the strip is visible whenever the button
    // should be.
    m_reviewChanges->setVisible(m_workspace.pendingRecovery() > 0);
    m_reviewChanges->setEnabled(!m_workspace.busy());
    m_error->setText(qs(m_workspace.error()));
    m_error->setVisible(!m_workspace.error().empty());
    m_retry->setEnabled(!m_workspace.loading());
}

// Decides first whether the present body can stay and builds a new one only if not. Rebuilding on
// each change would lose the scroll position and whatever was typed into the page.
void WorkspaceView::renderBody() {
    const auto& page = m_workspace.page();
    // The spinner is for a load with nothing to show yet. A refresh of a page that already has
    // data leaves that page in place and shows only the progress bar.
    const bool waiting = m_workspace.loading() && m_workspace.pageData().empty();
    const bool wide = width() > 840;
    const bool showHeading = m_layoutClass != LayoutClass::Narrow && page && page->kind != "pos";
    // Views of their own follow the workspace and the width themselves: they are made once per
    // page.
    const bool routed = page && !waiting && isRoutedPage(*page);
    const std::string key = !page     ? std::string("none")
                            : waiting ? "loading"
                            : routed  ? page->id + "|" + page->kind + "|routed"
                                      : page->id + "|" + page->kind + "|" + (wide ? "w" : "n") +
                                           (m_layoutClass == LayoutClass::Narrow ? "N" : "");
    // RecordDetails receives its data when it is made, so for these pages the whole response
    // becomes part of the key: a different answer gives a different key and thus a new card.
    const bool details = page && !waiting && m_workspace.page()->kind != "records" &&
                         (page->id == "platform/health" || page->kind == "account");
    const std::string fullKey = details ? key + "|" + m_workspace.pageResponse().dump() : key;
    // With the same key the widgets stay. The records view is told to draw the new data, and
    // heading and margins are set again because they depend on the layout class, which a routed
    // page's key leaves out.
    if (fullKey == m_contentKey) {
        if (m_records)
            m_records->render();
        if (m_heading)
            m_heading->setVisible(showHeading);
        if (m_bodyColumn)
            m_bodyColumn->setContentsMargins(bodyMargins());
        return;
    }
    m_contentKey = fullKey;
    // These point into the body about to be discarded and must be cleared first. pageContent()
    // sets m_records again only for a records view, so the branch above can rely on null meaning
    // there is none.
    m_records = nullptr;
    m_heading = nullptr;
    // takeWidget passes ownership to the caller. Deletion is deferred because the render may have
    // been set off by a button inside this very body.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    m_bodyColumn = column;
    column->setContentsMargins(bodyMargins());
    column->setSpacing(16);
    if (waiting) {
        column->addStretch();
        column->addWidget(new ui::Spinner(36, ui::ColorScheme::brovana().primary), 0,
                          Qt::AlignCenter);
        column->addStretch();
    } else if (!page) {
        column->addStretch();
        auto* none = ui::label(QStringLiteral("No pages are assigned to this account."), "title");
        none->setObjectName(QStringLiteral("workspace-no-pages"));
        column->addWidget(none, 0, Qt::AlignCenter);
        column->addStretch();
    } else {
        m_heading = ui::label(qs(page->title), "display");
        m_heading->setObjectName(QStringLiteral("page-heading"));
        // In the column first: a widget without a parent that is made visible is a window.
        column->addWidget(m_heading);
        m_heading->setVisible(showHeading);
        // A view that asks for the height (the register) gets it; below any other page the space
        // goes to the stretch, never into the page's own widgets.
        QWidget* content = pageContent();
        // A stretch of 0, for example, gives the content its preferred height and leaves the rest
        // to the stretch added below it.
        const int stretch = content->sizePolicy().verticalStretch();
        column->addWidget(content, stretch);
        if (stretch == 0)
            column->addStretch(1);
    }
    // Set last, once the column is filled; the scroll area now owns the host and gives it up again
    // through takeWidget() at the next rebuild.
    m_scroll->setWidget(host);
}

// The sides shrink from 24 to 14 in the narrow layout; top and bottom are the same in all three.
QMargins WorkspaceView::bodyMargins() const {
    const int side = m_layoutClass == LayoutClass::Narrow ? 14 : 24;
    return {side, 18, side, 24};
}

// Needs an open page, which renderBody() makes sure of. The router is asked first, so a page it
// has a view for never reaches the built-in cases; whatever is left over is shown as records.
QWidget* WorkspaceView::pageContent() {
    const NativePage& page = *m_workspace.page();
    if (QWidget* view = routedPageView(page, m_workspace))
        return view;
    if (page.kind == "account") {
        auto* card = new ui::Card;
        card->setObjectName(QStringLiteral("account-page"));
        card->body()->addWidget(
            new RecordDetails(record(m_workspace.session().value("user", Json()))));
        card->body()->addWidget(ui::divider());
        auto* server = ui::label(QStringLiteral("Server: ") + m_serverUrl, "body-muted");
        server->setObjectName(QStringLiteral("account-server"));
        card->body()->addWidget(server);
        auto* out =
            ui::button(QStringLiteral("Sign out"), "filled", QStringLiteral("account-sign-out"));
        out->setIcon(ui::icon("logout", ui::ColorScheme::brovana().onPrimary));
        connect(out, &QPushButton::clicked, this, [this] { m_signOut(); });
        card->body()->addWidget(out, 0, Qt::AlignLeft);
        return card;
    }
    if (page.id == "platform/health") {
        auto* card = new ui::Card;
        card->setObjectName(QStringLiteral("page-details"));
        card->body()->addWidget(new RecordDetails(m_workspace.pageResponse()));
        return card;
    }
    // The width is judged once, at construction. The "w" or "n" in the content key changes at the
    // same bound of 840, so crossing it leads to a new view.
    m_records = new RecordsView(m_workspace, width() > 840);
    return m_records;
}

// Fetches the entries first and opens the dialog on that snapshot. The view may be destroyed
// during the wait, so it is checked before it is used as the dialog's parent.
QCoro::Task<void> WorkspaceView::reviewChanges() {
    QPointer<WorkspaceView> self(this);
    std::vector<QueuedMutation> entries = co_await m_workspace.reviewEntries();
    if (!self)
        co_return;
    auto* dialog = new PendingChangesDialog(m_workspace, std::move(entries), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace brovana
