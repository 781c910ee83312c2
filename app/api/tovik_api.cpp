/*
 * Sends requests to the server over Qt's network classes and keeps the signed-in session in step
 * with the answers. The public calls end in sendText, which has exchange do the HTTP work and then
 * applies the answer's cookie and status to the session. The cookie lives both in memory and in
 * secure storage, and the two change together. Each wait lets other calls run, so code after a
 * co_await compares the state with what it was before. connectToAppServer loads the stored cookie,
 * so it belongs before the first request that needs a session.
 */
#include "api/tovik_api.h"

#include "api/answer_decoding.h"
#include "api/api_messages.h"
#include "api/api_paths.h"
#include "api/reply_end.h"
#include "api/response_body.h"
#include "api/server_address.h"
#include "api/session_cookie.h"
#include "core/api_exception.h"
#include "core/records.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTimer>
#include <stdexcept>

namespace brovana {
namespace {

Q_LOGGING_CATEGORY(lcApi, "brovana.api", QtWarningMsg)

using namespace std::chrono_literals;

constexpr auto sessionPath = "/api/session";
constexpr auto sessionReadTimeout = 8s;
constexpr auto signInTimeout = 12s;
constexpr auto signOutTimeout = 20s;

// The client keeps "tovik-session" itself; Qt must neither store nor send cookies.
class DiscardingCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// A header value must not be able to end its header line and start another one.
QByteArray headerValue(const std::string& value) {
    // The length 3 takes in the literal's closing zero byte, so CR, LF and NUL are all refused.
    if (value.find_first_of("\r\n", 0, 3) != std::string::npos) {
        throw ApiException(messages::invalidHeaderValue);
    }
    return QByteArray::fromStdString(value);
}

// The JSON text of a request body; a text in it that is not valid UTF-8 cannot be sent.
std::string bodyText(const Json& body) {
    try {
        return body.dump();
    } catch (const Json::type_error&) {
        throw ApiException(messages::invalidRequestText);
    }
}

// Errors raised before a complete answer arrived: the server was not reached.
bool isTransportFailure(QNetworkReply::NetworkError error) {
    // Qt numbers connection and proxy errors below ContentAccessDenied, where the errors made from
    // HTTP statuses begin. A 401 or 404 is therefore an answer, not a transport failure.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

// Qt joins repeated Set-Cookie headers with line feeds; the cookie update expects ", ".
QByteArray joinedSetCookie(const QNetworkReply& reply) {
    // Two headers "a=1" and "b=2" give "a=1, b=2", whether Qt lists them as one pair with a line
    // feed or as two pairs.
    QByteArrayList cookies;
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        if (name.compare("set-cookie", Qt::CaseInsensitive) == 0) {
            cookies += value.split('\n');
        }
    }
    return cookies.join(", ");
}

// The server's own "error" text is preferred. Without one, status 502 gives "Request failed
// (502).".
std::string failureMessage(const Json& value, int status) {
    const Json error = value.is_object() ? atPath(value, "error") : Json();
    if (error.is_string()) {
        return error.get<std::string>();
    }
    return "Request failed (" + std::to_string(status) + ").";
}

} // namespace

TovikApi::TovikApi(PreferenceStore& preferences, SecureStorage& secureStorage, const Clock& clock,
                   QObject* parent)
    : TovikApi(preferences, secureStorage, clock, defaultServerAddress(), parent) {}

TovikApi::TovikApi(PreferenceStore& preferences, SecureStorage& secureStorage, const Clock& clock,
                   std::string defaultServer, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_secureStorage(secureStorage)
    , m_defaultServer(std::move(defaultServer))
    , m_offlineCache(SecureOfflineCacheStorage(secureStorage), clock)
    , m_network(new QNetworkAccessManager(this)) {
    // The access manager takes ownership of the jar.
    m_network->setCookieJar(new DiscardingCookieJar(m_network));
}

TovikApi::~TovikApi() = default;

std::string TovikApi::serverUrl() const {
    return m_preferences.string(preference_keys::serverAddress).value_or(m_defaultServer);
}

QCoro::Task<Json> TovikApi::request(std::string path, RequestOptions options) {
    // Read before options is moved from in the next statement.
    const std::string method = options.body ? "POST" : "GET";
    co_return requireObject(co_await send(method, std::move(path), std::move(options)));
}

QCoro::Task<std::shared_ptr<const Json>> TovikApi::sharedRequest(std::string path,
                                                                 RequestOptions options) {
    co_return std::make_shared<const Json>(co_await request(std::move(path), std::move(options)));
}

QCoro::Task<std::shared_ptr<const Json>> TovikApi::storedWorkspace(std::string) {
    co_return std::shared_ptr<const Json>();
}

QCoro::Task<std::string> TovikApi::requestText(std::string path, RequestOptions options) {
    const std::string method = options.body ? "POST" : "GET";
    co_return co_await sendText(method, std::move(path), std::move(options));
}

QCoro::Task<Json> TovikApi::send(std::string method, std::string path, RequestOptions options) {
    // One co_await per statement: GCC 12 mishandles the temporaries of nested ones.
    std::string text = co_await sendText(std::move(method), std::move(path), std::move(options));
    QCoro::Task<Json> parsing = parseAnswerText(std::move(text));
    co_return co_await std::move(parsing);
}

QCoro::Task<std::string> TovikApi::sendText(std::string method, std::string path,
                                            RequestOptions options) {
    if (path.empty() || path.front() != '/') {
        throw std::invalid_argument("request path must begin with '/'");
    }
    // Address, generation and cookie are noted before the wait, to be compared after it.
    const std::string server = serverUrl();
    const std::uint64_t generation = m_serverGeneration;
    if (server.empty()) {
        throw ApiException(messages::enterServerAddress);
    }
    const std::optional<std::string> cookieAtStart = m_sessionCookie;

    // The client may be destroyed during the wait, so no member may be used before this pointer is
    // checked.
    QPointer<TovikApi> self(this);
    const Answer answer = co_await exchange(method, server + path, options);
    if (!self) {
        throw ApiException::connectivity();
    }
    // The generation also catches an address that was changed and then changed back, which
    // comparing the text alone would miss.
    if (serverUrl() != server || m_serverGeneration != generation) {
        throw ApiException(messages::serverChanged);
    }
    // Another sign-in, sign-out or 401 replaced the session while this request ran: its cookie
    // and its 401 must not touch the new session.
    const bool sessionReplaced = m_sessionCookie != cookieAtStart;
    // The answer to a POST on the session path sets the cookie even if the session changed
    // meanwhile, since that request is itself a sign-in or sign-out. Other answers may do so only
    // while the cookie they started with is still in place.
    if ((method == "POST" && path == sessionPath) || !sessionReplaced) {
        updateCookie(answer.setCookie);
    }
    std::string text = decodeResponseText(answer.contentType, answer.body);
    // Only the path is logged; the query is dropped.
    qCDebug(lcApi) << method.c_str() << QUrl(QString::fromStdString(path)).path() << answer.status;
    if (answer.status >= 200 && answer.status <= 299) {
        co_return text;
    }
    const Json value = parseResponseText(text);
    // A 403 here takes away the saved offline session but leaves the user signed in. A 401 below
    // ends the whole session.
    if (answer.status == 403 && isRestaurantPath(path)) {
        forgetOfflineSession();
    }
    if (answer.status == 401 && !sessionReplaced) {
        clearSession();
    }
    throw ApiException(failureMessage(value, answer.status), answer.status);
}

// The parameters are references and a coroutine does not copy what they refer to, so the caller
// must keep them alive until the task ends. sendText does so by awaiting it in the same expression
// that builds the URL.
QCoro::Task<TovikApi::Answer> TovikApi::exchange(const std::string& method, const std::string& url,
                                                 const RequestOptions& options) {
    if (m_closed) {
        throw ApiException::unsent();
    }
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    // With both cookie attributes set to manual, the Cookie header written below is the only one
    // sent.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Redirects are followed only to the same scheme, host and port, so the session cookie and the
    // tokens do not travel to another server.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    const std::pair<const char*, const std::optional<std::string>*> tokens[] = {
        {"X-Kitchen-Token", &options.kitchenToken},
        {"X-Table-Token", &options.tableToken},
        {"X-Receipt-Token", &options.receiptToken},
        {"Idempotency-Key", &options.idempotencyKey},
    };
    for (const auto& [header, value] : tokens) {
        if (*value) {
            request.setRawHeader(header, headerValue(**value));
        }
    }
    // An absent or empty cookie sends no header at all, and the same goes for the outlet id.
    if (m_sessionCookie && !m_sessionCookie->empty()) {
        request.setRawHeader("Cookie", "tovik-session=" + headerValue(*m_sessionCookie));
    }
    if (options.outletId && !options.outletId->empty()) {
        request.setRawHeader("X-Outlet-Id", headerValue(*options.outletId));
    }
    QByteArray body;
    if (options.body) {
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
        body = QByteArray::fromStdString(bodyText(*options.body));
    }

    QNetworkReply* reply = method == "GET" && !options.body
                               ? m_network->get(request)
                               : m_network->sendCustomRequest(request, method.c_str(), body);
    // Shared with the handlers connected below. It tells a request that never went out from one
    // the server may have acted on, which decides the exception thrown at the end.
    auto sent = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [sent] { *sent = true; });
    // Both timers live in the coroutine's frame and stop when it ends. An abort finishes the reply
    // with OperationCanceledError, which isTransportFailure counts as not reached.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit.start(options.timeout);
    QTimer connectLimit;
    if (options.connectTimeout) {
        connectLimit.setSingleShot(true);
        // Once the request has gone out this limit no longer applies; a slow answer is left to the
        // overall limit.
        QObject::connect(&connectLimit, &QTimer::timeout, reply, [reply, sent] {
            if (!*sent)
                reply->abort();
        });
        connectLimit.start(*options.connectTimeout);
    }
    // On false the reply is not touched again, not even to delete it.
    if (!co_await ReplyEnd(reply)) {
        throw ApiException::connectivity();
    }
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer came. With a status and a transport error the answer broke
    // off, and its partial body must not be used.
    if (!status.isValid() || isTransportFailure(reply->error())) {
        qCDebug(lcApi) << "request failed:" << reply->error();
        throw *sent ? ApiException::connectivity() : ApiException::unsent();
    }
    co_return Answer{status.toInt(), joinedSetCookie(*reply), reply->rawHeader("Content-Type"),
                     reply->readAll()};
}

// A missing header or one without the session cookie changes nothing, an empty value removes the
// cookie, and any other value replaces it.
void TovikApi::updateCookie(const QByteArray& setCookie) {
    if (setCookie.isEmpty()) {
        return;
    }
    const std::optional<std::string> value = findSessionCookie(setCookie.toStdString());
    if (!value) {
        return;
    }
    if (value->empty()) {
        m_sessionCookie.reset();
        m_secureStorage.remove(secure_keys::sessionCookie);
    } else {
        m_sessionCookie = *value;
        m_secureStorage.write(secure_keys::sessionCookie, *value);
    }
}

QCoro::Task<void> TovikApi::connectToAppServer() {
    // The flag is set only after connectNow returns, so an exception leaves it false. connectNow
    // does not suspend, so two attempts cannot interleave.
    if (!m_connected) {
        connectNow();
        m_connected = true;
    }
    co_return;
}

void TovikApi::connectNow() {
    // The order matters. A bad address throws before anything changes; the comparison needs the
    // old preference, so it precedes the write; and clearSession removes the stored cookie before
    // it is read, so a cookie of the previous server is never loaded for the new one.
    const std::string origin = validateServerAddress(m_defaultServer);
    if (origin != serverUrl()) {
        ++m_serverGeneration;
        clearSession();
    }
    m_preferences.setString(preference_keys::serverAddress, origin);
    m_sessionCookie = m_secureStorage.read(secure_keys::sessionCookie);
}

QCoro::Task<Json> TovikApi::sendSession(Json body, std::chrono::milliseconds timeout) {
    RequestOptions options;
    options.body = std::move(body);
    options.timeout = timeout;
    co_return requireObject(co_await send("POST", sessionPath, std::move(options)));
}

QCoro::Task<Json> TovikApi::getSession() {
    const std::optional<std::string> cookieBefore = m_sessionCookie;
    RequestOptions options;
    options.timeout = sessionReadTimeout;
    Json session = requireObject(co_await send("GET", sessionPath, std::move(options)));
    // If the cookie changed during the request, by this answer or another call, the session is
    // returned but not saved under a cookie it may not belong to.
    if (m_sessionCookie == cookieBefore) {
        rememberForOffline(session);
    }
    co_return session;
}

QCoro::Task<Json> TovikApi::signIn(std::string email, std::string password) {
    // The email is trimmed; the password is sent exactly as given.
    Json body{{"action", "signin"},
              {"email", QString::fromStdString(email).trimmed().toStdString()},
              {"password", std::move(password)}};
    Json session = co_await sendSession(std::move(body), signInTimeout);
    rememberForOffline(session);
    co_return session;
}

// Unlike signIn, this neither saves the session for offline use nor sets the current user's id.
QCoro::Task<Json> TovikApi::signInWithPin(std::string email, std::string pin) {
    Json body{{"action", "pin"},
              {"email", QString::fromStdString(email).trimmed().toStdString()},
              {"pin", std::move(pin)}};
    co_return co_await sendSession(std::move(body), signInTimeout);
}

QCoro::Task<void> TovikApi::signOut() {
    // The failure is held back so that the local session is cleared first, and clearing is skipped
    // if the client was destroyed during the wait.
    QPointer<TovikApi> self(this);
    std::exception_ptr failure;
    try {
        RequestOptions options;
        options.body = Json{{"action", "logout"}};
        options.timeout = signOutTimeout;
        co_await send("POST", sessionPath, std::move(options));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        clearSession();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::optional<Json> TovikApi::cachedSession() {
    try {
        // The lookup takes both server and cookie. A hit also sets the current user's id, and an
        // exception counts as no saved session.
        std::optional<Json> session = m_offlineCache.session(serverUrl(), m_sessionCookie);
        if (session) {
            m_currentUserId = text(atPath(*session, "user"), "id");
        }
        return session;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Json TovikApi::reconcileWorkspaceAccess(const Json& session, const Json& workspace) {
    const Json workspaceUser = atPath(workspace, "user");
    const Json userId = atPath(workspaceUser, "id");
    const Json active = atPath(workspaceUser, "active");
    // The null test is needed because two missing ids would compare equal. "active" must be the
    // JSON value true; 1 or "true" is refused.
    if (!workspaceUser.is_object() || userId.is_null() || userId != atPath(session, "user.id") ||
        active != Json(true)) {
        throw ApiException(messages::accountChanged, 401);
    }
    Json updated = record(session);
    updated["user"] = workspaceUser;
    const Json outlets = atPath(workspace, "outlets");
    // Without a list of outlets in the workspace, the session keeps its own.
    if (outlets.is_array()) {
        updated["outlets"] = outlets;
    }
    rememberForOffline(updated);
    return updated;
}

void TovikApi::invalidateOfflineAccess() {
    forgetOfflineSession();
}

void TovikApi::close() {
    // Set before the aborts, because an abort can resume a waiting caller at once, and a request
    // it then starts must be refused.
    m_closed = true;
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>()) {
        reply->abort();
    }
    m_network->clearConnectionCache();
}

void TovikApi::clearSession() {
    m_sessionCookie.reset();
    m_currentUserId.reset();
    m_secureStorage.remove(secure_keys::sessionCookie);
    // Comes last, after the cookie and the user's id are gone; its errors are logged, not thrown.
    forgetOfflineSession();
}

void TovikApi::forgetOfflineSession() {
    try {
        m_offlineCache.forgetSession();
    } catch (const std::exception& error) {
        qCWarning(lcApi) << "could not forget the offline session:" << error.what();
    }
}

void TovikApi::rememberForOffline(const Json& session) {
    const Json user = atPath(session, "user");
    const Json id = atPath(user, "id");
    // Only an active user with an id becomes the current user; otherwise the id is cleared, though
    // the session still goes to the cache.
    if (user.is_object() && atPath(user, "active") == Json(true) && !id.is_null()) {
        m_currentUserId = label(id);
    } else {
        m_currentUserId.reset();
    }
    // A failed save is only logged, so that signing in still succeeds without an offline copy.
    try {
        m_offlineCache.rememberSession(serverUrl(), m_sessionCookie, session);
    } catch (const std::exception& error) {
        qCWarning(lcApi) << "could not save the session for offline use:" << error.what();
    }
}

} // namespace brovana
