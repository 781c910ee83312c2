#include "records/record_columns.h"

#include "core/records.h"

#include <algorithm>
#include <array>

namespace brovana {

namespace {

constexpr std::array<std::string_view, 24> preferredColumns{
    "name",           "title",    "subject",  "invoiceId",      "customerName", "restaurant",
    "restaurantName", "status",   "payment",  "deliveryStatus", "role",         "email",
    "phone",          "category", "quantity", "minimum",        "unit",         "price",
    "total",          "amount",   "date",     "dueDate",        "createdAt",    "active",
};
constexpr std::size_t maxPreferred = 7;
constexpr std::size_t maxOwnKeys = 5;
constexpr std::array<std::string_view, 3> moneyKeys{"price", "amount", "total"};

bool present(const Json& value) {
    return !value.is_null();
}

} // namespace

std::vector<std::string> chooseColumns(std::string_view kind, const Json& rows) {
    // The records among the rows, read where they are.
    std::vector<const Json*> all;
    if (rows.is_array())
        for (const Json& row : rows)
            if (row.is_object())
                all.push_back(&row);
    static const Json none = Json::object();
    const Json& first = all.empty() ? none : *all.front();
    std::vector<std::string> columns;
    if (kind == "report") {
        for (const auto& [key, value] : first.items())
            columns.push_back(key);
        return columns;
    }
    for (const auto key : preferredColumns) {
        if (columns.size() == maxPreferred)
            break;
        const bool held =
            std::ranges::any_of(all, [&](const Json* row) { return row->contains(key); });
        if (held)
            columns.emplace_back(key);
    }
    if (!columns.empty())
        return columns;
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
    return atPath(record, "isModified") == Json(true) || present(atPath(record, "modifiedAt")) ||
           (present(updatedAt) && updatedAt != atPath(record, "createdAt"));
}

} // namespace brovana
