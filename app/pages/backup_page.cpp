/*
 * Lays out two cards, one to save a backup and one to restore it, and connects their buttons to a
 * controller that does the work. A click starts a controller coroutine; success comes back as a
 * signal, which opens a dialog with the path of the written file. The workspace's changed signal
 * drives render(), which keeps both buttons in step with the busy state.
 */
#include "pages/backup_page.h"

#include "pages/backup_controller.h"
#include "records/forms/record_dialog.h"
#include "ui/card.h"
#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/saved_file_dialog.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brovana {

namespace {

// A card with an icon tile, a heading, a text and one button.
ui::Card* actionCard(const char* iconName, const QString& heading, const QString& text,
                     QPushButton* action, const QString& name) {
    auto* card = new ui::Card(nullptr, 20);
    card->setObjectName(name);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(ui::iconTile(iconName, 20), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(ui::label(heading, "title"));
    auto* explanation = ui::label(text, "body-muted");
    // Lets a long text break into lines; without it the label's full line would set the card's
    // minimum width.
    explanation->setWordWrap(true);
    texts->addWidget(explanation);
    // The stretch gives the texts all the width that the icon tile leaves.
    top->addLayout(texts, 1);
    card->body()->addLayout(top);
    card->body()->addSpacing(4);
    // Left alignment keeps the button at its own width instead of stretching it across the card.
    // Adding it to the layout also makes the card its parent, so the card deletes it.
    card->body()->addWidget(action, 0, Qt::AlignLeft);
    return card;
}

} // namespace

// The controller is a child of the page and opens its forms through the page, so it is destroyed
// along with it. The workspace is held by reference and must outlive the page.
BackupPage::BackupPage(NativeWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_controller(new BackupController(workspace, formOpener(this), this))
    , m_save(ui::button(QStringLiteral("Save backup"), "filled", QStringLiteral("backup-save")))
    , m_restore(ui::button(ui::buttonText("Select & review backup"), "outlined",
                           QStringLiteral("backup-restore"))) {
    setObjectName(QStringLiteral("backup-page"));
    const auto scheme = ui::ColorScheme::brovana();
    m_save->setIcon(ui::icon("download", scheme.onPrimary));
    m_restore->setIcon(ui::icon("restore", scheme.primary));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(actionCard(
        "download", QStringLiteral("Save a company backup"),
        QStringLiteral("The JSON snapshot includes company records, outlets and accounts."), m_save,
        QStringLiteral("backup-save-card")));
    layout->addWidget(actionCard("restore", QStringLiteral("Restore from a backup"),
                                 QStringLiteral("Review the selected file before replacing the "
                                                "company records. A copy of the current data is "
                                                "saved first."),
                                 m_restore, QStringLiteral("backup-restore-card")));

    // The completion callback is empty because the result arrives through backupSaved, and
    // failures are turned into notices by the controller.
    connect(m_save, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_controller->saveBackup(), this, [] {}); });
    // As with saving, the task's end carries no news: a cancelled restore simply finishes, and
    // only a completed one emits restored.
    connect(m_restore, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_controller->restore(), this, [] {}); });
    connect(m_controller, &BackupController::backupSaved, this, [this](const QString& path) {
        ui::showSavedFileDialog(this, QStringLiteral("Backup saved"), path,
                                QStringLiteral("backup-saved-dialog"));
    });
    // The path shown here is that of the copy made before the restore, not of the file that was
    // restored, which is why this dialog brings its own explanation.
    connect(m_controller, &BackupController::restored, this, [this](const QString& path) {
        ui::showSavedFileDialog(
            this, QStringLiteral("Backup restored"), path, QStringLiteral("backup-restored-dialog"),
            QStringLiteral("The company records were replaced. The data as it was before the "
                           "restore is saved in:"));
    });
    connect(&m_workspace, &NativeWorkspace::changed, this, &BackupPage::render);
    // The signal reports later changes only, so the first state has to be drawn by hand.
    render();
}

void BackupPage::render() {
    // Disabling is for display; the controller also checks the busy state itself when one of its
    // methods is called.
    const bool busy = m_workspace.busy();
    m_save->setEnabled(!busy);
    m_restore->setEnabled(!busy);
}

} // namespace brovana
