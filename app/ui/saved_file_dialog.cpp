/*
 * Builds and opens a dialog that shows where a file was written. It returns while the dialog is
 * still open, and the dialog deletes itself on closing, so a caller that keeps the pointer should
 * hold it in a QPointer.
 */
#include "ui/saved_file_dialog.h"

#include "ui/controls.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brovana::ui {

QDialog* showSavedFileDialog(QWidget* parent, const QString& title, const QString& path,
                             const QString& objectName, const QString& text) {
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(label(title, "headline"));
    // An empty text adds no label, which would otherwise leave a gap.
    if (!text.isEmpty()) {
        auto* explanation = label(text, "body-muted");
        explanation->setWordWrap(true);
        layout->addWidget(explanation);
    }
    auto* shown = label(path);
    shown->setObjectName(objectName + QStringLiteral("-path"));
    shown->setAccessibleName(QStringLiteral("File path"));
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    shown->setWordWrap(true);
    // Keeps a long path from wrapping into a narrow column.
    shown->setMinimumWidth(440);
    layout->addWidget(shown);
    auto* buttons = new QDialogButtonBox;
    auto* done = button(QStringLiteral("Done"), "text", objectName + QStringLiteral("-done"));
    buttons->addButton(done, QDialogButtonBox::AcceptRole);
    // The button closes the dialog directly; the box's own accepted signal is not connected.
    QObject::connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    done->setDefault(true);
    done->setFocus();
    // open() makes the dialog window-modal without blocking the caller.
    dialog->open();
    return dialog;
}

} // namespace brovana::ui
