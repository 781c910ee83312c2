#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>
#include <string>

namespace brovana {

class OfflineFirstApi;
class PreferenceStore;

// Messages under the two sign-in fields; absent when the field is valid.
struct SignInFormErrors {
    std::optional<std::string> email;
    std::optional<std::string> secret;
    bool valid() const { return !email && !secret; }
};

// The state and operations of the sign-in screen, without widgets: restore on start, password
// and Quick PIN sign-in, sign-out, and the outlet the sync engine and the status bar work in.
// Every restore, sign-in and sign-out takes a new attempt number; one that is no longer the
// latest, or whose controller is gone, changes nothing when it ends.
class SignInController final : public QObject {
    Q_OBJECT
public:
    SignInController(OfflineFirstApi& api, PreferenceStore& preferences, QObject* parent = nullptr);
    ~SignInController() override;

    static SignInFormErrors validate(const std::string& email, const std::string& secret,
                                     bool pinMode);
    // True when the session's "user" is an object whose "active" is exactly true.
    static bool isSignedIn(const Json& session);

    QCoro::Task<void> restore();
    // Validates, then signs in; invalid fields end in formErrors() and nothing is sent.
    QCoro::Task<void> signIn(std::string email, std::string secret);
    QCoro::Task<void> signOut();
    // "Browse restaurants": connects, then asks for the public tools; a failure to connect
    // becomes the error. Ignored while signing in.
    QCoro::Task<void> browseRestaurants();

    void setPinMode(bool pinMode);
    void setShowSecret(bool show);

    // The session record, shared with the workspace (which may update it in place).
    const std::shared_ptr<Json>& session() const { return m_session; }
    bool signedIn() const { return m_session && isSignedIn(*m_session); }
    std::string userId() const;
    bool restoring() const { return m_restoring; }
    bool signingIn() const { return m_signingIn; }
    bool showSecret() const { return m_showSecret; }
    bool pinMode() const { return m_pinMode; }
    bool offerRetry() const { return m_offerRetry; }
    const std::optional<std::string>& error() const { return m_error; }
    const SignInFormErrors& formErrors() const { return m_formErrors; }
    int attempt() const { return m_attempt; }

    // The remembered outlet of the signed-in user, else the first outlet of the session.
    std::optional<std::string> syncOutlet() const;
    // The remembered outlet of the signed-in user only.
    std::optional<std::string> statusOutlet() const;

    OfflineFirstApi& api() const { return m_api; }

signals:
    void changed();
    // A sign-in succeeded: the secret field is to be emptied.
    void secretAccepted();
    // The public tools should open over the sign-in screen.
    void publicToolsRequested();

private:
    void setSession(Json session);

    OfflineFirstApi& m_api;
    PreferenceStore& m_preferences;
    std::shared_ptr<Json> m_session;
    bool m_restoring = true;
    bool m_signingIn = false;
    bool m_showSecret = false;
    bool m_pinMode = false;
    bool m_offerRetry = false;
    std::optional<std::string> m_error;
    SignInFormErrors m_formErrors;
    int m_attempt = 0;
};

} // namespace brovana
