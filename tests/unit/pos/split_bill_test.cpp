/*
 * Checks how an order's bill is divided among guests and how each part is then paid. The first
 * fixture only splits: it changes people, mode, units or amounts and reads back the dues and the
 * problem text. The second creates the order on a fake restaurant and sends each part's payment
 * through the same kind of command sender a register uses, with scripted answers in place of the
 * payment form. SplitBill holds amounts as whole hundredths, so 2000 means 20.00, while orders and
 * sent payments carry decimal amounts.
 */
#include "api/commands.h"
#include "core/money.h"
#include "core/records.h"
#include "pos/split_bill.h"
#include "register_fixture.h"
#include "sync/native_commands.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

namespace brovana::test {
namespace {

// An order of 80.00 on the server: two thalis of 25.00 (one line), a shared bread of 10.00 and
// two sodas of 10.00 (one line), with nothing paid yet.
Json tableOrder(const std::string& id, double paid = 0) {
    return {{"id", id},
            {"items", Json::parse(R"([
                {"id": "l1", "name": "Thali", "qty": 2, "price": 25, "total": 50},
                {"id": "l2", "name": "Bread", "qty": 1, "price": 10, "total": 10},
                {"id": "l3", "name": "Lime Soda", "qty": 2, "price": 10, "total": 20}
            ])")},
            {"subtotal", 80},
            {"total", 80},
            {"paidAmount", paid}};
}

Json paymentTypes() {
    return {{"paymentTypes", Json::parse(R"([{"id": "cash", "name": "Cash"},
                                              {"id": "card", "name": "Card"}])")}};
}

// Splitting on its own: no payment is sent.
struct Splitting : ::testing::Test {
    // The pay callback may be null because no test on this fixture pays a part.
    Splitting()
        : split(tableOrder("ord-1"),
                {.pay = nullptr, .sources = paymentTypes, .money = [](const Json& amount) {
                     return formatMoney("INR", number(amount));
                 }}) {}

    // What each part has to pay, in guest order and in hundredths, so that rounding shows exactly.
    std::vector<std::int64_t> dues() const {
        std::vector<std::int64_t> list;
        for (const SplitBill::Part& part : split.parts())
            list.push_back(part.bill.due);
        return list;
    }

    SplitBill split;
};

// Units and people are counted from 0. The bread's 1000 is shared as 333, 333 and 334, so the dues
// are 2500 + 333, 2500 + 333 and 2000 + 334, which add up to 8000.
TEST_F(Splitting, ByItemsGivesUnitsOfALineAndSharesWhatSeveralTake) {
    split.setPeople(3);
    split.setMode(SplitBill::Mode::ByItems);
    // Thali 1 of 2, Thali 2 of 2, Bread, Lime Soda 1 of 2, Lime Soda 2 of 2.
    ASSERT_EQ(split.units().size(), 5u);
    EXPECT_EQ(split.units()[1].position, "2 of 2");
    EXPECT_EQ(split.units()[2].position, "");
    EXPECT_EQ(split.problem(), "Give every item to someone: INR 80.00 is not given yet.");

    split.toggleUnit(0, 0);
    split.toggleUnit(1, 1);
    for (int person = 0; person < 3; ++person)
        split.toggleUnit(2, person);
    split.toggleUnit(3, 2);
    split.toggleUnit(4, 2);
    EXPECT_EQ(split.problem(), "");
    EXPECT_EQ(dues(), (std::vector<std::int64_t>{2833, 2833, 2334}));

    // Taking a unit back leaves its value unassigned; fewer people drop their units.
    split.toggleUnit(4, 2);
    EXPECT_EQ(split.unassigned(), 1000);
    // The third guest's remaining soda goes back too, so 1000 + 1000 is not given. The bread is
    // now shared by two, which makes each due 2500 + 500.
    split.setPeople(2);
    EXPECT_EQ(split.problem(), "Give every item to someone: INR 20.00 is not given yet.");
    EXPECT_EQ(dues(), (std::vector<std::int64_t>{3000, 3000}));
}

// Only the first two guests enter an amount. 30 and 50 use up the 80.00, so the last part would be
// 0 and is refused. 12.345 rounds to 1235, which leaves 8000 - 3000 - 1235 = 3765.
TEST_F(Splitting, ByAmountsLeavesTheRestToTheLastPart) {
    split.setPeople(3);
    split.setMode(SplitBill::Mode::ByAmounts);
    EXPECT_EQ(split.problem(), "Enter an amount above 0 for Guest 1.");
    split.setAmount(0, QStringLiteral("30"));
    split.setAmount(1, QStringLiteral("abc"));
    EXPECT_EQ(split.problem(), "Enter an amount above 0 for Guest 2.");
    split.setAmount(1, QStringLiteral("50.00"));
    EXPECT_EQ(split.problem(), "The amounts leave nothing for the last part.");
    split.setAmount(1, QStringLiteral("12.345"));
    EXPECT_EQ(split.problem(), "");
    EXPECT_EQ(dues(), (std::vector<std::int64_t>{3000, 1235, 3765}));
}

// Splitting and paying through the facade a register uses, against a small restaurant server.
class SplitBillPayments : public FacadeTest {
protected:
    SplitBillPayments() {
        pull("o1");
        const auto created = send("order.create", {{"draft", draft()}, {"expectedTotal", 80}});
        // A failed creation leaves the id empty instead of throwing in the constructor; the first
        // test then stops at its check for "S-1".
        orderId = created.value ? label((*created.value)["result"]["orderId"]) : std::string();
        split = std::make_unique<SplitBill>(
            tableOrder(orderId),
            SplitBillHost{
                .pay = [this](Json data) { return pay(std::move(data)); },
                .sources = paymentTypes,
                .money = [](const Json& amount) { return formatMoney("INR", number(amount)); }});
        split->setPrompts(&prompts);
        split->setPeople(4);
    }

    // Pays as the workspace does: "order.pay" through this user's change sender.
    QCoro::Task<Json> pay(Json data) {
        const Json answer = co_await sender.send(
            "/api/restaurant", commandBody("order.pay", std::nullopt, std::move(data)), "o1");
        co_return record(atPath(answer, "result"));
    }

    void payPart(int part, const char* method) {
        // The answer must be queued before the payment runs, because the split asks for the method
        // while it is paying.
        prompts.formAnswers.push_back(Json{{"method", method}, {"reference", ""}});
        run(split->pay(part));
    }

    // Lists what reached the server, whether accepted or refused. A payment still waiting in the
    // outbox is not in it.
    std::vector<FakeRestaurant::Command> payments() const {
        std::vector<FakeRestaurant::Command> sent;
        for (const auto& command : restaurant.commands)
            if (command.name == "order.pay")
                sent.push_back(command);
        return sent;
    }

    NativeCommands sender{*api, std::string("u1")};
    ScriptedPrompts prompts;
    std::string orderId;
    // Declared last and so destroyed first, since it holds a pointer to prompts and a callback
    // that uses sender.
    std::unique_ptr<SplitBill> split;
};

TEST_F(SplitBillPayments, EachPartIsOnePaymentOfTheOrderOnlineOrWaitingOffline) {
    ASSERT_EQ(orderId, "S-1");
    ASSERT_EQ(split->parts().size(), 4u);

    payPart(0, "card");
    ASSERT_EQ(prompts.forms.size(), 1u);
    EXPECT_EQ(prompts.forms[0].title, "Collect INR 20.00 from Guest 1");
    ASSERT_EQ(payments().size(), 1u);
    EXPECT_EQ(payments()[0].data["orderId"], "S-1");
    EXPECT_EQ(payments()[0].data["payments"],
              Json::parse(R"([{"method": "card", "reference": "", "amount": 20}])"));
    EXPECT_EQ(split->parts()[0].state, SplitBill::PartState::Paid);
    EXPECT_EQ(split->parts()[0].method, "Card");
    // One paid part fixes the split: the changes of mode and people that follow are ignored, so
    // the remaining parts keep their 20.00.
    EXPECT_TRUE(split->fixed());
    split->setMode(SplitBill::Mode::ByAmounts);
    split->setPeople(2);
    EXPECT_EQ(split->mode(), SplitBill::Mode::Equally);
    EXPECT_EQ(split->parts().size(), 4u);

    restaurant.setReachable(false);
    payPart(1, "cash");
    EXPECT_EQ(split->parts()[1].state, SplitBill::PartState::Waiting);
    EXPECT_EQ(payments().size(), 1u);
    const auto queued = outbox();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].command, "order.pay");
    EXPECT_EQ(queued[0].data["payments"][0]["amount"], 20);
    // A waiting payment counts as paid now: 2000 by card plus 2000 in the outbox, leaving 4000 of
    // the 8000.
    EXPECT_EQ(split->paidNow(), 4000);
    EXPECT_EQ(split->left(), 4000);
    EXPECT_FALSE(split->settled());

    restaurant.setReachable(true);
    run(api->sync().syncNow("o1"));
    EXPECT_TRUE(outbox().empty());
    payPart(2, "cash");
    payPart(3, "card");
    EXPECT_TRUE(split->settled());
    EXPECT_EQ(split->left(), 0);
    EXPECT_EQ(prompts.notices.back(), "Order S-1 settled.");
    // The fourth command is the queued cash payment, which the sync delivered once. A second
    // delivery would break both this count and the sum of 80.
    ASSERT_EQ(payments().size(), 4u);
    double paid = 0;
    for (const auto& payment : payments())
        paid += number(payment.data["payments"][0]["amount"]);
    EXPECT_DOUBLE_EQ(paid, 80);
}

TEST_F(SplitBillPayments, ARefusedOrDismissedPaymentLeavesThePartDue) {
    restaurant.refuse("order.pay", 422, "Payment type is not enabled.");
    payPart(0, "card");
    EXPECT_EQ(split->error(), "Payment type is not enabled.");
    EXPECT_EQ(split->parts()[0].state, SplitBill::PartState::Due);
    EXPECT_FALSE(split->fixed());
    EXPECT_FALSE(split->busy());

    // An empty answer stands for a dismissed form. Nothing is sent, so the count stays at the one
    // refused payment.
    prompts.formAnswers.push_back(std::nullopt);
    run(split->pay(0));
    EXPECT_EQ(payments().size(), 1u);

    // The refused payment waits for review; once it is acknowledged the part is paid again.
    payPart(0, "card");
    EXPECT_EQ(split->error(),
              "Review pending changes before making another change to this outlet.");
    // Until the refusal is acknowledged, the sender blocks further changes to the outlet, so the
    // attempt above never reached the server. That is why the final count is 2: the refused
    // payment and the accepted one.
    for (const QueuedMutation& refused : sender.recoveryEntries())
        sender.acknowledgeRejection(refused.signature);
    payPart(0, "card");
    EXPECT_EQ(split->error(), "");
    EXPECT_EQ(split->parts()[0].state, SplitBill::PartState::Paid);
    EXPECT_EQ(payments().size(), 2u);
}

// With 20 of 80 paid before, 6000 is left and each of three guests owes 2000. The earlier 2000 is
// spread over the parts as well; a third of it is 666.67, and the last part carries 666.
TEST_F(SplitBillPayments, APartPaidOrderSplitsWhatIsLeft) {
    SplitBill rest(tableOrder(orderId, 20), {.pay = nullptr, .sources = paymentTypes, .money = {}});
    rest.setPeople(3);
    EXPECT_EQ(rest.balance(), 6000);
    EXPECT_EQ(rest.paidBefore(), 2000);
    ASSERT_EQ(rest.parts().size(), 3u);
    EXPECT_EQ(rest.parts()[2].bill.due, 2000);
    EXPECT_EQ(rest.parts()[2].bill.share.paid, 666);
}

} // namespace
} // namespace brovana::test
