/*
 * Drives the commands a user can give on a page, from the form that opens to the request that
 * reaches the server. The fixture opens a workspace on one page, and RecordCommands gets its forms
 * from a Person, who fills in a real RecordForm and submits or cancels it. Tests set the person's
 * behaviour and the server's answer first, run one command to its end, then compare the recorded
 * forms, the posted JSON and the notices. What a form offers depends on the page, on the role in
 * the session and on the record being edited.
 */
#include "core/api_exception.h"
#include "core/records.h"
#include "model/page_catalogue.h"
#include "records/commands/record_commands.h"
#include "support/task_outcome.h"
#include "workspace_fixture.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QSignalSpy>

namespace brovana {
namespace {

using namespace test;

// Stands in for the person at the form: records every form opened, lets `fill` type into it
// through the real form controller and submits it up to `attempts` times (as long as it stays
// open); `between` runs between two attempts.
struct Person {
    std::vector<RecordFormRequest> opened;
    std::vector<QString> errors;
    std::function<void(RecordForm&)> fill;
    std::function<void()> between;
    int attempts = 1;
    bool cancel = false;

    // The returned function keeps a pointer to this person, so the person must stay alive and in
    // place for as long as the commands may open forms.
    OpenForm opener() {
        return [this](RecordFormRequest request) { return answer(this, std::move(request)); };
    }
    // Static, with the person passed as a parameter, because a coroutine copies its parameters
    // into its own frame. A coroutine lambda would instead reach its captures through the lambda
    // object, which may be gone when the coroutine resumes.
    static QCoro::Task<std::optional<Json>> answer(Person* person, RecordFormRequest request) {
        // Stored as a copy, since the form takes over the request on the next line.
        person->opened.push_back(request);
        RecordForm form(std::move(request));
        if (person->cancel) {
            form.cancel();
            co_return form.result();
        }
        if (person->fill)
            person->fill(form);
        // A submit that succeeds finishes the form and ends the loop early; a failed one leaves it
        // open for the next attempt. With the default of one attempt, a failed form is simply left
        // and its result returned.
        for (int attempt = 0; attempt < person->attempts && !form.isFinished(); ++attempt) {
            if (attempt > 0 && person->between)
                person->between();
            co_await form.submit();
            if (form.error())
                person->errors.push_back(*form.error());
        }
        co_return form.result();
    }
};

class RecordCommandsTest : public WorkspaceTest {
protected:
    // Sets the role both in the session and in the user the server reports, before the workspace
    // opens, so the two agree from the start. The page check makes sure the role was really let
    // onto that page. The function returns void because the ASSERT macros need that.
    void openOn(std::string page, const char* role = "cashier") {
        (*session)["user"]["role"] = role;
        serverUser["role"] = role;
        workspace = openSending(page);
        ASSERT_TRUE(workspace->page());
        ASSERT_EQ(workspace->page()->id, page);
        commands = std::make_unique<RecordCommands>(*workspace, person.opener());
    }

    // Members are destroyed in reverse order: the commands go first, then the workspace they act
    // on, and the person who answers their forms last.
    Person person;
    std::unique_ptr<NativeWorkspace> workspace;
    std::unique_ptr<RecordCommands> commands;
};

TEST_F(RecordCommandsTest, APaymentSendsOneEntryOfTheAmount) {
    openOn("orders", "restaurant_admin");
    QSignalSpy notices(workspace.get(), &NativeWorkspace::noticeRequested);
    // A payment is confirmed only by an answer that names the paid order.
    commandAnswer = envelope("out-main");
    (*commandAnswer)["result"] = {{"orderId", "o-1"}};
    person.fill = [](RecordForm& form) {
        form.setValue("method", "card");
        form.setText("reference", QStringLiteral(" R-9 "));
    };
    // What is left to pay is 500 - 200 = 300, which is the amount in both the form's title and the
    // payment sent.
    const Json order = {{"id", "o-1"}, {"status", "Ready"}, {"total", 500}, {"paidAmount", 200}};
    const auto actions = commands->rowActions(order);
    const auto collect =
        std::ranges::find(actions, RowActionKind::CollectPayment, &RowAction::kind);
    ASSERT_NE(collect, actions.end());
    test::run(commands->perform(*collect, order));

    ASSERT_EQ(person.opened.size(), 1u);
    EXPECT_EQ(person.opened[0].title, QStringLiteral("Collect USD 300.00"));
    const auto sent = posts("/api/restaurant");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(atPath(sent[0].json(), "command"), "order.pay");
    // The person gives only the method and the reference; the amount comes from the order. The
    // blanks around " R-9 " are trimmed.
    EXPECT_EQ(atPath(sent[0].json(), "data"), Json::parse(R"({"orderId": "o-1",
                              "payments": [{"method": "card", "reference": "R-9", "amount": 300}]})"));
    EXPECT_EQ(person.errors, std::vector<QString>{});
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("Payment recorded."));
}

// Splitting is left to the view: the command only passes the whole order on with a signal, so no
// form is opened and nothing is posted.
TEST_F(RecordCommandsTest, SplitBillAsksTheViewToOpenTheSplitOfTheOrderAndSendsNothing) {
    openOn("orders", "restaurant_admin");
    QSignalSpy requests(workspace.get(), &NativeWorkspace::splitBillRequested);
    const Json order = {{"id", "o-1"}, {"status", "New"}, {"total", 500}, {"paidAmount", 200}};
    const auto actions = commands->rowActions(order);
    const auto split = std::ranges::find(actions, RowActionKind::SplitBill, &RowAction::kind);
    ASSERT_NE(split, actions.end());
    EXPECT_EQ(split->label, "Split bill");
    test::run(commands->perform(*split, order));

    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0][0].value<Json>(), order);
    EXPECT_TRUE(person.opened.empty());
    EXPECT_TRUE(posts("/api/restaurant").empty());
}

TEST_F(RecordCommandsTest, AddingAReservationSendsTheValuesAndToday) {
    openOn("reservations", "restaurant_admin");
    person.fill = [](RecordForm& form) {
        form.setText("name", QStringLiteral("Asha"));
        form.setText("phone", QStringLiteral("+91 98000 00000"));
        form.setText("party", QStringLiteral("4"));
        form.setText("start", QStringLiteral("2025-03-01T14:30Z"));
    };
    test::run(commands->edit());
    ASSERT_EQ(person.opened.size(), 1u);
    EXPECT_EQ(person.opened[0].title, QStringLiteral("Add Reservations"));
    const auto sent = posts("/api/restaurant");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(atPath(sent[0].json(), "command"), "reservation.create");
    // The form's text is turned into typed values: party "4" becomes the number 4 and the start is
    // written out with seconds and milliseconds. The notes were never filled in and are sent as an
    // empty text, and the date is added although the person did not enter one.
    const Json expected = {{"date", QDate::currentDate().toString(Qt::ISODate).toStdString()},
                           {"name", "Asha"},
                           {"phone", "+91 98000 00000"},
                           {"party", 4},
                           {"start", "2025-03-01T14:30:00.000Z"},
                           {"notes", ""}};
    EXPECT_EQ(atPath(sent[0].json(), "data"), expected);
}

TEST_F(RecordCommandsTest, TheStaffFormGoesToTheSessionEndpoint) {
    openOn("settings/staff", "restaurant_admin");
    QSignalSpy notices(workspace.get(), &NativeWorkspace::noticeRequested);
    person.fill = [](RecordForm& form) {
        form.setText("name", QStringLiteral("Ravi"));
        form.setText("email", QStringLiteral("ravi@example.test"));
        form.setText("password", QStringLiteral("secret-1"));
        // Adds out-bar to the outlet already ticked when the form opened, which is why both
        // outlets are sent below.
        form.toggleChoice("outletIds", "out-bar");
    };
    test::run(commands->edit());
    ASSERT_EQ(person.opened.size(), 1u);
    EXPECT_EQ(person.opened[0].title, QStringLiteral("Add staff"));
    std::vector<RecordedRequest> sent;
    // Picks out the save by its action, so other posts to the same endpoint don't disturb the
    // count.
    for (const auto& request : posts("/api/session"))
        if (atPath(request.json(), "action") == "user.save")
            sent.push_back(request);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("X-Outlet-Id"), "out-main");
    const Json body = sent[0].json();
    EXPECT_EQ(body["action"], "user.save");
    // The role and the active switch were not touched by the person; they come from the form's
    // starting values.
    EXPECT_EQ(body["role"], "staff");
    EXPECT_EQ(body["active"], true);
    EXPECT_EQ(body["outletIds"], Json::parse(R"(["out-main", "out-bar"])"));
    EXPECT_EQ(body["permissions"].size(), 8u) << "the staff role's default permissions";
    EXPECT_TRUE(posts("/api/restaurant").empty());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("Staff saved."));

    // Editing another member asks for the password only optionally.
    person.cancel = true;
    test::run(commands->edit(Json{{"id", "u-2"}, {"name", "Old"}}));
    ASSERT_EQ(person.opened.size(), 2u);
    EXPECT_EQ(person.opened[1].title, QStringLiteral("Edit staff"));
    EXPECT_EQ(person.opened[1].fields[2]["label"], "New password (optional)");
    EXPECT_EQ(person.opened[1].fields[2]["required"], false);
    EXPECT_EQ(person.opened[1].initial["name"], "Old");
}

// Two forms whose starting values are worked out instead of fixed: a stocktake lists the stock
// items with the counted amount set to the expected one, here 5 and 5, and the form for a new
// restaurant depends on who is adding it.
TEST_F(RecordCommandsTest, CatalogueFormsStartFromThePageData) {
    openOn("stocktake", "restaurant_admin");
    person.cancel = true;
    test::run(commands->edit());
    ASSERT_EQ(person.opened.size(), 1u);
    EXPECT_EQ(person.opened[0].initial["lines"],
              Json::parse(R"([{"itemId": "i1", "expected": 5, "counted": 5}])"));

    // A restaurant owner adding a restaurant names no owner and becomes it.
    const std::vector<NativePage> catalogue = nativePages(workspace->configuration());
    // The page is taken from the full catalogue and navigated to directly, so the same workspace
    // can be tried under three roles.
    const auto platform = std::ranges::find(catalogue, "platform/restaurants", &NativePage::id);
    ASSERT_NE(platform, catalogue.end());
    for (const char* role : {"restaurant_admin", "sales_person", "superadmin"}) {
        SCOPED_TRACE(role);
        (*session)["user"]["role"] = role;
        workspace->navigate(*platform);
        // Forget the previous role's form, so that index 0 is the one opened for this role.
        person.opened.clear();
        test::run(commands->edit());
        ASSERT_EQ(person.opened.size(), 1u);
        std::vector<std::string> keys;
        for (const Json& descriptor : person.opened[0].fields)
            keys.push_back(label(descriptor["key"]));
        const Json& initial = person.opened[0].initial;
        if (std::string_view(role) == "superadmin") {
            EXPECT_EQ(keys.size(), 7u);
            EXPECT_EQ(initial["createAdmin"], true) << "the page's defaults";
        } else {
            EXPECT_EQ(std::ranges::count(keys, "adminEmail"), 0);
            EXPECT_EQ(initial["createAdmin"], false);
            // The comparison with a bool means exactly one adminId field for a sales person and
            // none for a restaurant admin.
            EXPECT_EQ(std::ranges::count(keys, "adminId"),
                      std::string_view(role) == "sales_person");
            // The restaurant admin has no such field but does have the value among the form's
            // starting data, while the sales person has the field and starts without a value.
            EXPECT_EQ(initial.contains("adminId"), std::string_view(role) == "restaurant_admin");
        }
    }
}

// The first submit meets a dropped connection, the second goes through. The form stays open in
// between with what was typed, and both submits count as one change.
TEST_F(RecordCommandsTest, ADroppedConnectionKeepsTheFormAndSendsTheChangeOnce) {
    openOn("inventory", "restaurant_admin");
    person.fill = [](RecordForm& form) {
        form.setText("quantity", QStringLiteral("-2"));
        form.setText("reason", QStringLiteral("Spilled"));
    };
    person.attempts = 2;
    // The connection comes back after the first failure and before the second submit.
    person.between = [this] { dropRestaurant = false; };
    dropRestaurant = true;
    const Json item = {{"id", "i1"}, {"name", "Rice"}};
    const auto actions = commands->rowActions(item);
    const auto adjust = std::ranges::find(actions, "Adjust stock", &RowAction::label);
    ASSERT_NE(adjust, actions.end());
    test::run(commands->perform(*adjust, item));

    ASSERT_EQ(person.errors.size(), 1u);
    EXPECT_EQ(person.errors[0].toStdString(), messages::couldNotConnect);
    // The HTTP layer may send a request again on a dropped connection: every attempt carries the
    // one key of this change, so the server applies it once.
    const auto sent = posts("/api/restaurant");
    // At least two, not exactly two, because of those possible repeats.
    ASSERT_GE(sent.size(), 2u);
    for (const auto& attempt : sent)
        EXPECT_EQ(attempt.header("Idempotency-Key"), sent[0].header("Idempotency-Key"));
    // The quantity typed as "-2" is sent as a number, and itemId is taken from the row the action
    // was performed on.
    EXPECT_EQ(sent.back().json(), Json::parse(R"({"command": "stock.adjust", "revision": 7,
        "data": {"quantity": -2, "reason": "Spilled", "itemId": "i1"}})"));
    // Once the second submit has gone through, nothing may be left waiting to be sent or marked as
    // refused, or the stock could be changed again later.
    EXPECT_TRUE(changes.listPending().empty());
    EXPECT_TRUE(changes.listRejected().empty());
}

// A refusal by the server is shown word for word in the form, which has no fields here. The
// workspace must also stop being busy after a failure.
TEST_F(RecordCommandsTest, AnUnknownCommandIsShownInTheForm) {
    openOn("orders");
    commandStatus = 400;
    commandError = "Unknown command \"order.teleport\".";
    person.attempts = 1;
    test::run(commands->action("Teleport", "order.teleport", Json::array(), {{"orderId", "o-1"}}));
    ASSERT_EQ(person.errors.size(), 1u);
    EXPECT_EQ(person.errors[0], QString::fromStdString(commandError));
    EXPECT_FALSE(workspace->busy());
}

} // namespace
} // namespace brovana

namespace brovana {
namespace {

// The form starts from the outlet's stored settings, not only from the fields of this page. The
// currency has no field here, yet it is in the starting values and is sent back with the rest, so
// saving receipts does not lose it.
TEST_F(RecordCommandsTest, SettingsAreEditedOverTheOutletSettings) {
    openOn("settings/receipts", "restaurant_admin");
    // No receipt setting is stored yet, so each field of the page is listed with null instead of
    // being left out.
    EXPECT_EQ(settingsDetails(*workspace->page(), workspace->pageData()),
              Json::parse(R"({"receiptHeader": null, "receiptFooter": null, "showTaxBreakup": null,
                              "printKitchenTickets": null, "receiptCopies": null})"));
    QSignalSpy notices(workspace.get(), &NativeWorkspace::noticeRequested);
    person.fill = [](RecordForm& form) {
        form.setText("receiptFooter", QStringLiteral("Thank you!"));
        form.setValue("showTaxBreakup", true);
    };
    test::run(commands->editSettings());
    ASSERT_EQ(person.opened.size(), 1u);
    EXPECT_EQ(person.opened[0].title, QStringLiteral("Receipts"));
    EXPECT_EQ(person.opened[0].initial, Json::parse(R"({"currency": "USD"})"));
    const auto sent = posts("/api/restaurant");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(atPath(sent[0].json(), "command"), "settings.save");
    const Json data = atPath(sent[0].json(), "data");
    EXPECT_EQ(data["category"], "receipts");
    EXPECT_EQ(data["values"]["currency"], "USD");
    EXPECT_EQ(data["values"]["receiptFooter"], "Thank you!");
    EXPECT_EQ(data["values"]["showTaxBreakup"], true);
    // A switch nobody touched is sent as false, not left out.
    EXPECT_EQ(data["values"]["printKitchenTickets"], false);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("Settings saved."));
}

// A field's key may be any JSON value: an object is named by its JSON text and the number 5
// becomes "5", which then finds the setting of that name. "stray" is not a field description and
// is skipped. If the settings are not an object, the same keys come back, each with null.
TEST(SettingsDetails, KeysThatAreNotTextAreWrittenAsJson) {
    NativePage page;
    page.fields = Json::parse(R"([{"key": "a"}, {"key": {"x": 1}}, {"key": 5}, "stray"])");
    const Json data = {{"settings", {{"a", 1}, {"5", "five"}}}};
    EXPECT_EQ(settingsDetails(page, data),
              Json::parse(R"({"a": 1, "{\"x\":1}": null, "5": "five"})"));
    EXPECT_EQ(settingsDetails(page, {{"settings", "broken"}}),
              Json::parse(R"({"a": null, "{\"x\":1}": null, "5": null})"));
}

} // namespace
} // namespace brovana

namespace brovana {
namespace {

// Opens the menu form twice, once empty and once for an existing dish, and cancels both times, as
// only the starting values matter.
TEST_F(RecordCommandsTest, ResourceFormsStartWithTheirSwitches) {
    openOn("menu", "restaurant_admin");
    person.cancel = true;
    test::run(commands->edit());
    test::run(commands->edit(Json{{"id", "m1"}, {"name", "Dosa"}, {"available", false}}));
    ASSERT_EQ(person.opened.size(), 2u);
    EXPECT_EQ(person.opened[0].title, QStringLiteral("Add menu"));
    EXPECT_EQ(person.opened[1].title, QStringLiteral("Edit menu"));
    EXPECT_EQ(person.opened[0].fields, workspace->resourceFields());
    for (const Json& descriptor : workspace->resourceFields()) {
        if (label(descriptor["type"]) != "checkbox")
            continue;
        const std::string key = label(descriptor["key"]);
        // A new record starts with these three switches on and with the other checkboxes off.
        const bool on = key == "available" || key == "enabled" || key == "active";
        EXPECT_EQ(person.opened[0].initial[key], on) << key;
    }
    EXPECT_EQ(person.opened[1].initial["available"], false) << "the record's own value wins";
    EXPECT_EQ(person.opened[1].initial["name"], "Dosa");
}

// Replying and resolving share one function, chosen by the last argument. Both post to the support
// endpoint, and the answer replaces the page's data without a separate reload.
TEST_F(RecordCommandsTest, TicketRepliesGoToSupportAndBecomeThePageData) {
    openOn("orders");
    person.fill = [](RecordForm& form) { form.setText("message", QStringLiteral("On it.")); };
    test::run(commands->replyToTicket(Json{{"id", "t-7"}, {"status", "Open"}}, false));
    // The second form is submitted just as it opens, so only the action and the ticket's id are
    // sent.
    person.fill = nullptr;
    test::run(commands->replyToTicket(Json{{"id", "t-7"}}, true));
    const auto sent = posts("/api/support");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].json(),
              Json::parse(R"({"message": "On it.", "action": "reply", "id": "t-7"})"));
    EXPECT_EQ(sent[1].json(), Json::parse(R"({"action": "resolve", "id": "t-7"})"));
    EXPECT_EQ(person.opened[1].title, QStringLiteral("Resolve ticket"));
    EXPECT_EQ(workspace->pageResponse(), Json::parse(R"({"tickets": []})"));
    EXPECT_FALSE(workspace->busy());
}

} // namespace
} // namespace brovana
