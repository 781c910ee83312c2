/*
 * Builds a small dialog that shows where a file was saved and closes when "Done" is pressed.
 */
#include "records/csv_saved_dialog.h"

#include "ui/controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brovana {

namespace {

constexpr int pathWidth = 420;

} // namespace

CsvSavedDialog::CsvSavedDialog(const QString& path, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("csv-saved-dialog"));
    setWindowTitle(QStringLiteral("CSV saved"));

    auto* shown = ui::label(path, "body-muted", this);
    shown->setObjectName(QStringLiteral("csv-saved-path"));
    shown->setAccessibleName(QStringLiteral("Saved file"));
    shown->setWordWrap(true);
    // Lets the user select and copy the path with the mouse or the keyboard; a plain label allows
    // neither.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The fixed width gives word wrap a line length to work with, so a long path makes the dialog
    // taller instead of wider.
    shown->setFixedWidth(pathWidth);

    auto* done = ui::button(QStringLiteral("Done"), "text", QStringLiteral("csv-saved-done"), this);
    // As the default button it also answers the Enter key.
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(done);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    layout->addWidget(ui::label(QStringLiteral("CSV saved"), "headline", this));
    layout->addWidget(shown);
    layout->addLayout(actions);
}

} // namespace brovana
