#pragma once

#include "core/json.h"
#include "sandbox/outlet_data.h"
#include "sandbox/store.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brovana::sandbox {

inline constexpr const char* kPlatformScope = "platform";
inline constexpr const char* kSessionCookie = "tovik-session";

struct SeedOptions {
    int historicalOrders = 0;
};

// Everything the sandbox serves, loaded from and written through to DIR/sandbox.db. Not
// thread-safe by itself: request handlers hold mutex() for the whole of their work.
class SandboxState {
public:
    SandboxState(const std::filesystem::path& dataDir, bool reset, SeedOptions seed);

    std::mutex& mutex() { return m_mutex; }
    Store& store() { return m_store; }

    // Wipes the file and seeds it again.
    void reset(SeedOptions seed);

    bool hasScope(const std::string& id) const;
    ScopeData& scope(const std::string& id);
    ScopeData& platform() { return scope(kPlatformScope); }
    // Writes the scope's logged changes in one transaction.
    void commit(ScopeData& data);
    // Drops unflushed changes by reloading the scope from the file.
    void rollback(ScopeData& data);

    // Outlet records (platform collection "outlets").
    const Json* outlet(const std::string& id);
    // The outlets the user may open, as {id, name, status}.
    Json outletsFor(const Json& user);
    // Staff accounts of the restaurant, as served (no secrets).
    Json staff();

    std::vector<Account>& accounts() { return m_accounts; }
    Account* accountByEmail(const std::string& email);
    Account* accountById(const std::string& id);
    void saveAccount(const Account& account);

    // A fresh random session for the user; returns the cookie value.
    std::string createSession(const std::string& userId, std::int64_t expiresAt);
    struct ActiveSession {
        Account* account = nullptr;
        std::int64_t expiresAt = 0;
    };
    // The unexpired session of an active account for a cookie value.
    std::optional<ActiveSession> session(const std::string& cookie);
    void endSession(const std::string& cookie);

    // Cached hashes of the built-in sandbox secrets, so that a reset does not derive them again.
    std::map<std::string, std::string>& secretHashes() { return m_secretHashes; }

    std::int64_t nowMillis() const;

private:
    void load();

    std::mutex m_mutex;
    Store m_store;
    std::map<std::string, ScopeData> m_scopes;
    std::vector<Account> m_accounts;
    std::map<std::string, std::string> m_secretHashes;
};

// The account's profile as served in sessions and envelopes: no secrets.
Json publicProfile(const Account& account);

} // namespace brovana::sandbox
