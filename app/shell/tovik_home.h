#pragma once

#include "public/demo_view.h"
#include "public/native_demo.h"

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

private:
    void render();
    void buildSignedIn();
    // The demo over the sign-in form; it touches neither the server nor the local database.
    void openDemo();
    void closeDemo();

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
    std::string m_signedInUser;
};

} // namespace brovana
