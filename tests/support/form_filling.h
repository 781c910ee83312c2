#pragma once

#include "records/forms/record_form.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

namespace brovana::test {

// Record forms filled in as a person would, with answers given in advance: each form takes the
// next answer (none, or no answer left, dismisses it) and saves it through the form's save step;
// a refused save keeps its message in `errors` and the person then cancels. The forms asked for
// are kept in `asked`.
struct ScriptedForms {
    std::deque<std::optional<Json>> answers;
    std::vector<RecordFormRequest> asked;
    std::vector<QString> errors;

    QCoro::Task<std::optional<Json>> fill(RecordFormRequest request) {
        asked.push_back(request);
        std::optional<Json> values;
        if (!answers.empty()) {
            values = answers.front();
            answers.pop_front();
        }
        return save(std::move(request), std::move(values), errors);
    }
    OpenForm opener() {
        return [this](RecordFormRequest request) { return fill(std::move(request)); };
    }

private:
    static QCoro::Task<std::optional<Json>>
    save(RecordFormRequest request, std::optional<Json> values, std::vector<QString>& errors) {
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
};

} // namespace brovana::test
