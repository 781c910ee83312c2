/*
 * Sends one change at a time and keeps its idempotency key until the outcome is known. send()
 * takes the busy flag, and sendNow() computes the signature that identifies the change, refuses it
 * while another change of the owner is open for the outlet, stores it in the queue when it is
 * durable, and records the outcome. replayPending() sends stored rows again through the same
 * sendOnce(), which also checks the acknowledgement. Because the sender can be destroyed during a
 * request, its members are touched after that wait only once a QPointer still finds it.
 */
#include "sync/native_commands.h"

#include "api/api_messages.h"
#include "api/api_paths.h"
#include "api/commands.h"
#include "api/tovik_api.h"
#include "core/api_exception.h"
#include "core/records.h"
#include "sync/identifier_map.h"
#include "sync/offline_first_api.h"
#include "sync/offline_mutation_queue.h"

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

namespace brovana {

namespace {

namespace text {
constexpr const char* wait = "Wait for the current change to finish.";
constexpr const char* signInAgain = "Sign in again before recovering this account\u2019s changes.";
constexpr const char* reviewFirst =
    "Review pending changes before making another change to this outlet.";
constexpr const char* needsReview =
    "A pending change needs review before later changes can synchronize.";
constexpr const char* accountChanged = "The account or server changed. Recovery stopped.";
constexpr const char* notAvailable = "This change is not available for this account.";
constexpr const char* notCompleted =
    "This change could not be completed. Review pending changes before trying again.";
} // namespace text

Q_LOGGING_CATEGORY(logCommands, "brovana.sync.commands", QtWarningMsg)

Json optionalJson(const std::optional<std::string>& value) {
    // Null stands for an absent value, so it stays distinct from an empty text in a signature.
    return value ? Json(*value) : Json();
}

// Clears the sender's busy flag when the change ends, however it ends.
class BusyGuard {
public:
    explicit BusyGuard(NativeCommands* sender, bool& flag)
        : m_sender(sender)
        , m_flag(flag) {
        m_flag = true;
    }
    ~BusyGuard() {
        // The flag lives inside the sender, so it is written only while the sender still exists.
        if (m_sender)
            m_flag = false;
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    QPointer<NativeCommands> m_sender;
    bool& m_flag;
};

} // namespace

// m_facade stays null for a client that is not the offline-first facade; confirm() then has no
// second check to fall back on.
NativeCommands::NativeCommands(TovikApi& api, OfflineMutationQueue& queue, SecureRandom& random,
                               std::optional<std::string> ownerId, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_facade(qobject_cast<OfflineFirstApi*>(&api))
    , m_queue(queue)
    , m_random(random)
    , m_ownerId(std::move(ownerId)) {}

NativeCommands::NativeCommands(OfflineFirstApi& api, std::optional<std::string> ownerId,
                               QObject* parent)
    : NativeCommands(api, api.mutationQueue(), api.random(), std::move(ownerId), parent) {}

std::string NativeCommands::owner() const {
    // An owner fixed at construction wins over the signed-in user; an empty text means that nobody
    // is known.
    if (m_ownerId)
        return *m_ownerId;
    return m_api.currentUserId().value_or(std::string());
}

std::string NativeCommands::signature(const std::string& path, const Json& body,
                                      const std::optional<std::string>& outletId,
                                      const std::optional<std::string>& tableToken) const {
    return Json::array({"v2", m_api.serverUrl(), owner(), path, optionalJson(outletId),
                        optionalJson(tableToken), body})
        .dump();
}

void NativeCommands::checkIdentity() const {
    // Passes while nobody is signed in; it stops just a different user from acting on a fixed
    // owner's changes.
    const auto& current = m_api.currentUserId();
    if (m_ownerId && current && *current != *m_ownerId)
        throw ApiException(text::signInAgain);
}

bool NativeCommands::owns(const QueuedMutation& row, const std::string& server,
                          const std::string& owner) const {
    if (owner.empty())
        return false;
    // A signature that is not JSON gives a discarded value instead of an exception, and fails the
    // array test below.
    const Json decoded = Json::parse(row.signature, nullptr, false);
    if (!decoded.is_array() || decoded.size() != 7)
        return false;
    // The signature must agree with the row's own columns, in the order signature() writes them.
    // Bodies are compared as text, which tells 1 from 1.0 where comparing the values would not.
    return decoded[0] == "v2" && decoded[1] == server && decoded[2] == owner &&
           decoded[3] == row.path && decoded[4] == optionalJson(row.outletId) &&
           decoded[5] == optionalJson(row.tableToken) && decoded[6].dump() == row.body.dump();
}

std::vector<QueuedMutation>
NativeCommands::recoveryEntries(const std::optional<std::string>& outletId) {
    checkIdentity();
    const std::string server = m_api.serverUrl();
    const std::string who = owner();
    std::vector<QueuedMutation> rows = m_queue.listPending();
    for (QueuedMutation& row : m_queue.listRejected())
        rows.push_back(std::move(row));
    // Pending rows come first in the list, and the stable sort keeps them ahead of rejected ones
    // with the same time.
    std::stable_sort(
        rows.begin(), rows.end(),
        [](const QueuedMutation& a, const QueuedMutation& b) { return a.createdAt < b.createdAt; });
    std::erase_if(rows, [&](const QueuedMutation& row) {
        return !owns(row, server, who) || row.path != restaurantPath || row.tableToken ||
               (outletId && row.outletId != outletId);
    });
    return rows;
}

QCoro::Task<Json> NativeCommands::send(std::string path, Json body,
                                       std::optional<std::string> outletId,
                                       std::optional<std::string> tableToken) {
    if (m_busy)
        throw ApiException(text::wait);
    checkIdentity();
    // Held in this frame, so the flag stays set until sendNow() has recorded the outcome or
    // thrown.
    BusyGuard guard(this, m_busy);
    co_return co_await sendNow(std::move(path), std::move(body), std::move(outletId),
                               std::move(tableToken));
}

QCoro::Task<Json> NativeCommands::sendNow(std::string path, Json body,
                                          std::optional<std::string> outletId,
                                          std::optional<std::string> tableToken) {
    QPointer<NativeCommands> self(this);
    const std::string sig = signature(path, body, outletId, tableToken);
    const std::string who = owner();
    const bool durable =
        path == restaurantPath && body.value("command", Json()).is_string() && !who.empty();

    // Tried before: that attempt may have reached the server under the same key.
    bool retry = false;
    if (path == restaurantPath && !who.empty()) {
        // A rejected row blocks the outlet even when it is this same change; a pending row passes
        // only with an equal signature and makes this a retry.
        for (const QueuedMutation& entry : recoveryEntries(outletId)) {
            if (entry.signature != sig || entry.status == mutation_status::rejected)
                throw ApiException(text::reviewFirst);
            retry = true;
        }
    }

    std::string key;
    if (durable) {
        if (!m_queue.available())
            throw ApiException(messages::changeNotStored);
        // Taken before the request is made, so that a crash in between leaves a record to replay.
        key = m_queue.acquireKey(sig, path, body, outletId, tableToken);
    } else {
        auto [it, inserted] = m_memoryKeys.try_emplace(sig);
        // A failed attempt leaves its key in the map, so sending the same change again reuses it;
        // success erases it below.
        if (inserted)
            it->second = newIdempotencyKey(m_random);
        key = it->second;
    }

    Json acknowledgement;
    std::optional<ApiException> failure;
    try {
        RequestOptions options;
        options.body = body;
        options.idempotencyKey = key;
        options.outletId = outletId;
        options.tableToken = tableToken;
        options.mayHaveBeenSent = retry;
        acknowledgement = co_await sendOnce(path, body, std::move(options));
    } catch (const ApiException& error) {
        failure = error;
    }
    // With the sender gone neither outcome is recorded, so a durable row stays unfinished and can
    // be replayed.
    if (!self)
        throw failure.value_or(ApiException(text::wait));
    if (failure) {
        if (durable)
            m_queue.markFailed(sig, failure->statusCode());
        throw *failure;
    }
    if (durable)
        m_queue.markCompleted(sig);
    else
        m_memoryKeys.erase(sig);
    co_return acknowledgement;
}

QCoro::Task<int> NativeCommands::replayPending(std::set<std::string> allowedOutlets) {
    if (m_busy)
        throw ApiException(text::wait);
    checkIdentity();
    const std::string server = m_api.serverUrl();
    const std::string who = owner();
    if (who.empty())
        co_return 0;
    BusyGuard guard(this, m_busy);
    co_return co_await replayNow(std::move(allowedOutlets), server, who);
}

QCoro::Task<int> NativeCommands::replayNow(std::set<std::string> allowedOutlets, std::string server,
                                           std::string who) {
    QPointer<NativeCommands> self(this);
    int replayed = 0;
    // The loop walks a list taken once, so marking rows on the way does not disturb it.
    for (const QueuedMutation& entry : recoveryEntries()) {
        if (!self)
            co_return replayed;
        // Repeated for each row because the account or server can change while a request is
        // awaited.
        checkIdentity();
        if (m_api.serverUrl() != server || owner() != who)
            throw ApiException(text::accountChanged);
        if (!entry.outletId || !allowedOutlets.contains(*entry.outletId))
            continue;
        // A rejected row of an allowed outlet ends the run, so that no later change overtakes it.
        if (entry.status == mutation_status::rejected)
            throw ApiException(text::needsReview);
        std::optional<ApiException> failure;
        try {
            RequestOptions options;
            options.body = entry.body;
            options.idempotencyKey = entry.idempotencyKey;
            options.outletId = entry.outletId;
            options.mayHaveBeenSent = true;
            co_await sendOnce(entry.path, entry.body, std::move(options));
        } catch (const ApiException& error) {
            failure = error;
        }
        if (!self)
            throw failure.value_or(ApiException(text::accountChanged));
        if (failure) {
            m_queue.markFailed(entry.signature, failure->statusCode());
            // Stops at the first failure, so later changes are not sent ahead of the failed one.
            throw *failure;
        }
        m_queue.markCompleted(entry.signature);
        ++replayed;
    }
    co_return replayed;
}

QCoro::Task<Json> NativeCommands::sendOnce(std::string path, Json body, RequestOptions options) {
    QPointer<NativeCommands> self(this);
    try {
        Json acknowledgement = co_await m_api.request(path, std::move(options));
        if (self)
            co_await confirm(path, body, acknowledgement);
        co_return acknowledgement;
    } catch (const ApiException&) {
        throw;
    } catch (const std::exception& failure) {
        // A failure of this computer (its database, a closed client): recorded like one without
        // a verdict, and told in plain words.
        qCWarning(logCommands) << "a change could not be completed:" << failure.what();
    }
    throw ApiException(text::notCompleted);
}

QCoro::Task<void> NativeCommands::confirm(const std::string& path, const Json& body,
                                          const Json& acknowledgement) {
    // The second check runs after the handler because a handler cannot contain co_await. If the
    // body names local number A and the map holds A -> B, it compares the acknowledgement with a
    // body that names B.
    try {
        validateAcknowledgement(path, body, acknowledgement);
        co_return;
    } catch (const ApiException&) {
        if (!m_facade)
            throw;
    }
    const IdentifierMap sent = co_await m_facade->sentOrderIdentifiers();
    validateAcknowledgement(path, replaceIdentifiers(body, sent), acknowledgement);
}

void NativeCommands::acknowledgeRejection(const std::string& signature) {
    // Looking it up through recoveryEntries() keeps a caller from dismissing a change of another
    // owner or server, or one that is still pending.
    const auto entries = recoveryEntries();
    const bool found =
        std::any_of(entries.begin(), entries.end(), [&](const QueuedMutation& entry) {
            return entry.signature == signature && entry.status == mutation_status::rejected;
        });
    if (!found)
        throw ApiException(text::notAvailable);
    m_queue.acknowledgeRejection(signature);
}

} // namespace brovana
