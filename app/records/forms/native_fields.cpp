/*
 * Turns the field descriptors of a RecordForm into Qt editors and keeps them in step with that
 * controller. Input travels one way: a widget signal calls setText, setValue, toggleChoice,
 * editRow or removeRow on the form, and the form answers with its changed signal, which runs
 * render() here. render() calls the refreshers that buildEditor() stored by field key, and these
 * redraw messages, chip states and row lists from the form. Text, drop-down and switch editors
 * take their starting value once, when they are built, so a later change of the form's value does
 * not reach those widgets by itself.
 */
#include "records/forms/native_fields.h"

#include "core/records.h"
#include "records/forms/field_rules.h"
#include "ui/card.h"
#include "ui/chip.h"
#include "ui/controls.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/switch.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace brovana {

namespace {

// Upper limit in pixels for the text of a drop-down item. QComboBox takes its wished width from
// its items, so one very long name would otherwise widen the whole form.
constexpr int choiceTextWidth = 540;

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

// The key "amount" gives "amount" for the editor and "amount-error" with the suffix "error".
// focusFirstInvalid() looks an editor up by the plain name, so buildEditor() has to name it
// without a suffix.
QString objectNameFor(const std::string& key, const char* suffix = nullptr) {
    return suffix ? qtext(key + "-" + suffix) : qtext(key);
}

// A multi-line text editor that grows with its text from three to six lines.
class TextArea final : public QPlainTextEdit {
public:
    explicit TextArea(QWidget* parent = nullptr)
        : QPlainTextEdit(parent) {
        // Tab moves on to the next editor, as in the one-line editors, instead of inserting a tab
        // character.
        setTabChangesFocus(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        connect(document(), &QTextDocument::contentsChanged, this, &TextArea::fit);
        // contentsChanged has not fired for the empty document, so the starting height is set
        // here.
        fit();
    }

private:
    // Sets a fixed height from the line count, held between 3 and 6. With a line spacing of 16
    // pixels, one line gives 3 * 16 + 20 = 68 and ten lines give 6 * 16 + 20 = 116, from where the
    // text scrolls.
    void fit() {
        const int line = fontMetrics().lineSpacing();
        const int lines = std::clamp(int(document()->lineCount()), 3, 6);
        setFixedHeight(lines * line + 20);
    }
};

// The line under an editor that shows its validation message.
QLabel* messageLine(const std::string& key, QWidget* parent) {
    auto* message = ui::label({}, "error", parent);
    message->setObjectName(objectNameFor(key, "error"));
    message->setWordWrap(true);
    message->hide();
    return message;
}

// Without a message the line is both emptied and hidden, so it takes no room under the editor.
void showMessage(QLabel* line, const std::optional<QString>& message) {
    line->setText(message.value_or(QString()));
    line->setVisible(message.has_value());
}

// Qt does not apply a style sheet again when a dynamic property changes, hence the restyle after
// setting it. The early return spares that work on the many refreshes that change nothing. A
// property that was not set yet reads as false.
void setInvalid(QWidget* editor, bool invalid) {
    if (editor->property("invalid").toBool() == invalid)
        return;
    editor->setProperty("invalid", invalid);
    ui::restyle(editor);
}

} // namespace

NativeFields::NativeFields(RecordForm& form, OpenForm open, QWidget* parent)
    : QWidget(parent)
    , m_form(&form)
    , m_open(std::move(open))
    , m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("native-fields"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    for (const Json& descriptor : form.fields())
        m_layout->addWidget(buildEditor(descriptor));
    // A refused submit emits changed before validationFailed, so the messages are set by the time
    // the focus moves.
    connect(&form, &RecordForm::changed, this, &NativeFields::render);
    connect(&form, &RecordForm::validationFailed, this, &NativeFields::focusFirstInvalid);
    // The chips' checked states and the row lists are filled by the refreshers alone, so the first
    // render is part of building the editors.
    render();
}

// Goes through the descriptors in form order and stops at the first one with an error, whether or
// not its editor is found. The errors come from RecordForm::validate(), which checks text and
// drop-down fields.
void NativeFields::focusFirstInvalid() {
    for (const Json& descriptor : m_form->fields()) {
        const std::string key = fieldKey(descriptor);
        if (!m_form->fieldError(key))
            continue;
        if (auto* editor = findChild<QWidget*>(objectNameFor(key))) {
            editor->setFocus(Qt::OtherFocusReason);
            // The scrolling area lies outside this widget, so the search climbs from the parent.
            // The nearest area is asked to scroll, because an editor can have the focus and still
            // be out of sight.
            for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(ancestor)) {
                    area->ensureWidgetVisible(editor);
                    break;
                }
        }
        return;
    }
}

void NativeFields::render() {
    if (!m_form)
        return;
    // Disabling this widget disables its child editors too, which is how input is blocked during a
    // save.
    setEnabled(!m_form->saving());
    for (const auto& [key, refresh] : m_refreshers)
        refresh();
}

// Makes the container for one field with its label, its editor and, for text and drop-down fields,
// a message line. The handlers and refreshers run long after this call, so they capture the key by
// value and use m_form instead of the local reference.
QWidget* NativeFields::buildEditor(const Json& descriptor) {
    const std::string key = fieldKey(descriptor);
    const QString name = qtext(fieldLabel(descriptor));
    auto* item = new QWidget(this);
    auto* layout = new QVBoxLayout(item);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(6);
    RecordForm& form = *m_form;
    // For the kinds without a label of their own; the switch and the row card show the name
    // themselves.
    const auto caption = [&] {
        auto* title = ui::label(name, "caption", item);
        layout->addWidget(title);
        return title;
    };

    switch (editorKind(descriptor)) {
    case EditorKind::Checkbox: {
        auto* toggle = new ui::Switch(name, objectNameFor(key), item);
        // The state is set before toggled is connected, so filling the switch does not write back
        // to the form.
        toggle->setChecked(atPath(form.value(), key) == true);
        layout->addWidget(toggle);
        connect(toggle, &ui::Switch::toggled, this,
                [this, key](bool on) { m_form->setValue(key, on); });
        break;
    }
    case EditorKind::Choice: {
        QLabel* title = caption();
        auto* box = new QComboBox(item);
        box->setObjectName(objectNameFor(key));
        box->setAccessibleName(name);
        box->setPlaceholderText(QString());
        title->setBuddy(box);
        const auto choices = dropDownChoices(descriptor, form.sources());
        // The item shows the shortened name and carries the full id as its data, which is what the
        // form receives.
        for (const Choice& choice : choices)
            box->addItem(
                box->fontMetrics().elidedText(qtext(choice.name), Qt::ElideRight, choiceTextWidth),
                qtext(choice.id));
        // findData() gives -1 when the value is not among the choices, which leaves the box
        // without a selection. RecordForm::chosenId() likewise counts such a value as empty when
        // the form validates and saves.
        box->setCurrentIndex(box->findData(qtext(label(atPath(form.value(), key)))));
        layout->addWidget(box);
        QLabel* message = messageLine(key, item);
        layout->addWidget(message);
        // activated reports a choice by the user and not a call of setCurrentIndex(), so the
        // selection made above does not count as input.
        connect(box, &QComboBox::activated, this, [this, key, box](int index) {
            m_form->setValue(key, box->itemData(index).toString().toStdString());
        });
        m_refreshers[key] = [this, key, box, message] {
            const auto error = m_form->fieldError(key);
            showMessage(message, error);
            setInvalid(box, error.has_value());
        };
        break;
    }
    case EditorKind::MultiChoice: {
        caption();
        auto* chips = new QWidget(item);
        chips->setObjectName(objectNameFor(key));
        chips->setAccessibleName(name);
        auto* flow = new ui::FlowLayout(chips);
        const Json options = choiceOptions(descriptor, form.sources());
        for (const Json& option : options) {
            const std::string id = label(atPath(option, "id"));
            const std::string optionName = label(atPath(option, "name"));
            // An option without a name shows its id, so the chip is not blank.
            auto* chip = new ui::Chip(qtext(optionName.empty() ? id : optionName),
                                      qtext(key + ":" + id), chips);
            chip->setAccessibleName(chip->text());
            chip->setProperty("choiceId", qtext(id));
            flow->addWidget(chip);
            // The click asks the form to add or remove the id, and the refresher below then sets
            // the checked state from the stored list. setChecked() does not emit clicked, so this
            // does not loop.
            connect(chip, &QToolButton::clicked, this,
                    [this, key, id] { m_form->toggleChoice(key, id); });
        }
        if (options.empty())
            layout->addWidget(
                ui::label(QStringLiteral("No options available."), "body-muted", item));
        layout->addWidget(chips);
        m_refreshers[key] = [this, key, chips] {
            const Json chosen = atPath(m_form->value(), key);
            for (auto* chip : chips->findChildren<ui::Chip*>()) {
                const std::string id = chip->property("choiceId").toString().toStdString();
                // Entries are compared through label(), the same way toggleChoice() finds them, so
                // a chip is on when a click would remove its id. A value that is not an array
                // leaves the chips off.
                const bool on =
                    chosen.is_array() && std::ranges::any_of(chosen, [&id](const Json& entry) {
                        return label(entry) == id;
                    });
                chip->setChecked(on);
            }
        };
        break;
    }
    case EditorKind::Rows: {
        auto* card = new ui::Card(item, 12);
        card->setObjectName(objectNameFor(key));
        card->setAccessibleName(name);
        card->body()->setSpacing(4);
        card->body()->addWidget(ui::label(name, "title", card));
        auto* list = new QWidget(card);
        auto* listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(0, 0, 0, 0);
        listLayout->setSpacing(2);
        card->body()->addWidget(list);
        auto* add =
            ui::button(QStringLiteral("Add row"), "text", objectNameFor(key, "add-row"), card);
        add->setIcon(ui::icon("plus", ui::ColorScheme::brovana().primary));
        add->setAccessibleName(QStringLiteral("Add ") + name);
        card->body()->addWidget(add, 0, Qt::AlignLeft);
        layout->addWidget(card);
        // No index means a new row. The callback is empty because editRow() stores the row itself,
        // and the redraw follows from the form's changed signal.
        connect(add, &QPushButton::clicked, this, [this, key] {
            QCoro::connect(m_form->editRow(key, std::nullopt, m_open), this, [] {});
        });
        m_refreshers[key] = [this, key, list, listLayout] {
            // takeAt() hands over the layout item but not its widget, so the two are disposed of
            // separately. Hiding the old row keeps it from showing beside the new ones until it is
            // deleted.
            while (QLayoutItem* entry = listLayout->takeAt(0)) {
                // A row may be removed from inside its own click: let the event loop delete it.
                if (QWidget* widget = entry->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete entry;
            }
            const Json rows = atPath(m_form->value(), key);
            if (!rows.is_array())
                return;
            for (std::size_t index = 0; index < rows.size(); ++index) {
                auto* row = new QWidget(list);
                auto* rowLayout = new QHBoxLayout(row);
                rowLayout->setContentsMargins(0, 0, 0, 0);
                const QString title = qtext(rowTitle(rows[index], index));
                const QString subtitle = qtext(rowSubtitle(rows[index]));
                auto* open = new QToolButton(row);
                // For the key "lines" the first row gets the names "lines-row-0" and
                // "lines-remove-0".
                open->setObjectName(objectNameFor(key, ("row-" + std::to_string(index)).c_str()));
                open->setText(subtitle.isEmpty() ? title : title + QStringLiteral("\n") + subtitle);
                open->setAccessibleName(title);
                open->setToolTip(QStringLiteral("Edit row"));
                open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
                open->setStyleSheet(QStringLiteral("QToolButton { text-align: left; }"));
                open->setCursor(Qt::PointingHandCursor);
                auto* remove = ui::iconButton(
                    "close", QStringLiteral("Remove row"),
                    objectNameFor(key, ("remove-" + std::to_string(index)).c_str()), row);
                rowLayout->addWidget(open, 1);
                rowLayout->addWidget(remove);
                listLayout->addWidget(row);
                // The captured index stays right because a change of the list through the form
                // runs this refresher, which replaces the buttons together with their indexes.
                connect(open, &QToolButton::clicked, this, [this, key, index] {
                    QCoro::connect(m_form->editRow(key, index, m_open), this, [] {});
                });
                connect(remove, &QToolButton::clicked, this,
                        [this, key, index] { m_form->removeRow(key, index); });
            }
        };
        break;
    }
    case EditorKind::Text: {
        QLabel* title = caption();
        const std::string type = fieldType(descriptor);
        QWidget* editor = nullptr;
        if (type == "textarea") {
            auto* area = new TextArea(item);
            area->setPlainText(form.text(key));
            // textChanged also fires for text set by code, so it is connected after the starting
            // text is in place; otherwise building the editor would already report input.
            connect(area, &QPlainTextEdit::textChanged, this,
                    [this, key, area] { m_form->setText(key, area->toPlainText()); });
            editor = area;
        } else {
            auto* line = new QLineEdit(form.text(key), item);
            if (type == "password")
                line->setEchoMode(QLineEdit::Password);
            if (type == "date")
                line->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
            else if (type == "datetime-local")
                line->setPlaceholderText(QStringLiteral("YYYY-MM-DD HH:mm"));
            else if (type == "time")
                line->setPlaceholderText(QStringLiteral("HH:mm"));
            // The hints ask the input method for a fitting keyboard; whether the text passes is
            // decided by textError() on submit.
            if (type == "number")
                line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            else if (type == "email")
                line->setInputMethodHints(Qt::ImhEmailCharactersOnly);
            else if (type == "tel")
                line->setInputMethodHints(Qt::ImhDialableCharactersOnly);
            connect(line, &QLineEdit::textEdited, this,
                    [this, key](const QString& text) { m_form->setText(key, text); });
            // Return raises a signal so that the owner decides what follows; RecordDialog ties it
            // to the same action as its submit button. The multi-line editor has no such link,
            // since Return starts a new line there.
            connect(line, &QLineEdit::returnPressed, this, &NativeFields::submitRequested);
            editor = line;
        }
        editor->setObjectName(objectNameFor(key));
        editor->setAccessibleName(name);
        title->setBuddy(editor);
        layout->addWidget(editor);
        QLabel* message = messageLine(key, item);
        layout->addWidget(message);
        // The form drops a field's error at the first edit and emits changed, so the message and
        // the marking go away as soon as the user types.
        m_refreshers[key] = [this, key, editor, message] {
            const auto error = m_form->fieldError(key);
            showMessage(message, error);
            setInvalid(editor, error.has_value());
        };
        break;
    }
    }
    return item;
}

} // namespace brovana
