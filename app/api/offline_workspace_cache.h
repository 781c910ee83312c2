#pragma once

#include "core/json.h"
#include "platform/clock.h"
#include "platform/secure_storage.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace brovana {

// Named texts in the platform's secure storage; failures throw SecureStorageError.
class SecureOfflineCacheStorage {
public:
    explicit SecureOfflineCacheStorage(SecureStorage& storage);
    std::optional<std::string> read(std::string_view name);
    void write(std::string_view name, std::string_view value);
    void remove(std::string_view name);

private:
    SecureStorage& m_storage;
};

// The last signed-in session and, per server, user and outlet, the last workspace envelope
// loaded online, so that the account and a read-only copy can be opened without the server.
// Storage failures reach the caller; undecodable entries count as absent. Workspaces may be
// remembered on another thread than the rest (one call at a time).
class OfflineWorkspaceCache {
public:
    OfflineWorkspaceCache(SecureOfflineCacheStorage storage, const Clock& clock);

    // Saves the session when token is not empty and the session is eligible; else forgets it.
    // The entry written last is not written again (every workspace load remembers the session).
    void rememberSession(const std::string& server, const std::optional<std::string>& token,
                         const Json& session);
    // The saved session when it belongs to this server and token and is still eligible.
    std::optional<Json> session(const std::string& server, const std::optional<std::string>& token);
    // Deletes the saved session and stops serving workspaces until a session is remembered.
    void forgetSession();

    // Saves the envelope when the outlet is allowed for the session and the envelope is the
    // session user's, for this outlet, with an integer revision. The envelope written last is
    // not written again while the user's access is the same: callers share one envelope until
    // the outlet's data changes. An entry that holds the same envelope for the same access
    // already keeps its savedAt and is not written.
    void rememberWorkspace(const std::string& server, const Json& session,
                           std::string_view outletId, const std::shared_ptr<const Json>& envelope);
    // The saved envelope with "offlineSavedAt" added, when it may still be served to this
    // session user with the same role, activity and permissions.
    std::optional<Json> workspace(const std::string& server, const Json& session,
                                  std::string_view outletId);

    static std::string workspaceEntryName(std::string_view server, std::string_view userId,
                                          std::string_view outletId);

private:
    // The workspace entry written last, with the access it was written for and the envelope it
    // was written from.
    struct Written {
        std::string entryName;
        std::string access;
        std::weak_ptr<const Json> envelope;
    };

    // forgetSession, with the lock held.
    void dropSession();

    std::mutex m_mutex;
    SecureOfflineCacheStorage m_storage;
    const Clock& m_clock;
    bool m_forgotten = false;
    // The session entry as written last, until the session is forgotten.
    std::optional<std::string> m_sessionWritten;
    std::optional<Written> m_written;
};

namespace secure_keys {
inline constexpr std::string_view sessionCookie = "tovik-session";
inline constexpr std::string_view offlineSession = "selvaro-native-offline-session-v1";
inline constexpr std::string_view offlineWorkspacePrefix = "selvaro-native-workspace-v1-";
} // namespace secure_keys

} // namespace brovana
