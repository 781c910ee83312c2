#include "core/records.h"
#include "pos/register_prompts.h"
#include "pos/split_bill.h"
#include "pos/workspace_split_bill.h"
#include "sandbox_process.h"
#include "support/task_outcome.h"
#include "sync/offline_first_api.h"
#include "sync/outlet_request.h"
#include "test_computer.h"
#include "workspace/native_workspace.h"
#include "workspace/workspace_configuration.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

constexpr const char* outletId = "out-main";

// The cashier's answers to the payment forms, in order.
class PaymentAnswers final : public RegisterPrompts {
public:
    std::deque<Json> methods;
    std::vector<QString> notices;

    QCoro::Task<std::optional<Json>> editRecord(RecordFormRequest) override {
        std::optional<Json> answer;
        if (!methods.empty()) {
            answer = Json{{"method", methods.front()}, {"reference", ""}};
            methods.pop_front();
        }
        co_return answer;
    }
    QCoro::Task<bool> confirm(QString, QString, QString, QString) override { co_return false; }
    void notify(const QString& text) override { notices.push_back(text); }
};

Json serverPayments(OfflineFirstApi& api, const std::string& orderId) {
    const Json server =
        valueOf(api.remoteRequest("/api/restaurant", outletRequest(outletId, std::nullopt)));
    Json found = Json::array();
    for (const Json& payment : records(atPath(server, "db.payments")))
        if (label(atPath(payment, "orderId")) == orderId)
            found.push_back(payment);
    return found;
}

// A table of four splits its bill by items: two thalis' worth of one line to two guests, a dish
// each to the other two and a dish shared by all. Two parts are paid online, one while the
// server is gone (it waits in the outbox and reaches the server with the next sync), and the last
// once it is back; the server holds one order with four payments, each once, and the order is
// paid.
TEST(SplitBill, FourPeopleByItemsEachPartReachesTheServerOnceAndSettlesTheOrder) {
    QTemporaryDir sandboxData;
    SandboxProcess sandbox(sandboxData.path());
    ASSERT_TRUE(sandbox.start(true));
    TestComputer computer;
    std::unique_ptr<OfflineFirstApi> api = computer.openTerminal(sandbox.origin().toStdString());
    auto session =
        std::make_shared<Json>(signInSettled(*api, "cashier@sandbox.test", "cashier-pass-1"));
    NativeWorkspace workspace(WorkspaceServices{
        *api, session, computer.preferences, computer.clock,
        [] { return readWorkspaceConfiguration(QStringLiteral(BROVANA_WORKSPACE_CONFIG)); },
        &api->mutationQueue(), &api->random(), nullptr, std::string("orders")});
    run(workspace.initialize());
    ASSERT_EQ(workspace.error(), "");
    ASSERT_EQ(workspace.outletId(), outletId);

    const Json menu = records(atPath(workspace.pageData(), "menu"));
    Json dishes = Json::array();
    for (const Json& dish : menu)
        if (records(atPath(dish, "variants")).empty() &&
            records(atPath(dish, "addonGroups")).empty() && atPath(dish, "available") != false)
            dishes.push_back(dish);
    ASSERT_GE(dishes.size(), 4u);
    Json items = Json::array();
    for (int i = 0; i < 4; ++i)
        items.push_back({{"lineId", std::to_string(i)},
                         {"productId", dishes[i]["id"]},
                         {"qty", i == 0 ? 2 : 1}});
    const Json draft = {{"type", "Dine-in"}, {"items", items}};
    const Json placed = valueOf(workspace.command(
        "order.create", {{"draft", draft}, {"payments", Json::array()}, {"sendKitchen", true}}));
    const std::string orderId = label(atPath(placed, "orderId"));
    const std::optional<Json> order = findOrder(workspace.pageData(), orderId);
    ASSERT_TRUE(order) << orderId;
    const double total = number(atPath(*order, "total"));
    ASSERT_GT(total, 0);

    SplitBill split(*order, workspaceSplitHost(workspace));
    PaymentAnswers cashier;
    split.setPrompts(&cashier);
    split.setPeople(4);
    split.setMode(SplitBill::Mode::ByItems);
    // Units: the first dish twice, then one each of the other three.
    ASSERT_EQ(split.units().size(), 5u);
    split.toggleUnit(0, 0);
    split.toggleUnit(1, 1);
    split.toggleUnit(2, 2);
    split.toggleUnit(3, 3);
    for (int guest = 0; guest < 4; ++guest)
        split.toggleUnit(4, guest);
    ASSERT_EQ(split.problem(), "");
    ASSERT_EQ(split.parts().size(), 4u);

    cashier.methods = {"card", "cash"};
    run(split.pay(0));
    run(split.pay(1));
    ASSERT_EQ(split.error(), "");
    EXPECT_EQ(split.parts()[0].state, SplitBill::PartState::Paid);
    EXPECT_EQ(split.parts()[1].state, SplitBill::PartState::Paid);
    EXPECT_EQ(serverPayments(*api, orderId).size(), 2u);

    sandbox.stop();
    cashier.methods = {"cash"};
    run(split.pay(2));
    ASSERT_EQ(split.error(), "");
    EXPECT_EQ(split.parts()[2].state, SplitBill::PartState::Waiting);
    EXPECT_EQ(api->sync().current().pending, 1);
    EXPECT_FALSE(split.settled());

    ASSERT_TRUE(sandbox.start());
    run(api->sync().syncNow(outletId));
    EXPECT_EQ(api->sync().current().pending, 0);
    // The page takes the outlet as the sync left it, as its refresh does.
    run(workspace.load(true));
    cashier.methods = {"card"};
    run(split.pay(3));
    ASSERT_EQ(split.error(), "");
    EXPECT_TRUE(split.settled());
    EXPECT_EQ(cashier.notices.back(), QString::fromStdString("Order " + orderId + " settled."));

    const Json payments = serverPayments(*api, orderId);
    ASSERT_EQ(payments.size(), 4u);
    double paid = 0;
    std::vector<std::string> methods;
    for (std::size_t i = 0; i < payments.size(); ++i) {
        paid += number(atPath(payments[i], "amount"));
        methods.push_back(label(atPath(payments[i], "method")));
    }
    EXPECT_EQ(methods, (std::vector<std::string>{"card", "cash", "cash", "card"}));
    EXPECT_NEAR(paid, total, 0.001);
    const Json server =
        valueOf(api->remoteRequest("/api/restaurant", outletRequest(outletId, std::nullopt)));
    const std::optional<Json> settled = findOrder(atPath(server, "db"), orderId);
    ASSERT_TRUE(settled);
    EXPECT_EQ(atPath(*settled, "payment"), "Paid");
    EXPECT_NEAR(number(atPath(*settled, "paidAmount")), total, 0.001);
    EXPECT_EQ(valueOf(api->remoteRequest("/__sandbox/state", {}))["keyConflicts"], 0);

    run(api->settle());
    api->close();
}

} // namespace
} // namespace brovana::test
