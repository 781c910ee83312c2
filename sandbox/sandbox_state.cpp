/*
 * Keeps scopes and accounts in memory in front of a file store. Construction or reset() fills the
 * store and load() copies it into memory. Scope changes then gather in a ScopeData until commit()
 * writes them or rollback() rereads the stored rows, while accounts and sessions are written at
 * once. Sessions have no copy in memory: a lookup goes to the store by the cookie's hash.
 */
#include "sandbox/sandbox_state.h"

#include "core/records.h"
#include "sandbox/access.h"
#include "sandbox/password.h"
#include "sandbox/seed.h"

#include <chrono>

namespace brovana::sandbox {

Json publicProfile(const Account& account) {
    return account.profile;
}

// The comma expression creates the directory before the store opens its file there.
SandboxState::SandboxState(const std::filesystem::path& dataDir, bool reset, SeedOptions seed)
    : m_store((std::filesystem::create_directories(dataDir), dataDir / "sandbox.db")) {
    if (reset || m_store.isEmpty()) {
        this->reset(seed);
        return;
    }
    load();
    // Runs at each start with the option set, so two starts with 100 leave 200 historical orders.
    if (seed.historicalOrders > 0)
        appendHistoricalOrders(*this, seed.historicalOrders);
}

void SandboxState::reset(SeedOptions seed) {
    {
        Transaction transaction(m_store.database());
        m_store.clear();
        transaction.commit();
    }
    seedSandbox(*this);
    // The append below reads the menu and nextOrderNumber from memory, so the fresh rows must be
    // loaded first.
    load();
    if (seed.historicalOrders > 0)
        appendHistoricalOrders(*this, seed.historicalOrders);
}

void SandboxState::load() {
    // References from scope() and pointers to accounts taken before this call are no longer valid
    // after it.
    m_scopes.clear();
    for (auto& [id, data] : m_store.loadScopes())
        m_scopes.emplace(id, ScopeData(id, std::move(data)));
    m_accounts = m_store.loadAccounts();
}

bool SandboxState::hasScope(const std::string& id) const {
    return m_scopes.contains(id);
}

// An unknown id gets an empty scope in memory, so ask hasScope() first when the scope must already
// exist.
ScopeData& SandboxState::scope(const std::string& id) {
    auto it = m_scopes.find(id);
    if (it == m_scopes.end())
        it = m_scopes.emplace(id, ScopeData(id, Json::object())).first;
    return it->second;
}

void SandboxState::commit(ScopeData& data) {
    if (!data.hasChanges())
        return;
    Transaction transaction(m_store.database());
    data.flush(m_store);
    transaction.commit();
}

void SandboxState::rollback(ScopeData& data) {
    if (!data.hasChanges())
        return;
    auto scopes = m_store.loadScopes();
    const std::string id = data.scope();
    // Assigned in place, so references the caller holds to this scope stay good.
    data = ScopeData(id, std::move(scopes[id]));
}

const Json* SandboxState::outlet(const std::string& id) {
    return platform().find("outlets", id);
}

Json SandboxState::outletsFor(const Json& user) {
    Json result = Json::array();
    for (const Json& outlet : platform().list("outlets")) {
        if (!canOpenOutlet(user, outlet))
            continue;
        result.push_back(
            {{"id", outlet["id"]}, {"name", outlet["name"]}, {"status", outlet["status"]}});
    }
    return result;
}

Json SandboxState::staff() {
    Json result = Json::array();
    for (const Account& account : m_accounts)
        if (isRestaurantRole(account.profile))
            result.push_back(publicProfile(account));
    return result;
}

Account* SandboxState::accountByEmail(const std::string& email) {
    for (Account& account : m_accounts)
        if (text(account.profile, "email") == email)
            return &account;
    return nullptr;
}

Account* SandboxState::accountById(const std::string& id) {
    for (Account& account : m_accounts)
        if (text(account.profile, "id") == id)
            return &account;
    return nullptr;
}

void SandboxState::saveAccount(const Account& account) {
    // Stored first, so a write that throws leaves the account in memory as it was.
    m_store.putAccount(account);
    if (Account* existing = accountById(text(account.profile, "id")))
        *existing = account;
    else
        m_accounts.push_back(account);
}

std::string SandboxState::createSession(const std::string& userId, std::int64_t expiresAt) {
    const std::string cookie = randomHex(32);
    m_store.putSession(sha256Hex(cookie), {userId, expiresAt});
    return cookie;
}

std::optional<SandboxState::ActiveSession> SandboxState::session(const std::string& cookie) {
    if (cookie.empty())
        return std::nullopt;
    const auto row = m_store.session(sha256Hex(cookie));
    // A session ends at expiresAt itself: with 1000 stored and 1000 on the clock it is refused.
    if (!row || row->expiresAt <= nowMillis())
        return std::nullopt;
    Account* account = accountById(row->userId);
    // Checked at every lookup, so switching an account off ends its sessions without touching
    // their rows.
    if (!account || atPath(account->profile, "active") != Json(true))
        return std::nullopt;
    return ActiveSession{account, row->expiresAt};
}

void SandboxState::endSession(const std::string& cookie) {
    if (!cookie.empty())
        m_store.removeSession(sha256Hex(cookie));
}

std::int64_t SandboxState::nowMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace brovana::sandbox
