#pragma once

#include "core/json.h"
#include "offline/database_salvage.h"
#include "offline/local_records.h"
#include "offline/offline_change.h"
#include "offline/worker_lifetime.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brovana {

class Clock;
class LocalStore;

// The terminal's encrypted store: per outlet the last pulled workspace (a server layer with
// local rows laid over it), the outbox of offline commands, offline sign-in verifiers, kitchen
// print jobs and a few terminal settings. Every operation runs, one after another, on a single
// worker thread that alone touches the connection; database errors (DatabaseError) reach the
// awaiting caller.
class LocalDatabase {
public:
    // The file name inside the application-support folder.
    static constexpr const char* fileName = "selvaro_offline.db";

    // Opens or creates the database at path. With a key (64 hexadecimal digits) a plain file is
    // encrypted in place first (it stays plain when that fails). A file that cannot be read (a
    // wrong key, damage) is set aside under path + ".unreadable-<ms>" and replaced by a new
    // database holding what could still be read from it. keepDecodedLayers: see LocalStore.
    static QCoro::Task<std::unique_ptr<LocalDatabase>>
    open(QString path, std::optional<std::string> key, std::shared_ptr<const Clock> clock = nullptr,
         bool keepDecodedLayers = true);

    ~LocalDatabase();
    LocalDatabase(const LocalDatabase&) = delete;
    LocalDatabase& operator=(const LocalDatabase&) = delete;

    // Waits for running operations and closes the connection; later operations fail.
    void close();
    // Whether the file is opened with a key.
    bool encrypted() const { return m_encrypted; }
    // The damaged file that opening set aside, if any.
    const std::optional<SetAsideDatabase>& setAside() const { return m_setAside; }

    QCoro::Task<std::optional<Json>> loadWorkspace(std::string outletId);
    // What loadWorkspace gives, shared and immutable: the same object again while the outlet's
    // stored rows stay as they are. Null when the outlet is not stored.
    QCoro::Task<std::shared_ptr<const Json>> sharedWorkspace(std::string outletId);
    // What loadWorkspace gives, holding only the records the selection names beside the outlet's
    // settings and user, read by index. None when the outlet is not stored.
    QCoro::Task<std::optional<Json>> selectedWorkspace(std::string outletId,
                                                       RecordSelection selection);
    // After a read of the server, in one step: stores its answer (none: the stored copy is
    // current, only its pull time is renewed), clears synced local rows and answers
    // sharedWorkspace.
    QCoro::Task<std::shared_ptr<const Json>> refreshWorkspace(std::string outletId,
                                                              std::optional<Json> envelope);
    // After a read of the server that answered only what changed since the stored copy: applies
    // it (see LocalStore::refreshWithChanges). Null, changing nothing, when it cannot be applied.
    QCoro::Task<std::shared_ptr<const Json>> refreshWithChanges(std::string outletId, Json answer);
    // Applies such changes only; false, changing nothing, when they cannot be applied.
    QCoro::Task<bool> applyServerChanges(std::string outletId, Json answer);
    QCoro::Task<void> saveWorkspace(std::string outletId, Json envelope);
    QCoro::Task<std::optional<std::int64_t>> revision(std::string outletId);
    // The revision of the outlet's stored copy when that copy was read by this user; none
    // otherwise.
    QCoro::Task<std::optional<std::int64_t>> revisionReadBy(std::string outletId,
                                                            std::string userId);
    QCoro::Task<void> touchOutlet(std::string outletId);

    QCoro::Task<void> putLocal(std::string outletId, std::string collection, Json record);
    QCoro::Task<std::optional<Json>> localRow(std::string outletId, std::string collection,
                                              std::string id);
    QCoro::Task<void> clearSyncedLocalRows(std::string outletId);

    QCoro::Task<void> enqueue(std::string command, Json data, std::string idempotencyKey,
                              std::optional<std::string> localRef, std::string outletId,
                              std::string recordedAt);
    QCoro::Task<std::vector<OutboxEntry>> outbox(std::optional<std::string> outletId,
                                                 std::string status = "pending");
    QCoro::Task<std::int64_t> count(std::string status);
    // Pending entries with at least this many attempts.
    QCoro::Task<std::int64_t> countStalled(std::int64_t attempts);
    QCoro::Task<void> replaceOutboxData(std::int64_t seq, Json data);
    // Counts a failed attempt; the entry's attempts after it.
    QCoro::Task<std::int64_t> markAttempt(std::int64_t seq, std::string error);
    // A sent entry: status "sent", the server's reference, no error.
    QCoro::Task<void> markSent(std::int64_t seq, std::optional<std::string> serverRef);
    // A refused entry: status "rejected" with the refusal text; never sent again.
    QCoro::Task<void> markRejected(std::int64_t seq, std::string error);
    QCoro::Task<void> dismiss(std::int64_t seq);
    // Local order number -> server order id, from sent "order.create" entries.
    QCoro::Task<OrderReferences> sentOrderReferences();

    // Applies a command taken offline as one transaction: all of it or, after any failure,
    // none of it. A key applied before is answered with its stored result and changes nothing.
    // None when the outlet is not stored; decide's refusals reach the caller.
    QCoro::Task<std::optional<OfflineApplied>> applyOffline(OfflineCommand command,
                                                            DecideOffline decide);
    // The change applied offline under this key, if any.
    QCoro::Task<std::optional<AppliedOfflineChange>> appliedOffline(std::string idempotencyKey);
    // Takes a pending entry for sending, with its data as it stands now; from then on no
    // payment joins it. None when it is no longer pending (another program sent it).
    QCoro::Task<std::optional<PushClaim>> claimForPush(std::int64_t seq);
    // Gives back an entry this push took when its request never left this computer.
    QCoro::Task<void> releaseClaim(std::int64_t seq);
    // The terminal identifier, keeping newDeviceId when the terminal has none yet.
    QCoro::Task<std::string> deviceId(std::string newDeviceId);

    QCoro::Task<std::optional<std::string>> meta(std::string key);
    QCoro::Task<void> setMeta(std::string key, std::string value);

    // Stores a print job unless one with its id exists; its createdAt is now.
    QCoro::Task<void> addPrintJob(PrintJob job);
    QCoro::Task<std::vector<PrintJob>> unprintedJobs();
    QCoro::Task<std::optional<PrintJob>> printJob(std::string jobId);
    QCoro::Task<void> markPrinted(std::string jobId);
    // Bytes of the job are about to leave for a printer: a later copy says REPRINT.
    QCoro::Task<void> markSending(std::string jobId);
    // Counts a failed attempt; unless bytes of this or an earlier attempt may have reached the
    // printer, a later copy is not a reprint.
    QCoro::Task<void> markPrintFailed(std::string jobId, std::string error,
                                      bool mayHaveReachedPrinter);
    // Sends a waiting job to this printer, with a fresh count of attempts.
    QCoro::Task<void> assignPrinter(std::string jobId, std::string printer);

    QCoro::Task<void> putCredential(StoredCredential credential);
    QCoro::Task<std::optional<StoredCredential>> credential(std::string email, std::string kind);
    QCoro::Task<bool> knowsEmail(std::string email);

private:
    explicit LocalDatabase(std::shared_ptr<const Clock> clock);
    // Runs work(store) on the worker thread; its result or exception comes back to the caller.
    template <typename Work> auto run(Work work);
    // Frees, after the operations queued so far, the server layer that a save replaced.
    void releaseReplacedLayerLater();

    std::shared_ptr<const Clock> m_clock;
    QThreadPool m_worker;
    std::unique_ptr<LocalStore> m_store;
    bool m_encrypted = false;
    std::optional<SetAsideDatabase> m_setAside;
    worker::Lifetime m_lifetime;
};

} // namespace brovana
