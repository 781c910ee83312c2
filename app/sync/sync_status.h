#pragma once

#include "core/json.h"
#include "core/time.h"

#include <QObject>
#include <optional>
#include <string>

namespace brovana {

// Members of a SyncStatus to change; a member left empty keeps the old value. `online` and
// `lastSync` hold an optional of their own so that they can be set back to "none".
struct SyncStatusChange {
    std::optional<std::optional<bool>> online = std::nullopt;
    std::optional<bool> syncing = std::nullopt;
    std::optional<int> pending = std::nullopt;
    std::optional<int> rejected = std::nullopt;
    std::optional<int> stalled = std::nullopt;
    std::optional<std::optional<Instant>> lastSync = std::nullopt;
    std::optional<std::string> message = std::nullopt;
};

// What the status bar shows: reachability at the last attempt, a running synchronisation, the
// outbox counts over all outlets, the last completed synchronisation and the last problem.
struct SyncStatus {
    std::optional<bool> online = std::nullopt;
    bool syncing = false;
    int pending = 0;
    int rejected = 0;
    std::optional<Instant> lastSync = std::nullopt;
    std::string message;
    // Pending entries the server has failed so often that they no longer hold back the other
    // outlets; shown for review beside the rejected ones.
    int stalled = 0;

    SyncStatus copyWith(const SyncStatusChange& change) const;
    // {online, syncing, pending, rejected, stalled, lastSync, message}; none as null, lastSync
    // in UTC.
    Json toJson() const;

    bool operator==(const SyncStatus&) const = default;
};

// An observable holder of the current SyncStatus; `changed` fires on every change.
class SyncStatusHolder final : public QObject {
    Q_OBJECT
public:
    explicit SyncStatusHolder(QObject* parent = nullptr);

    const SyncStatus& value() const { return m_value; }
    void update(const SyncStatusChange& change);

signals:
    void changed(const brovana::SyncStatus& status);

private:
    SyncStatus m_value;
};

} // namespace brovana
