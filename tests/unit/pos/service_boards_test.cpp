/*
 * Checks the plain functions that turn JSON records into what the boards show: status columns,
 * item lines, table states and calendar days. No widget is involved, so each test passes in
 * records and compares the returned values directly. The inputs mix in missing fields, numbers
 * held as text and entries that are not objects, because the functions must cope with these
 * without failing. Grouped rows are compared as whole records, which also fixes their order within
 * a group.
 */
#include "pos/service_boards.h"

#include <gtest/gtest.h>

namespace brovana::test {
namespace {

// Reduces the columns to their statuses so that one comparison covers which columns exist and in
// what order.
std::vector<std::string> statuses(const std::vector<BoardColumn>& columns) {
    std::vector<std::string> names;
    for (const BoardColumn& column : columns)
        names.push_back(column.status);
    return names;
}

// The completed order and the loose text land in no column, and the kitchen gains no extra ones.
// "Ready" keeps o1 before o4, the order of the input.
TEST(ServiceBoards, KitchenColumnsAreFixedAndEveryColumnShowsEvenWhenEmpty) {
    const Json rows = Json::array({{{"id", "o1"}, {"status", "Ready"}},
                                   {{"id", "o2"}, {"status", "New"}},
                                   {{"id", "o3"}, {"status", "Completed"}},
                                   {{"id", "o4"}, {"status", "Ready"}},
                                   "not a record"});
    const auto columns = statusBoardColumns("kitchen", rows);
    EXPECT_EQ(statuses(columns), (std::vector<std::string>{"New", "Preparing", "Ready"}));
    EXPECT_EQ(columns[0].rows, Json::array({rows[1]}));
    EXPECT_TRUE(columns[1].rows.empty());
    EXPECT_EQ(columnHeader(columns[1]), "Preparing · 0");
    EXPECT_EQ(columns[2].rows, Json::array({rows[0], rows[3]}));
    EXPECT_EQ(columnHeader(columns[2]), "Ready · 2");
}

// Rows "c" and "d", with an empty and a missing status, add no column of their own. "Blocked"
// comes before "Parked" because row "a" appears first, and row "f" joins the column that "a"
// opened.
TEST(ServiceBoards, KanbanAddsUnknownStatusesAfterTheTaskColumnsInOrderOfAppearance) {
    const Json rows = Json::array({{{"title", "a"}, {"status", "Blocked"}},
                                   {{"title", "b"}, {"status", "In Progress"}},
                                   {{"title", "c"}, {"status", ""}},
                                   {{"title", "d"}},
                                   {{"title", "e"}, {"status", "Parked"}},
                                   {{"title", "f"}, {"status", "Blocked"}}});
    const auto columns = statusBoardColumns("kanban", rows);
    EXPECT_EQ(statuses(columns), (std::vector<std::string>{"To Do", "In Progress", "Under Review",
                                                           "Completed", "Blocked", "Parked"}));
    EXPECT_EQ(columns[4].rows, Json::array({rows[0], rows[5]}));
    EXPECT_EQ(columns[1].rows.size(), 1u);
    // Input that is not an array counts as having no rows, so just the four task columns remain.
    EXPECT_TRUE(statusBoardColumns("kanban", Json::object()).size() == 4);
}

// A whole quantity loses its decimals (3.0 gives "3") while 0.5 keeps them. A missing quantity
// leaves the space before the sign, as in " × Water", and the loose text gives no line.
TEST(ServiceBoards, KitchenCardsListRecordItemsOnly) {
    const Json order = {{"items", Json::array({{{"qty", 2}, {"name", "Masala chai"}},
                                               {{"qty", 0.5}, {"name", "Paneer"}},
                                               {{"qty", 3.0}, {"name", "Roti"}},
                                               "Loose text",
                                               {{"name", "Water"}}})}};
    EXPECT_EQ(itemLines(order), (std::vector<std::string>{"2 × Masala chai", "0.5 × Paneer",
                                                          "3 × Roti", " × Water"}));
    EXPECT_TRUE(itemLines({{"items", "none"}}).empty());
}

// T3 adds up to 420.5: 500 - 200 = 300 from the new order and 120.5 from the one whose total is
// text and which has no paid amount. The voided 900 is left out. T2's served order is active but
// owes 500 - 500 = 0.
TEST(ServiceBoards, TableFloorCountsActiveOrdersAndWhatTheyOwe) {
    const Json orders = Json::array({
        {{"table", "T1"}, {"status", "Completed"}, {"total", 100}, {"paidAmount", 0}},
        {{"table", "T1"}, {"status", "Cancelled"}, {"total", 80}},
        {{"table", "T2"}, {"status", "Served"}, {"total", 500}, {"paidAmount", 500}},
        {{"table", "T3"}, {"status", "New"}, {"total", 500}, {"paidAmount", 200}},
        {{"table", "T3"}, {"status", "Preparing"}, {"total", "120.5"}},
        {{"table", "T3"}, {"status", "Voided"}, {"total", 900}},
    });
    struct Case {
        Json table;
        std::size_t active;
        double outstanding;
        std::string ordersLine;
        std::string seatsLine;
    };
    const Case cases[] = {
        {{{"id", "T1"}, {"area", "Window"}, {"seats", 4}}, 0, 0, "Available", "Window · 4 seats"},
        {{{"id", "T2"}, {"seats", "2"}}, 1, 0, "1 active orders", "2 seats"},
        {{{"id", "T3"}, {"area", "Patio"}}, 2, 420.5, "2 active orders", "Patio · 0 seats"},
        {{{"id", "T9"}}, 0, 0, "Available", "0 seats"},
        // Takeaway orders carry no table or an empty one: no table without an id takes them.
        {{{"name", "No id"}}, 0, 0, "Available", "0 seats"},
    };
    Json withTakeaways = orders;
    withTakeaways.push_back({{"status", "New"}, {"total", 50}});
    withTakeaways.push_back({{"table", ""}, {"status", "New"}, {"total", 60}});
    // The states are worked out once from all orders, and each table is then looked up in them.
    const TableStates states = tableStates(withTakeaways);
    for (const Case& c : cases) {
        const TableState state = tableState(states, c.table);
        // The table's JSON is added to the failure message, since the loop would otherwise not
        // show which case failed.
        EXPECT_EQ(state.activeOrders, c.active) << c.table.dump();
        EXPECT_DOUBLE_EQ(state.outstanding, c.outstanding) << c.table.dump();
        EXPECT_EQ(tableOrdersLine(state), c.ordersLine);
        EXPECT_EQ(tableSeatsLine(c.table), c.seatsLine);
    }
}

// A null due date falls through to the start date, and a due date wins over "date". "2024-5-1" has
// only eight characters, so it gives no day and the row is unscheduled. "createdAt" serves when
// the row has no other date.
TEST(ServiceBoards, CalendarGroupsByTheDateTextsFirstTenCharactersWithUnscheduledLast) {
    const Json rows = Json::array({
        {{"title", "late"}, {"dueDate", "2024-05-01T23:30:00Z"}},
        {{"title", "none"}},
        {{"title", "start"}, {"dueDate", nullptr}, {"startDate", "2024-04-30"}},
        {{"title", "short"}, {"date", "2024-5-1"}},
        {{"title", "created"}, {"createdAt", "2024-05-01T08:00:00.000Z"}},
        {{"title", "due wins"}, {"dueDate", "2024-06-02"}, {"date", "2024-01-01"}},
    });
    const auto days = calendarDays(rows);
    ASSERT_EQ(days.size(), 4u);
    EXPECT_EQ(days[0].day, "2024-04-30");
    EXPECT_EQ(days[1].day, "2024-05-01");
    EXPECT_EQ(days[1].rows, Json::array({rows[0], rows[4]}));
    EXPECT_EQ(days[2].day, "2024-06-02");
    EXPECT_EQ(days[3].day, "Unscheduled");
    EXPECT_EQ(days[3].rows, Json::array({rows[1], rows[3]}));
}

} // namespace
} // namespace brovana::test
