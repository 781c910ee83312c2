#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace brovana {

// The save step of a form: runs with the saved values; a thrown exception keeps the form open
// with the exception's text (ApiException: its message).
using SaveStep = std::function<QCoro::Task<void>(Json values)>;

// What a record form is opened with. Every member but the title and fields is optional:
//   editNativeRecord(this, {.title = "Collect INR 300.00", .fields = fields,
//                           .sources = workspace.sources(), .onSave = step});
struct RecordFormRequest {
    QString title = {};
    // Field descriptors, in display order.
    Json fields = Json::array();
    // Starting values; the form edits a copy.
    Json initial = Json::object();
    // Lookup sources of reference and choice editors.
    Json sources = Json::object();
    QString submitLabel = QStringLiteral("Save");
    // None only collects the values.
    SaveStep onSave = {};
};

// Opens a record form and answers the saved values, or none when it was cancelled. Screens get
// one bound to their window (editNativeRecord); controllers take one so that tests can fill the
// form themselves.
using OpenForm = std::function<QCoro::Task<std::optional<Json>>(RecordFormRequest)>;

// The state of one open record form, without widgets: the values record, the text typed into
// each text editor, the validation messages, the saving state and the error of the last failed
// save. Choice, checkbox and row editors write into the values at once; typed text is written
// when the form is submitted. Emits finished once: result() then holds the values after a
// successful save, none after cancel or abandon.
class RecordForm final : public QObject {
    Q_OBJECT
public:
    explicit RecordForm(RecordFormRequest request, QObject* parent = nullptr);

    const RecordFormRequest& request() const { return m_request; }
    const Json& fields() const { return m_request.fields; }
    const Json& sources() const { return m_request.sources; }
    const Json& value() const { return m_value; }
    const Json* field(const std::string& key) const;

    // Text editors. Typing clears the field's validation message.
    QString text(const std::string& key) const;
    void setText(const std::string& key, const QString& text);
    // Checkbox, drop-down and row editors.
    void setValue(const std::string& key, Json value);
    // Multi-choice editors: adds or removes one id, keeping the order of choice.
    void toggleChoice(const std::string& key, const std::string& id);
    // Row editors. editRow opens a nested form through `open` (index none adds a row) and writes
    // the result when it is saved; removeRow drops a row at once.
    QCoro::Task<void> editRow(std::string key, std::optional<std::size_t> index, OpenForm open);
    void removeRow(const std::string& key, std::size_t index);

    // The message under a field after the last submit, if any.
    std::optional<QString> fieldError(const std::string& key) const;
    bool saving() const { return m_saving; }
    const std::optional<QString>& error() const { return m_error; }
    bool isFinished() const { return m_finished; }
    const std::optional<Json>& result() const { return m_result; }

    // Validates, writes the saved values, runs the save step; finishes on success. Ignored while
    // saving or finished.
    QCoro::Task<void> submit();
    // Closes without a result; ignored while saving.
    void cancel();
    // The view went away: finishes without a result whatever the state.
    void abandon();

signals:
    void changed();
    // A submit stopped at fields that did not pass.
    void validationFailed();
    void finished();

private:
    bool validate();
    void writeTexts();
    void finish(std::optional<Json> result);

    RecordFormRequest m_request;
    Json m_value;
    std::map<std::string, QString> m_texts;
    std::map<std::string, QString> m_fieldErrors;
    std::optional<QString> m_error;
    std::optional<Json> m_result;
    bool m_saving = false;
    bool m_finished = false;
};

} // namespace brovana
