#pragma once

#include <QDialog>

namespace brovana {

// "CSV saved": the full path of the written file as selectable text and a "Done" button.
// Object names: "csv-saved-dialog", "csv-saved-path", "csv-saved-done".
class CsvSavedDialog final : public QDialog {
    Q_OBJECT
public:
    explicit CsvSavedDialog(const QString& path, QWidget* parent = nullptr);
};

} // namespace brovana
