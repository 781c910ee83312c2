/*
 * Checks how page data is turned into the rows a page lists, and what the status list and the
 * customer pager show beside them. `collectionRows` finds the records of a collection,
 * `pageRecords` adds the rules that belong to a page, `filterRows` applies the user's search,
 * status and dates, and `pageRows` combines page rules and filters. Expected results are mostly
 * lists of ids, so they pin the order as well as the choice of rows. The rows share ownership of
 * the page data instead of copying it, which one test checks by address.
 */
#include "records/customer_pager_state.h"
#include "records/record_rows.h"

#include <gtest/gtest.h>

namespace brovana {
namespace {

// The id selects the rules of a page, the collection is the path its records are read from, and
// the kind sets kitchen and delivery pages apart from plain lists.
NativePage pageOf(std::string id, std::string collection, std::string kind = "records") {
    NativePage page;
    page.id = std::move(id);
    page.collection = std::move(collection);
    page.kind = std::move(kind);
    return page;
}

// The null second member means that no separate list of people comes with the data.
PageData shared(Json data) {
    return {std::make_shared<const Json>(std::move(data)), nullptr};
}

// A row without an id gives empty text instead of being dropped, so it would show up in a
// comparison.
std::vector<std::string> ids(const RowList& rows) {
    std::vector<std::string> out;
    for (const Json& row : rows)
        out.push_back(row.value("id", std::string()));
    return out;
}

TEST(RecordRows, MapCollectionBecomesOneRowPerEntry) {
    // A record without an id takes its key as one, as "main" does, while "bar" keeps its own.
    // Plain values can't be records, so they become rows of name and value.
    const auto data = shared({{"settings",
                               {{"main", {{"city", "Pune"}}},
                                {"bar", {{"id", "own-id"}, {"city", "Goa"}}},
                                {"currency", "INR"},
                                {"tables", 12}}}});
    const Json rows = collectionRows(pageOf("settings", "settings"), data).toJson();
    const Json expected = Json::parse(R"([
        {"id": "main", "city": "Pune"},
        {"id": "own-id", "city": "Goa"},
        {"name": "currency", "value": "INR"},
        {"name": "tables", "value": 12}])");
    EXPECT_EQ(rows, expected);
    // A nested path reaches into records; anything that is not a record is skipped.
    const auto nested = shared({{"recruitment", {{"jobs", {{{"id", "j1"}}, "stray", 3}}}}});
    EXPECT_EQ(ids(collectionRows(pageOf("jobs", "recruitment.jobs"), nested)),
              std::vector<std::string>{"j1"});
    // A path that leads nowhere gives no rows and is not an error.
    EXPECT_TRUE(collectionRows(pageOf("jobs", "missing.path"), nested).empty());
}

// The people of a restaurant come beside its data and stand for any "users" the data holds.
TEST(RecordRows, UsersAreThePeopleBesideThePageData) {
    const auto db = std::make_shared<const Json>(
        Json::parse(R"({"users": [{"id": "stale"}], "orders": [{"id": "o1"}]})"));
    const auto people =
        std::make_shared<const Json>(Json::parse(R"([{"id": "u1"}, {"id": "u2"}])"));
    const PageData restaurant{db, people};
    EXPECT_EQ(ids(collectionRows(pageOf("staff", "users"), restaurant)),
              (std::vector<std::string>{"u1", "u2"}));
    EXPECT_EQ(ids(collectionRows(pageOf("orders", "orders"), restaurant)),
              std::vector<std::string>{"o1"});
    // Without a separate list of people, the users inside the data are listed after all.
    EXPECT_EQ(ids(collectionRows(pageOf("staff", "users"), PageData{db, nullptr})),
              std::vector<std::string>{"stale"});
}

TEST(RecordRows, PagesWithRowsOfTheirOwn) {
    // One data set for all pages below. Task t2 is deleted and t3 is a draft, whose null
    // "deletedAt" does not count as deleted.
    const auto data = shared(Json::parse(R"({
        "tasks": [
            {"id": "t1", "title": "Paint", "timeLogs": [{"id": "l1"}, {"id": "l2"}]},
            {"id": "t2", "title": "Fix", "deletedAt": "2025-01-02", "timeLogs": [{"id": "l3"}]},
            {"id": "t3", "title": "Draft", "draft": true, "deletedAt": null}
        ],
        "recruitment": {
            "applications": [
                {"id": "a1", "interview": {"at": "2025-03-01T10:00:00Z", "room": "B"}},
                {"id": "a2", "interview": "none"},
                {"id": "a3"}
            ],
            "externalInterviews": [{"id": "x1"}]
        },
        "stockMovements": [{"id": "m1", "type": "waste"}, {"id": "m2", "type": "purchase"}]
    })"));
    const RowList logs = pageRecords(pageOf("platform/tasks/timesheets", "tasks"), data, {});
    // Two logs from t1 and one from t2: the logs of a deleted task are still listed.
    ASSERT_EQ(logs.size(), 3u);
    // The log keeps its own fields and gains the title and id of its task.
    EXPECT_EQ(logs[2], Json::parse(R"({"id": "l3", "task": "Fix", "taskId": "t2"})"));

    // The collection is empty, so the page id alone decides where the rows come from. The
    // interview of a1 is lifted into a row that keeps the application's id. a2 has only text there
    // and a3 has nothing, so neither gives a row, and the external interview follows unchanged.
    const Json interviews =
        pageRecords(pageOf("platform/recruitment/calendar", ""), data, {}).toJson();
    const Json expected = Json::parse(R"([
        {"id": "a1", "at": "2025-03-01T10:00:00Z", "room": "B", "applicationId": "a1"},
        {"id": "x1"}])");
    EXPECT_EQ(interviews, expected);

    // The data has no "deletedTasks"; the page picks the deleted records out of the tasks.
    EXPECT_EQ(ids(pageRecords(pageOf("platform/tasks/recycle-bin", "deletedTasks"), data, {})),
              std::vector<std::string>{"t2"});
    // Only the movement of type "waste" belongs on this page, not the purchase.
    EXPECT_EQ(ids(pageRecords(pageOf("waste", "stockMovements"), data, {})),
              std::vector<std::string>{"m1"});
    // The plain task list hides drafts and deleted tasks; the drafts page shows only drafts.
    EXPECT_EQ(ids(pageRecords(pageOf("platform/tasks", "tasks"), data, {})),
              std::vector<std::string>{"t1"});
    EXPECT_EQ(ids(pageRecords(pageOf("platform/tasks/drafts", "tasks"), data, {})),
              std::vector<std::string>{"t3"});
}

TEST(RecordRows, FiltersByPage) {
    // The orders name their rider in three ways: by "riderId", by "driverUserId", or by "driver",
    // which holds the id of a driver record.
    const Json orders = Json::parse(R"([
        {"id": "o1", "status": "New", "type": "Delivery", "riderId": "u7"},
        {"id": "o2", "status": "Cancelled", "type": "Delivery", "driverUserId": "u7"},
        {"id": "o3", "status": "Ready", "type": "Dine-in"},
        {"id": "o4", "status": "Served", "type": "Delivery", "driver": "d1"},
        {"id": "o5", "status": "Preparing", "type": "Delivery", "driver": "d2"},
        {"id": "o6", "status": "New", "approvalStatus": "Pending"},
        {"id": "o7", "status": "New", "reviewStatus": "Pending"}
    ])");
    // Links d1 to user u7 and d2 to u8, which is needed to tell whose orders o4 and o5 are.
    const auto data =
        shared({{"orders", orders}, {"drivers", Json::parse(R"([{"id": "d1", "userId": "u7"},
                                                          {"id": "d2", "userId": "u8"}])")}});
    const Json rider = {{"id", "u7"}};
    struct Case {
        NativePage page;
        Json user;
        std::vector<std::string> expected;
    };
    // The kitchen drops cancelled and served orders, while dispatch lists deliveries in whatever
    // state. User u7 gets o1 and o2 directly and o4 through driver d1, but not o5, which belongs
    // to u8. For approvals, a pending mark in either of the two fields is enough.
    const std::vector<Case> cases{
        {pageOf("orders", "orders"), rider, {"o1", "o3", "o4", "o5", "o6", "o7"}},
        {pageOf("cancelled-orders", "orders"), rider, {"o2"}},
        {pageOf("kitchen", "orders", "kitchen"), rider, {"o1", "o3", "o5", "o6", "o7"}},
        {pageOf("dispatch", "orders", "delivery"), rider, {"o1", "o2", "o4", "o5"}},
        {pageOf("rider", "orders", "delivery"), rider, {"o1", "o2", "o4"}},
        // Without a user id nothing is the rider's, also orders that name no rider.
        {pageOf("rider", "orders", "delivery"), Json::object(), {}},
        {pageOf("orders/approvals", "orders"), rider, {"o6", "o7"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(pageRecords(c.page, data, c.user)), c.expected) << c.page.id;
}

TEST(RecordRows, OrdersPageNeverListsCancelledOrders) {
    const auto data = shared(Json::parse(R"({"orders": [{"id": "o1", "status": "Cancelled"},
                                                         {"id": "o2", "status": "Paid"}]})"));
    // The page rule and the filter both apply: o1 is dropped for being cancelled, and o2 because
    // it doesn't have the status asked for.
    EXPECT_TRUE(pageRows(pageOf("orders", "orders"), data, {}, {.status = "Cancelled"}).empty());
}

// The rows are the page data's own records, which they keep alive: filtering a large outlet
// copies none of them.
TEST(RecordRows, ReadInPlaceAndKeepThePageDataAlive) {
    auto data = shared(Json::parse(R"({"orders": [
        {"id": "o1", "status": "Paid", "createdAt": "2025-03-01T10:00:00Z"},
        {"id": "o2", "status": "New", "createdAt": "2025-03-02T10:00:00Z"},
        {"id": "o3", "status": "Paid", "createdAt": "2025-03-03T10:00:00Z"}]})"));
    // Points into the shared data, so the address of a row can be compared with it below.
    const Json& orders = (*data.data)["orders"];
    // o1 is paid but a day too early and o2 has another status, which leaves o3.
    const RowList rows = pageRows(pageOf("orders", "orders"), data, {},
                                  {.status = "Paid", .from = QDate(2025, 3, 2)});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(&rows[0], &orders[2]);
    // A weak pointer watches the data without keeping it alive, so after the reset below only the
    // rows can be holding it.
    const std::weak_ptr<const Json> held = data.data;
    data.data.reset();
    EXPECT_FALSE(held.expired());
    EXPECT_EQ(rows[0].value("id", ""), "o3");
}

TEST(RecordRows, SearchAndStatus) {
    // These rows own their records, as there is no page data to share. The status of a row is
    // taken from "status", then "payment", then "active", passing over nulls, so b5 has the status
    // "false".
    const RowList rows = RowList::owning(Json::parse(R"([
        {"id": "b1", "payment": "Part paid", "total": 120},
        {"id": "b2", "payment": "Due", "payments": [{"note": "paid"}], "meta": {"x": "paid"}},
        {"id": "b3", "status": "Ready", "customerName": "Asha PAID"},
        {"id": "b4", "status": "Ready", "customerName": "Ravi"},
        {"id": "b5", "status": null, "payment": null, "active": false},
        {"id": "b6", "status": "Preparing", "note": "ready soon"}
    ])"));
    struct Case {
        RowFilters filters;
        std::vector<std::string> expected;
    };
    // The search ignores case and reads numbers as text, but doesn't look into lists or nested
    // records, so b2 is not found by "paid". The status has to match as a whole: "ready" as a
    // search finds the note of b6, while "Ready" as a status does not.
    const std::vector<Case> cases{
        {{.search = "paid"}, {"b1", "b3"}},
        {{.search = "120"}, {"b1"}},
        {{.status = "Ready"}, {"b3", "b4"}},
        {{.search = "ready"}, {"b3", "b4", "b6"}},
        {{.search = "asha", .status = "Ready"}, {"b3"}},
        {{.status = "false"}, {"b5"}},
        {{.status = "Part paid"}, {"b1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(filterRows(rows, c.filters)), c.expected)
            << c.filters.search << "/" << c.filters.status;
}

TEST(RecordRows, DateRangeIncludesWholeLastDay) {
    // "createdAt" goes before the other dates, so r3 counts as 1 March and not as 1 April. A null
    // is passed over, so r4 goes by its due date.
    const RowList rows = RowList::owning(Json::parse(R"([
        {"id": "r1", "date": "2025-03-01"},
        {"id": "r2", "date": "2025-03-02T00:00:00"},
        {"id": "r3", "createdAt": "2025-03-01T23:59:59", "date": "2025-04-01"},
        {"id": "r4", "createdAt": null, "dueDate": "2025-02-28T23:59:59"},
        {"id": "r5", "at": "not a date"},
        {"id": "r6"}
    ])"));
    const QDate march1(2025, 3, 1);
    // The last day runs to its end: 23:59:59 on 1 March is in, and midnight of 2 March is out.
    // Rows with no readable date, r5 and r6, drop out as soon as either limit is set.
    EXPECT_EQ(ids(filterRows(rows, {.from = march1, .to = march1})),
              (std::vector<std::string>{"r1", "r3"}));
    EXPECT_EQ(ids(filterRows(rows, {.from = march1})),
              (std::vector<std::string>{"r1", "r2", "r3"}));
    EXPECT_EQ(ids(filterRows(rows, {.to = QDate(2025, 2, 28)})), std::vector<std::string>{"r4"});
    // Without limits the undated rows stay in the list.
    EXPECT_EQ(filterRows(rows, {}).size(), rows.size());
}

TEST(RecordRows, StatusChoicesInFirstAppearanceOrder) {
    const RowList rows = RowList::owning(Json::parse(R"([
        {"status": "Ready"}, {"payment": "Paid"}, {"status": "New"}, {"status": "Ready"},
        {"status": ""}, {"active": true}, {"name": "no status"}])"));
    // "Ready" is listed once although two rows have it. Empty text and rows with no status add
    // nothing.
    EXPECT_EQ(statusChoices(rows, ""), (std::vector<std::string>{"Ready", "Paid", "New", "true"}));
    // The second argument is the status in use. It is added at the end if no row has it, so it can
    // still be shown as chosen, and it is not repeated if one does.
    EXPECT_EQ(statusChoices(rows, "Voided"),
              (std::vector<std::string>{"Ready", "Paid", "New", "true", "Voided"}));
    EXPECT_EQ(statusChoices(rows, "New"),
              (std::vector<std::string>{"Ready", "Paid", "New", "true"}));
    EXPECT_TRUE(statusChoices(RowList(), "").empty());
}

TEST(CustomerPager, PagesOfFifty) {
    struct Case {
        int pageIndex;
        Json response;
        int rows;
        std::string text;
        bool back;
        bool forward;
    };
    // Going forward is possible while the pages so far hold fewer records than the total: with 120
    // records, 100 after the second page but 150 after the third. A total of exactly 50 fits one
    // page. The total may come as text, and without one the number of rows at hand is shown and
    // there is no way forward, even when the page is full.
    const std::vector<Case> cases{
        {0, {{"total", 120}}, 50, "Page 1 · 120 records", false, true},
        {1, {{"total", "120"}}, 50, "Page 2 · 120 records", true, true},
        {2, {{"total", 120}}, 20, "Page 3 · 120 records", true, false},
        {0, {{"total", 50}}, 50, "Page 1 · 50 records", false, false},
        {0, Json::object(), 7, "Page 1 · 7 records", false, false},
        {3, Json::object(), 50, "Page 4 · 50 records", true, false},
    };
    for (const auto& c : cases) {
        const CustomerPagerState state = customerPager(c.pageIndex, c.response, c.rows);
        EXPECT_EQ(state.text, c.text);
        EXPECT_EQ(state.canGoBack, c.back) << c.text;
        EXPECT_EQ(state.canGoForward, c.forward) << c.text;
    }
}

} // namespace
} // namespace brovana
