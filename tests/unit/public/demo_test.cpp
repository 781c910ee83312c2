/*
 * Checks the in-memory demo: how it prices a draft, numbers and pays orders, moves them through
 * the kitchen and names its tabs. Pricing and the status texts are static functions tried on plain
 * values, while the order and tab tests each build a fresh NativeDemo, so one test never sees
 * another's orders. Sales run through the demo's register, whose questions ScriptedPrompts
 * answers; the answers must be set before the step that asks for them.
 */
#include "core/records.h"
#include "pos/native_register.h"
#include "public/native_demo.h"
#include "register_fixture.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

Json line(const char* id, double qty) {
    return {{"productId", id}, {"qty", qty}};
}

// With chai at 60 and lassi at 100 the subtotal is 2 * 60 + 100 = 220. Ten percent takes off 22; a
// fixed 500 is cut to 220, so the total stops at 0; a negative discount counts as 0. The last case
// shows that a discount given as text is read as a number and that an empty type means percentage.
TEST(DemoQuote, DiscountsArePercentOrFixedAndLimitedToTheSubtotal) {
    struct Case {
        Json discount;
        const char* type;
        double subtotal, discountAmount, total;
    };
    const Case cases[] = {
        {10, "percentage", 220, 22, 198},
        {500, "fixed", 220, 220, 0},
        {-5, "fixed", 220, 0, 220},
        {"10", "", 220, 22, 198},
    };
    for (const Case& c : cases) {
        const Json draft = {{"items", {line("chai", 2), line("lassi", 1)}},
                            {"discount", c.discount},
                            {"discountType", c.type}};
        const Json quote = NativeDemo::quote(draft);
        EXPECT_DOUBLE_EQ(number(quote["subtotal"]), c.subtotal) << c.discount;
        EXPECT_DOUBLE_EQ(number(quote["discountAmount"]), c.discountAmount) << c.discount;
        EXPECT_DOUBLE_EQ(number(quote["total"]), c.total) << c.discount;
        EXPECT_FALSE(quote.contains("taxAmount"));
        EXPECT_EQ(quote["items"][0],
                  Json({{"name", "Masala chai"}, {"qty", 2.0}, {"total", 120.0}}));
    }
    EXPECT_EQ(NativeDemo::money(198), "\u20B9198.00");
}

TEST(DemoOrders, NumberedFromTwoPaidWhenCollected) {
    NativeDemo demo;
    ScriptedPrompts prompts;
    demo.pos().setPrompts(&prompts);
    ASSERT_EQ(demo.orders().size(), 1u);
    EXPECT_EQ(demo.orders()[0]["orderId"], "DEMO-1");

    struct Sale {
        bool paid;
        const char* id;
        const char* payment;
    };
    for (const Sale& sale : {Sale{true, "DEMO-2", "Paid"}, Sale{false, "DEMO-3", "Unpaid"}}) {
        QCoro::waitFor(demo.pos().add(1)); // Masala dosa
        prompts.formAnswers = {Json{{"type", "Walk-in"}}};
        QCoro::waitFor(demo.pos().review());
        // Only a collected sale is given a payment form to answer.
        if (sale.paid)
            prompts.formAnswers = {Json{{"method", "cash"}, {"reference", ""}}};
        prompts.confirmAnswers = {true};
        QCoro::waitFor(demo.pos().place(sale.paid));
        EXPECT_EQ(demo.orders()[0]["orderId"], sale.id);
        EXPECT_EQ(demo.orders()[0]["payment"], sale.payment);
        EXPECT_EQ(demo.orders()[0]["status"], "New");
        // The second sale also totals 180, so placing the first one emptied the cart.
        EXPECT_DOUBLE_EQ(number(demo.orders()[0]["total"]), 180);
        EXPECT_EQ(prompts.notices.back(), QStringLiteral("Order %1 placed.").arg(sale.id));
    }
    EXPECT_EQ(demo.orders().size(), 3u);
}

TEST(DemoOrders, StatusAdvancesToCompletedAndStays) {
    NativeDemo demo;
    const char* expected[] = {"Preparing", "Ready", "Completed", "Completed"};
    for (const char* status : expected) {
        demo.advance("DEMO-1");
        EXPECT_EQ(demo.orders()[0]["status"], status);
    }
    EXPECT_EQ(NativeDemo::nextStatus("Cancelled"), "Cancelled");
    EXPECT_EQ(NativeDemo::advanceLabel("New"), "Start preparing");
    EXPECT_EQ(NativeDemo::advanceLabel("Preparing"), "Mark ready");
    EXPECT_EQ(NativeDemo::advanceLabel("Ready"), "Complete order");
}

TEST(DemoTabs, TitleFollowsTheTab) {
    NativeDemo demo;
    EXPECT_EQ(demo.title(), QStringLiteral("Demo · Home"));
    demo.setTab(3);
    EXPECT_EQ(demo.title(), QStringLiteral("Demo · Kitchen"));
    // There is no tab 7, so the request is ignored and tab 3 stays.
    demo.setTab(7);
    EXPECT_EQ(demo.tab(), 3);
}

} // namespace
} // namespace brovana::test
