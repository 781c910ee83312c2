#pragma once

#include "pos/customer_menu_view.h"
#include "public/demo_view.h"
#include "public/native_demo.h"
#include "public/public_tools_view.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

class QStackedWidget;
class QVBoxLayout;

namespace brovana {

class Clock;
class NativeWorkspace;
class OfflineFirstApi;
class PreferenceStore;
class SignInController;
class SignInForm;

// The screen after start-up. It owns the service object: it restores the session, shows the
// sign-in form or, for a signed-in session, the sync status strip over the workspace, starts the
// sync engine for a signed-in session, and closes the service object when it goes away.
class TovikHome final : public QWidget {
    Q_OBJECT
public:
    TovikHome(std::unique_ptr<OfflineFirstApi> api, PreferenceStore& preferences,
              const Clock& clock, QWidget* parent = nullptr);
    ~TovikHome() override;

    SignInController& controller() const { return *m_controller; }
    OfflineFirstApi& api() const { return *m_api; }
    // The signed-in page, or nullptr while the form is shown.
    QWidget* signedInPage() const { return m_signedIn; }
    // The workspace of the signed-in user, or nullptr.
    NativeWorkspace* workspace() const;
    // The demo while it is open over the sign-in form, or nullptr.
    DemoView* demo() const { return m_demoView; }
    // The public tools while they are open over the sign-in form, or nullptr.
    PublicToolsView* publicTools() const { return m_toolsView; }
    // The guest menu while it is open over the workspace, or nullptr.
    CustomerMenuView* guestMenu() const { return m_guestMenu; }

private:
    void render();
    void buildSignedIn();
    // The demo over the sign-in form; it touches neither the server nor the local database.
    void openDemo();
    void closeDemo();
    // "Browse restaurants": the public tools over the sign-in form, on their first tab.
    void openPublicTools();
    void closePublicTools();
    // A restaurant chosen in the workspace: its guest menu over the workspace.
    void openGuestMenu(const Json& restaurant);
    void closeGuestMenu();

    std::unique_ptr<OfflineFirstApi> m_api;
    PreferenceStore& m_preferences;
    const Clock& m_clock;
    std::unique_ptr<SignInController> m_controller;
    QStackedWidget* m_stack;
    SignInForm* m_form;
    QPointer<QWidget> m_signedIn;
    QPointer<NativeWorkspace> m_workspace;
    QPointer<NativeDemo> m_demo;
    QPointer<DemoView> m_demoView;
    QPointer<NativePublicTools> m_tools;
    QPointer<PublicToolsView> m_toolsView;
    QPointer<CustomerMenuView> m_guestMenu;
    std::string m_signedInUser;
};

} // namespace brovana
