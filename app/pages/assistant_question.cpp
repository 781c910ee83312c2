/*
 * Sums up the page data in one pass over the orders and posts that summary together with the
 * question. A workspace that is already gone gives an empty text without any request.
 */
#include "pages/assistant_question.h"

#include "api/tovik_api.h"
#include "core/records.h"
#include "pages/outlet_figures.h"
#include "workspace/native_workspace.h"

namespace brovana {

Json assistantRequest(const Json& pageData, const std::string& question) {
    int orders = 0;
    double sales = 0;
    forEachRecord(pageData, "orders", [&](const Json& order) {
        ++orders;
        sales += number(order.value("total", Json()));
    });
    return {
        {"question", question},
        {"summary", {{"orders", orders}, {"sales", sales}, {"lowStock", lowStockItems(pageData)}}}};
}

QCoro::Task<QString> askAssistant(QPointer<NativeWorkspace> workspace, QString question) {
    if (!workspace)
        co_return QString();
    // Body and outlet are read from the workspace before the wait; after it only the answer is
    // used, so a page change meanwhile can't mix two outlets.
    RequestOptions options;
    options.body = assistantRequest(workspace->pageData(), question.toStdString());
    options.outletId = workspace->outletId();
    TovikApi& api = workspace->services().api;
    const Json answer = co_await api.request("/api/gemini/assistant", std::move(options));
    co_return QString::fromStdString(label(atPath(answer, "answer")));
}

} // namespace brovana
