#pragma once

#include "records/forms/record_form.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <optional>
#include <vector>

namespace brovana::test {

// Fills a record form as a person would: the values (none dismisses the form) are saved through
// the form's save step; a refused save keeps its message in `errors` and the person then cancels.
inline QCoro::Task<std::optional<Json>>
fillForm(RecordFormRequest request, std::optional<Json> values, std::vector<QString>& errors) {
    if (values && request.onSave) {
        try {
            co_await request.onSave(*values);
        } catch (const std::exception& failure) {
            errors.push_back(QString::fromUtf8(failure.what()));
            co_return std::nullopt;
        }
    }
    co_return values;
}

} // namespace brovana::test
