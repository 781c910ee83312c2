#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace brovana::ui {

// Opens a dialog over `parent` headed `title` ("Backup saved") that shows `text` and under it the
// full path of a written file as selectable text, with a text button "Done" that closes it. The
// dialog is `objectName`, the path "<objectName>-path", the button "<objectName>-done".
QDialog* showSavedFileDialog(QWidget* parent, const QString& title, const QString& path,
                             const QString& objectName, const QString& text = {});

} // namespace brovana::ui
