#pragma once

#include "core/json.h"
#include "records/forms/record_form.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace brovana {

// The dialogs and notices of a register, given by the view that shows it (tests script them).
class RegisterPrompts {
public:
    virtual ~RegisterPrompts() = default;
    // The record form of the item sheet, the order details or the payment: the values of the
    // submitted form, or none when it was dismissed.
    virtual QCoro::Task<std::optional<Json>> editRecord(RecordFormRequest form) = 0;
    // True when the person chose `yes`.
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString no, QString yes) = 0;
    // A brief notice.
    virtual void notify(const QString& text) = 0;
};

} // namespace brovana
