/*
 * Covers what the workspace derives for its pages and forms: page data by source, record titles,
 * money, permissions, endpoints, choice lists, history and signals to the view. The first two
 * tests call static or free functions and need no server. The others use the fixture, and skip
 * initialize() where the session or the page list alone decides the result. Calls such as
 * navigate() and guestMenuClosed() begin their loads without being awaited, so those tests look
 * only at what changes immediately.
 */
#include "model/page_catalogue.h"
#include "workspace/page_data.h"
#include "workspace_fixture.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>

using namespace brovana;
using namespace brovana::test;

// The source decides which member of the answer becomes the page data. "restaurant" uses `db` and
// takes users from the top level, so the "stale" list inside `db` stays in the data but is not
// served as users. "platform" uses `state`, "academy" passes `videos` on as `lessons`, and
// "support" keeps the whole answer. A member of the wrong type, such as `db` being 3, gives an
// empty object or list. Sources other than "restaurant" have a null users pointer, which is
// different from an empty list.
TEST(PageData, DerivedFromTheAnswerBySource) {
    const struct {
        const char* source;
        const char* answer;
        const char* data;
        const char* users;
    } cases[] = {
        {"restaurant",
         R"({"db": {"orders": [], "users": ["stale"]}, "users": [{"id": "u1"}], "outletId": "o"})",
         R"({"orders": [], "users": ["stale"]})", R"([{"id": "u1"}])"},
        {"restaurant", R"({"db": 3, "users": {}})", "{}", "[]"},
        {"platform", R"({"state": {"leads": []}, "x": 1})", R"({"leads": []})", nullptr},
        {"platform", R"({"state": []})", "{}", nullptr},
        {"academy", R"({"videos": [{"id": "v"}]})", R"({"lessons": [{"id": "v"}]})", nullptr},
        {"academy", "{}", R"({"lessons": []})", nullptr},
        {"support", R"({"tickets": [1]})", R"({"tickets": [1]})", nullptr},
    };
    for (const auto& c : cases) {
        const auto answer = std::make_shared<const Json>(Json::parse(c.answer));
        const PageData page = pageDataFor(c.source, answer);
        EXPECT_EQ(*page.data, Json::parse(c.data)) << c.source << " " << c.answer;
        if (c.users)
            EXPECT_EQ(*page.users, Json::parse(c.users)) << c.source << " " << c.answer;
        else
            EXPECT_EQ(page.users, nullptr) << c.source << " " << c.answer;
    }
    // A restaurant's records are read where the answer holds them, not copied.
    const auto outlet = std::make_shared<const Json>(
        Json::parse(R"({"db": {"orders": [{"id": "o1"}]}, "users": [{"id": "u1"}]})"));
    const PageData page = pageDataFor("restaurant", outlet);
    // Addresses are compared because equal contents would also pass for a copy.
    EXPECT_EQ(page.data.get(), &(*outlet)["db"]);
    EXPECT_EQ(page.users.get(), &(*outlet)["users"]);
}

TEST(Title, FirstPresentNamingMember) {
    // The rows fix the precedence: `name` wins over `title`, `subject` over `id`, and `restaurant`
    // over `customerName`. A null member counts as absent, so the invoice id is used, and a number
    // is turned into text. Records without a naming member, and values that are not objects,
    // become "Record".
    const std::pair<const char*, const char*> cases[] = {
        {R"({"id": 7, "title": "T", "name": "N"})", "N"},
        {R"({"id": 7, "subject": "Help"})", "Help"},
        {R"({"customerName": "Ann", "restaurant": "Bistro"})", "Bistro"},
        {R"({"id": 42})", "42"},
        {R"({"name": null, "invoiceId": "INV-1"})", "INV-1"},
        {R"({"status": "Open"})", "Record"},
        {R"([1, 2])", "Record"},
    };
    for (const auto& [record, expected] : cases)
        EXPECT_EQ(NativeWorkspace::title(Json::parse(record)), expected) << record;
}

TEST_F(WorkspaceTest, MoneyUsesTheOutletCurrencyAndReadsAmountsLeniently) {
    auto workspace = makeWorkspace("orders");
    // Before initialize() no outlet is loaded and INR is used; afterwards the outlet's own
    // currency, USD, applies.
    EXPECT_EQ(workspace->money(Json()), "INR 0.00");
    EXPECT_EQ(workspace->money(12.5), "INR 12.50");
    QCoro::waitFor(workspace->initialize());
    EXPECT_EQ(workspace->money(Json()), "USD 0.00");
    EXPECT_EQ(workspace->money("12.5"), "USD 12.50");
    // Text that is not a number counts as zero instead of raising an error, while "12.5" above is
    // read as an amount.
    EXPECT_EQ(workspace->money("twelve"), "USD 0.00");
}

TEST_F(WorkspaceTest, CanFollowsTheSessionUser) {
    auto workspace = makeWorkspace();
    EXPECT_TRUE(workspace->can("orders"));
    EXPECT_FALSE(workspace->can("refund"));
    (*session)["user"]["role"] = "restaurant_admin";
    // The role alone grants this, as the permission list was not changed. The session is read at
    // each call, so no reload is needed.
    EXPECT_TRUE(workspace->can("refund"));
    (*session)["user"].erase("role");
    (*session)["user"].erase("permissions");
    // With neither a role nor a permission list the answer is a refusal, not an exception.
    EXPECT_FALSE(workspace->can("orders"));
}

TEST_F(WorkspaceTest, EndpointsBySource) {
    auto workspace = makeWorkspace();
    const auto pages = nativePages(Json::object());
    const std::pair<const char*, const char*> cases[] = {
        {"platform/health", "/api/platform/health"},
        {"platform/leads", "/api/platform"},
        {"platform/tasks/board", "/api/platform"},
        {"customer", "/api/customer/restaurants?page=3&limit=50"},
        {"customer/orders", "/api/customer/orders?page=3&limit=50"},
        {"support", "/api/support"},
        {"academy", "/api/academy"},
        {"connections", "/api/integrations"},
        {"backup", "/api/backup"},
        {"platform/discovery", "/api/platform/maps"},
        {"orders", "/api/restaurant"},
        {"account", "/api/restaurant"},
    };
    // The index counts from zero and the query from one, so 2 becomes page=3. Only the two
    // customer endpoints carry it.
    workspace->setPageIndex(2);
    for (const auto& [id, path] : cases) {
        const auto page = std::ranges::find(pages, std::string_view(id), &NativePage::id);
        // Stops the test before an end iterator is dereferenced.
        ASSERT_NE(page, pages.end()) << id;
        EXPECT_EQ(workspace->endpoint(*page), path) << id;
    }
}

// A form gets the lists its fields (and the fields of its rows) take choices from, and no other:
// the page data of a busy outlet is not copied for a form.
TEST_F(WorkspaceTest, SourcesAreTheListsTheFormsFieldsLookUp) {
    auto workspace = makeWorkspace("orders");
    QCoro::waitFor(workspace->initialize());
    const Json fields = Json::parse(R"([
        {"key": "orderId", "type": "reference", "source": "orders"},
        {"key": "staffId", "type": "reference", "source": "users"},
        {"key": "lines", "type": "rows", "fields": [{"key": "at", "collection": "outlets"}]},
        {"key": "gone", "type": "reference", "source": "missing.list"},
        {"key": "note", "type": "text"}])");
    const Json sources = workspace->sources(fields);
    EXPECT_EQ(sources["orders"], workspace->pageData()["orders"]);
    EXPECT_EQ(sources["users"], workspace->pageResponse()["users"]);
    // This list is asked for by a field nested inside the "lines" rows, and through `collection`
    // instead of `source`.
    ASSERT_EQ(sources["outlets"].size(), 2u);
    EXPECT_EQ(sources["outlets"][1]["id"], "out-bar");
    // Orders, users and outlets. The unknown "missing.list" gets no entry, and the text field asks
    // for none.
    EXPECT_EQ(sources.size(), 3u);

    workspace->navigate(pageOf(*workspace, "account"));
    // The account page's response is the session user, which has no users list, so the form gets
    // an empty list.
    EXPECT_EQ(workspace->sources(fields)["users"], Json::array());
}

TEST_F(WorkspaceTest, ResourceFieldsOfTheCurrentCollection) {
    (*session)["user"]["permissions"] = Json::array({"pos", "menu"});
    // A load brings the server's user into the session, so both need the "menu" permission or the
    // workspace would leave the page.
    serverUser["permissions"] = (*session)["user"]["permissions"];
    auto workspace = makeWorkspace("menu");
    QCoro::waitFor(workspace->initialize());
    ASSERT_EQ(workspace->page()->id, "menu");
    const Json fields = workspace->resourceFields();
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields[0]["key"], "name");
    EXPECT_TRUE(std::ranges::any_of(fields, [](const Json& f) { return f["key"] == "variants"; }));
}

TEST_F(WorkspaceTest, NavigationRemembersHistoryAndClearsTheTableFilters) {
    auto workspace = makeWorkspace("orders");
    QCoro::waitFor(workspace->initialize());
    workspace->setSearchText("paneer");
    workspace->setStatusFilter("Paid");
    workspace->setDateRange(QDate(2026, 1, 1), QDate(2026, 1, 31));
    workspace->setPageIndex(4);

    workspace->navigate(pageOf(*workspace, "kitchen"));
    EXPECT_EQ(workspace->history(), std::vector<std::string>{"orders"});
    EXPECT_TRUE(workspace->searchText().isEmpty());
    EXPECT_TRUE(workspace->statusFilter().isEmpty());
    EXPECT_FALSE(workspace->dateFrom().isValid());
    EXPECT_EQ(workspace->pageIndex(), 0);
    // The history is now "orders", "kitchen", which the steps back further down undo in reverse
    // order.
    workspace->navigate(pageOf(*workspace, "account"));

    const int loads = workspace->loadNumber();
    workspace->navigate(pageOf(*workspace, "account"));
    EXPECT_EQ(workspace->loadNumber(), loads) << "the current page is not loaded again";
    workspace->setBusy(true);
    workspace->navigate(pageOf(*workspace, "orders"));
    EXPECT_EQ(workspace->page()->id, "account");
    // The result tells whether there was a history to go back to, not whether the page changed:
    // while busy it is true and the page stays.
    EXPECT_TRUE(workspace->goBack());
    EXPECT_EQ(workspace->page()->id, "account") << "no going back while busy";
    workspace->setBusy(false);

    EXPECT_TRUE(workspace->goBack());
    EXPECT_EQ(workspace->page()->id, "kitchen");
    EXPECT_TRUE(workspace->goBack());
    EXPECT_EQ(workspace->page()->id, "orders");
    // Both remembered pages have been used up, so there is nothing left to go back to.
    EXPECT_FALSE(workspace->goBack());
}

TEST_F(WorkspaceTest, OpeningARestaurantAsksTheViewAndReloadsAfter) {
    auto workspace = makeWorkspace("orders");
    QCoro::waitFor(workspace->initialize());
    QSignalSpy requested(workspace.get(), &NativeWorkspace::restaurantMenuRequested);
    QSignalSpy notices(workspace.get(), &NativeWorkspace::noticeRequested);
    workspace->openRestaurant({{"id", "r1"}, {"name", "Bistro"}});
    ASSERT_EQ(requested.size(), 1);
    // The spy stores signal arguments as QVariant, so the record has to be taken out as a Json
    // value.
    EXPECT_EQ(requested[0][0].value<Json>()["id"], "r1");

    const int loads = workspace->loadNumber();
    workspace->guestMenuClosed();
    // Closing the guest menu begins exactly one load, counted before its answer arrives.
    EXPECT_EQ(workspace->loadNumber(), loads + 1);

    workspace->notify("Saved.");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), "Saved.");
}
