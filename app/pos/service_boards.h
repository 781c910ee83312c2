#pragma once

#include "core/json.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brovana {

// How the service boards lay out the rows the record table would show for a page; no widgets.

// One column of a status board: its status and the rows in that status, in row order.
struct BoardColumn {
    std::string status;
    Json rows = Json::array();
};

// The columns of a status board. "kitchen": "New", "Preparing", "Ready". "kanban": "To Do",
// "In Progress", "Under Review", "Completed", then every other status of the rows in order of
// first appearance. Empty statuses make no column; a column may hold no rows.
std::vector<BoardColumn> statusBoardColumns(std::string_view kind, const Json& rows);

// "Preparing · 2"
std::string columnHeader(const BoardColumn& column);

// The lines of an order's items on a kitchen card or ticket: qty + " × " + name, for record
// entries only; a numeric qty without a trailing ".0".
std::vector<std::string> itemLines(const Json& order);

// A table on the floor: how many active orders it has (orders at this table that are not
// "Completed", "Cancelled" or "Voided") and what they still owe (total − paidAmount).
struct TableState {
    std::size_t activeOrders = 0;
    double outstanding = 0;
    bool active() const { return activeOrders > 0; }
    bool operator==(const TableState&) const = default;
};
// The tables with active orders, by table id, from one pass over the orders.
using TableStates = std::map<std::string, TableState, std::less<>>;
TableStates tableStates(const Json& orders);
// The state of a table: no active orders when it has none in states.
TableState tableState(const TableStates& states, const Json& table);
// "Window · 4 seats"; the area is left out when there is none.
std::string tableSeatsLine(const Json& table);
// "2 active orders", or "Available".
std::string tableOrdersLine(const TableState& state);

// One day card of the calendar: the day ("YYYY-MM-DD" or "Unscheduled") and its rows.
struct CalendarDay {
    std::string day;
    Json rows = Json::array();
};
inline constexpr const char* unscheduledDay = "Unscheduled";
// The date text of a row: the first present of dueDate, startDate, date, createdAt.
std::string calendarDateText(const Json& row);
// The rows by day (the date text's first ten characters, not converted to local time), days in
// ascending order with "Unscheduled" last, rows in their order within a day.
std::vector<CalendarDay> calendarDays(const Json& rows);

} // namespace brovana
