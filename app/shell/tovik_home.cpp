#include "shell/tovik_home.h"

#include "shell/sign_in_controller.h"
#include "shell/sign_in_form.h"
#include "sync/offline_first_api.h"
#include "workspace/native_workspace.h"
#include "workspace/workspace_configuration.h"
#include "workspace_view/sync_status_bar.h"
#include "workspace_view/workspace_view.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace brovana {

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
    m_controller->restore();
}

TovikHome::~TovikHome() {
    // Views first, then the controller (its running operations then change nothing), then the
    // service object.
    delete m_demoView;
    delete m_demo;
    delete m_signedIn;
    delete m_workspace;
    delete m_form;
    m_controller.reset();
    m_api->close();
}

NativeWorkspace* TovikHome::workspace() const {
    return m_workspace;
}

void TovikHome::render() {
    if (!m_controller->signedIn()) {
        m_stack->setCurrentWidget(m_demoView ? static_cast<QWidget*>(m_demoView) : m_form);
        if (m_signedIn)
            m_signedIn->deleteLater();
        if (m_workspace)
            m_workspace->deleteLater();
        m_signedInUser.clear();
        return;
    }
    closeDemo();
    if (!m_signedIn || m_signedInUser != m_controller->userId())
        buildSignedIn();
    m_stack->setCurrentWidget(m_signedIn);
}

void TovikHome::openDemo() {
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
    SignInController* controller = m_controller.get();
    column->addWidget(
        new SyncStatusBar(*m_api, [controller] { return controller->statusOutlet(); }));
    m_workspace = new NativeWorkspace(WorkspaceServices{
        *m_api, m_controller->session(), m_preferences, m_clock,
        [] { return readWorkspaceConfiguration(QStringLiteral(":/assets/workspace_config.json")); },
        &m_api->mutationQueue(), &m_api->random(), nullptr, std::nullopt, &m_api->folders()});
    auto* view = new WorkspaceView(
        *m_workspace, [controller] { controller->signOut(); },
        QString::fromStdString(m_api->serverUrl()));
    column->addWidget(view, 1);
    // Back with no page to return to leaves the workspace the way a phone app leaves for the home
    // screen: the window goes to the background and the session stays signed in.
    connect(view, &WorkspaceView::leaveRequested, this, [this] { window()->showMinimized(); });
    m_workspace->start();
    m_signedIn = page;
    m_stack->addWidget(page);
    m_api->sync().start([controller] { return controller->syncOutlet(); });
}

} // namespace brovana
