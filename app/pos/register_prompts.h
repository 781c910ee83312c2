#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <string>

namespace brovana {

// A record form the register asks for: the item sheet, the order details or the payment.
struct RegisterForm {
    QString title;
    Json fields = Json::array();
    Json initial = Json::object();
    Json sources = Json::object();
    QString submitLabel = QStringLiteral("Save");
};

// The dialogs and notices of a register, given by the view that shows it (tests script them).
class RegisterPrompts {
public:
    virtual ~RegisterPrompts() = default;
    // The values of the submitted form, or none when it was dismissed.
    virtual QCoro::Task<std::optional<Json>> editRecord(RegisterForm form) = 0;
    // True when the person chose `yes`.
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString no, QString yes) = 0;
    // A brief notice.
    virtual void notify(const QString& text) = 0;
};

} // namespace brovana
