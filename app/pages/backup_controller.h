#pragma once

#include "core/json.h"
#include "records/forms/record_form.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace brovana {

class NativeWorkspace;

// The backup page without widgets. Saving fetches the company snapshot into a new file of the
// documents folder; restoring asks for a file through `openForm`, checks it, then asks for the
// typed confirmation in a second form whose save step writes the before-restore copy and sends
// the restore. The workspace is busy meanwhile; failures outside the forms become notices.
class BackupController final : public QObject {
    Q_OBJECT
public:
    BackupController(NativeWorkspace& workspace, OpenForm openForm, QObject* parent = nullptr);

    QCoro::Task<void> saveBackup();
    QCoro::Task<void> restore();

signals:
    void backupSaved(const QString& path);
    void restored(const QString& beforeRestorePath);

private:
    NativeWorkspace& m_workspace;
    OpenForm m_openForm;
};

} // namespace brovana
