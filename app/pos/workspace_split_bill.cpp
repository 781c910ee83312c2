/*
 * Connects a split bill to a workspace: it builds the callbacks for paying, lookup sources and
 * money format, and opens the view with a new split that uses them.
 */
#include "pos/workspace_split_bill.h"

#include "core/api_exception.h"
#include "pos/split_bill_view.h"
#include "pos/workspace_register.h"
#include "workspace/native_workspace.h"

#include <QApplication>
#include <QPointer>

namespace brovana {

namespace {

QCoro::Task<Json> payPart(QPointer<NativeWorkspace> workspace, Json data) {
    if (!workspace)
        throw ApiException("The workspace was closed. Open the order again.");
    co_return co_await workspace->command(std::string("order.pay"), std::move(data));
}

} // namespace

SplitBillHost workspaceSplitHost(NativeWorkspace& workspace) {
    // Each callback copies this pointer, so one called after the workspace is gone still gets an
    // answer: pay throws, sources gives an empty object and money an empty string.
    QPointer<NativeWorkspace> guarded(&workspace);
    return {
        .pay = [guarded](Json data) { return payPart(guarded, std::move(data)); },
        .sources =
            [guarded] { return guarded ? registerSources(guarded->pageData()) : Json::object(); },
        .money =
            [guarded](const Json& amount) {
                return guarded ? guarded->money(amount) : std::string();
            }};
}

void openWorkspaceSplitBill(NativeWorkspace& workspace, QWidget* context, const Json& order) {
    QWidget* modal = QApplication::activeModalWidget();
    showSplitBill(modal ? modal : context, new SplitBill(order, workspaceSplitHost(workspace)));
}

} // namespace brovana
