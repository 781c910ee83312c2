// sync, outbox, dismiss, pending, replay and tickets: the offline engine's queues.
#include "cli/command_table.h"
#include "cli/commands/client_context.h"
#include "cli/commands/local_tables.h"
#include "core/api_exception.h"
#include "offline/local_database.h"
#include "sync/native_commands.h"
#include "sync/offline_first_api.h"

#include <algorithm>
#include <array>
#include <set>

namespace brovana::cli {

namespace {

// These are the values --status accepts. The error text in runOutbox and the usage line in
// outboxCommand repeat them, so a new status has to be added in all three places.
constexpr std::array<std::string_view, 4> outboxStatuses = {"pending", "sent", "rejected",
                                                            "dismissed"};

// The status is taken after syncNow has finished, so it describes the state this run left behind.
// Without --outlet an empty optional is passed on.
QCoro::Task<Document> runSync(const Invocation& invocation) {
    auto client = co_await ClientContext::open(invocation.global);
    SyncEngine& engine = client->api().sync();
    co_await engine.syncNow(invocation.option("outlet"));
    const Json status = engine.current().toJson();
    co_await client->finish();
    co_return status;
}

QCoro::Task<Document> runOutbox(const Invocation& invocation) {
    const std::optional<std::string> status = invocation.option("status");
    // An unknown status would match no row and print an empty list, which looks just like an
    // outbox with nothing in it.
    if (status &&
        std::find(outboxStatuses.begin(), outboxStatuses.end(), *status) == outboxStatuses.end())
        throw UsageError("--status must be pending, sent, rejected or dismissed");
    auto client = co_await ClientContext::open(invocation.global);
    Json rows = outboxRows(*client, status, invocation.option("outlet"));
    co_await client->finish();
    co_return rows;
}

// stoll stops at the first character that is not part of the number, so the length used is
// compared with the whole text: "12x" uses 2 of 3 characters and is refused. Zero and negative
// numbers fail the second test. Text without digits, or a number too large, makes stoll throw, and
// the empty catch leads to the same usage error.
std::int64_t sequenceNumber(const Invocation& invocation) {
    const std::string& text = invocation.required("seq");
    try {
        std::size_t used = 0;
        const long long seq = std::stoll(text, &used);
        if (used == text.size() && seq > 0)
            return seq;
    } catch (const std::exception&) {
    }
    throw UsageError("--seq must be a positive whole number");
}

// Dismisses first and then lists the outbox without filters, so the row returned shows the entry
// as it stands afterwards. A number that is not in the outbox is noticed only in that listing, and
// ends as a failure and not as a usage error.
QCoro::Task<Document> runDismiss(const Invocation& invocation) {
    const std::int64_t seq = sequenceNumber(invocation);
    auto client = co_await ClientContext::open(invocation.global);
    co_await client->api().database().dismiss(seq);
    co_await client->api().sync().refreshCounts();
    Json rows = outboxRows(*client, std::nullopt, std::nullopt);
    co_await client->finish();
    for (const Json& row : rows) {
        // A row without a seq would give null here, which equals no number.
        if (row.value("seq", Json()) == Json(seq))
            co_return row;
    }
    throw ApiException("There is no outbox entry " + std::to_string(seq) + ".");
}

// Optional values that are not set become null instead of being left out, so each entry has the
// same keys. The idempotency key is shown only as a fingerprint, as in outboxRows.
Json mutationJson(const QueuedMutation& mutation) {
    return Json{
        {"id", mutation.id},
        {"path", mutation.path},
        {"outletId", mutation.outletId ? Json(*mutation.outletId) : Json()},
        {"body", mutation.body},
        {"idempotencyKey", keyFingerprint(mutation.idempotencyKey)},
        {"status", mutation.status},
        {"retryCount", mutation.retryCount},
        {"createdAt", isoUtcMillis(mutation.createdAt)},
        {"lastAttemptAt",
         mutation.lastAttemptAt ? Json(isoUtcMillis(*mutation.lastAttemptAt)) : Json()},
    };
}

QCoro::Task<Document> runPending(const Invocation& invocation) {
    auto client = co_await ClientContext::open(invocation.global);
    NativeCommands sender(client->api(), client->userId());
    Json list = Json::array();
    for (const QueuedMutation& mutation : sender.recoveryEntries())
        list.push_back(mutationJson(mutation));
    co_await client->finish();
    co_return list;
}

// The set holds just the outlet named on the command line, so a replay has to be asked for outlet
// by outlet. The answer gives the count that replayPending returns.
QCoro::Task<Document> runReplay(const Invocation& invocation) {
    auto client = co_await ClientContext::open(invocation.global);
    NativeCommands sender(client->api(), client->userId());
    std::set<std::string> allowed;
    allowed.insert(invocation.required("outlet"));
    const int replayed = co_await sender.replayPending(std::move(allowed));
    co_await client->finish();
    Json answer = Json::object();
    answer["replayed"] = replayed;
    co_return answer;
}

// The rows come from a separate connection, but the client must be open first: openReader takes
// the folder, the encryption state and the key from it.
QCoro::Task<Document> runTickets(const Invocation& invocation) {
    auto client = co_await ClientContext::open(invocation.global);
    Json jobs = printJobRows(*client);
    co_await client->finish();
    co_return jobs;
}

} // namespace

Command syncCommand() {
    return {"sync", "sync [--outlet ID]", {}, {"outlet"}, runSync};
}

Command outboxCommand() {
    return {"outbox",
            "outbox [--status pending|sent|rejected|dismissed] [--outlet ID]",
            {},
            {"status", "outlet"},
            runOutbox};
}

Command dismissCommand() {
    return {"dismiss", "dismiss --seq N", {"seq"}, {}, runDismiss};
}

Command pendingCommand() {
    return {"pending", "pending", {}, {}, runPending};
}

Command replayCommand() {
    return {"replay", "replay --outlet ID", {"outlet"}, {}, runReplay};
}

Command ticketsCommand() {
    return {"tickets", "tickets", {}, {}, runTickets};
}

} // namespace brovana::cli
