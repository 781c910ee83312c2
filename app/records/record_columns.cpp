/*
 * Picks the table columns for a set of records, words single cells, and tells whether a bill was
 * changed. Column choice looks at the whole row list, while the other two functions work on one
 * value or record. Nothing is kept between calls except the index over the constant key table.
 */
#include "records/record_columns.h"

#include "core/records.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace brovana {

namespace {

// The order here is the column order, and the earlier entries win when more than maxPreferred are
// held.
constexpr std::array<std::string_view, 24> preferredColumns{
    "name",           "title",    "subject",  "invoiceId",      "customerName", "restaurant",
    "restaurantName", "status",   "payment",  "deliveryStatus", "role",         "email",
    "phone",          "category", "quantity", "minimum",        "unit",         "price",
    "total",          "amount",   "date",     "dueDate",        "createdAt",    "active",
};
constexpr std::size_t maxPreferred = 7;
constexpr std::size_t maxOwnKeys = 5;
constexpr std::array<std::string_view, 3> moneyKeys{"price", "amount", "total"};

// Where each preferred key stands among them.
const std::unordered_map<std::string_view, std::size_t>& preferredIndex() {
    // Built once, on the first call. The string_view keys stay valid because they point at
    // literals.
    static const auto index = [] {
        std::unordered_map<std::string_view, std::size_t> positions;
        for (std::size_t at = 0; at < preferredColumns.size(); ++at)
            positions.emplace(preferredColumns[at], at);
        return positions;
    }();
    return index;
}

bool present(const Json& value) {
    return !value.is_null();
}

} // namespace

std::vector<std::string> chooseColumns(std::string_view kind, const RowList& rows) {
    // Static so that first has an object to refer to when there are no rows; the result is then an
    // empty column list.
    static const Json none = Json::object();
    const Json& first = rows.empty() ? none : rows[0];
    std::vector<std::string> columns;
    if (kind == "report") {
        for (const auto& [key, value] : first.items())
            columns.push_back(key);
        return columns;
    }
    // One pass over the rows' keys: asking each row for each preferred key would walk all the
    // rows' keys once per key that no row holds. A row with the same keys as the one before adds
    // nothing, and comparing keys is cheaper than looking them up.
    std::array<bool, preferredColumns.size()> held{};
    std::size_t heldCount = 0;
    const Json::object_t* lastShape = nullptr;
    const auto sameKeys = [](const Json::object_t& a, const Json::object_t& b) {
        return std::ranges::equal(a, b, {}, &Json::object_t::value_type::first,
                                  &Json::object_t::value_type::first);
    };
    for (const Json& row : rows) {
        // Rows must be maps here: get_ref throws for any other type.
        const auto& members = row.get_ref<const Json::object_t&>();
        if (lastShape && sameKeys(members, *lastShape))
            continue;
        // Only the previous row is remembered, so rows shaped A, B, A are looked up three times.
        lastShape = &members;
        for (const auto& entry : members) {
            const auto found = preferredIndex().find(std::string_view(entry.first));
            if (found == preferredIndex().end())
                continue;
            bool& mark = held[found->second];
            // Counted before the mark is set, so a key held by many rows counts once and the early
            // stop below waits for every preferred key.
            heldCount += mark ? 0 : 1;
            mark = true;
        }
        if (heldCount == preferredColumns.size())
            break;
    }
    // Rows holding "date", "status" and "name" give name, status, date, whichever row held them.
    for (std::size_t index = 0; index < preferredColumns.size(); ++index) {
        if (columns.size() == maxPreferred)
            break;
        if (held[index])
            columns.emplace_back(preferredColumns[index]);
    }
    if (!columns.empty())
        return columns;
    // Skipped maps and lists do not use up the limit; a null value still earns its key a column.
    for (const auto& [key, value] : first.items()) {
        if (columns.size() == maxOwnKeys)
            break;
        if (!value.is_object() && !value.is_array())
            columns.push_back(key);
    }
    return columns;
}

std::string cellText(std::string_view key, const Json& value, const MoneyFormat& money,
                     CellStyle style) {
    // An absent amount is an empty cell, not a zero the record never held.
    if (std::ranges::find(moneyKeys, key) != moneyKeys.end())
        return value.is_null() ? std::string() : money(value);
    if (style == CellStyle::Table && value.is_boolean())
        return value.get<bool>() ? "Active" : "Disabled";
    return label(value);
}

bool isModified(const Json& record) {
    if (!record.is_object() || !record.contains("invoiceId"))
        return false;
    const Json updatedAt = atPath(record, "updatedAt");
    // Values are compared as JSON, not as times. A non-null updatedAt beside a null createdAt
    // counts as a change.
    return atPath(record, "isModified") == Json(true) || present(atPath(record, "modifiedAt")) ||
           (present(updatedAt) && updatedAt != atPath(record, "createdAt"));
}

} // namespace brovana
