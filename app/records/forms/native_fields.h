#pragma once

#include "records/forms/record_form.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

class QVBoxLayout;

namespace brovana {

// The editors of a record form, one per field descriptor, over the form's controller. Every
// editor's object name is its field key and its accessible name the field's label; the message
// of a field that did not pass shows under it ("<key>-error"). Nested row forms open through
// `open`. Ignores input while the form is saving.
class NativeFields final : public QWidget {
    Q_OBJECT
public:
    NativeFields(RecordForm& form, OpenForm open, QWidget* parent = nullptr);

    // Shows the messages and the row lists as the controller holds them.
    void render();

signals:
    // Return was pressed in a one-line text editor.
    void submitRequested();

private:
    QWidget* buildEditor(const Json& field);
    // Puts the keyboard focus on the first editor whose field did not pass.
    void focusFirstInvalid();

    QPointer<RecordForm> m_form;
    OpenForm m_open;
    QVBoxLayout* m_layout;
    std::map<std::string, std::function<void()>> m_refreshers;
};

} // namespace brovana
