#pragma once

#include "api/offline_workspace_cache.h"
#include "api/request_options.h"
#include "core/json.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "platform/secure_storage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;

namespace brovana {

// Client of the restaurant server's HTTP JSON API. Owns the server address, the HTTP connection,
// the "tovik-session" cookie and the signed-in user's id; turns every failure into ApiException.
// All calls run on the thread that owns the object.
class TovikApi : public QObject {
    Q_OBJECT
public:
    // The built-in server address is defaultServerAddress() (build setting or BROVANA_SERVER).
    TovikApi(PreferenceStore& preferences, SecureStorage& secureStorage, const Clock& clock,
             QObject* parent = nullptr);
    // With an explicit built-in server address (tests, command-line tool).
    TovikApi(PreferenceStore& preferences, SecureStorage& secureStorage, const Clock& clock,
             std::string defaultServer, QObject* parent = nullptr);
    ~TovikApi() override;

    // The "tovik-api-server" preference, or the built-in address when none is stored.
    std::string serverUrl() const;
    const std::string& builtInServerAddress() const { return m_defaultServer; }

    // GET, or POST when options.body is given; the answer must be a JSON object.
    virtual QCoro::Task<Json> request(std::string path, RequestOptions options = {});
    // As request, with the answer shared and immutable: the offline-first client hands out the
    // workspace it holds instead of a copy.
    virtual QCoro::Task<std::shared_ptr<const Json>> sharedRequest(std::string path,
                                                                   RequestOptions options = {});
    // The outlet's workspace as stored on this computer, without asking the server; null when
    // none is stored (always, for a client that stores none).
    virtual QCoro::Task<std::shared_ptr<const Json>> storedWorkspace(std::string outletId);
    // As request, but hands back the decoded text of the answer without reading it, for callers
    // that need only part of a large answer (parseResponseText and requireObject read it as
    // request does). Never answered locally.
    QCoro::Task<std::string> requestText(std::string path, RequestOptions options = {});
    // The request pipeline: method "GET" or "POST"; any JSON value of a 2xx answer, {} for an
    // empty body.
    QCoro::Task<Json> send(std::string method, std::string path, RequestOptions options);

    // Fixes the server address and loads the stored cookie. Concurrent and later callers share
    // one attempt; a failed attempt is forgotten so the next call tries again.
    QCoro::Task<void> connectToAppServer();
    virtual QCoro::Task<Json> getSession();
    virtual QCoro::Task<Json> signIn(std::string email, std::string password);
    virtual QCoro::Task<Json> signInWithPin(std::string email, std::string pin);
    // Signs out locally even when the server cannot be told; its failure is passed on after.
    virtual QCoro::Task<void> signOut();

    // The session saved for offline use with this server and cookie, if any.
    std::optional<Json> cachedSession();
    // The session updated from a freshly loaded workspace of the same, active user; throws
    // ApiException messages::accountChanged with status 401 otherwise.
    Json reconcileWorkspaceAccess(const Json& session, const Json& workspace);
    void invalidateOfflineAccess();

    const std::optional<std::string>& currentUserId() const { return m_currentUserId; }
    const std::optional<std::string>& sessionCookie() const { return m_sessionCookie; }
    std::uint64_t serverGeneration() const { return m_serverGeneration; }
    OfflineWorkspaceCache& offlineCache() { return m_offlineCache; }
    // The platform's storage for small secrets this client was given.
    SecureStorage& secureStorage() { return m_secureStorage; }

    // Aborts running requests and refuses new ones as connectivity failures.
    virtual void close();

private:
    struct Answer {
        int status = 0;
        QByteArray setCookie;
        QByteArray contentType;
        QByteArray body;
    };

    // send without parsing the text of a successful answer.
    QCoro::Task<std::string> sendText(std::string method, std::string path, RequestOptions options);
    QCoro::Task<Answer> exchange(const std::string& method, const std::string& url,
                                 const RequestOptions& options);
    QCoro::Task<Json> sendSession(Json body, std::chrono::milliseconds timeout);
    void connectNow();
    void updateCookie(const QByteArray& setCookie);
    void clearSession();
    void forgetOfflineSession();
    void rememberForOffline(const Json& session);

    PreferenceStore& m_preferences;
    SecureStorage& m_secureStorage;
    std::string m_defaultServer;
    OfflineWorkspaceCache m_offlineCache;
    QNetworkAccessManager* m_network;
    std::optional<std::string> m_sessionCookie;
    std::optional<std::string> m_currentUserId;
    std::uint64_t m_serverGeneration = 0;
    bool m_connected = false;
    bool m_closed = false;
};

} // namespace brovana
