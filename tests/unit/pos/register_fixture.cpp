/*
 * Supplies the register tests with canned operations, dialog answers and a sample catalogue. The
 * constructor wires the register's host callbacks to two coroutines that record what they were
 * given, optionally wait at a gate, then throw or answer from the fixture's fields. Dialogs are
 * answered from queues, so a whole pricing or placing run needs no user. Tests steer a run by
 * changing the fixture's fields before the call or while it is held.
 */
#include "register_fixture.h"

#include "core/api_exception.h"
#include "core/money.h"
#include "core/records.h"

#include <QCoro/QCoroSignal>

namespace brovana::test {

namespace {

// The draft is recorded before the wait, so a test can count requests that are still held. The
// failure and the answer are read after it, so they may still be changed while the gate is closed.
// The fixture must outlive the suspended coroutine, which uses it again on resuming.
QCoro::Task<Json> answerQuote(RegisterFixture* fixture, Json draft) {
    fixture->quotedDrafts.push_back(draft);
    // The gate remembers nothing: an open() emitted before this wait begins does not release it,
    // and a later request needs another open().
    if (fixture->hold)
        co_await qCoro(fixture->hold, &Gate::opened);
    if (fixture->failure)
        throw ApiException(*fixture->failure, 422);
    co_return fixture->quoteAnswer;
}

QCoro::Task<Json> answerPlace(RegisterFixture* fixture, Json draft, double total, Json payments) {
    fixture->placed.push_back({draft, total, payments});
    if (fixture->hold)
        co_await qCoro(fixture->hold, &Gate::opened);
    if (fixture->failure)
        throw ApiException(*fixture->failure, 422);
    co_return Json{{"orderId", fixture->orderId}};
}

} // namespace

// An empty queue and a queued nullopt both come back as a dismissed form. Nothing here suspends,
// so the caller gets its answer without the event loop running.
QCoro::Task<std::optional<Json>> ScriptedPrompts::editRecord(RecordFormRequest form) {
    forms.push_back(std::move(form));
    std::optional<Json> answer;
    if (!formAnswers.empty()) {
        answer = std::move(formAnswers.front());
        formAnswers.pop_front();
    }
    co_return answer;
}

// Title and text are kept as one "title|text" string for comparison, and the button labels are
// ignored. With no answer queued the reply is no.
QCoro::Task<bool> ScriptedPrompts::confirm(QString title, QString text, QString, QString) {
    confirmations.push_back(title + QStringLiteral("|") + text);
    bool answer = false;
    if (!confirmAnswers.empty()) {
        answer = confirmAnswers.front();
        confirmAnswers.pop_front();
    }
    co_return answer;
}

// The callbacks capture this, so the fixture must stay at the same address for as long as the
// register may call them. The sources callback keeps its own copy of the starting catalogue.
RegisterFixture::RegisterFixture(Json catalog, bool guestMode, Json initialDetails) {
    RegisterHost host;
    host.sources = [catalog] { return catalog; };
    host.onQuote = [this](Json draft) { return answerQuote(this, std::move(draft)); };
    host.onPlace = [this](Json draft, double total, Json payments) {
        return answerPlace(this, std::move(draft), total, std::move(payments));
    };
    host.onSplit = [this](const std::string& orderId) { splits.push_back(orderId); };
    host.money = [](const Json& amount) { return formatMoney("INR", number(amount)); };
    host.guestMode = guestMode;
    host.initialDetails = std::move(initialDetails);
    pos = std::make_unique<NativeRegister>(catalog, std::move(host));
    // The register gets a pointer to a member of the fixture. Since pos is declared last, it is
    // destroyed first, while the prompts still exist.
    pos->setPrompts(&prompts);
}

Json RegisterFixture::sampleCatalog() {
    const Json extras = {{"id", "extras"},
                         {"name", "Extras"},
                         {"options",
                          {{{"id", "cheese"}, {"name", "Extra cheese"}, {"price", 40}},
                           {{"id", "butter"}, {"name", "Extra butter"}, {"price", 25}}}}};
    // The numeric id is deliberate test data: the item sheet has to turn it into the text key
    // "addon_7".
    const Json dips = {{"id", 7},
                       {"name", "Dips"},
                       {"options", {{{"id", "mint"}, {"name", "Mint dip"}, {"price", 15}}}}};
    return {
        {"menu",
         {{{"id", "chai"}, {"name", "Masala chai"}, {"category", "Drinks"}, {"price", 60}},
          {{"id", "tikka"},
           {"name", "Paneer Tikka"},
           {"category", "Starters"},
           {"price", 240},
           {"variants",
            {{{"id", "half"}, {"name", "Half"}, {"price", 144}},
             {{"id", "full"}, {"name", "Full"}, {"price", 240}}}},
           {"addonGroups", {extras, dips}}},
          {{"id", "catch"},
           {"name", "Catch of the Day"},
           {"category", "Specials"},
           {"price", 550},
           {"variablePricing", true}},
          {{"id", "soup"},
           {"name", "Old soup"},
           {"category", "Soups"},
           {"price", 90},
           {"available", false}}}},
        {"combos",
         {{{"id", "thali"},
           {"name", "Veg Thali"},
           {"category", "Combos"},
           {"price", 320},
           {"groups",
            {{{"id", "main"},
              {"name", "Main"},
              {"options", {{{"itemId", "tikka"}}, {{"itemId", "gone"}}}}},
             {{"id", "bread"}, {"name", "Bread"}, {"options", {{{"itemId", "chai"}}}}}}}}}},
        {"diningOptions",
         {{{"name", "Dine-in"}, {"enabled", true}},
          {{"name", "Drive-thru"}, {"enabled", false}, {"isDefault", true}},
          {{"name", "Takeaway"}, {"isDefault", true}},
          {{"name", "Delivery"}}}},
        {"settings", {{"deliverySlots", {{{"name", "Lunch"}}, {{"name", "Dinner"}}}}}},
        {"paymentTypes", {{{"id", "cash"}, {"name", "Cash"}}, {{"id", "card"}, {"name", "Card"}}}}};
}

// Ids are compared as text, so a numeric id is found by its digits. The result indexes the whole
// menu, including unavailable dishes, and is -1 when nothing matches.
int RegisterFixture::position(const std::string& id) const {
    const Json& menu = pos->menu();
    for (std::size_t i = 0; i < menu.size(); ++i)
        if (label(menu[i]["id"]) == id)
            return static_cast<int>(i);
    return -1;
}

} // namespace brovana::test
