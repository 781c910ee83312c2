#pragma once

#include "api/tovik_api.h"
#include "core/api_exception.h"
#include "sync/identifier_map.h"
#include "sync/sync_engine.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brovana {

class CredentialCache;
class FolderPrinter;
class LocalDatabase;
class OfflineMutationQueue;
class PrintQueue;
class SecureRandom;
class UserFolders;

// What the facade is built from: the platform services and, for tests and the command-line
// tool, a built-in server address other than the default.
struct OfflineServices {
    PreferenceStore& preferences;
    SecureStorage& secureStorage;
    const UserFolders& folders;
    const Clock& clock;
    SecureRandom& random;
    std::optional<std::string> defaultServer;
    // False for a program that reads an outlet once and exits: the database then keeps no
    // decoded copy of the outlet for later reads.
    bool readsOutletsAgain = true;
};

// The API client the whole application uses: a TovikApi that answers an outlet's workspace and
// its commands from the local database when the server cannot be reached, queues offline
// commands in the outbox, prints their kitchen tickets, and signs in against the credential
// cache when offline. Every outcome marks the terminal online or offline in the sync status.
class OfflineFirstApi final : public TovikApi {
    Q_OBJECT
public:
    // Obtains the database key (a failure means no key), opens the local database with it, then
    // builds the facade. The print folder is documents/Selvaro/print-queue. What it found
    // damaged or out of reach, and set aside, is told in startupNotices().
    static QCoro::Task<std::unique_ptr<OfflineFirstApi>> open(OfflineServices services);

    OfflineFirstApi(OfflineServices services, std::unique_ptr<LocalDatabase> database,
                    std::unique_ptr<FolderPrinter> printer, QObject* parent = nullptr);
    ~OfflineFirstApi() override;

    QCoro::Task<Json> request(std::string path, RequestOptions options = {}) override;
    // A workspace read hands out the one decoded workspace this facade holds for the outlet.
    QCoro::Task<std::shared_ptr<const Json>> sharedRequest(std::string path,
                                                           RequestOptions options = {}) override;
    QCoro::Task<std::shared_ptr<const Json>> storedWorkspace(std::string outletId) override;
    QCoro::Task<Json> getSession() override;
    QCoro::Task<Json> signIn(std::string email, std::string password) override;
    QCoro::Task<Json> signInWithPin(std::string email, std::string pin) override;
    QCoro::Task<void> signOut() override;

    // The plain server request, never answered locally.
    QCoro::Task<Json> remoteRequest(std::string path, RequestOptions options);

    // The terminal identifier: four upper-case hexadecimal digits, made once and kept.
    QCoro::Task<std::string> deviceId();
    // Local order number -> server order id, of the orders sent so far.
    QCoro::Task<IdentifierMap> sentOrderIdentifiers();
    // Waits for the outlet downloads started after a sign-in or session check.
    QCoro::Task<void> settle();
    // Stops the sync engine, closes the local database, then the HTTP client.
    void close() override;

    const std::optional<Json>& offlineSession() const { return m_offlineSession; }
    SyncEngine& sync() { return *m_sync; }
    LocalDatabase& database() { return *m_database; }
    PrintQueue& printing() { return *m_printing; }
    CredentialCache& credentials() { return *m_credentials; }
    OfflineMutationQueue& mutationQueue() { return *m_mutations; }
    SecureRandom& random() { return m_random; }
    const UserFolders& folders() const { return m_folders; }
    // What start-up found damaged or out of reach and did about it, for the people at the
    // terminal; empty when all was well.
    const std::vector<std::string>& startupNotices() const { return m_startupNotices; }

private:
    // The server's answer, or the ApiException it failed with.
    struct ServerAnswer {
        Json value;
        std::optional<ApiException> failure;
    };

    // Awaits a server call: success marks the terminal online, an ApiException is handed back.
    QCoro::Task<ServerAnswer> fromServer(QCoro::Task<Json> call);
    // After a failure: passes it on unless it allows the local copy; else marks the terminal
    // online or offline as the failure says.
    void fallBackOrThrow(const ApiException& failure);
    bool allowsLocalCopy(const ApiException& failure) const;
    // A request that is never answered locally.
    QCoro::Task<Json> serverOnly(std::string path, RequestOptions options);
    // A quote or command of one outlet.
    QCoro::Task<Json> answerForOutlet(std::string outletId, RequestOptions options);
    // Reads the outlet conditionally: with the revision of the copy stored for this user, an
    // unchanged outlet is answered from that copy without downloading it again. A pull of the
    // outlet running meanwhile (the download after a sign-in) is waited for first.
    QCoro::Task<std::shared_ptr<const Json>> readWorkspace(std::string outletId);
    QCoro::Task<Json> quote(std::string outletId, Json body);
    // Sent directly when nothing waits in the outbox, else (or when the server cannot be reached)
    // applied locally and queued. sentBefore: an earlier attempt may have sent it under its key.
    QCoro::Task<Json> command(std::string outletId, Json body, std::optional<std::string> key,
                              bool sentBefore);
    // data is the body's data naming orders already sent by the server's ids. When the change
    // may have reached the server, its entry keeps that data to send it again unchanged.
    QCoro::Task<Json> applyOffline(std::string outletId, Json body, Json data,
                                   std::optional<std::string> key, bool mayHaveReachedServer);
    QCoro::Task<bool> hasPending(const std::string& outletId);
    // The connect timeout of a read or command and of the synchronisation it waits for: short
    // while the terminal is known to be offline or the engine backs off, else none.
    std::optional<std::chrono::milliseconds> connectTimeoutNow() const;
    RequestOptions outletRequestNow(std::string outletId, std::optional<Json> body = std::nullopt,
                                    std::optional<std::string> key = std::nullopt) const;
    // A terminal identifier for a terminal that has none yet.
    std::string newDeviceId();
    // Signs in on the server with a secret of kind "password" or "pin", else offline when the
    // server cannot be reached.
    QCoro::Task<Json> signInWithSecret(std::string email, std::string secret, std::string kind);
    QCoro::Task<void> signedIn(Json answer, std::string email, std::string secret,
                               std::string kind);
    QCoro::Task<Json> signInOffline(std::string email, std::string secret, std::string kind);
    QCoro::Task<void> provisionInBackground(Json session);

    const UserFolders& m_folders;
    const Clock& m_clock;
    SecureRandom& m_random;
    std::unique_ptr<LocalDatabase> m_database;
    std::unique_ptr<FolderPrinter> m_printer;
    std::unique_ptr<CredentialCache> m_credentials;
    std::unique_ptr<PrintQueue> m_printing;
    std::unique_ptr<OfflineMutationQueue> m_mutations;
    SyncEngine* m_sync;
    std::optional<Json> m_offlineSession;
    std::shared_ptr<SyncRun> m_background;
    int m_backgroundTasks = 0;
    bool m_closed = false;
    std::vector<std::string> m_startupNotices;
};

} // namespace brovana
