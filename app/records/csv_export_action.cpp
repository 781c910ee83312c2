/*
 * Writes a page's rows to a CSV file on the thread pool, then reports the result. What the job
 * needs from the workspace is read before the wait. Afterwards the guarded pointers are tested
 * again, because widget and workspace may be gone by then.
 */
#include "records/csv_export_action.h"

#include "core/api_exception.h"
#include "core/time.h"
#include "platform/clock.h"
#include "platform/user_folders.h"
#include "records/record_export.h"
#include "ui/saved_file_dialog.h"
#include "workspace/native_workspace.h"
#include "workspace/thread_pool.h"

#include <optional>
#include <string>

namespace brovana {

namespace {

struct ExportOutcome {
    std::optional<ExportedFile> file;
    std::string failure;
};

} // namespace

QCoro::Task<void> exportPageRows(QPointer<QWidget> over, QPointer<NativeWorkspace> workspace,
                                 std::string pageId, std::shared_ptr<const RowList> rows) {
    if (!workspace || !rows || rows->empty())
        co_return;
    const UserFolders* folders = workspace->services().folders;
    const QString folder = folders ? folders->documents() : QString();
    const std::int64_t now = epochMillis(workspace->clock().now());
    // Captures copies only, and the shared pointer keeps the rows alive, so the job touches
    // neither the workspace nor a widget.
    std::function<ExportOutcome()> work = [rows, folder, pageId, now] {
        try {
            return ExportOutcome{exportRecords(*rows, folder, pageId, now), {}};
        } catch (const ApiException& failure) {
            // Carries the error back as text, so the notice is given after the wait and not from
            // the job.
            return ExportOutcome{std::nullopt, failure.message()};
        }
    };
    auto writing = onThreadPool(std::move(work));
    const ExportOutcome outcome = co_await std::move(writing);
    if (!outcome.failure.empty()) {
        if (workspace)
            workspace->notify(QString::fromStdString(outcome.failure));
        co_return;
    }
    if (!outcome.file || !over)
        co_return;
    ui::showSavedFileDialog(over, QStringLiteral("CSV saved"), outcome.file->path,
                            QStringLiteral("csv-saved"));
}

} // namespace brovana
