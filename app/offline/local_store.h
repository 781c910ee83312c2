#pragma once

#include "core/json.h"
#include "core/time.h"
#include "offline/database_salvage.h"
#include "offline/local_records.h"
#include "offline/offline_change.h"
#include "offline/sqlite_connection.h"
#include "offline/workspace_rows.h"

#include <map>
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
    // Closes the connection and notes the file as it leaves it (see close_stamp).
    ~LocalStore();
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    void saveWorkspace(const std::string& outletId, Json envelope, Instant now);
    // Frees the held server layer that the last save replaced (left until then so that the
    // save can answer first: freeing a large layer takes a while).
    void releaseReplacedLayer();
    std::optional<Json> loadWorkspace(const std::string& outletId);
    // What loadWorkspace gives, decoded once and shared while the outlet's stored rows stay as
    // they are (no save, local row or commit of another connection since); null when the outlet
    // is not stored. Without local rows it holds the held server layer's records themselves.
    std::shared_ptr<const Json> sharedWorkspace(const std::string& outletId);
    // What loadWorkspace gives, holding only the records the selection names (local rows laid
    // over them) beside the outlet's settings and user: read by index, whatever the outlet's
    // history. None when the outlet is not stored.
    std::optional<Json> selectedWorkspace(const std::string& outletId,
                                          const RecordSelection& selection);
    // After a read of the server: stores its answer (without one, the stored copy is current and
    // only its pulled_at is renewed), clears synced local rows and answers the shared workspace.
    std::shared_ptr<const Json> refreshWorkspace(const std::string& outletId,
                                                 std::optional<Json> envelope, Instant now);
    // After a read of the server that answered {"changes": ...} (what changed since the stored
    // copy's revision) beside the envelope's other members: applies them to the rows they name,
    // clears synced local rows and answers the shared workspace. Null, changing nothing, when the
    // changes are malformed or do not start at the stored copy's revision.
    std::shared_ptr<const Json> refreshWithChanges(const std::string& outletId, const Json& answer,
                                                   Instant now);
    // The first step of refreshWithChanges: false, changing nothing, when it cannot be applied.
    bool applyServerChanges(const std::string& outletId, const Json& answer, Instant now);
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
    // The change applied offline under this key, if any.
    std::optional<AppliedOfflineChange> appliedOffline(const std::string& idempotencyKey);
    // Takes a pending entry for sending; none when it is no longer pending.
    std::optional<PushClaim> claimForPush(std::int64_t seq, Instant now);
    // Gives a taken entry back when its request never left this computer.
    void releaseClaim(std::int64_t seq);
    // The terminal identifier, keeping newDeviceId when there is none yet.
    std::string deviceId(const std::string& newDeviceId);

    std::optional<std::string> meta(const std::string& key);
    void setMeta(const std::string& key, const std::string& value);

    // Stores a job unless one with its id exists; the job's createdAt is ignored.
    void addPrintJob(const PrintJob& job, Instant now);
    std::vector<PrintJob> unprintedJobs();
    std::optional<PrintJob> printJob(const std::string& jobId);
    void markPrinted(const std::string& jobId, Instant now);
    // Bytes of the job are about to leave for a printer.
    void markSending(const std::string& jobId, Instant now);
    // Counts a failed attempt; unless bytes may have reached the printer, a later copy is not a
    // reprint.
    void markPrintFailed(const std::string& jobId, const std::string& error,
                         bool mayHaveReachedPrinter);
    void assignPrinter(const std::string& jobId, const std::string& printer);

    void putCredential(const StoredCredential& credential);
    std::optional<StoredCredential> credential(const std::string& email, const std::string& kind);
    bool knowsEmail(const std::string& email);

    // Whether the decoded server layer of an outlet read or saved is kept for the next read. A
    // program that reads an outlet once keeps none: keeping it costs a copy of every record.
    void keepDecodedLayers(bool keep) { m_keepsDecodedLayers = keep; }

    // Whether the connection was opened with a key.
    bool encrypted() const { return m_encrypted; }
    // The damaged file that opening set aside, if any.
    const std::optional<SetAsideDatabase>& setAside() const { return m_setAside; }

private:
    // An outlet's server layer as stored: the envelope column decoded, and the server rows
    // decoded beside their JSON text (held, their records may be placed into a workspace).
    struct ServerLayer {
        Json envelope;
        std::vector<RecordRow> rows;
        std::vector<std::string> texts;
        // False when the file holds server rows that did not decode (left out of rows).
        bool complete = true;
        // The layer as a workspace of its own (no local rows laid over it), holding the records
        // of rows, whose data is null then: placed[i] is the record of rows[i].
        std::shared_ptr<const Json> workspace = {};
        std::vector<const Json*> placed = {};
    };
    // The server layer of an outlet saved or read before, so that reading that outlet again
    // decodes only its few local rows, and saving it again writes only the rows that changed,
    // reusing the text of unchanged records. It stands for the file while the file's data
    // version (changed by commits of other connections) is the one it was read or written at.
    struct HeldLayer {
        std::int64_t dataVersion = 0;
        ServerLayer layer;
    };
    // How a save's rows relate to the held layer of the outlet: the JSON text of each row,
    // whether a held row has its key (held) and is that row already (stored: same position and
    // record); kept tells which held rows the save still has.
    struct SavedRows {
        std::vector<std::string> texts;
        std::vector<bool> held;
        std::vector<bool> stored;
        std::vector<bool> kept;
    };
    // The merged workspace last handed out, valid until this connection changes the outlet's
    // rows (which drops it) or another connection commits (a new data version).
    struct SharedCopy {
        std::string outletId;
        std::int64_t dataVersion = 0;
        std::shared_ptr<const Json> workspace;
    };

    LocalStore(std::string path, std::unique_ptr<SqliteConnection> connection, bool encrypted);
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
    // False when the outlet is not stored. The rows' texts are kept beside them when asked.
    bool readServerLayer(const std::string& outletId, ServerLayer& layer, bool withTexts);
    // The record of a layer's row, placed or not.
    static const Json& recordAt(const ServerLayer& layer, std::size_t row);
    // Moves the records of a layer into a workspace of its own, shared with the readers of the
    // outlet while no local row is laid over it: the outlet is decoded once.
    static void place(ServerLayer& layer);
    // The layer merged with the local rows: moved out of a layer not held, else copied.
    static Json merged(ServerLayer& layer, bool held, const std::vector<RecordRow>& localRows);
    std::vector<RecordRow> readLocalRows(const std::string& outletId);
    // The outlet's rows of one origin ("server" or "local") that the selection names, grouped by
    // collection and ordered by position; rows that do not decode are left out.
    void readSelectedRows(const std::string& outletId, const char* origin,
                          const RecordSelection& selection, std::vector<RecordRow>& rows);
    // The rows of a save against the held layer (none: every row is new). The text of an
    // identical record is taken out of the held layer, the others are serialised.
    static SavedRows savedRows(HeldLayer* held, const std::vector<RecordRow>& rows);
    // Within a transaction of the caller: replaces the server rows of whole collections, and
    // puts single records (a new one after the collection's last).
    void replaceServerCollections(const std::string& outletId, Json collections,
                                  const std::string& at);
    void putServerRecords(const std::string& outletId, const Json& records, const std::string& at);
    // Sets which rows of a save a layer known by its texts holds and has already, and which of
    // its rows the save keeps.
    static void matchStoredRows(const ServerLayer& stored, const std::vector<RecordRow>& rows,
                                SavedRows& saved);
    // The outlet's server rows as the file holds them, by their texts only (no data decoded).
    ServerLayer readStoredTexts(const std::string& outletId);
    // Replaces the outlet's server rows stored as the layer says (one that stands for the file):
    // only those that changed are written.
    void writeServerRows(const std::string& outletId, const std::vector<RecordRow>& rows,
                         const SavedRows& saved, const ServerLayer& stored, const std::string& at);
    // Whether the held layer is this split workspace exactly (as far as this connection knows;
    // the caller checks the data version under the write lock).
    static bool holdsSame(const ServerLayer& held, const SplitWorkspace& split);
    HeldLayer* heldLayer(const std::string& outletId);
    // Holds the layer unless it is too large to keep decoded.
    void hold(const std::string& outletId, std::int64_t dataVersion, ServerLayer layer);

    std::string m_path;
    std::unique_ptr<SqliteConnection> m_connection;
    bool m_encrypted;
    std::optional<SetAsideDatabase> m_setAside;
    // By outlet id: saving one outlet leaves what is held of the others.
    std::map<std::string, HeldLayer, std::less<>> m_held;
    std::optional<HeldLayer> m_replaced;
    bool m_keepsDecodedLayers = true;
    std::optional<SharedCopy> m_shared;
};

} // namespace brovana
