/*
 * Decides which page fills the window once the service object exists, and owns what the pages are
 * built on. The controller's changed() leads to render(), which shows the sign-in form, demo or
 * public tools while signed out and the workspace page or guest menu while signed in. Entering the
 * signed-in state builds a page, a workspace and a status bar for that user and starts
 * synchronisation. Pages are closed with deleteLater(), because the request to close often comes
 * from the page itself.
 */
#include "shell/tovik_home.h"

#include "core/records.h"
#include "offline/print_queue.h"
#include "pos/customer_menu_view.h"
#include "records/forms/record_dialog.h"
#include "shell/sign_in_controller.h"
#include "shell/sign_in_form.h"
#include "sync/offline_first_api.h"
#include "workspace/native_workspace.h"
#include "workspace/workspace_configuration.h"
#include "workspace_view/sync_status_bar.h"
#include "workspace_view/workspace_view.h"

#include <QCoro/QCoroTask>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace brovana {

// The members depend on each other in this order: the controller refers to *m_api and the form to
// *m_controller.
TovikHome::TovikHome(std::unique_ptr<OfflineFirstApi> api, PreferenceStore& preferences,
                     const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_api(std::move(api))
    , m_preferences(preferences)
    , m_clock(clock)
    , m_controller(std::make_unique<SignInController>(*m_api, preferences))
    , m_stack(new QStackedWidget)
    , m_form(new SignInForm(*m_controller)) {
    setObjectName(QStringLiteral("tovik-home"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->addWidget(m_form);
    setFocusProxy(m_form);
    connect(m_controller.get(), &SignInController::changed, this, &TovikHome::render);
    connect(m_form, &SignInForm::demoRequested, this, &TovikHome::openDemo);
    connect(m_controller.get(), &SignInController::publicToolsRequested, this,
            &TovikHome::openPublicTools);
    // Comes after the connections, because restore() emits changed() before its first wait and
    // render() should hear it.
    m_controller->restore();
}

TovikHome::~TovikHome() {
    // Views first, then the controller (its running operations then change nothing), then the
    // service object.
    delete m_demoView;
    // Each view goes before the object it was built on, and all of them before the controller
    // their callbacks point to. Deleting a page that was never opened does nothing.
    delete m_demo;
    delete m_toolsView;
    delete m_tools;
    delete m_guestMenu;
    delete m_signedIn;
    delete m_workspace;
    delete m_form;
    m_controller.reset();
    m_api->close();
}

NativeWorkspace* TovikHome::workspace() const {
    return m_workspace;
}

// Chooses the page from the controller's state. The signed-in page is built only when there is
// none or the user id differs, so a refreshed session of the same user keeps the open workspace.
void TovikHome::render() {
    if (!m_controller->signedIn()) {
        m_stack->setCurrentWidget(m_demoView    ? static_cast<QWidget*>(m_demoView)
                                  : m_toolsView ? static_cast<QWidget*>(m_toolsView)
                                                : m_form);
        // Comes after the page is chosen: closeGuestMenu() then finds another page current and
        // does not switch again. The workspace still exists here and learns that its menu was
        // closed.
        closeGuestMenu();
        if (m_signedIn)
            m_signedIn->deleteLater();
        if (m_workspace)
            m_workspace->deleteLater();
        // Deletion waits for the event loop. With the id cleared, a quick new sign-in of the same
        // user no longer matches and builds a fresh page instead of reusing the one about to go.
        m_signedInUser.clear();
        return;
    }
    closeDemo();
    closePublicTools();
    if (!m_signedIn || m_signedInUser != m_controller->userId())
        buildSignedIn();
    m_stack->setCurrentWidget(m_guestMenu ? static_cast<QWidget*>(m_guestMenu) : m_signedIn.data());
}

// Does nothing when the tools are already open or someone has signed in while the connection was
// being made.
void TovikHome::openPublicTools() {
    if (m_toolsView || m_controller->signedIn())
        return;
    m_tools =
        new NativePublicTools(*m_api, m_api->secureStorage(), NativePublicTools::Restaurants, this);
    m_toolsView = new PublicToolsView(*m_tools, {*m_api, m_clock, formOpener(this)});
    connect(m_toolsView, &PublicToolsView::closeRequested, this, &TovikHome::closePublicTools);
    m_stack->addWidget(m_toolsView);
    m_stack->setCurrentWidget(m_toolsView);
    // The page is already on show while the tools load, and nothing more is done here when loading
    // ends.
    QCoro::connect(m_tools->load(), this, [] {});
}

void TovikHome::closePublicTools() {
    if (!m_toolsView)
        return;
    if (m_stack->currentWidget() == m_toolsView)
        m_stack->setCurrentWidget(m_form);
    // The view is queued before the tools it was built on, so it is also deleted first.
    m_toolsView->deleteLater();
    m_tools->deleteLater();
}

// The menu gets the restaurant and the user of the open workspace, so it needs one; a second
// request while a menu is open is ignored.
void TovikHome::openGuestMenu(const Json& restaurant) {
    if (m_guestMenu || !m_workspace)
        return;
    m_guestMenu = CustomerMenuView::create(
        *m_api, {restaurant, record(m_workspace->session().value("user", Json())), std::nullopt});
    connect(m_guestMenu, &CustomerMenuView::closeRequested, this, &TovikHome::closeGuestMenu);
    m_stack->addWidget(m_guestMenu);
    m_stack->setCurrentWidget(m_guestMenu);
}

void TovikHome::closeGuestMenu() {
    if (!m_guestMenu)
        return;
    if (m_stack->currentWidget() == m_guestMenu)
        m_stack->setCurrentWidget(m_signedIn ? m_signedIn.data() : static_cast<QWidget*>(m_form));
    m_guestMenu->deleteLater();
    // Cleared at once, since render() would otherwise still choose the menu while its deletion is
    // pending.
    m_guestMenu = nullptr;
    if (m_workspace)
        m_workspace->guestMenuClosed();
}

void TovikHome::openDemo() {
    // Not opened during a sign-in, whose success would close it again through render().
    if (m_demoView || m_controller->signingIn())
        return;
    m_demo = new NativeDemo(this);
    m_demoView = new DemoView(*m_demo);
    connect(m_demoView, &DemoView::closeRequested, this, &TovikHome::closeDemo);
    m_stack->addWidget(m_demoView);
    m_stack->setCurrentWidget(m_demoView);
}

void TovikHome::closeDemo() {
    if (!m_demoView)
        return;
    if (m_stack->currentWidget() == m_demoView)
        m_stack->setCurrentWidget(m_form);
    m_demoView->deleteLater();
    m_demo->deleteLater();
}

void TovikHome::buildSignedIn() {
    // Reached with an old page when the user changed. The page holds a view of the workspace, so
    // it is queued for deletion before it.
    if (m_signedIn)
        m_signedIn->deleteLater();
    if (m_workspace)
        m_workspace->deleteLater();
    m_signedInUser = m_controller->userId();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("signed-in"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The callbacks below capture this plain pointer; the destructor deletes the page and the
    // workspace before it resets the controller.
    SignInController* controller = m_controller.get();
    column->addWidget(
        new SyncStatusBar(*m_api, [controller] { return controller->statusOutlet(); }));
    // Gets the controller's shared session record, so what setSession() updates in place for the
    // same user reaches the workspace without a rebuild.
    m_workspace = new NativeWorkspace(WorkspaceServices{
        *m_api, m_controller->session(), m_preferences, m_clock,
        [] { return readWorkspaceConfiguration(QStringLiteral(":/assets/workspace_config.json")); },
        &m_api->mutationQueue(), &m_api->random(), nullptr, std::nullopt, &m_api->folders()});
    auto* view = new WorkspaceView(
        *m_workspace, [controller] { controller->signOut(); },
        QString::fromStdString(m_api->serverUrl()));
    column->addWidget(view, 1);
    connect(m_workspace, &NativeWorkspace::restaurantMenuRequested, this,
            &TovikHome::openGuestMenu);
    // Back with no page to return to leaves the workspace the way a phone app leaves for the home
    // screen: the window goes to the background and the session stays signed in.
    connect(view, &WorkspaceView::leaveRequested, this, [this] { window()->showMinimized(); });
    // Follows the connections, so a signal sent while the workspace starts is not missed.
    m_workspace->start();
    m_signedIn = page;
    m_stack->addWidget(page);
    // Passed as a function, so each call looks up the remembered outlet afresh and falls back to
    // the session's first one. signOut() is the counterpart that stops synchronisation.
    m_api->sync().start([controller] { return controller->syncOutlet(); });
    // Jobs a previous run left waiting; a printer that fails is then retried on its timer.
    QCoro::connect(m_api->printing().flush(), this, [] {});
}

} // namespace brovana
