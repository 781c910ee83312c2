#pragma once

#include "core/json.h"
#include "core/time.h"
#include "offline/database_salvage.h"
#include "offline/local_records.h"
#include "offline/offline_change.h"
#include "offline/sqlite_connection.h"
#include "offline/workspace_rows.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brovana {

// The synchronous operations of the local database on its one connection. LocalDatabase runs
// them on its worker thread; times are passed in by the caller.
class LocalStore {
public:
    // Opens or creates the file at path; with a key, a plain file is encrypted first. A file
    // that cannot be read (a wrong key, damage) is set aside as path + ".unreadable-<ms>" and
    // replaced by a new one holding what could still be read from it.
    static std::unique_ptr<LocalStore> open(const std::string& path, std::optional<std::string> key,
                                            Instant now);

    void saveWorkspace(const std::string& outletId, Json envelope, Instant now);
    // Frees the held server layer that the last save replaced (left until then so that the
    // save can answer first: freeing a large layer takes a while).
    void releaseReplacedLayer();
    std::optional<Json> loadWorkspace(const std::string& outletId);
    // Calls read with what loadWorkspace would give, without copying the workspace; false when
    // the outlet is not stored.
    bool readWorkspace(const std::string& outletId, const std::function<void(const Json&)>& read);
    // What loadWorkspace gives, decoded once and shared while the outlet's stored rows stay as
    // they are (no save, local row or commit of another connection since); null when the outlet
    // is not stored.
    std::shared_ptr<const Json> sharedWorkspace(const std::string& outletId);
    // After a read of the server: stores its answer (without one, the stored copy is current and
    // only its pulled_at is renewed), clears synced local rows and answers the shared workspace.
    std::shared_ptr<const Json> refreshWorkspace(const std::string& outletId,
                                                 std::optional<Json> envelope, Instant now);
    std::optional<std::int64_t> revision(const std::string& outletId);
    // The revision of the outlet's stored copy when that copy was read by this user (its
    // envelope's user); none otherwise.
    std::optional<std::int64_t> revisionReadBy(const std::string& outletId,
                                               const std::string& userId);
    void touchOutlet(const std::string& outletId, Instant now);

    void putLocal(const std::string& outletId, const std::string& collection, const Json& record,
                  Instant now);
    std::optional<Json> localRow(const std::string& outletId, const std::string& collection,
                                 const std::string& id);
    void clearSyncedLocalRows(const std::string& outletId);

    void enqueue(const std::string& command, const Json& data, const std::string& idempotencyKey,
                 const std::optional<std::string>& localRef, const std::string& outletId,
                 const std::string& recordedAt, Instant now);
    std::vector<OutboxEntry> outbox(const std::optional<std::string>& outletId,
                                    const std::string& status);
    std::int64_t count(const std::string& status);
    // Pending entries with at least this many attempts.
    std::int64_t countStalled(std::int64_t attempts);
    void replaceOutboxData(std::int64_t seq, const Json& data);
    // The entry's attempts after counting this one.
    std::int64_t markAttempt(std::int64_t seq, const std::string& error);
    void markSent(std::int64_t seq, const std::optional<std::string>& serverRef);
    void markRejected(std::int64_t seq, const std::string& error);
    void dismiss(std::int64_t seq);
    OrderReferences sentOrderReferences();

    // Applies an offline command in one transaction: the terminal identifier and the local
    // order number it draws, its outbox entry (or the payments it adds to a queued order), its
    // stored result, its local rows and its kitchen print job. A key applied before is answered
    // with the result stored then, changing nothing. None when the outlet is not stored.
    std::optional<OfflineApplied> applyOffline(const OfflineCommand& command,
                                               const DecideOffline& decide, Instant now);
    // Takes a pending entry for sending; none when it is no longer pending.
    std::optional<PushClaim> claimForPush(std::int64_t seq, Instant now);
    // Gives a taken entry back when its request never left this computer.
    void releaseClaim(std::int64_t seq);
    // The terminal identifier, keeping newDeviceId when there is none yet.
    std::string deviceId(const std::string& newDeviceId);

    std::optional<std::string> meta(const std::string& key);
    void setMeta(const std::string& key, const std::string& value);

    void addPrintJob(const std::string& body, const std::string& jobId, const std::string& orderId,
                     const std::string& outletId, Instant now);
    std::vector<PrintJob> unprintedJobs();
    void markPrinted(const std::string& jobId, Instant now);

    void putCredential(const StoredCredential& credential);
    std::optional<StoredCredential> credential(const std::string& email, const std::string& kind);
    bool knowsEmail(const std::string& email);

    // Whether the connection was opened with a key.
    bool encrypted() const { return m_encrypted; }
    // The damaged file that opening set aside, if any.
    const std::optional<SetAsideDatabase>& setAside() const { return m_setAside; }

private:
    // An outlet's server layer as stored: the envelope column decoded, and the server rows
    // decoded beside their JSON text.
    struct ServerLayer {
        Json envelope;
        std::vector<RecordRow> rows;
        std::vector<std::string> texts;
    };
    // The server layer of the outlet saved or read last, so that reading that outlet again
    // decodes only its few local rows, and saving it again writes the text of unchanged records
    // without serialising them. It stands for the file while the file's data version (changed
    // by commits of other connections) is the one it was read or written at.
    struct HeldLayer {
        std::string outletId;
        std::int64_t dataVersion = 0;
        ServerLayer layer;
    };
    // The merged workspace last handed out, valid until this connection changes the outlet's
    // rows (which drops it) or another connection commits (a new data version).
    struct SharedCopy {
        std::string outletId;
        std::int64_t dataVersion = 0;
        std::shared_ptr<const Json> workspace;
    };

    LocalStore(std::unique_ptr<SqliteConnection> connection, bool encrypted);
    static std::unique_ptr<SqliteConnection> connect(const std::string& path,
                                                     const std::optional<std::string>& key);

    std::int64_t dataVersion();
    std::optional<Json> storedResult(const std::string& idempotencyKey);
    // Within a transaction of the caller.
    std::string keptDeviceId(const std::string& newDeviceId);
    std::int64_t drawOrderNumber();
    // The outbox entry that carries the command: a queued order its payments joined, or a new
    // one.
    std::int64_t queueOffline(const OfflineCommand& command, const OfflineEffect& effect,
                              Instant now);
    // The outlet's server layer: the held one, read from the file first when needed, or one
    // too large to hold read into unheld. Null when the outlet is not stored.
    ServerLayer* serverLayer(const std::string& outletId, ServerLayer& unheld);
    // False when the outlet is not stored.
    bool readServerLayer(const std::string& outletId, ServerLayer& layer);
    std::vector<RecordRow> readLocalRows(const std::string& outletId);
    // The JSON text of each row: the held one of an identical record, else a new one. Takes the
    // reused texts out of the held layer.
    std::vector<std::string> storedTexts(const std::string& outletId,
                                         const std::vector<RecordRow>& rows);
    // Whether the held layer of the outlet is this split workspace exactly (as far as this
    // connection knows; the caller checks the data version under the write lock).
    bool holdsSame(const std::string& outletId, const SplitWorkspace& split) const;
    // Holds the layer unless it is too large to keep decoded.
    void hold(const std::string& outletId, std::int64_t dataVersion, ServerLayer layer);

    std::unique_ptr<SqliteConnection> m_connection;
    bool m_encrypted;
    std::optional<SetAsideDatabase> m_setAside;
    std::optional<HeldLayer> m_held;
    std::optional<HeldLayer> m_replaced;
    std::optional<SharedCopy> m_shared;
};

} // namespace brovana
