#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <string>

namespace brovana {

class NativeWorkspace;

// The body of a question to the assistant: the question and a summary of the outlet's figures,
// {"orders": number of orders, "sales": sum of their totals (every status, cancelled ones too),
// "lowStock": the inventory records at or below their minimum}.
Json assistantRequest(const Json& pageData, const std::string& question);

// Posts the question to "/api/gemini/assistant" for the workspace's current outlet and answers
// the text of the answer's "answer". Throws ApiException.
QCoro::Task<QString> askAssistant(QPointer<NativeWorkspace> workspace, QString question);

} // namespace brovana
