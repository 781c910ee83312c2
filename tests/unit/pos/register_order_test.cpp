/*
 * Takes orders through the register from the first tap to the placed order, with dialogs and
 * operations answered by the fixture. Adding dishes builds cart lines, review() sends the draft
 * for pricing, and place() needs that quote before it collects payment, asks for confirmation and
 * sends the order. Changing the cart drops the quote, so the tests call these steps in that order.
 * Form and confirmation answers are used up in sequence and must be queued before the call that
 * asks. The later tests hold an operation at a gate to see what happens in the middle of it.
 */
#include "core/records.h"
#include "register_fixture.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

// Runs the add to its end, including an item sheet if the dish opens one; its answer must already
// be queued, or the sheet counts as dismissed.
void addAndWait(RegisterFixture& f, const std::string& id) {
    QCoro::waitFor(f.pos->add(f.position(id)));
}

TEST(RegisterLines, TappingADishTwiceGivesTwoLines) {
    RegisterFixture f;
    addAndWait(f, "chai");
    addAndWait(f, "chai");
    const Json& lines = f.pos->lines();
    ASSERT_EQ(lines.size(), 2u);
    for (const Json& line : lines) {
        EXPECT_EQ(line["productId"], "chai");
        EXPECT_EQ(line["qty"], 1);
        EXPECT_EQ(line["price"], 60);
        EXPECT_FALSE(line.contains("addonIds")) << "a plain dish skips the sheet";
    }
    // Line ids are numbers that grow with each add. They are compared as integers because as text
    // "10" would sort before "9".
    EXPECT_NE(lines[0]["lineId"], lines[1]["lineId"]);
    EXPECT_LT(std::stoll(label(lines[0]["lineId"])), std::stoll(label(lines[1]["lineId"])));
    EXPECT_TRUE(f.prompts.forms.empty());
}

TEST(RegisterLines, ItemSheetBuildsVariantAddOnsAndComboSelections) {
    RegisterFixture f;
    // The answers are taken in the order of the adds below: tikka, thali, catch. The thali answer
    // leaves out the bread group, and the catch answer has an empty variant.
    f.prompts.formAnswers = {
        Json{{"qty", 2.0},
             {"variantId", "full"},
             {"addon_extras", {"butter", "cheese"}},
             {"addon_7", {"mint"}}},
        Json{{"qty", 1}, {"combo_main", {"tikka"}}},
        Json{{"qty", 0.25}, {"variantId", ""}},
    };
    addAndWait(f, "tikka");
    addAndWait(f, "thali");
    addAndWait(f, "catch");
    ASSERT_EQ(f.prompts.forms.size(), 3u);
    EXPECT_EQ(f.prompts.forms[0].title, "Paneer Tikka");
    EXPECT_EQ(f.prompts.forms[0].submitLabel, "Add to order");
    EXPECT_EQ(f.prompts.forms[0].initial, Json({{"qty", 1}}));

    const Json& lines = f.pos->lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["qty"], 2);
    EXPECT_EQ(lines[0]["variantId"], "full");
    // Choices from both add-on groups end up in one list: group by group, and in the order picked
    // within a group, so butter stays ahead of cheese.
    EXPECT_EQ(lines[0]["addonIds"], Json::parse(R"(["butter","cheese","mint"])"));
    EXPECT_FALSE(lines[0].contains("selections"));
    EXPECT_EQ(f.pos->lineSubtitle(lines[0]), "Full · Extra butter · Extra cheese · Mint dip");

    EXPECT_EQ(lines[1]["comboId"], "thali");
    EXPECT_FALSE(lines[1].contains("productId"));
    // A group without an answer is still listed, with an empty selection.
    EXPECT_EQ(lines[1]["selections"], Json::parse(R"({"main":["tikka"],"bread":[]})"));
    EXPECT_EQ(lines[1]["addonIds"], Json::array());
    EXPECT_EQ(f.pos->lineTitle(lines[1]), "Veg Thali");

    EXPECT_EQ(lines[2]["qty"], 0.25);
    // An empty variant choice is left out of the line instead of being stored as an empty string.
    EXPECT_FALSE(lines[2].contains("variantId"));
    EXPECT_EQ(lines[2]["price"], 550);
}

// No form answer is queued, so the sheet opens once and comes back dismissed.
TEST(RegisterLines, DismissedSheetAddsNothing) {
    RegisterFixture f;
    addAndWait(f, "tikka");
    EXPECT_EQ(f.prompts.forms.size(), 1u);
    EXPECT_TRUE(f.pos->lines().empty());
}

TEST(RegisterLines, QuantitiesAndRemoval) {
    RegisterFixture f;
    // Only the catch uses this answer, since the plain chai opens no sheet.
    f.prompts.formAnswers = {Json{{"qty", 0.5}}};
    addAndWait(f, "chai");
    addAndWait(f, "catch");
    // The ids are copied out as text because lines are addressed by id, and positions shift when a
    // line is removed.
    const std::string chai = label(f.pos->lines()[0]["lineId"]);
    const std::string half = label(f.pos->lines()[1]["lineId"]);
    f.pos->increase(chai);
    f.pos->increase(chai);
    EXPECT_EQ(f.pos->lines()[0]["qty"], 3);
    // Chai goes 1, 2, 3 and the catch adds 0.5, giving 3.5.
    EXPECT_DOUBLE_EQ(f.pos->totalQuantity(), 3.5);
    f.pos->reduce(half); // 0.5 - 1 is below zero: the line goes
    ASSERT_EQ(f.pos->lines().size(), 1u);
    // Two reductions take chai from 3 to 1; the third reaches zero and removes the line.
    f.pos->reduce(chai);
    f.pos->reduce(chai);
    EXPECT_EQ(f.pos->lines()[0]["qty"], 1);
    f.pos->reduce(chai);
    EXPECT_TRUE(f.pos->lines().empty());
}

// Before details are entered, the draft is filled with defaults. Afterwards the entered type,
// discount and notes win, while discountType, missing from the answer, still comes from the
// defaults. Without a customer name the summary says "Walk-in guest".
TEST(RegisterDraft, DefaultsFillOnlyWhatTheDetailsLack) {
    RegisterFixture f;
    addAndWait(f, "chai");
    const Json draft = f.pos->draft();
    EXPECT_EQ(draft["type"], "Takeaway");
    EXPECT_EQ(draft["notes"], "");
    EXPECT_EQ(draft["discount"], 0);
    EXPECT_EQ(draft["discountType"], "percentage");
    EXPECT_EQ(draft["items"], f.pos->lines());

    f.prompts.formAnswers = {Json{{"type", "Delivery"}, {"discount", 10}, {"notes", "No onion"}}};
    EXPECT_TRUE(QCoro::waitFor(f.pos->customerDetails()));
    EXPECT_EQ(f.prompts.forms[0].title, "Order details");
    EXPECT_EQ(f.prompts.forms[0].submitLabel, "Use details");
    const Json detailed = f.pos->draft();
    EXPECT_EQ(detailed["type"], "Delivery");
    EXPECT_EQ(detailed["discount"], 10);
    EXPECT_EQ(detailed["notes"], "No onion");
    EXPECT_EQ(detailed["discountType"], "percentage");
    EXPECT_EQ(f.pos->orderSummary(), "Delivery · Walk-in guest");
}

// The draft would show Takeaway by default, but that does not count as a chosen type: with empty
// details, review() opens the details form, and dismissing it ends the review before pricing.
TEST(RegisterReview, WithoutAnOrderTypeAsksForDetailsFirst) {
    RegisterFixture f;
    addAndWait(f, "chai");
    QCoro::waitFor(f.pos->review()); // details dismissed: nothing is priced
    EXPECT_EQ(f.prompts.forms.size(), 1u);
    EXPECT_TRUE(f.quotedDrafts.empty());
    EXPECT_FALSE(f.pos->quote());

    f.prompts.formAnswers = {Json{{"type", "Takeaway"}, {"customerName", "Asha"}}};
    QCoro::waitFor(f.pos->review());
    ASSERT_EQ(f.quotedDrafts.size(), 1u);
    EXPECT_EQ(f.quotedDrafts[0]["customerName"], "Asha");
    ASSERT_TRUE(f.pos->quote());
    EXPECT_EQ((*f.pos->quote())["total"], 126);
    EXPECT_FALSE(f.pos->quoteIsEstimate());

    // Any change to the cart or details makes the quote stale.
    f.pos->increase(label(f.pos->lines()[0]["lineId"]));
    EXPECT_FALSE(f.pos->quote());
}

TEST(RegisterReview, OfflineEstimateAndFailure) {
    // A type given in the initial details lets review() go straight to pricing without a form.
    RegisterFixture f(RegisterFixture::sampleCatalog(), false, {{"type", "Dine-in"}});
    addAndWait(f, "chai");
    f.quoteAnswer["estimate"] = true;
    QCoro::waitFor(f.pos->review());
    EXPECT_TRUE(f.pos->quoteIsEstimate());

    addAndWait(f, "chai");
    // The failure is set after the first review, so only the second one fails. It leaves both
    // lines in the cart and releases the busy state, so work can go on.
    f.failure = "An item is not available offline.";
    QCoro::waitFor(f.pos->review());
    EXPECT_EQ(f.pos->error(), "An item is not available offline.");
    EXPECT_EQ(f.pos->lines().size(), 2u);
    EXPECT_FALSE(f.pos->busy());
    addAndWait(f, "chai");
    EXPECT_EQ(f.pos->error(), "") << "the next add clears the message";
}

// The total of 126 is the fixture's canned quote and does not depend on the cart: six chai at 60
// would come to 360. What is checked is that the quoted total reaches the confirmation, the
// payment and the placed order unchanged.
TEST(RegisterPlace, WithAndWithoutPayment) {
    struct Case {
        bool paid;
        const char* confirmation;
        Json payments;
    };
    const Case cases[] = {
        {true,
         "Confirm order|2 order lines · INR 126.00\nRecord the selected payment and send to "
         "kitchen.",
         Json::parse(R"([{"method":"card","reference":"T-9","amount":126}])")},
        {false, "Confirm order|2 order lines · INR 126.00\nPlace the order with payment due.",
         Json::array()},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps cart, recorded calls and last placed order from leaking
        // into the next one.
        RegisterFixture f(RegisterFixture::sampleCatalog(), false,
                          {{"type", "Dine-in"}, {"table", "T2"}});
        addAndWait(f, "chai");
        addAndWait(f, "chai");
        const std::string first = label(f.pos->lines()[0]["lineId"]);
        for (int i = 0; i < 2; ++i) {
            f.pos->increase(first);
            f.pos->increase(label(f.pos->lines()[1]["lineId"]));
        }
        QCoro::waitFor(f.pos->place(c.paid)); // no quote yet: nothing happens
        EXPECT_TRUE(f.prompts.forms.empty());
        QCoro::waitFor(f.pos->review());
        // The draft is saved before placing because a successful order empties the cart and
        // details it is built from.
        const Json draft = f.pos->draft();

        // The payment form supplies just the method and reference; the amount in the expected
        // payment is the quoted total.
        if (c.paid)
            f.prompts.formAnswers = {Json{{"method", "card"}, {"reference", "T-9"}}};
        f.prompts.confirmAnswers = {true};
        QCoro::waitFor(f.pos->place(c.paid));
        if (c.paid) {
            ASSERT_EQ(f.prompts.forms.size(), 1u);
            EXPECT_EQ(f.prompts.forms[0].title, "Collect INR 126.00");
            EXPECT_EQ(f.prompts.forms[0].submitLabel, "Confirm collection");
        }
        // Two lines of three each are announced as two order lines.
        ASSERT_EQ(f.prompts.confirmations.size(), 1u);
        EXPECT_EQ(f.prompts.confirmations[0].toStdString(), c.confirmation);
        ASSERT_EQ(f.placed.size(), 1u);
        EXPECT_EQ(f.placed[0].draft, draft);
        EXPECT_DOUBLE_EQ(f.placed[0].expectedTotal, 126);
        EXPECT_EQ(f.placed[0].payments, c.payments);

        EXPECT_TRUE(f.pos->lines().empty());
        EXPECT_FALSE(f.pos->quote());
        EXPECT_EQ(f.pos->details(), Json::object()) << "the preset table is not kept";
        EXPECT_EQ(f.pos->lastPlaced(), "ord-1001");
        EXPECT_EQ(f.prompts.notices,
                  std::vector<QString>{QStringLiteral("Order ord-1001 placed.")});
        // An order sent with payment due can have its bill split; a paid one cannot.
        EXPECT_EQ(f.pos->canSplitLastPlaced(), !c.paid);
        // Called in both cases on purpose: after a paid order it must do nothing, so no split is
        // recorded.
        f.pos->splitLastPlaced();
        EXPECT_EQ(f.splits,
                  c.paid ? std::vector<std::string>{} : std::vector<std::string>{"ord-1001"});
    }
}

// Both ways of backing out are tried on the same order. The first ends at the payment form, the
// second at the confirmation, and afterwards cart and quote are still there, so placing can be
// tried again without another review.
TEST(RegisterPlace, BackOrDismissedPaymentPlacesNothing) {
    RegisterFixture f(RegisterFixture::sampleCatalog(), false, {{"type", "Dine-in"}});
    addAndWait(f, "chai");
    QCoro::waitFor(f.pos->review());
    QCoro::waitFor(f.pos->place(true)); // payment form dismissed
    f.prompts.confirmAnswers = {false};
    QCoro::waitFor(f.pos->place(false)); // "Back"
    EXPECT_TRUE(f.placed.empty());
    EXPECT_EQ(f.pos->lines().size(), 1u);
    EXPECT_TRUE(f.pos->quote());
}

TEST(RegisterPlace, FailureKeepsCartAndQuote) {
    RegisterFixture f(RegisterFixture::sampleCatalog(), false, {{"type", "Dine-in"}});
    addAndWait(f, "chai");
    QCoro::waitFor(f.pos->review());
    // Set only after the review, so that pricing succeeds and the failure strikes while placing.
    f.failure = "Wait for the current change to finish.";
    f.prompts.confirmAnswers = {true};
    QCoro::waitFor(f.pos->place(false));
    EXPECT_EQ(f.pos->error(), "Wait for the current change to finish.");
    EXPECT_EQ(f.pos->lines().size(), 1u);
    EXPECT_TRUE(f.pos->quote());
    EXPECT_EQ(f.pos->details()["type"], "Dine-in");
    EXPECT_TRUE(f.prompts.notices.empty());
}

// Holds first the pricing and then the placing at the gate, and tries to change the order in
// between. The gate affects these two operations only, so adding the first dish finishes normally.
TEST(RegisterBusy, NothingChangesTheOrderWhilePricingOrPlacing) {
    RegisterFixture f(RegisterFixture::sampleCatalog(), false, {{"type", "Dine-in"}});
    Gate gate;
    f.hold = &gate;
    addAndWait(f, "chai");
    const std::string line = label(f.pos->lines()[0]["lineId"]);
    // A QCoro task starts running when called, so the review has already recorded its draft and is
    // waiting at the gate when busy() is checked. The task is kept so it can be awaited later.
    auto pricing = f.pos->review();
    EXPECT_TRUE(f.pos->busy());

    // These calls must return at once without effect; one that waited for the gate would block
    // here, since nothing opens it until later.
    addAndWait(f, "chai");
    f.pos->increase(line);
    f.pos->reduce(line);
    f.pos->switchPane(NativeRegister::Pane::Order);
    EXPECT_FALSE(QCoro::waitFor(f.pos->customerDetails()));
    QCoro::waitFor(f.pos->review());
    EXPECT_EQ(f.pos->lines().size(), 1u);
    EXPECT_EQ(f.pos->lines()[0]["qty"], 1);
    EXPECT_EQ(f.pos->pane(), NativeRegister::Pane::Menu);
    EXPECT_EQ(f.quotedDrafts.size(), 1u);
    EXPECT_TRUE(f.prompts.forms.empty());

    gate.open();
    QCoro::waitFor(std::move(pricing));
    EXPECT_FALSE(f.pos->busy());
    EXPECT_TRUE(f.pos->quote());

    // Two confirmations are queued so that a second press, if it got through, would be accepted
    // and placed. A single order is then proof that the press was ignored and not merely refused.
    f.prompts.confirmAnswers = {true, true};
    auto placing = f.pos->place(false);
    EXPECT_TRUE(f.pos->busy());
    QCoro::waitFor(f.pos->place(false)); // a second press is ignored
    EXPECT_EQ(f.placed.size(), 1u);
    // The first open() released the pricing only; placing waits for a new signal.
    gate.open();
    QCoro::waitFor(std::move(placing));
    EXPECT_FALSE(f.pos->busy());
    EXPECT_TRUE(f.pos->lines().empty());
}

// The register is destroyed while its review is suspended, but the fixture and gate live on, so
// the held quote can still finish. The review must then end without touching the destroyed
// register, and waiting for the task must return.
TEST(RegisterLifetime, ResultsAfterTheRegisterIsGoneAreDropped) {
    RegisterFixture f(RegisterFixture::sampleCatalog(), false, {{"type", "Dine-in"}});
    Gate gate;
    f.hold = &gate;
    addAndWait(f, "chai");
    auto pricing = f.pos->review();
    f.pos.reset();
    gate.open();
    QCoro::waitFor(std::move(pricing));
    EXPECT_EQ(f.quotedDrafts.size(), 1u);
}

} // namespace
} // namespace brovana::test
