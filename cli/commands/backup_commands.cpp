// backup and restore: the company snapshot saved to a file and sent back, through the code of the
// backup page, for scripted nightly backups.
#include "cli/command_table.h"
#include "cli/commands/client_context.h"
#include "sync/native_commands.h"
#include "sync/offline_first_api.h"
#include "workspace/company_backup.h"

#include <QDir>
#include <QFileInfo>

namespace brovana::cli {

namespace {

QCoro::Task<Document> runBackup(const Invocation& invocation) {
    const std::optional<std::string> out = invocation.option("out");
    auto client = co_await ClientContext::open(invocation.global);
    // Called only for its exception, which ends the run before a snapshot is saved when no one is
    // signed in.
    client->userId();
    // A relative --out is resolved against the current directory, so the printed path is absolute.
    const QString path =
        out ? QDir::toNativeSeparators(QFileInfo(QString::fromStdString(*out)).absoluteFilePath())
            : backupFilePath(client->folders().documents(), BackupFile::Saved, client->clock());
    const SavedBackup saved = co_await saveCompanyBackup(client->api(), path);
    co_await client->finish();
    co_return Json{{"path", saved.path.toStdString()}, {"bytes", saved.bytes}};
}

QCoro::Task<Document> runRestore(const Invocation& invocation) {
    // Read before the client is opened, so an exception from reading ends the run before anything
    // is sent. The snapshot is shared because it is counted again after the restore.
    const auto snapshot = std::make_shared<const Json>(
        co_await readBackupFile(QString::fromStdString(invocation.required("file"))));
    auto client = co_await ClientContext::open(invocation.global);
    NativeCommands sender(client->api(), client->userId());
    // Captures sender by reference, so sender and the client behind it must outlive the awaited
    // restore; both are locals of this coroutine.
    const SendChange send = [&sender](std::string path, Json body) {
        return sender.send(std::move(path), std::move(body));
    };
    const RestoreOutcome outcome = co_await restoreCompanyBackup(
        client->api(), send,
        backupFilePath(client->folders().documents(), BackupFile::BeforeRestore, client->clock()),
        snapshot, invocation.required("confirm"));
    co_await client->finish();
    // Counted from the file's snapshot, not from an answer of the server.
    const SnapshotCounts counts = countSnapshot(*snapshot);
    co_return Json{{"beforeRestore", outcome.beforeRestore.path.toStdString()},
                   {"outlets", counts.outlets},
                   {"accounts", counts.accounts}};
}

} // namespace

Command backupCommand() {
    return {"backup", "backup [--out FILE]", {}, {"out"}, runBackup};
}

Command restoreCommand() {
    // The fields follow the order of Command: name, usage, required options, optional options,
    // function. The switches keep their empty default.
    return {"restore", "restore --file FILE --confirm TEXT", {"file", "confirm"}, {}, runRestore};
}

} // namespace brovana::cli
