/*
 * Holds the state of one record form without widgets: the values, the text as typed, the messages
 * and whether it is saving or finished. Typed text stays in its own map and is written into the
 * record by submit(), after validation has passed. Changes are announced through changed, and the
 * end through finished, which is emitted once with the result already set. The coroutines
 * editRow() and submit() check after their wait that the form still exists before they touch it.
 */
#include "records/forms/record_form.h"

#include "core/records.h"
#include "records/forms/field_rules.h"

#include <QPointer>
#include <algorithm>

namespace brovana {

namespace {

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

Json listOrEmpty(const Json& value) {
    return value.is_array() ? value : Json::array();
}

} // namespace

RecordForm::RecordForm(RecordFormRequest request, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_value(record(m_request.initial)) {
    // Later loops rely on an array here; anything else counts as a form without fields.
    if (!m_request.fields.is_array())
        m_request.fields = Json::array();
    for (const Json& descriptor : m_request.fields) {
        const std::string key = fieldKey(descriptor);
        // A key that is present keeps its value, whatever its type, so later reads of lists go
        // through listOrEmpty().
        const bool present = m_value.contains(key);
        switch (editorKind(descriptor)) {
        case EditorKind::Text:
            m_texts[key] = qtext(editorText(atPath(m_value, key)));
            break;
        case EditorKind::Checkbox:
            if (!present)
                m_value[key] = false;
            break;
        case EditorKind::MultiChoice:
        case EditorKind::Rows:
            if (!present)
                m_value[key] = Json::array();
            break;
        case EditorKind::Choice:
            break;
        }
    }
}

// Gives the first descriptor with the key, or null. The pointer leads into m_request.fields and is
// not a copy.
const Json* RecordForm::field(const std::string& key) const {
    const auto match = std::ranges::find_if(
        m_request.fields, [&key](const Json& descriptor) { return fieldKey(descriptor) == key; });
    return match != m_request.fields.end() ? &*match : nullptr;
}

QString RecordForm::text(const std::string& key) const {
    const auto entry = m_texts.find(key);
    return entry != m_texts.end() ? entry->second : QString();
}

// Ignored while saving, so the text on record stays what was submitted. changed is emitted just
// when a message goes away, which spares a redraw of the whole form on each keystroke.
void RecordForm::setText(const std::string& key, const QString& text) {
    if (m_saving || m_finished)
        return;
    m_texts[key] = text;
    // Typing into a field that did not pass takes its message away until the next submit.
    if (m_fieldErrors.erase(key) > 0)
        emit changed();
}

void RecordForm::setValue(const std::string& key, Json value) {
    if (m_saving || m_finished)
        return;
    m_value[key] = std::move(value);
    m_fieldErrors.erase(key);
    emit changed();
}

// Removes the first entry with the id, or appends the id as text. From ["a","b"], toggling "a"
// gives ["b"], and toggling it again gives ["b","a"]. setValue() drops the change while saving.
void RecordForm::toggleChoice(const std::string& key, const std::string& id) {
    Json chosen = listOrEmpty(atPath(m_value, key));
    const auto match =
        std::ranges::find_if(chosen, [&id](const Json& entry) { return label(entry) == id; });
    if (match != chosen.end())
        chosen.erase(match);
    else
        chosen.push_back(id);
    setValue(key, std::move(chosen));
}

// Without an index a new row is appended, with one that row is replaced. The parameters are taken
// by value because the coroutine outlives the caller's arguments.
QCoro::Task<void> RecordForm::editRow(std::string key, std::optional<std::size_t> index,
                                      OpenForm open) {
    const Json* descriptor = field(key);
    if (!descriptor || !open || m_saving || m_finished)
        co_return;
    const Json rows = listOrEmpty(atPath(m_value, key));
    if (index && *index >= rows.size())
        co_return;
    const std::string name = fieldLabel(*descriptor);
    RecordFormRequest nested{
        .title = qtext(index ? name : "Add " + name),
        .fields = rowColumns(*descriptor),
        .initial = index ? record(rows[*index]) : Json::object(),
        .sources = m_request.sources,
    };
    // The form can be destroyed while the nested one is open, so members are not touched after the
    // wait until this pointer is checked.
    QPointer<RecordForm> self(this);
    const std::optional<Json> saved = co_await open(std::move(nested));
    if (!self || !saved)
        co_return;
    // The list is read again because it may have changed during the wait. An edited row whose
    // index is now out of range is not written.
    Json updated = listOrEmpty(atPath(m_value, key));
    if (index && *index < updated.size())
        updated[*index] = *saved;
    else if (!index)
        updated.push_back(*saved);
    setValue(key, std::move(updated));
}

void RecordForm::removeRow(const std::string& key, std::size_t index) {
    Json rows = listOrEmpty(atPath(m_value, key));
    if (index >= rows.size())
        return;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
    setValue(key, std::move(rows));
}

std::optional<QString> RecordForm::fieldError(const std::string& key) const {
    const auto entry = m_fieldErrors.find(key);
    if (entry == m_fieldErrors.end())
        return std::nullopt;
    return entry->second;
}

// Clears the old error, validates, writes the texts into the record and then saves. A failed
// validation leaves the record as it was and emits changed before validationFailed, so messages
// show before the focus moves.
QCoro::Task<void> RecordForm::submit() {
    if (m_saving || m_finished)
        co_return;
    m_error.reset();
    if (!validate()) {
        emit changed();
        emit validationFailed();
        co_return;
    }
    writeTexts();
    // Without a save step the values themselves are the result, as for the nested row forms.
    if (!m_request.onSave) {
        finish(m_value);
        co_return;
    }
    // Set before the signal and the wait, so the widgets turn off and a second submit returns at
    // once.
    m_saving = true;
    emit changed();

    QPointer<RecordForm> self(this);
    std::optional<QString> failure;
    try {
        co_await m_request.onSave(m_value);
    } catch (const std::exception& error) {
        // The message is kept in a local variable, since the form may no longer exist at this
        // point.
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    m_saving = false;
    if (failure) {
        m_error = failure;
        emit changed();
        co_return;
    }
    // If abandon() came during the save, finish() does nothing here and the empty result stands.
    finish(m_value);
}

void RecordForm::cancel() {
    if (!m_saving)
        finish(std::nullopt);
}

// Unlike cancel(), this also ends a form that is saving, because its window is already going away.
void RecordForm::abandon() {
    finish(std::nullopt);
}

// A drop-down holds its value only when it is one of its choices; anything else counts as "".
static std::string chosenId(const Json& descriptor, const Json& value, const Json& sources) {
    const std::string current = label(value);
    const auto choices = dropDownChoices(descriptor, sources);
    const bool offered = std::ranges::any_of(
        choices, [&current](const Choice& choice) { return choice.id == current; });
    // With the choices "a" and "b", a stored "x" gives "": a required field then fails, and an
    // optional one saves the empty id.
    return offered ? current : std::string();
}

// Rebuilds the messages from nothing. Switches, multiple choices and rows are not checked here.
// When descriptors share a key, the first message is kept.
bool RecordForm::validate() {
    m_fieldErrors.clear();
    for (const Json& descriptor : m_request.fields) {
        const std::string key = fieldKey(descriptor);
        std::optional<std::string> message;
        if (editorKind(descriptor) == EditorKind::Text)
            message = textError(descriptor, text(key).toStdString());
        else if (editorKind(descriptor) == EditorKind::Choice)
            message = choiceError(descriptor,
                                  chosenId(descriptor, atPath(m_value, key), m_request.sources));
        if (message && !m_fieldErrors.contains(key))
            m_fieldErrors[key] = qtext(*message);
    }
    return m_fieldErrors.empty();
}

// Uses the same chosenId() as validate(), so the id that is saved is the one that was checked.
void RecordForm::writeTexts() {
    for (const Json& descriptor : m_request.fields) {
        const std::string key = fieldKey(descriptor);
        if (editorKind(descriptor) == EditorKind::Text)
            m_value[key] = savedText(descriptor, text(key).toStdString());
        else if (editorKind(descriptor) == EditorKind::Choice)
            m_value[key] = chosenId(descriptor, atPath(m_value, key), m_request.sources);
    }
}

// The first call decides the result, and later ones change nothing. The state is complete before
// the signals, because listeners read it. finished comes last, since editNativeRecord() destroys
// the form once it goes on.
void RecordForm::finish(std::optional<Json> result) {
    if (m_finished)
        return;
    m_finished = true;
    m_saving = false;
    m_result = std::move(result);
    emit changed();
    emit finished();
}

} // namespace brovana
