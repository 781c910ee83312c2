#pragma once

#include "sync/queued_mutation.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brovana {

class Clock;
class SecureRandom;
class SqliteConnection;

inline constexpr const char* pendingMutationFileName = "tovik_offline_mutations.db";

// The durable record of changes whose outcome is not known yet: a plain SQLite file with one
// pending_mutations table, shared by every sender of the process. The file is opened at first
// use; when it cannot be opened the lists are empty, updates do nothing and acquireKey fails,
// and the next call tries again. A damaged file is set aside once, under path +
// ".unreadable-<ms>", and replaced by a new one.
class OfflineMutationQueue {
public:
    OfflineMutationQueue(QString filePath, const Clock& clock, SecureRandom& random);
    ~OfflineMutationQueue();
    OfflineMutationQueue(const OfflineMutationQueue&) = delete;
    OfflineMutationQueue& operator=(const OfflineMutationQueue&) = delete;

    // True when the database is open (opening it now if needed).
    bool available();

    // The idempotency key of the change with this signature, making a row ("in_flight") when
    // there is none. Throws ApiException "Persistent mutation storage is unavailable." when the
    // file cannot be opened.
    std::string acquireKey(const std::string& signature, const std::string& path, const Json& body,
                           const std::optional<std::string>& outletId,
                           const std::optional<std::string>& tableToken);
    void markCompleted(const std::string& signature);
    // No status or >= 500: failed, retry count + 1; any other status: rejected.
    void markFailed(const std::string& signature, std::optional<int> statusCode);
    std::vector<QueuedMutation> listPending();
    std::vector<QueuedMutation> listRejected();
    void acknowledgeRejection(const std::string& signature);

    const QString& filePath() const { return m_filePath; }
    // Where the damaged file was set aside, if it was.
    const std::optional<QString>& setAside() const { return m_setAside; }

private:
    SqliteConnection* database();
    void reopenAfterSettingAside();
    // Runs a write when the database is open; its failure becomes ApiException
    // "Persistent mutation storage is unavailable.".
    void update(const std::function<void(SqliteConnection&)>& change);
    std::vector<QueuedMutation> list(const char* sql);

    QString m_filePath;
    const Clock& m_clock;
    SecureRandom& m_random;
    std::unique_ptr<SqliteConnection> m_db;
    std::optional<QString> m_setAside;
};

} // namespace brovana
