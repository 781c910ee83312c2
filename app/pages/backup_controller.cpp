/*
 * Runs saving and restoring of a company backup as coroutines that may outlive the objects that
 * started them. Each flow therefore keeps QPointers to the controller and the workspace and checks
 * them after a wait before using either. Restoring passes through two forms: the first yields a
 * path, whose file is read into a shared snapshot, and the second runs restoreFromForm as its save
 * step. The path of the before-restore copy travels back through a shared string, because the
 * form's own result carries only the typed values.
 */
#include "pages/backup_controller.h"

#include "core/api_exception.h"
#include "core/records.h"
#include "platform/user_folders.h"
#include "workspace/company_backup.h"
#include "workspace/native_workspace.h"

#include <QPointer>

namespace brovana {

namespace {

constexpr const char* noDocumentsFolder = "The documents folder is not available.";
constexpr const char* workspaceClosed = "The workspace was closed before the restore was sent.";

// Throws when there is no folder service as well as when the service has no documents folder, so
// callers get a usable, non-empty path or an ApiException before anything is fetched or sent.
QString documentsFolder(const NativeWorkspace& workspace) {
    const UserFolders* folders = workspace.services().folders;
    const QString folder = folders ? folders->documents() : QString();
    if (folder.isEmpty())
        throw ApiException(noDocumentsFolder);
    return folder;
}

// Clears the workspace's busy state when the work ends, however it ends.
class BusyWork {
public:
    explicit BusyWork(NativeWorkspace& workspace)
        : m_workspace(&workspace) {
        m_workspace->setBusy(true);
    }
    // The workspace can be destroyed while a coroutine holding this object is suspended; the
    // QPointer is null then and there is nothing left to clear.
    ~BusyWork() {
        if (m_workspace)
            m_workspace->setBusy(false);
    }
    // A copy would clear the busy state when it is destroyed, while the original's work is still
    // running.
    BusyWork(const BusyWork&) = delete;
    BusyWork& operator=(const BusyWork&) = delete;

private:
    QPointer<NativeWorkspace> m_workspace;
};

// Changes sent through the workspace's change sender while it exists. A plain function: GCC 12
// mishandles a coroutine's parameter captured by a lambda inside it.
SendChange sendThrough(QPointer<NativeWorkspace> workspace) {
    // The workspace is looked up anew for each change, so one that closes between two changes
    // stops the later one with an exception.
    return [workspace](std::string path, Json body) -> QCoro::Task<Json> {
        if (!workspace)
            throw ApiException(workspaceClosed);
        return workspace->send(std::move(path), std::move(body));
    };
}

// The save step of the confirmation form; the path of the before-restore copy is left in
// `beforeRestore`.
QCoro::Task<void> restoreFromForm(QPointer<NativeWorkspace> workspace,
                                  std::shared_ptr<const Json> snapshot,
                                  std::shared_ptr<QString> beforeRestore, Json values) {
    if (!workspace)
        throw ApiException(workspaceClosed);
    // Lives in the coroutine's frame, so the busy state lasts across the co_await below and also
    // ends when the restore throws.
    BusyWork busy(*workspace);
    const QString path = backupFilePath(documentsFolder(*workspace), BackupFile::BeforeRestore,
                                        workspace->services().clock);
    const RestoreOutcome outcome =
        co_await restoreCompanyBackup(workspace->services().api, sendThrough(workspace), path,
                                      std::move(snapshot), label(atPath(values, "confirm")));
    *beforeRestore = outcome.beforeRestore.path;
}

} // namespace

BackupController::BackupController(NativeWorkspace& workspace, OpenForm openForm, QObject* parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_openForm(std::move(openForm)) {}

QCoro::Task<void> BackupController::saveBackup() {
    if (m_workspace.busy())
        co_return;
    // Taken before the first wait: afterwards `this` and m_workspace may be gone, and only these
    // pointers can tell.
    QPointer<BackupController> self(this);
    QPointer<NativeWorkspace> workspace(&m_workspace);
    // Set before the first wait, so a second click meanwhile is turned away by the busy check
    // above.
    BusyWork busy(m_workspace);
    try {
        const QString path = backupFilePath(documentsFolder(m_workspace), BackupFile::Saved,
                                            m_workspace.services().clock);
        const SavedBackup saved = co_await saveCompanyBackup(m_workspace.services().api, path);
        if (self)
            emit backupSaved(saved.path);
    } catch (const ApiException& failure) {
        if (workspace)
            workspace->notify(QString::fromStdString(failure.message()));
    }
}

QCoro::Task<void> BackupController::restore() {
    if (m_workspace.busy())
        co_return;
    QPointer<BackupController> self(this);
    QPointer<NativeWorkspace> workspace(&m_workspace);
    // Forms are built apart from the co_await: GCC 12 mishandles aggregate temporaries inside one.
    RecordFormRequest select{
        .title = QStringLiteral("Select backup"),
        .fields = Json::array({field("path", "Absolute path to JSON backup", "text", true)}),
        .submitLabel = QStringLiteral("Review")};
    const std::optional<Json> chosen = co_await m_openForm(std::move(select));
    // An empty result means that no values came back from the form, and the restore ends without a
    // notice.
    if (!chosen || !self || !workspace)
        co_return;

    std::shared_ptr<const Json> snapshot;
    try {
        // Covers only the reading of the file. The scope closes before the confirmation form
        // opens, and restoreFromForm sets the busy state again for its own work.
        BusyWork busy(*workspace);
        snapshot = std::make_shared<const Json>(
            co_await readBackupFile(QString::fromStdString(label(atPath(*chosen, "path")))));
    } catch (const ApiException& failure) {
        if (workspace)
            workspace->notify(QString::fromStdString(failure.message()));
        co_return;
    }
    if (!self || !workspace)
        co_return;

    // Shared with the save step, which fills it only after the restore has succeeded; if the
    // restore throws, it stays empty.
    auto beforeRestore = std::make_shared<QString>();
    RecordFormRequest confirm{
        .title = restoreTitle(*snapshot),
        .fields = Json::array({field("confirm", "Type RESTORE to confirm", "text", true)}),
        .submitLabel = QStringLiteral("Save current backup & restore"),
        .onSave = [workspace, snapshot, beforeRestore](Json values) {
            return restoreFromForm(workspace, snapshot, beforeRestore, std::move(values));
        }};
    const std::optional<Json> confirmed = co_await m_openForm(std::move(confirm));
    if (confirmed && self)
        emit restored(*beforeRestore);
}

} // namespace brovana
