#pragma once

#include "cli/command.h"
#include "core/json.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "platform/secure_random.h"
#include "platform/secure_storage.h"
#include "platform/user_folders.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <string>

namespace brovana {
class OfflineFirstApi;
}

namespace brovana::cli {

// The files and services of one brovanactl run: Brovana's own places, or everything under
// --data-dir DIR (documents in DIR/documents, application support and the secure-storage file
// in DIR/support, preferences in DIR/config), and the offline-first facade over them.
class ClientContext {
public:
    explicit ClientContext(const GlobalOptions& global);
    ~ClientContext();
    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;

    // Opens the facade, connects, and restores the session as the sign-in screen does: the
    // server's answer, else (no connection) the copy saved for offline use.
    static QCoro::Task<std::unique_ptr<ClientContext>> open(GlobalOptions global);

    OfflineFirstApi& api() { return *m_api; }
    const std::optional<Json>& session() const { return m_session; }
    // The signed-in user's id; throws ApiException when no one is signed in.
    std::string userId() const;
    // Waits for outlet downloads started by a sign-in or session check and for printers taking
    // jobs, then closes.
    QCoro::Task<void> finish();

    const UserFolders& folders() const { return *m_folders; }
    const Clock& clock() const { return m_clock; }
    SecureStorage& secureStorage() { return *m_secureStorage; }

private:
    std::unique_ptr<UserFolders> m_folders;
    std::unique_ptr<PreferenceStore> m_preferences;
    std::unique_ptr<SecureStorage> m_secureStorage;
    SystemClock m_clock;
    OpenSslRandom m_random;
    std::unique_ptr<OfflineFirstApi> m_api;
    std::optional<Json> m_session;
    std::optional<std::string> m_server;
};

// One line of standard input without its line break (secrets are never taken from arguments).
std::string readSecretLine(std::string_view what);
// A JSON document from a file, or from standard input for "-"; must be an object.
Json readJsonObject(const std::string& path);
// A fingerprint by which equal idempotency keys can be recognised without showing them.
std::string keyFingerprint(const std::string& key);

} // namespace brovana::cli
