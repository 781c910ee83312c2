/*
 * Converts a queued change to and from a map keyed by the column names of pending_mutations. Both
 * directions must use the same keys, which are also those that the queue's row reader fills in.
 */
#include "sync/queued_mutation.h"

#include "core/records.h"

namespace brovana {

namespace {

Json optionalText(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json();
}

std::optional<std::string> textOrNone(const Json& row, const char* key) {
    const auto it = row.find(key);
    // A missing key and a null both give no value, while an empty text stays an empty text.
    if (it == row.end() || it->is_null())
        return std::nullopt;
    return label(*it);
}

} // namespace

Json QueuedMutation::toMap() const {
    return Json{
        {"id", id},
        {"signature", signature},
        {"path", path},
        {"outlet_id", optionalText(outletId)},
        {"table_token", optionalText(tableToken)},
        {"body", body.dump()},
        {"idempotency_key", idempotencyKey},
        {"status", status},
        {"retry_count", retryCount},
        {"created_at", isoUtcMillis(createdAt)},
        {"last_attempt_at", lastAttemptAt ? Json(isoUtcMillis(*lastAttemptAt)) : Json()},
    };
}

QueuedMutation QueuedMutation::fromMap(const Json& row) {
    QueuedMutation mutation;
    mutation.id = text(row, "id");
    mutation.signature = text(row, "signature");
    mutation.path = text(row, "path");
    // With exceptions turned off, parse returns a discarded value for bad JSON, so one damaged
    // body does not stop the whole list from loading.
    mutation.body = record(Json::parse(text(row, "body"), nullptr, false));
    mutation.idempotencyKey = text(row, "idempotency_key");
    // An unreadable creation time becomes the default Instant instead of failing the row.
    mutation.createdAt = parseIsoDateTime(text(row, "created_at")).value_or(Instant{});
    mutation.outletId = textOrNone(row, "outlet_id");
    mutation.tableToken = textOrNone(row, "table_token");
    const std::string status = text(row, "status");
    mutation.status = status.empty() ? mutation_status::pending : status;
    mutation.retryCount = static_cast<int>(number(row.value("retry_count", Json())));
    mutation.lastAttemptAt = parseIsoDateTime(text(row, "last_attempt_at"));
    return mutation;
}

} // namespace brovana
