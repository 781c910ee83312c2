#pragma once

#include <QWidget>

class QPushButton;

namespace brovana {

class BackupController;
class NativeWorkspace;

// The backup page: "Save a company backup" and "Restore from a backup" cards, their buttons
// ("backup-save", "backup-restore") disabled while the workspace is busy, and the dialogs that
// show where a backup ("backup-saved-dialog") or the copy made before a restore
// ("backup-restored-dialog") was written.
class BackupPage final : public QWidget {
    Q_OBJECT
public:
    explicit BackupPage(NativeWorkspace& workspace, QWidget* parent = nullptr);

    BackupController& controller() const { return *m_controller; }

private:
    void render();

    NativeWorkspace& m_workspace;
    BackupController* m_controller;
    QPushButton* m_save;
    QPushButton* m_restore;
};

} // namespace brovana
