/*
 * Writes a list of JSON records as CSV text with a header row, leaving secret fields out. The
 * columns are gathered from all records first, then each record is written against them, and
 * header and values alike pass through exportCell for quoting.
 */
#include "core/csv.h"

#include "core/records.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace brovana {

namespace {

// Matched exactly, including case.
constexpr std::array<std::string_view, 4> secretKeys{"password", "passwordHash", "apiKey",
                                                     "secret"};
// Characters that can make a spreadsheet read a cell as a formula.
constexpr std::string_view formulaStarts = "=+@-\t\r";

bool isSecretKey(std::string_view key) {
    return std::find(secretKeys.begin(), secretKeys.end(), key) != secretKeys.end();
}

// The value with every secret key left out, at any depth of its records and lists.
Json withoutSecrets(const Json& value) {
    if (value.is_object()) {
        Json kept = Json::object();
        for (const auto& [key, member] : value.items())
            if (!isSecretKey(key))
                kept[key] = withoutSecrets(member);
        return kept;
    }
    if (value.is_array()) {
        Json kept = Json::array();
        for (const Json& element : value)
            kept.push_back(withoutSecrets(element));
        return kept;
    }
    return value;
}

// Columns stand in order of first appearance: a record with "a" followed by one with "b" and "a"
// gives a, b.
std::vector<std::string> columnsOf(std::span<const Json* const> list) {
    std::vector<std::string> columns;
    for (const Json* item : list) {
        if (!item->is_object())
            continue;
        for (const auto& [key, value] : item->items()) {
            if (!isSecretKey(key) &&
                std::find(columns.begin(), columns.end(), key) == columns.end())
                columns.push_back(key);
        }
    }
    return columns;
}

} // namespace

std::string exportCell(const Json& value) {
    std::string textForm = label(value);
    // The text =1+2 becomes '=1+2 so that it stays text. Numbers are exempt, so -5 remains a
    // number.
    if (!value.is_number() && !textForm.empty() &&
        formulaStarts.find(textForm.front()) != std::string_view::npos)
        textForm.insert(textForm.begin(), '\'');
    std::string cell;
    cell.reserve(textForm.size() + 2);
    cell += '"';
    for (const char c : textForm) {
        // A quote inside a quoted cell is written twice.
        if (c == '"')
            cell += '"';
        cell += c;
    }
    cell += '"';
    return cell;
}

std::string exportCsv(const Json& list) {
    if (!list.is_array())
        return {};
    std::vector<const Json*> records;
    records.reserve(list.size());
    // The pointers refer into list, which outlives this call, so no record is copied.
    for (const Json& item : list)
        records.push_back(&item);
    return exportCsv(records);
}

std::string exportCsv(std::span<const Json* const> list) {
    if (list.empty())
        return {};
    // Stands in for an element that is not an object, which still gets a row, with the null cell
    // in each column.
    static const Json noRecord = Json::object();
    const std::vector<std::string> columns = columnsOf(list);
    std::string out;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += ',';
        out += exportCell(columns[i]);
    }
    for (const Json* item : list) {
        const Json& row = item->is_object() ? *item : noRecord;
        // The break comes before each row, so the text does not end with one.
        out += "\r\n";
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                out += ',';
            const auto found = row.find(columns[i]);
            if (found == row.end())
                out += exportCell(Json());
            else if (found->is_structured())
                out += exportCell(withoutSecrets(*found));
            else
                out += exportCell(*found);
        }
    }
    return out;
}

} // namespace brovana
