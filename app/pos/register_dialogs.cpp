#include "pos/register_dialogs.h"

#include "records/forms/record_dialog.h"
#include "ui/transient_notice.h"

#include <QCoro/QCoroSignal>
#include <QMessageBox>
#include <QPushButton>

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

QCoro::Task<bool> RegisterDialogs::confirm(QString title, QString text, QString no, QString yes) {
    if (!m_context)
        co_return false;
    auto* box = new QMessageBox(m_context->window());
    box->setObjectName(QStringLiteral("pos-confirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title);
    box->setText(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()));
    box->setInformativeText(text);
    box->setAccessibleName(title);
    box->setAccessibleDescription(text);
    auto* back = box->addButton(no, QMessageBox::RejectRole);
    back->setObjectName(QStringLiteral("pos-confirm-back"));
    auto* place = box->addButton(yes, QMessageBox::AcceptRole);
    place->setObjectName(QStringLiteral("pos-confirm-place"));
    box->setDefaultButton(place);
    box->setEscapeButton(back);
    // The answer outlives the box: a box that goes away with its window answers "no".
    DialogAnswer answer;
    QObject::connect(box, &QDialog::finished, &answer,
                     [&answer, box, place] { emit answer.given(box->clickedButton() == place); });
    QObject::connect(box, &QObject::destroyed, &answer, [&answer] { emit answer.given(false); });
    box->open();
    co_return co_await qCoro(&answer, &DialogAnswer::given);
}

void RegisterDialogs::notify(const QString& text) {
    if (m_context)
        ui::showNotice(m_context, text);
}

} // namespace brovana

#include "register_dialogs.moc"
