#pragma once

#include "sync/queued_mutation.h"
#include "workspace_view/list_dialog.h"

#include <QCoro/QCoroTask>
#include <string>
#include <vector>

class QPushButton;

namespace brovana {

class NativeWorkspace;

// "Pending changes": this user's unfinished and rejected changes for the current outlet.
// "Retry sync" closes the dialog and sends them again; "Review" on a rejected change asks before
// acknowledging it, which keeps it for audit and closes the dialog.
class PendingChangesDialog final : public ListDialog {
    Q_OBJECT
public:
    PendingChangesDialog(NativeWorkspace& workspace, std::vector<QueuedMutation> entries,
                         QWidget* parent = nullptr);

    // The list item's second line: status, local creation time and retry count.
    static QString subtitleOf(const QueuedMutation& entry);

private:
    QWidget* entryRow(const QueuedMutation& entry, int index);
    void confirmAcknowledge(const std::string& signature);
    QCoro::Task<void> acknowledge(std::string signature);
    void updateRetry();

    NativeWorkspace& m_workspace;
    QPushButton* m_retry;
};

} // namespace brovana
