/*
 * Answers the register's prompts with real dialogs and notices, as tasks that wait without
 * blocking the event loop. All of them start from m_context, which turns null when its widget is
 * destroyed; a prompt asked after that gives the negative answer or does nothing.
 */
#include "pos/register_dialogs.h"

#include "records/forms/record_dialog.h"
#include "ui/controls.h"
#include "ui/transient_notice.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brovana {

namespace {

// Carries the answer of a dialog to the task waiting for it.
class DialogAnswer final : public QObject {
    Q_OBJECT
signals:
    void given(bool yes);
};

} // namespace

RegisterDialogs::RegisterDialogs(QWidget* context)
    : m_context(context) {}

QCoro::Task<std::optional<Json>> RegisterDialogs::editRecord(RecordFormRequest form) {
    if (!m_context)
        co_return std::nullopt;
    co_return co_await editNativeRecord(m_context, std::move(form));
}

// Only the confirm button answers true; the back button, Escape, closing the box or losing its
// window all answer false.
QCoro::Task<bool> RegisterDialogs::confirm(QString title, QString text, QString no, QString yes) {
    if (!m_context)
        co_return false;
    auto* box = new QDialog(ui::overlayHost(m_context));
    box->setObjectName(QStringLiteral("pos-confirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title);
    box->setModal(true);
    box->setMinimumWidth(420);
    box->setAccessibleName(title);
    box->setAccessibleDescription(text);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(10);
    layout->addWidget(ui::label(title, "headline"));
    auto* body = ui::label(text, nullptr);
    body->setObjectName(QStringLiteral("pos-confirm-text"));
    body->setWordWrap(true);
    layout->addWidget(body);
    layout->addSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* back = ui::button(no, "text", QStringLiteral("pos-confirm-back"));
    auto* place = ui::button(yes, "filled", QStringLiteral("pos-confirm-place"));
    place->setDefault(true);
    buttons->addWidget(back);
    buttons->addWidget(place);
    layout->addLayout(buttons);
    QObject::connect(back, &QPushButton::clicked, box, &QDialog::reject);
    QObject::connect(place, &QPushButton::clicked, box, &QDialog::accept);
    // The answer outlives the box: a box that goes away with its window answers "no".
    DialogAnswer answer;
    // The answer object is the receiver, so these connections end with the coroutine. After a
    // normal finish, the later destruction of the box therefore reaches nobody.
    QObject::connect(box, &QDialog::finished, &answer,
                     [&answer](int result) { emit answer.given(result == QDialog::Accepted); });
    QObject::connect(box, &QObject::destroyed, &answer, [&answer] { emit answer.given(false); });
    // open() returns at once, unlike exec(), so the connections have to exist before it. Control
    // doesn't return to the event loop until the await below listens, so no click is missed.
    box->open();
    place->setFocus();
    co_return co_await qCoro(&answer, &DialogAnswer::given);
}

void RegisterDialogs::notify(const QString& text) {
    if (m_context)
        ui::showNotice(m_context, text);
}

} // namespace brovana

#include "register_dialogs.moc"
