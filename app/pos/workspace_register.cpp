/*
 * Keeps one register for the workspace's current outlet and supplies the callbacks it quotes,
 * places, splits and prints through. of() finds or makes the keeper, current() returns its
 * register or replaces it when the outlet's identity differs, and followPageData() hands new page
 * data to it. The coroutine callbacks carry the outlet id the register was made for and a QPointer
 * to the workspace, and each coroutine first checks that the workspace still exists.
 */
#include "pos/workspace_register.h"

#include "api/commands.h"
#include "api/tovik_api.h"
#include "core/api_exception.h"
#include "core/records.h"
#include "offline/local_database.h"
#include "pos/native_register.h"
#include "pos/split_bill.h"
#include "sync/offline_first_api.h"
#include "sync/order_printing.h"
#include "sync/outlet_request.h"
#include "workspace/native_workspace.h"

#include <QCoro/QCoroTask>

namespace brovana {

namespace {

constexpr const char* workspaceClosed = "The workspace was closed. Open POS & Billing again.";
constexpr const char* outletChanged = "The outlet changed. Review the order again.";

// The parameters are taken by value because the coroutine can outlive the caller's arguments: its
// frame must own them while the request is awaited.
QCoro::Task<Json> quoteDraft(QPointer<NativeWorkspace> workspace, std::string outletId,
                             Json draft) {
    if (!workspace)
        throw ApiException(workspaceClosed);
    TovikApi& api = workspace->api();
    Json body = commandBody("quote", std::nullopt, {{"draft", std::move(draft)}});
    const Json answer = co_await api.request(std::string("/api/restaurant"),
                                             outletRequest(outletId, std::move(body)));
    co_return record(atPath(answer, "quote"));
}

QCoro::Task<Json> placeOrder(QPointer<NativeWorkspace> workspace, std::string outletId, Json draft,
                             double expectedTotal, Json payments) {
    if (!workspace)
        throw ApiException(workspaceClosed);
    // The command is given no outlet id, so an order drafted for outlet "a" is refused once the
    // workspace shows "b". An empty optional equals no string, so nothing can be placed while the
    // workspace has no outlet either.
    if (workspace->outletId() != outletId)
        throw ApiException(outletChanged);
    Json data = {{"draft", std::move(draft)},
                 {"expectedTotal", expectedTotal},
                 {"payments", std::move(payments)},
                 {"sendKitchen", true},
                 {"print", false}};
    co_return co_await workspace->command(std::string("order.create"), std::move(data));
}

// Opens "Split bill" for the order placed last: found in the page data after a sale on the
// server, else read from the local copy by its id (a sale applied offline leaves the register's
// page data as it was).
QCoro::Task<void> splitPlaced(QPointer<NativeWorkspace> workspace, std::string outletId,
                              std::string orderId) {
    if (!workspace)
        co_return;
    std::optional<Json> order = findOrder(workspace->pageData(), orderId);
    // The local copy is read only when the page data lacks the order and the API is the
    // offline-first one; with another API the user is notified straight away.
    if (auto* api = dynamic_cast<OfflineFirstApi*>(&workspace->api()); !order && api) {
        std::optional<Json> stored;
        try {
            QCoro::Task<std::optional<Json>> reading =
                api->database().selectedWorkspace(outletId, {{}, {{"orders", orderId}}});
            stored = co_await std::move(reading);
        } catch (const std::exception&) {
            // Told below as an order not found.
        }
        // The workspace may have been destroyed during the await, so the pointer is tested again
        // before it is used below.
        if (!workspace)
            co_return;
        if (stored)
            order = findOrder(stored->value("db", Json()), orderId);
    }
    if (order)
        workspace->openSplitBill(*order);
    else
        workspace->notify(QString::fromStdString("Order " + orderId +
                                                 " is not in this outlet's data yet. Split it "
                                                 "from Orders once it shows there."));
}

QCoro::Task<void> printBill(QPointer<NativeWorkspace> workspace, std::string outletId,
                            std::string orderId) {
    auto* api = workspace ? dynamic_cast<OfflineFirstApi*>(&workspace->api()) : nullptr;
    if (!api)
        throw ApiException(workspaceClosed);
    OrderPrinting printing(*api);
    try {
        QCoro::Task<OrderPrinting::Queued> queueing =
            printing.printOrder(std::move(outletId), std::move(orderId), "bill");
        co_await std::move(queueing);
    } catch (const std::invalid_argument& refusal) {
        // Turns a refused print into the exception type the other callbacks throw, keeping its
        // text; exceptions of other types pass through unchanged.
        throw ApiException(refusal.what());
    }
}

bool onRegisterPage(const NativeWorkspace& workspace) {
    return workspace.page() && workspace.page()->kind == "pos";
}

} // namespace

Json registerSources(const Json& pageData) {
    Json sources = Json::object();
    for (const char* key : {"customers", "tables", "paymentTypes"})
        sources[key] = records(atPath(pageData, key));
    return sources;
}

WorkspaceRegister::WorkspaceRegister(NativeWorkspace& workspace, QObject* parent)
    : QObject(parent)
    , m_workspace(workspace) {
    connect(&m_workspace, &NativeWorkspace::changed, this, &WorkspaceRegister::followPageData);
}

WorkspaceRegister& WorkspaceRegister::of(NativeWorkspace& workspace) {
    // A new keeper becomes a direct child of the workspace, which is how the next call finds it.
    if (auto* found =
            workspace.findChild<WorkspaceRegister*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new WorkspaceRegister(workspace, &workspace);
}

QString WorkspaceRegister::identityOf(const NativeWorkspace& workspace) {
    return QStringLiteral("pos-") + QString::fromStdString(workspace.outletId().value_or(""));
}

NativeRegister& WorkspaceRegister::current() {
    const std::string outletId = m_workspace.outletId().value_or(std::string());
    const QString identity = identityOf(m_workspace);
    // m_register is a QPointer, so a register deleted elsewhere counts as none and a new one is
    // made even under the same identity.
    if (m_register && identity == m_identity)
        return *m_register;
    // Later: a view or a step of the old register may still be on the stack.
    if (m_register)
        m_register->deleteLater();
    m_identity = identity;
    NativeWorkspace* workspace = &m_workspace;
    RegisterHost host;
    host.sources = [workspace] { return registerSources(workspace->pageData()); };
    host.onQuote = [workspace = QPointer(workspace), outletId](Json draft) {
        return quoteDraft(workspace, outletId, std::move(draft));
    };
    host.onPlace = [workspace = QPointer(workspace), outletId](Json draft, double total,
                                                               Json payments) {
        return placeOrder(workspace, outletId, std::move(draft), total, std::move(payments));
    };
    // The callback returns at once and the task runs on under QCoro::connect; the order id is
    // copied into the coroutine's own parameter, so the reference need not outlive the call.
    host.onSplit = [workspace = QPointer(workspace), outletId](const std::string& orderId) {
        if (workspace)
            QCoro::connect(splitPlaced(workspace, outletId, orderId), workspace.data(), [] {});
    };
    host.money = [workspace](const Json& amount) { return workspace->money(amount); };
    // Bills print where the terminal keeps its printers: not in the demo.
    if (dynamic_cast<OfflineFirstApi*>(&m_workspace.api()))
        host.onPrintBill = [workspace = QPointer(workspace), outletId](std::string orderId) {
            return printBill(workspace, outletId, std::move(orderId));
        };
    m_register = new NativeRegister(m_workspace.pageData(), std::move(host), this);
    m_register->setObjectName(identity);
    return *m_register;
}

void WorkspaceRegister::followPageData() {
    // The catalogue stays as it was while another page is shown, a load is running or the page
    // data is empty.
    if (!m_register || !onRegisterPage(m_workspace) || m_workspace.loading() ||
        m_workspace.pageData().empty())
        return;
    // After a switch from outlet "a" to "b" the register stays "pos-a" until current() is called,
    // so data arriving in between must not reach the old outlet's order.
    if (identityOf(m_workspace) != m_identity)
        return;
    m_register->setCatalog(m_workspace.pageData());
}

} // namespace brovana
