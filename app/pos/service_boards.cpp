/*
 * Turns a page's Json rows into plain values that a board can draw: groups of rows and short lines
 * of text. The functions keep nothing between calls. The table floor works in two steps: one pass
 * over the orders sums them up by table id, and a table is then looked up in that result, so the
 * orders are not scanned again for it.
 */
#include "pos/service_boards.h"

#include "core/records.h"

#include <QString>
#include <algorithm>
#include <array>
#include <map>

namespace brovana {

namespace {

constexpr std::array<std::string_view, 3> kitchenStatuses{"New", "Preparing", "Ready"};
constexpr std::array<std::string_view, 4> taskStatuses{"To Do", "In Progress", "Under Review",
                                                       "Completed"};
constexpr std::array<std::string_view, 3> closedOrderStatuses{"Completed", "Cancelled", "Voided"};
constexpr std::array<std::string_view, 4> dateKeys{"dueDate", "startDate", "date", "createdAt"};

std::string statusOf(const Json& row) {
    return label(row.value("status", Json()));
}

// A number as people read it: whole numbers without a point.
std::string plainNumber(const Json& value) {
    // Twelve significant digits and no trailing zeros: 2.0 gives "2" and 2.5 gives "2.5", while
    // numbers from 1e12 up switch to exponent form.
    return QString::number(number(value), 'g', 12).toStdString();
}

} // namespace

std::vector<BoardColumn> statusBoardColumns(std::string_view kind, const Json& rows) {
    std::vector<BoardColumn> columns;
    // Keeps statuses unique in order of arrival, so the row loop below finds at most one column
    // for a row.
    const auto addColumn = [&columns](std::string_view status) {
        if (status.empty())
            return;
        for (const BoardColumn& column : columns)
            if (column.status == status)
                return;
        columns.push_back({std::string(status)});
    };
    const Json all = records(rows);
    // The kitchen's columns are fixed: a row with another status, such as "Completed", matches
    // none of them and is left off the board.
    if (kind == "kitchen") {
        for (const auto status : kitchenStatuses)
            addColumn(status);
    } else {
        for (const auto status : taskStatuses)
            addColumn(status);
        // Every non-empty status gets a column here, so only rows whose status is empty are left
        // out.
        for (const Json& row : all)
            addColumn(statusOf(row));
    }
    for (const Json& row : all) {
        const std::string status = statusOf(row);
        for (BoardColumn& column : columns)
            if (column.status == status)
                column.rows.push_back(row);
    }
    return columns;
}

std::string columnHeader(const BoardColumn& column) {
    return column.status + " · " + std::to_string(column.rows.size());
}

std::vector<std::string> itemLines(const Json& order) {
    std::vector<std::string> lines;
    for (const Json& item : records(order.value("items", Json()))) {
        const Json qty = item.value("qty", Json());
        lines.push_back((qty.is_number() ? plainNumber(qty) : label(qty)) + " × " +
                        label(item.value("name", Json())));
    }
    return lines;
}

TableStates tableStates(const Json& orders) {
    TableStates states;
    if (!orders.is_array())
        return states;
    for (const Json& order : orders) {
        if (!order.is_object())
            continue;
        // Orders at no table (takeaway, delivery) belong to none, not to a table without an id.
        const auto table = order.find("table");
        const std::string tableId = table == order.end() ? std::string() : label(*table);
        // A status outside the closed list counts as active, an unknown one included.
        if (tableId.empty() ||
            std::ranges::find(closedOrderStatuses, statusOf(order)) != closedOrderStatuses.end())
            continue;
        // The first order of a table creates a zeroed state. Orders of 50 with 20 paid and 30 with
        // nothing paid make 2 active orders and 60 outstanding.
        TableState& state = states[tableId];
        ++state.activeOrders;
        state.outstanding +=
            number(order.value("total", Json())) - number(order.value("paidAmount", Json()));
    }
    return states;
}

TableState tableState(const TableStates& states, const Json& table) {
    const auto state = states.find(label(table.value("id", Json())));
    return state == states.end() ? TableState{} : state->second;
}

std::string tableSeatsLine(const Json& table) {
    const std::string area = label(table.value("area", Json()));
    const std::string seats = plainNumber(table.value("seats", Json())) + " seats";
    return area.empty() ? seats : area + " · " + seats;
}

std::string tableOrdersLine(const TableState& state) {
    return state.active() ? std::to_string(state.activeOrders) + " active orders" : "Available";
}

std::string calendarDateText(const Json& row) {
    for (const auto key : dateKeys) {
        // A null value counts as absent, so the next key is tried.
        const auto value = row.find(std::string(key));
        if (value != row.end() && !value->is_null())
            return label(*value);
    }
    return {};
}

std::vector<CalendarDay> calendarDays(const Json& rows) {
    std::map<std::string, Json> byDay;
    Json unscheduled = Json::array();
    for (const Json& row : records(rows)) {
        const std::string text = calendarDateText(row);
        // Fewer than ten characters cannot hold YYYY-MM-DD: "2025-1-5" has eight and goes to the
        // unscheduled rows.
        if (text.size() < 10) {
            unscheduled.push_back(row);
            continue;
        }
        // Rows of one day share an entry, as try_emplace returns the existing one. The map sorts
        // its keys as text, which for YYYY-MM-DD is date order.
        auto [day, added] = byDay.try_emplace(text.substr(0, 10), Json::array());
        day->second.push_back(row);
    }
    std::vector<CalendarDay> days;
    for (auto& [day, dayRows] : byDay)
        days.push_back({day, std::move(dayRows)});
    if (!unscheduled.empty())
        days.push_back({unscheduledDay, std::move(unscheduled)});
    return days;
}

} // namespace brovana
