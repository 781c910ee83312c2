#pragma once

#include "pos/register_prompts.h"

#include <QPointer>
#include <QWidget>

namespace brovana {

// The register's dialogs over the window of a widget: record forms (a dialog on wide windows, a
// bottom sheet on narrow ones), the "Confirm order" question (the dialog "pos-confirm" with its
// text "pos-confirm-text" and the buttons "pos-confirm-back" and "pos-confirm-place", the default)
// and brief notices.
class RegisterDialogs final : public RegisterPrompts {
public:
    explicit RegisterDialogs(QWidget* context);

    QCoro::Task<std::optional<Json>> editRecord(RecordFormRequest form) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString no, QString yes) override;
    void notify(const QString& text) override;

private:
    QPointer<QWidget> m_context;
};

} // namespace brovana
