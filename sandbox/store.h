#pragma once

#include "core/json.h"
#include "sandbox/database.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace brovana::sandbox {

// A staff or platform account with its secrets kept apart from the profile that is served.
struct Account {
    Json profile;
    std::string passwordHash;
    std::string pinHash;
};

struct SessionRow {
    std::string userId;
    std::int64_t expiresAt = 0;
};

struct StoredAnswer {
    int status = 200;
    Json body;
    // The command and data answered, when recorded: a later request under the same key should
    // carry the same.
    std::string request = {};
};

struct DeviceToken {
    std::string scope;
    std::string ref;
};

// The sandbox's SQLite file: one row per collection record of each scope (an outlet id, or
// "platform"), scalars per scope, accounts, sessions (by token hash), idempotency answers with
// the requests they answered and the keys reused for others, and device tokens (by hash).
class Store {
public:
    explicit Store(const std::filesystem::path& file);

    Database& database() { return m_db; }

    bool isEmpty();
    // Deletes every row of every table, in the caller's transaction.
    void clear();

    std::map<std::string, Json> loadScopes();
    void putRecord(const std::string& scope, const std::string& collection, const std::string& id,
                   const Json& record);
    void removeRecord(const std::string& scope, const std::string& collection,
                      const std::string& id);
    void removeCollection(const std::string& scope, const std::string& collection);
    void putScalar(const std::string& scope, const std::string& key, const Json& value);

    std::vector<Account> loadAccounts();
    void putAccount(const Account& account);

    void putSession(const std::string& tokenHash, const SessionRow& session);
    std::optional<SessionRow> session(const std::string& tokenHash);
    void removeSession(const std::string& tokenHash);

    std::optional<StoredAnswer> answer(const std::string& scope, const std::string& key);
    void putAnswer(const std::string& scope, const std::string& key, const StoredAnswer& answer);
    std::int64_t answerCount();
    // Records a request that reused a key with another command or other data.
    void putKeyConflict(const std::string& scope, const std::string& key,
                        const std::string& request);
    std::int64_t keyConflictCount();

    void putDeviceToken(const std::string& tokenHash, const std::string& kind,
                        const DeviceToken& token);
    std::optional<DeviceToken> deviceToken(const std::string& tokenHash, const std::string& kind);

private:
    Database m_db;
    Statement m_putRecord;
    Statement m_removeRecord;
    Statement m_putScalar;
};

} // namespace brovana::sandbox
