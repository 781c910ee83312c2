#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <string>

namespace brovana {

// parseResponseText for an answer the caller awaits: a large text (an outlet's workspace runs to
// megabytes) is parsed on a thread of its own, so that the window keeps answering meanwhile.
// Malformed JSON throws ApiException messages::invalidResponse.
QCoro::Task<Json> parseAnswerText(std::string text);

} // namespace brovana
