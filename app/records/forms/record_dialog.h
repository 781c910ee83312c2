#pragma once

#include "records/forms/record_form.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace brovana {

class NativeFields;

// Opens a record form over the window of `context`: a modal dialog when that window is wider than
// 840 logical pixels, a bottom sheet otherwise. Answers the saved values, or none when the form
// was cancelled or its window went away. Errors of the save step stay in the form.
QCoro::Task<std::optional<Json>> editNativeRecord(QWidget* context, RecordFormRequest request);

// An OpenForm that opens its forms over the window of `context`.
OpenForm formOpener(QWidget* context);

// The content of a record form over its controller: the title, the fields (NativeFields) in a
// scrolling area 620 pixels wide, the error line ("record-form-error"), a thin progress bar while
// saving ("record-form-progress") and the buttons "Cancel" ("record-form-cancel") and the submit
// label or "Saving…" ("record-form-submit"). It is the object named "record-form" inside a
// QDialog ("record-form-dialog") or a bottom sheet ("record-form-sheet").
class RecordDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideWidth = 840;
    static constexpr int fieldsWidth = 620;

    RecordDialog(RecordForm& form, bool sheet, QWidget* parent = nullptr);
    ~RecordDialog() override;

    RecordForm* form() const { return m_form; }
    NativeFields* fields() const { return m_fields; }
    // Puts the keyboard focus on the first editor (on the submit button when there is none).
    void focusFirstEditor();

private:
    void render();

    QPointer<RecordForm> m_form;
    NativeFields* m_fields;
    QLabel* m_error;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    QPushButton* m_submit;
    bool m_wasSaving = false;
};

} // namespace brovana
