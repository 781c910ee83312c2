#pragma once

#include "core/json.h"

#include <cstddef>
#include <memory_resource>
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
    std::string_view key;
    // Where the group's values start among all values, one per metric.
    std::size_t firstValue;
};

// Groups rows by a text key: each group holds one value per metric, rounded after every
// addition. Groups keep the order of first appearance until sorted.
class Grouping {
public:
    explicit Grouping(std::vector<std::string_view> metrics);
    Grouping(const Grouping&) = delete;
    Grouping& operator=(const Grouping&) = delete;

    // An empty key counts as "Unspecified". One value per metric, in metric order.
    void add(std::string_view key, std::initializer_list<double> values);
    // Adds a group with every metric at 0 without looking for an existing one.
    void addEmpty(std::string_view key);

    void sortByKey();
    // Stable: groups with equal values keep their order.
    void sortByFirstMetric(bool descending);

    const std::vector<Group>& groups() const { return m_groups; }
    double value(const Group& group, std::size_t metric) const {
        return m_values[group.firstValue + metric];
    }
    // "Group" followed by the metrics, one row per group.
    Json rows() const;
    Row row(const Group& group) const;

private:
    Group& newGroup(std::string_view key);

    std::vector<std::string_view> m_metrics;
    // The key texts and the key index, kept together for the length of one report.
    std::pmr::monotonic_buffer_resource m_arena;
    std::pmr::unordered_map<std::string_view, std::size_t> m_positions{&m_arena};
    std::vector<Group> m_groups;
    std::vector<double> m_values;
};

} // namespace brovana::reports
