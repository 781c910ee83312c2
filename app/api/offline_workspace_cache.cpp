#include "api/offline_workspace_cache.h"

#include "api/offline_access.h"
#include "core/records.h"

#include <QByteArray>
#include <algorithm>
#include <array>

namespace brovana {
namespace {

// The stored JSON object, or null when the entry is missing or is not a JSON object.
Json readObject(SecureOfflineCacheStorage& storage, std::string_view name) {
    const std::optional<std::string> stored = storage.read(name);
    if (!stored) {
        return nullptr;
    }
    Json value = Json::parse(*stored, nullptr, false);
    return value.is_object() ? value : Json(nullptr);
}

bool hasToken(const std::optional<std::string>& token) {
    return token && !token->empty();
}

// The member of an object, or null; never a copy (the workspace's `db` is large).
const Json& memberOf(const Json& value, const char* key) {
    static const Json none;
    if (!value.is_object())
        return none;
    const auto member = value.find(key);
    return member == value.end() ? none : *member;
}

// The envelope belongs to this user and outlet and carries an integer revision.
bool isEnvelopeOf(const Json& envelope, const Json& userId, std::string_view outletId) {
    const Json& db = memberOf(envelope, "db");
    const Json& envelopeUser = memberOf(envelope, "user");
    const Json& envelopeOutlet = memberOf(envelope, "outletId");
    return db.is_object() && isInteger(memberOf(db, "revision")) && envelopeOutlet.is_string() &&
           envelopeOutlet.get_ref<const std::string&>() == outletId && envelopeUser.is_object() &&
           memberOf(envelopeUser, "id") == userId;
}

// Whether a stored workspace entry is {"savedAt": <text>} followed by this content.
bool holdsContent(const std::optional<std::string>& entry, std::string_view content) {
    constexpr std::string_view head = R"({"savedAt":")";
    if (!entry || entry->size() < head.size() + content.size() || !entry->starts_with(head) ||
        !entry->ends_with(content))
        return false;
    const std::string_view savedAt(entry->data() + head.size(),
                                   entry->size() - head.size() - content.size());
    return savedAt.size() >= 1 && savedAt.back() == '"' &&
           savedAt.substr(0, savedAt.size() - 1).find_first_of("\\\"") == std::string_view::npos;
}

// Appends the text of value to out, without building it apart first.
void appendText(std::string& out, const Json& value) {
    nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(out), ' ',
                                                  Json::error_handler_t::strict);
    serializer.dump(value, false, false, 0);
}

// Collections that only grow with the outlet's history. The saved copy keeps the newest of
// their records: the local database holds them all, and the copy serves only a read-only view
// when neither that database nor the server can answer, so secure storage holds a bounded entry.
constexpr std::array<std::string_view, 5> historyCollections = {"orders", "payments", "refunds",
                                                                "stockMovements", "audit"};
constexpr std::size_t savedHistoryRecords = 500;

// Appends a history collection: the records made on this terminal (first, newest first), then
// the newest of the server's, which it lists oldest first.
void appendHistory(std::string& out, const Json& records) {
    std::size_t local = 0;
    while (local < records.size() && memberOf(records[local], "localOnly") == true)
        ++local;
    const std::size_t firstKept =
        std::max(local, records.size() - std::min(records.size(), savedHistoryRecords));
    out += '[';
    const auto append = [&](std::size_t i) {
        if (out.back() != '[')
            out += ',';
        appendText(out, records[i]);
    };
    for (std::size_t i = 0; i < local; ++i)
        append(i);
    for (std::size_t i = firstKept; i < records.size(); ++i)
        append(i);
    out += ']';
}

// Appends the members of an object, written by write(key, value, out).
template <typename Write> void appendObject(std::string& out, const Json& object, Write write) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : object.items()) {
        if (!first)
            out += ',';
        first = false;
        appendText(out, Json(key));
        out += ':';
        write(key, value, out);
    }
    out += '}';
}

// Appends the envelope as the saved copy keeps it: its history collections bounded.
void appendSavedEnvelope(std::string& out, const Json& envelope) {
    const auto appendDb = [](const std::string& collection, const Json& value, std::string& to) {
        const bool history =
            std::ranges::find(historyCollections, collection) != historyCollections.end();
        if (history && value.is_array())
            appendHistory(to, value);
        else
            appendText(to, value);
    };
    appendObject(out, envelope, [&](const std::string& key, const Json& value, std::string& to) {
        if (key == "db" && value.is_object())
            appendObject(to, value, appendDb);
        else
            appendText(to, value);
    });
}

} // namespace

SecureOfflineCacheStorage::SecureOfflineCacheStorage(SecureStorage& storage)
    : m_storage(storage) {}

std::optional<std::string> SecureOfflineCacheStorage::read(std::string_view name) {
    return m_storage.read(name);
}

void SecureOfflineCacheStorage::write(std::string_view name, std::string_view value) {
    m_storage.write(name, value);
}

void SecureOfflineCacheStorage::remove(std::string_view name) {
    m_storage.remove(name);
}

OfflineWorkspaceCache::OfflineWorkspaceCache(SecureOfflineCacheStorage storage, const Clock& clock)
    : m_storage(storage)
    , m_clock(clock) {}

void OfflineWorkspaceCache::rememberSession(const std::string& server,
                                            const std::optional<std::string>& token,
                                            const Json& session) {
    const std::lock_guard lock(m_mutex);
    if (!hasToken(token) || !isSessionEligible(session, m_clock.now())) {
        dropSession();
        return;
    }
    std::string entry = Json{{"origin", server}, {"token", *token}, {"session", session}}.dump();
    if (m_sessionWritten == entry)
        return;
    m_sessionWritten.reset();
    m_storage.write(secure_keys::offlineSession, entry);
    m_sessionWritten = std::move(entry);
    m_forgotten = false;
}

std::optional<Json> OfflineWorkspaceCache::session(const std::string& server,
                                                   const std::optional<std::string>& token) {
    const std::lock_guard lock(m_mutex);
    if (!hasToken(token)) {
        return std::nullopt;
    }
    const Json entry = readObject(m_storage, secure_keys::offlineSession);
    if (!entry.is_object() || atPath(entry, "origin") != server ||
        atPath(entry, "token") != *token) {
        return std::nullopt;
    }
    Json saved = atPath(entry, "session");
    if (!isSessionEligible(saved, m_clock.now())) {
        return std::nullopt;
    }
    return saved;
}

void OfflineWorkspaceCache::forgetSession() {
    const std::lock_guard lock(m_mutex);
    dropSession();
}

void OfflineWorkspaceCache::dropSession() {
    m_forgotten = true;
    m_sessionWritten.reset();
    m_storage.remove(secure_keys::offlineSession);
}

void OfflineWorkspaceCache::rememberWorkspace(const std::string& server, const Json& session,
                                              std::string_view outletId,
                                              const std::shared_ptr<const Json>& envelope) {
    const std::lock_guard lock(m_mutex);
    const Json userId = atPath(session, "user.id");
    if (!envelope || !isOutletAllowed(session, outletId, m_clock.now()) ||
        !isEnvelopeOf(*envelope, userId, outletId)) {
        return;
    }
    std::string name = workspaceEntryName(server, userId.get_ref<const std::string&>(), outletId);
    std::string access = accessFingerprint(atPath(session, "user")).dump();
    if (m_written && m_written->entryName == name && m_written->access == access &&
        m_written->envelope.lock() == envelope) {
        return;
    }
    // The entry {savedAt, response, access}, written out without copying the envelope. An entry
    // holding this response for this access already (saved by an earlier start) stays as it is.
    std::string entry = R"({"savedAt":)" + Json(isoUtcMillis(m_clock.now())).dump();
    const std::size_t contentStart = entry.size();
    entry += R"(,"response":)";
    appendSavedEnvelope(entry, *envelope);
    entry += R"(,"access":)" + access + "}";
    m_written.reset();
    if (!holdsContent(m_storage.read(name), std::string_view(entry).substr(contentStart)))
        m_storage.write(name, entry);
    m_written = Written{std::move(name), std::move(access), envelope};
}

std::optional<Json> OfflineWorkspaceCache::workspace(const std::string& server, const Json& session,
                                                     std::string_view outletId) {
    const std::lock_guard lock(m_mutex);
    if (m_forgotten || !isOutletAllowed(session, outletId, m_clock.now())) {
        return std::nullopt;
    }
    const Json userId = atPath(session, "user.id");
    const Json entry = readObject(
        m_storage, workspaceEntryName(server, userId.get_ref<const std::string&>(), outletId));
    Json envelope = atPath(entry, "response");
    if (!envelope.is_object() ||
        atPath(entry, "access") != accessFingerprint(atPath(session, "user")) ||
        !isEnvelopeOf(envelope, userId, outletId)) {
        return std::nullopt;
    }
    envelope["offlineSavedAt"] = atPath(entry, "savedAt");
    return envelope;
}

std::string OfflineWorkspaceCache::workspaceEntryName(std::string_view server,
                                                      std::string_view userId,
                                                      std::string_view outletId) {
    const std::string key = Json::array({server, userId, outletId}).dump();
    const QByteArray encoded =
        QByteArray::fromStdString(key).toBase64(QByteArray::Base64UrlEncoding);
    return std::string(secure_keys::offlineWorkspacePrefix) + encoded.toStdString();
}

} // namespace brovana
