/*
 * Keeps the sign-in state and moves it forward in coroutines that talk to the service object.
 * Operations change the members and then emit changed(), after which listeners read the state back
 * through the accessors. Restoring, signing in and signing out raise m_attempt; restore() and
 * signIn() compare their own copy with it after waiting, so a slow answer cannot overwrite a newer
 * one. A session that arrives goes through setSession(), which decides whether the shared record
 * is kept or replaced.
 */
#include "shell/sign_in_controller.h"

#include "core/api_exception.h"
#include "core/records.h"
#include "platform/preference_store.h"
#include "sync/offline_first_api.h"

#include <QLoggingCategory>
#include <QPointer>
#include <regex>

// Only warnings and above pass by default, so the debug line in signOut() stays silent unless
// logging rules enable it.
Q_LOGGING_CATEGORY(lcShell, "brovana.shell", QtWarningMsg)

namespace brovana {

namespace {

constexpr const char* notReady = "This workspace is not ready. Please contact your administrator.";
constexpr const char* incomplete = "Sign-in could not be completed. Please try again.";

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

} // namespace

SignInController::SignInController(OfflineFirstApi& api, PreferenceStore& preferences,
                                   QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_preferences(preferences) {}

SignInController::~SignInController() {
    // Makes a suspended operation stale even before the QObject base clears its QPointer.
    ++m_attempt;
}

SignInFormErrors SignInController::validate(const std::string& email, const std::string& secret,
                                            bool pinMode) {
    // Static, so each pattern is compiled once, on the first call; regex_match then needs the
    // whole text to fit, not a part of it.
    static const std::regex emailPattern(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
    static const std::regex pinPattern(R"(^[0-9]{4,8}$)");
    SignInFormErrors errors;
    if (!std::regex_match(trimmed(email), emailPattern))
        errors.email = "Enter a valid email address.";
    if (pinMode && !std::regex_match(secret, pinPattern))
        errors.secret = "Enter your Quick PIN.";
    else if (!pinMode && secret.empty())
        errors.secret = "Enter your password.";
    return errors;
}

bool SignInController::isSignedIn(const Json& session) {
    const auto user = session.find("user");
    // The end iterator must not be dereferenced, so the comparison with end() comes before the
    // look at the user itself.
    if (!session.is_object() || user == session.end() || !user->is_object())
        return false;
    const auto active = user->find("active");
    return active != user->end() && active->is_boolean() && active->get<bool>();
}

std::string SignInController::userId() const {
    if (!m_session)
        return {};
    return label(atPath(*m_session, "user.id"));
}

// Connects, fetches the session and stores it. After a connectivity failure the cached session, if
// there is one, takes its place, so a user who was signed in can go on offline; the error and the
// retry offer are set for every failure.
QCoro::Task<void> SignInController::restore() {
    const int attempt = ++m_attempt;
    m_restoring = true;
    m_error.reset();
    m_offerRetry = false;
    emit changed();
    QPointer<SignInController> self(this);
    std::optional<std::string> failure;
    bool connectivity = false;
    try {
        co_await m_api.connectToAppServer();
        // self is tested first, because m_attempt must not be read once the controller is
        // destroyed.
        if (!self || attempt != m_attempt)
            co_return;
        Json session = co_await m_api.getSession();
        if (!self || attempt != m_attempt)
            co_return;
        // Copied out before the session is moved away; a missing key gives null, which does not
        // count as needing setup.
        const Json needsSetup = record(session).value("needsSetup", Json());
        setSession(std::move(session));
        if (needsSetup.is_boolean() && needsSetup.get<bool>())
            m_error = notReady;
    } catch (const ApiException& e) {
        failure = e.message();
        connectivity = e.connectivityFailure();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!self || attempt != m_attempt)
        co_return;
    if (failure) {
        if (connectivity) {
            if (auto cached = m_api.cachedSession())
                setSession(std::move(*cached));
        }
        m_error = failure;
        m_offerRetry = true;
    }
    m_restoring = false;
    emit changed();
}

// The arguments are taken by value because they are used after the first wait, when the caller's
// strings may be gone. Validation comes before any wait, so SignInForm::submit() can read
// formErrors() as soon as the call returns.
QCoro::Task<void> SignInController::signIn(std::string email, std::string secret) {
    if (m_signingIn)
        co_return;
    m_formErrors = validate(email, secret, m_pinMode);
    if (!m_formErrors.valid()) {
        emit changed();
        co_return;
    }
    const int attempt = ++m_attempt;
    const bool pinMode = m_pinMode;
    m_signingIn = true;
    // A restore still running is now stale and returns without clearing this flag, so it is
    // cleared here.
    m_restoring = false;
    m_error.reset();
    m_offerRetry = false;
    emit changed();
    QPointer<SignInController> self(this);
    std::optional<std::string> failure;
    bool offerRetry = false;
    try {
        co_await m_api.connectToAppServer();
        if (!self)
            co_return;
        Json answer;
        if (pinMode)
            answer = co_await m_api.signInWithPin(email, secret);
        else
            answer = co_await m_api.signIn(email, secret);
        if (!self)
            co_return;
        // Thrown to the handler below, so an answer without an active user or without an id ends
        // like other failures.
        if (!isSignedIn(answer) || atPath(answer, "user.id").is_null())
            throw ApiException(incomplete);
        if (attempt == m_attempt) {
            // Emitted only for the latest attempt and only on success, so a failed sign-in leaves
            // the typed secret in its field.
            emit secretAccepted();
            setSession(std::move(answer));
        }
    } catch (const ApiException& e) {
        failure = e.message();
        // Retry is offered when there is no status or the server itself failed: 503 offers it, 401
        // does not.
        offerRetry = !e.statusCode() || *e.statusCode() > 499;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!self || attempt != m_attempt)
        co_return;
    if (failure) {
        m_error = failure;
        m_offerRetry = offerRetry;
    }
    m_signingIn = false;
    emit changed();
}

// Drops the local session even when the server call fails. Synchronisation stops first, and the
// new attempt number keeps a restore or sign-in already under way from storing its session later.
QCoro::Task<void> SignInController::signOut() {
    ++m_attempt;
    m_api.sync().stop();
    QPointer<SignInController> self(this);
    try {
        co_await m_api.signOut();
    } catch (const std::exception&) {
        qCDebug(lcShell) << "sign-out failed on the server; signed out locally";
    }
    if (!self)
        co_return;
    m_session.reset();
    m_signingIn = false;
    m_error.reset();
    emit changed();
    co_await restore();
}

QCoro::Task<void> SignInController::browseRestaurants() {
    if (m_signingIn)
        co_return;
    QPointer<SignInController> self(this);
    std::optional<std::string> failure;
    try {
        co_await m_api.connectToAppServer();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!self)
        co_return;
    if (failure) {
        m_error = failure;
        emit changed();
        co_return;
    }
    emit publicToolsRequested();
}

void SignInController::setPinMode(bool pinMode) {
    m_pinMode = pinMode;
    // The messages belong to the mode being left, so they go with it.
    m_formErrors = {};
    emit changed();
}

void SignInController::setShowSecret(bool show) {
    m_showSecret = show;
    emit changed();
}

std::optional<std::string> SignInController::statusOutlet() const {
    const std::string id = userId();
    if (!m_session || id.empty())
        return std::nullopt;
    // The user id is part of the key, so users who share a device each keep their own outlet.
    return m_preferences.string(std::string(preference_keys::outletPrefix) + id);
}

std::optional<std::string> SignInController::syncOutlet() const {
    if (auto remembered = statusOutlet())
        return remembered;
    if (!m_session)
        return std::nullopt;
    const Json outlets = atPath(*m_session, "outlets");
    // front() on an empty array is undefined, hence the order of the tests.
    if (outlets.is_array() && !outlets.empty() && outlets.front().is_object())
        return label(outlets.front().value("id", Json()));
    return std::nullopt;
}

// When user 7 follows user 7 the pointer stays the same and its holders see the new contents. When
// user 8 follows user 7 a new record is made, and a workspace still holding the old one is not
// changed under its user.
void SignInController::setSession(Json session) {
    // The workspace holds the same record, so a session of the same user is updated in place.
    if (m_session && label(atPath(*m_session, "user.id")) == label(atPath(session, "user.id")))
        *m_session = std::move(session);
    else
        m_session = std::make_shared<Json>(std::move(session));
}

} // namespace brovana
