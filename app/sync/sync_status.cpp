/*
 * Merges partial changes into a status value and announces the result. An update builds a full
 * copy, stores it and only then emits, so a slot that reads the holder already sees the new
 * status.
 */
#include "sync/sync_status.h"

namespace brovana {

SyncStatus SyncStatus::copyWith(const SyncStatusChange& change) const {
    SyncStatus next = *this;
    if (change.online)
        next.online = *change.online;
    if (change.syncing)
        next.syncing = *change.syncing;
    if (change.pending)
        next.pending = *change.pending;
    if (change.rejected)
        next.rejected = *change.rejected;
    if (change.stalled)
        next.stalled = *change.stalled;
    // Dereferencing once yields the inner optional: a change holding an empty one clears the time,
    // while an absent change keeps it.
    if (change.lastSync)
        next.lastSync = *change.lastSync;
    if (change.message)
        next.message = *change.message;
    return next;
}

Json SyncStatus::toJson() const {
    return Json{
        {"online", online ? Json(*online) : Json()},
        {"syncing", syncing},
        {"pending", pending},
        {"rejected", rejected},
        {"stalled", stalled},
        {"lastSync", lastSync ? Json(isoUtcMillis(*lastSync)) : Json()},
        {"message", message},
    };
}

SyncStatusHolder::SyncStatusHolder(QObject* parent)
    : QObject(parent) {}

void SyncStatusHolder::update(const SyncStatusChange& change) {
    m_value = m_value.copyWith(change);
    emit changed(m_value);
}

} // namespace brovana
