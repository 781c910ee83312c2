/*
 * Opens a RecordForm in a dialog or a bottom sheet and waits, as a coroutine, until it finishes.
 * editNativeRecord() owns the controller, and the widgets hold it through guarded pointers,
 * because either side may go first. Buttons, Return and Escape call submit() or cancel() on the
 * form and close nothing themselves: the form emits finished, and the waiting coroutine closes the
 * shell and returns the result. If the window is destroyed instead, the destructor of RecordDialog
 * abandons the form, which ends the wait too. Rows open further forms through formOpener().
 */
#include "records/forms/record_dialog.h"

#include "records/forms/native_fields.h"
#include "ui/bottom_sheet.h"
#include "ui/controls.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace brovana {

namespace {

constexpr int sheetMaxWidth = 620;
constexpr double sheetHeightFraction = 0.92;
// Share of the screen's available height: on 1000 pixels the dialog grows to 850 at most.
constexpr double dialogHeightFraction = 0.85;

// The window whose width decides the presentation: the application window, also when the form
// is opened from a dialog or from another form.
QWidget* applicationWindow(QWidget* context) {
    QWidget* window = context->window();
    // Climbs out of nested dialogs, so a form opened from a 620 pixel wide dialog is still judged
    // by the window behind it. A dialog without a parent ends the climb and is used itself.
    while (qobject_cast<QDialog*>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

// A scrolling area whose wished height is all of its content, so that the sheet or dialog
// around it grows up to its own limit before the fields scroll.
class FieldsArea final : public QScrollArea {
public:
    explicit FieldsArea(QWidget* parent)
        : QScrollArea(parent) {
        setObjectName(QStringLiteral("record-form-fields"));
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
    }

    // Room for the vertical scroll bar is added to the width, so that its appearance does not
    // cover or squeeze the fields. Content of 600 by 900 with a 14 pixel bar gives 614 by 902.
    QSize sizeHint() const override {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        return {content.width() + verticalScrollBar()->sizeHint().width(), content.height() + 2};
    }

protected:
    // The fields' wished size does not reach the layouts outside a scrolling area by itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QScrollArea filters the events of the widget it holds, so the request arrives here.
        // updateGeometry() makes the outer layout ask for sizeHint() again, for instance when a
        // message appears under a field.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

// The modal dialog around a wide form. Escape and the window's close button ask the form to
// cancel, which it refuses while saving; the form's owner closes the dialog.
class FormDialog final : public QDialog {
public:
    FormDialog(RecordForm& form, QWidget* parent)
        : QDialog(parent)
        , m_form(&form) {
        setObjectName(QStringLiteral("record-form-dialog"));
        setWindowTitle(form.request().title);
        setModal(true);
    }

    // The base method is not called, so the dialog stays open until the form has finished and
    // closeShell() hides it.
    void reject() override {
        if (m_form)
            m_form->cancel();
    }

protected:
    // Grows with its content (messages under fields, the error line) up to its maximum height;
    // the fields scroll beyond it.
    bool event(QEvent* event) override {
        const bool handled = QDialog::event(event);
        if (event->type() == QEvent::LayoutRequest) {
            // This step grows the dialog and does not shrink it. With a wished height of 700, a
            // maximum of 680 and a current height of 500, it becomes 680.
            const int wanted = std::min(sizeHint().height(), maximumHeight());
            if (wanted > height())
                resize(width(), wanted);
        }
        return handled;
    }

private:
    QPointer<RecordForm> m_form;
};

QWidget* showAsDialog(RecordForm& form, QWidget* parent) {
    auto* dialog = new FormDialog(form, parent);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    auto* content = new RecordDialog(form, false, dialog);
    layout->addWidget(content);
    const QScreen* screen = parent->screen();
    if (screen)
        dialog->setMaximumHeight(int(screen->availableGeometry().height() * dialogHeightFraction));
    // open() returns at once, unlike exec(), so editNativeRecord() can go on to wait for the form
    // without a nested event loop.
    dialog->open();
    content->focusFirstEditor();
    return dialog;
}

QWidget* showAsSheet(RecordForm& form, QWidget* over) {
    auto* sheet = new ui::BottomSheet(over, sheetMaxWidth, sheetHeightFraction);
    sheet->setObjectName(QStringLiteral("record-form-sheet"));
    sheet->setModal(true);
    sheet->content()->setContentsMargins(20, 18, 20, 14);
    sheet->content()->addWidget(new RecordDialog(form, true, sheet->panel()));
    // Escape is the sheet's back action: it cancels, which the form refuses while saving.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), sheet);
    // The shortcut answers while the focus is on the sheet or one of its children, not across the
    // whole window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // With the form as receiver, Qt drops the connection when the form is destroyed.
    QObject::connect(escape, &QShortcut::activated, &form, &RecordForm::cancel);
    sheet->open();
    if (auto* content = sheet->findChild<RecordDialog*>())
        content->focusFirstEditor();
    return sheet;
}

// A dialog is hidden directly, because its reject() would ask the form to cancel instead of
// closing. Deletion is left to the event loop, since the call can come from a signal of a widget
// inside the shell.
void closeShell(QWidget* shell) {
    if (auto* sheet = qobject_cast<ui::BottomSheet*>(shell)) {
        sheet->dismiss();
        return;
    }
    shell->hide();
    shell->deleteLater();
}

} // namespace

// The form lives in the coroutine's frame, so it lasts across the wait and is destroyed on return.
// `context` is not touched after the wait, because it may be gone by then. A null context answers
// none.
QCoro::Task<std::optional<Json>> editNativeRecord(QWidget* context, RecordFormRequest request) {
    if (!context)
        co_return std::nullopt;
    auto form = std::make_unique<RecordForm>(std::move(request));
    // A window of exactly 840 pixels gets the sheet; the dialog starts at 841.
    const bool wide = applicationWindow(context)->width() > RecordDialog::wideWidth;
    QWidget* host = ui::overlayHost(context);
    // A guarded pointer, because the window can be destroyed during the wait; then there is
    // nothing left to close.
    QPointer<QWidget> shell = wide ? showAsDialog(*form, host) : showAsSheet(*form, host);
    // finished is emitted once, so waiting for it after the form has ended would never return.
    if (!form->isFinished())
        co_await qCoro(form.get(), &RecordForm::finished);
    if (shell)
        closeShell(shell);
    co_return form->result();
}

// The opener may be called long after it was made. When its window is gone by then, data() is null
// and editNativeRecord() answers none.
OpenForm formOpener(QWidget* context) {
    QPointer<QWidget> window(context);
    return [window](RecordFormRequest request) {
        return editNativeRecord(window.data(), std::move(request));
    };
}

// Nested row forms get this widget as their context. NativeFields is built before the body runs,
// so it is connected to the form's changed signal ahead of this dialog.
RecordDialog::RecordDialog(RecordForm& form, bool sheet, QWidget* parent)
    : QWidget(parent)
    , m_form(&form)
    , m_fields(new NativeFields(form, formOpener(this), this))
    , m_error(ui::label({}, "error", this))
    , m_progress(new QProgressBar(this))
    , m_cancel(
          ui::button(QStringLiteral("Cancel"), "text", QStringLiteral("record-form-cancel"), this))
    , m_submit(ui::button(ui::buttonText(form.request().submitLabel.toStdString()), "filled",
                          QStringLiteral("record-form-submit"), this)) {
    setObjectName(QStringLiteral("record-form"));
    setAccessibleName(form.request().title);
    auto* title = ui::label(form.request().title, "headline", this);
    title->setObjectName(QStringLiteral("record-form-title"));
    title->setWordWrap(true);

    auto* area = new FieldsArea(this);
    area->setWidget(m_fields);
    m_fields->setContentsMargins(2, 0, 6, 0);
    if (!sheet)
        area->setFixedWidth(fieldsWidth);
    // A form without fields only asks for confirmation.
    area->setVisible(!form.fields().empty());

    m_error->setObjectName(QStringLiteral("record-form-error"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_progress->setObjectName(QStringLiteral("record-form-progress"));
    // An empty range makes the bar a busy indicator, since the length of a save is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    // The hidden bar keeps its space, so the buttons do not jump when a save starts or ends.
    QSizePolicy keepPlace = m_progress->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keepPlace);
    // Push buttons in a QDialog are auto-default, so Return in a text editor could press one of
    // them besides raising submitRequested.
    for (QPushButton* button : {m_cancel, m_submit})
        button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_submit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(title);
    if (sheet)
        layout->addWidget(ui::divider(this));
    layout->addWidget(area, 1);
    layout->addWidget(m_error);
    layout->addWidget(m_progress);
    if (sheet)
        layout->addWidget(ui::divider(this));
    layout->addLayout(buttons);

    // Shared by the button and the Return key. A second call during a save does nothing, because
    // submit() checks for that itself.
    const auto submit = [this] {
        if (m_form)
            QCoro::connect(m_form->submit(), this, [] {});
    };
    connect(m_submit, &QPushButton::clicked, this, submit);
    connect(m_fields, &NativeFields::submitRequested, this, submit);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_form)
            m_form->cancel();
    });
    // Slots run in the order they were connected, so NativeFields has already enabled its editors
    // again when render() looks for one to focus after a refused save.
    connect(&form, &RecordForm::changed, this, &RecordDialog::render);
    render();
}

// Ends the wait in editNativeRecord() when the window goes away first. After a normal end this
// changes nothing: the form is gone or already finished.
RecordDialog::~RecordDialog() {
    if (m_form)
        m_form->abandon();
}

// The accessible name tells the editors made by NativeFields from unnamed helper widgets. Named
// containers such as the one around the chips are passed over because they take no focus.
void RecordDialog::focusFirstEditor() {
    for (QWidget* child : m_fields->findChildren<QWidget*>()) {
        if (child->focusPolicy() != Qt::NoFocus && !child->accessibleName().isEmpty() &&
            child->isEnabled()) {
            child->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    m_submit->setFocus(Qt::OtherFocusReason);
}

void RecordDialog::render() {
    if (!m_form)
        return;
    const bool saving = m_form->saving();
    const auto& error = m_form->error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_progress->setVisible(saving);
    m_cancel->setEnabled(!saving);
    m_submit->setEnabled(!saving);
    // Turning the fields off while saving took the keyboard focus away: a refusal gives it back.
    if (m_wasSaving && !saving && isVisible())
        focusFirstEditor();
    // Stored after the comparison above, so that the end of a save is noticed in one render and
    // not again in the next.
    m_wasSaving = saving;
    m_submit->setText(saving ? QStringLiteral("Saving…")
                             : ui::buttonText(m_form->request().submitLabel.toStdString()));
}

} // namespace brovana
