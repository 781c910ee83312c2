#pragma once

#include "core/json.h"
#include "reports/report_rules.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brovana::reports {

// Builds a report row with its columns in the order they are added.
class Row {
public:
    // Room for the usual number of columns, so that adding them allocates once.
    explicit Row(std::size_t columns = 9);

    Row& add(std::string_view column, Json value);
    Json take() { return std::move(m_row); }

private:
    Json::object_t::Container& members();

    Json m_row = Json::object();
};

// An empty list of report rows with room for the given number.
Json rowList(std::size_t capacity);

struct Group {
    std::string key;
    std::vector<double> values;
};

// Groups rows by a text key: each group holds one value per metric, rounded after every
// addition. Groups keep the order of first appearance until sorted.
class Grouping {
public:
    explicit Grouping(std::vector<std::string_view> metrics);

    // An empty key counts as "Unspecified". One value per metric, in metric order.
    void add(std::string_view key, std::initializer_list<double> values);
    // Adds a group with every metric at 0 without looking for an existing one.
    void addEmpty(std::string key);

    void sortByKey();
    // Stable: groups with equal values keep their order.
    void sortByFirstMetric(bool descending);

    const std::vector<Group>& groups() const { return m_groups; }
    // "Group" followed by the metrics, one row per group.
    Json rows() const;
    Row row(const Group& group) const;

private:
    std::vector<std::string_view> m_metrics;
    std::vector<Group> m_groups;
    std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> m_positions;
};

} // namespace brovana::reports
