/*
 * Lists the queued changes it is given, one row each, with a Review button on the rejected ones.
 * The entries are a snapshot made by the caller and are not read again here; retrying and
 * acknowledging both close the dialog. Review leads from entryRow() to confirmAcknowledge() and,
 * on consent, to acknowledge(), which waits for the workspace. While the dialog is open,
 * updateRetry() follows the workspace's state.
 */
#include "workspace_view/pending_changes_dialog.h"

#include "core/api_exception.h"
#include "core/records.h"
#include "core/time.h"
#include "ui/controls.h"
#include "workspace/native_workspace.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace brovana {

PendingChangesDialog::PendingChangesDialog(NativeWorkspace& workspace,
                                           std::vector<QueuedMutation> entries, QWidget* parent)
    : ListDialog(QStringLiteral("Pending changes"), 500, QStringLiteral("pending-changes-dialog"),
                 QStringLiteral("pending"), parent)
    , m_workspace(workspace)
    , m_retry(ui::button(QStringLiteral("Retry sync"), "filled", QStringLiteral("pending-retry"))) {
    std::vector<QWidget*> rows;
    for (std::size_t i = 0; i < entries.size(); ++i)
        rows.push_back(entryRow(entries[i], static_cast<int>(i)));
    setRows(rows);
    buttons()->addButton(m_retry, QDialogButtonBox::AcceptRole);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // Taken before accept(), so that starting the recovery does not read a member of a dialog
        // that has just been closed and may be marked for deletion.
        NativeWorkspace& workspace = m_workspace;
        accept();
        workspace.recoverChanges();
    });
    connect(&m_workspace, &NativeWorkspace::changed, this, &PendingChangesDialog::updateRetry);
    updateRetry();
}

QString PendingChangesDialog::subtitleOf(const QueuedMutation& entry) {
    return QString::fromStdString(entry.status + " · " + localDateTimeMicros(entry.createdAt) +
                                  " · " + std::to_string(entry.retryCount) + " retries");
}

QWidget* PendingChangesDialog::entryRow(const QueuedMutation& entry, int index) {
    QPushButton* review = nullptr;
    if (entry.status == mutation_status::rejected) {
        review = ui::button(QStringLiteral("Review"), "text",
                            QStringLiteral("pending-review-%1").arg(index));
        // The handler needs its own copy: `entry` refers to an element of the constructor's
        // vector, which is gone by the time the button is clicked.
        const std::string signature = entry.signature;
        connect(review, &QPushButton::clicked, this,
                [this, signature] { confirmAcknowledge(signature); });
    }
    const std::string command = label(entry.body.value("command", Json()));
    QWidget* item = row(QString::fromStdString(humanize(command)), subtitleOf(entry), review);
    item->setObjectName(QStringLiteral("pending-entry-%1").arg(index));
    return item;
}

// Asks without blocking: open() returns at once and the box deletes itself when closed. Only the
// Acknowledge button is connected to an action, so cancelling or closing the box leaves the change
// as it was.
void PendingChangesDialog::confirmAcknowledge(const std::string& signature) {
    auto* confirm = new QMessageBox(this);
    confirm->setObjectName(QStringLiteral("acknowledge-confirm"));
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    confirm->setWindowTitle(QStringLiteral("Acknowledge rejected change?"));
    confirm->setText(QStringLiteral("Acknowledge rejected change?"));
    confirm->setInformativeText(QStringLiteral(
        "The server rejected this change. Its saved record will remain for audit and will not be "
        "replayed. Check the current order, payment or stock before entering a replacement."));
    auto* cancel = confirm->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("acknowledge-cancel"));
    auto* accept = confirm->addButton(QStringLiteral("Acknowledge"), QMessageBox::AcceptRole);
    accept->setObjectName(QStringLiteral("acknowledge-accept"));
    connect(accept, &QPushButton::clicked, this, [this, signature] { acknowledge(signature); });
    confirm->open();
}

// Takes the signature by value because the coroutine goes on after the click handler has returned.
// Both the dialog and the workspace may be gone after the wait, hence the two guarded pointers. An
// ApiException is shown through the workspace's notice, which outlasts the dialog, and the dialog
// closes in that case as well.
QCoro::Task<void> PendingChangesDialog::acknowledge(std::string signature) {
    QPointer<PendingChangesDialog> self(this);
    QPointer<NativeWorkspace> workspace(&m_workspace);
    try {
        co_await workspace->acknowledgeRejection(std::move(signature));
    } catch (const ApiException& failure) {
        if (workspace)
            workspace->notify(QString::fromStdString(failure.message()));
    }
    if (self)
        accept();
}

// Sending again needs live data and an idle workspace, so either an offline copy or a running
// action disables the button.
void PendingChangesDialog::updateRetry() {
    m_retry->setEnabled(!m_workspace.offlineCopy() && !m_workspace.busy());
}

} // namespace brovana
