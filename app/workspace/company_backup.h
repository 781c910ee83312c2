#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace brovana {

class Clock;
class TovikApi;

// Backups of the company's server data, shared by the backup page and brovanactl: the snapshot
// of GET "/api/backup" saved as a JSON file, and a snapshot file checked and sent back as a
// restore after the current data was saved first.

namespace backup_messages {
inline constexpr const char* tooLarge = "Choose a backup under 50 MB.";
inline constexpr const char* incomplete = "Choose a complete server backup.";
inline constexpr const char* confirmRestore = "Type RESTORE to confirm.";
} // namespace backup_messages

// The largest backup file a restore reads: 50 MiB.
inline constexpr std::int64_t maxBackupBytes = 52'428'800;

enum class BackupFile { Saved, BeforeRestore };

// A new "Brovana-backup-<ms>.json" or "Brovana-before-restore-<ms>.json" in the folder.
QString backupFilePath(const QString& documentsFolder, BackupFile kind, const Clock& clock);

struct SavedBackup {
    QString path;
    std::int64_t bytes = 0;
};

// Fetches the company snapshot and writes it as compact JSON to `path`, flushed to disk.
// Throws ApiException (the server's or the file's failure).
QCoro::Task<SavedBackup> saveCompanyBackup(TovikApi& api, QString path);

// Reads a snapshot file on a worker thread: its size is checked on the opened file before it is
// read, then it is decoded (a value that is not an object counts as an empty object) and its
// shape is checked. Throws ApiException with backup_messages or the failure's own text.
QCoro::Task<Json> readBackupFile(QString path);

// Version 1 with "users", "outlets", "sessions" and "attempts" arrays.
bool isCompleteSnapshot(const Json& snapshot);

// The records (objects) of the snapshot's "outlets" and "users".
struct SnapshotCounts {
    std::size_t outlets = 0;
    std::size_t accounts = 0;
};
SnapshotCounts countSnapshot(const Json& snapshot);

// "Replace N outlets and M accounts?"
QString restoreTitle(const Json& snapshot);

// Sends a change (path, body) and answers its acknowledgement: the user's change sender.
using SendChange = std::function<QCoro::Task<Json>(std::string path, Json body)>;

struct RestoreOutcome {
    SavedBackup beforeRestore;
    Json acknowledgement;
};

// Replaces the company's server data with the snapshot: the confirmation must be exactly
// "RESTORE"; the current snapshot is saved to `beforeRestorePath` first, and only once that file
// is on disk is {"confirm": "RESTORE", "snapshot": …} sent to "/api/backup" through `send`.
// Throws ApiException; nothing is sent after a failure before the send.
QCoro::Task<RestoreOutcome> restoreCompanyBackup(TovikApi& api, SendChange send,
                                                 QString beforeRestorePath,
                                                 std::shared_ptr<const Json> snapshot,
                                                 std::string confirmation);

} // namespace brovana
