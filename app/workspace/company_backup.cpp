/*
 * Saves the company's data as a JSON file, reads such a file back and replaces the server's data
 * with it. Reading runs on a worker and passes its result or error text back to the awaiting
 * coroutine, which throws the error there. A restore first saves the present data to another file
 * and sends the chosen snapshot only after that.
 */
#include "workspace/company_backup.h"

#include "api/tovik_api.h"
#include "core/api_exception.h"
#include "core/records.h"
#include "platform/clock.h"
#include "platform/document_files.h"
#include "workspace/thread_pool.h"

#include <QFile>
#include <algorithm>
#include <array>

namespace brovana {

namespace {

constexpr const char* backupPath = "/api/backup";
constexpr const char* confirmationWord = "RESTORE";

// When error is set, the snapshot is still null and must not be used.
struct ReadOutcome {
    Json snapshot;
    std::optional<std::string> error;
};

Json readSnapshot(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ApiException(
            QStringLiteral("Could not read %1: %2").arg(path, file.errorString()).toStdString());
    if (file.size() > maxBackupBytes)
        throw ApiException(backup_messages::tooLarge);
    // The file may have grown since its size was read: never read more than the limit allows.
    const QByteArray bytes = file.read(maxBackupBytes + 1);
    // A failed read returns fewer bytes without throwing, so the error is checked before the bytes
    // are parsed.
    if (file.error() != QFileDevice::NoError)
        throw ApiException(
            QStringLiteral("Could not read %1: %2").arg(path, file.errorString()).toStdString());
    if (bytes.size() > maxBackupBytes)
        throw ApiException(backup_messages::tooLarge);
    // The last argument turns off parse exceptions; malformed text yields a discarded value
    // instead.
    Json document = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded())
        throw ApiException(path.toStdString() + " is not valid JSON.");
    // Valid JSON of another kind, such as a list, becomes an empty object and so fails as
    // incomplete, not as invalid JSON.
    if (!document.is_object())
        document = Json::object();
    if (!isCompleteSnapshot(document))
        throw ApiException(backup_messages::incomplete);
    return document;
}

// Shared, so that a large snapshot is handed back from the worker without a copy. A plain
// function: GCC 12 mishandles a coroutine's parameter captured by a lambda inside it.
QCoro::Task<std::shared_ptr<ReadOutcome>> readOnWorker(const QString& path) {
    // The path is copied into the job, which must not depend on the caller's string.
    return onThreadPool<std::shared_ptr<ReadOutcome>>([path] {
        auto result = std::make_shared<ReadOutcome>();
        try {
            result->snapshot = readSnapshot(path);
        } catch (const std::exception& failure) {
            result->error = failure.what();
        }
        return result;
    });
}

// Entries that are not objects are skipped: a list of two objects and a number counts 2. Anything
// but a list counts 0.
std::size_t countObjects(const Json& list) {
    if (!list.is_array())
        return 0;
    return std::ranges::count_if(list, [](const Json& entry) { return entry.is_object(); });
}

} // namespace

QString backupFilePath(const QString& documentsFolder, BackupFile kind, const Clock& clock) {
    const QString prefix = kind == BackupFile::Saved ? QStringLiteral("Brovana-backup-")
                                                     : QStringLiteral("Brovana-before-restore-");
    return timestampedDocumentPath(documentsFolder, prefix, epochMillis(clock.now()),
                                   QStringLiteral(".json"));
}

// The path is taken by value because the coroutine is suspended during the request, when a
// reference could dangle.
QCoro::Task<SavedBackup> saveCompanyBackup(TovikApi& api, QString path) {
    const Json snapshot = co_await api.request(backupPath);
    const std::string text = snapshot.dump();
    writeDocument(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    co_return SavedBackup{path, static_cast<std::int64_t>(text.size())};
}

QCoro::Task<Json> readBackupFile(QString path) {
    const std::shared_ptr<ReadOutcome> outcome = co_await readOnWorker(path);
    if (outcome->error)
        throw ApiException(*outcome->error);
    // The outcome is not used again, so a large snapshot is moved out, not copied.
    co_return std::move(outcome->snapshot);
}

// Checks the outer shape alone: the version must be the number 1, not the string "1", and the four
// members must be lists. Empty lists pass, and their entries are not examined.
bool isCompleteSnapshot(const Json& snapshot) {
    if (!snapshot.is_object() || atPath(snapshot, "version") != Json(1))
        return false;
    return std::ranges::all_of(std::array{"users", "outlets", "sessions", "attempts"},
                               [&snapshot](const char* key) {
                                   const auto member = snapshot.find(key);
                                   return member != snapshot.end() && member->is_array();
                               });
}

SnapshotCounts countSnapshot(const Json& snapshot) {
    return {countObjects(atPath(snapshot, "outlets")), countObjects(atPath(snapshot, "users"))};
}

QString restoreTitle(const Json& snapshot) {
    const SnapshotCounts counts = countSnapshot(snapshot);
    return QStringLiteral("Replace %1 outlets and %2 accounts?")
        .arg(counts.outlets)
        .arg(counts.accounts);
}

QCoro::Task<RestoreOutcome> restoreCompanyBackup(TovikApi& api, SendChange send,
                                                 QString beforeRestorePath,
                                                 std::shared_ptr<const Json> snapshot,
                                                 std::string confirmation) {
    // The match is exact, so "restore" in small letters is refused before any request is made.
    if (confirmation != confirmationWord)
        throw ApiException(backup_messages::confirmRestore);
    RestoreOutcome outcome;
    // Has to finish before the send: if saving throws, the coroutine ends here and the server's
    // data stays as it was.
    outcome.beforeRestore = co_await saveCompanyBackup(api, std::move(beforeRestorePath));
    // The snapshot must not be null. It is shared and const, so the body receives a copy.
    Json body = {{"confirm", confirmationWord}, {"snapshot", *snapshot}};
    outcome.acknowledgement = co_await send(backupPath, std::move(body));
    co_return outcome;
}

} // namespace brovana
