/*
 * Sums report values per text key and turns the totals into JSON rows. The totals of all groups
 * lie in one vector, and a group records where its own stretch begins, so sorting reorders the
 * groups and leaves the totals in place. The key index holds positions in the group list, which
 * sorting makes stale, so all adding has to come before sorting.
 */
#include "reports/grouping.h"

#include "reports/report_rules.h"

#include <algorithm>

namespace brovana::reports {

Row::Row(std::size_t columns) {
    members().reserve(columns);
}

Json::object_t::Container& Row::members() {
    return static_cast<Json::object_t::Container&>(m_row.get_ref<Json::object_t&>());
}

Row& Row::add(std::string_view column, Json value) {
    // Columns of a row are distinct by construction, so append without the per-key search.
    members().emplace_back(std::string(column), std::move(value));
    return *this;
}

Json rowList(std::size_t capacity) {
    Json rows = Json::array();
    rows.get_ref<Json::array_t&>().reserve(capacity);
    return rows;
}

Grouping::Grouping(std::vector<std::string_view> metrics)
    : m_metrics(std::move(metrics)) {}

Group& Grouping::newGroup(std::string_view key) {
    // The key is copied into the arena because callers pass views of buffers they reuse; the copy
    // lasts as long as the grouping.
    char* text = static_cast<char*>(m_arena.allocate(key.size(), 1));
    std::copy(key.begin(), key.end(), text);
    m_groups.push_back({std::string_view(text, key.size()), m_values.size()});
    // With four metrics the groups start at 0, 4, 8 and so on.
    m_values.resize(m_values.size() + m_metrics.size(), 0.0);
    return m_groups.back();
}

void Grouping::add(std::string_view key, std::initializer_list<double> values) {
    if (key.empty())
        key = "Unspecified";
    auto position = m_positions.find(key);
    if (position == m_positions.end()) {
        const std::size_t index = m_groups.size();
        position = m_positions.emplace(newGroup(key).key, index).first;
    }
    // Taken after newGroup, whose resize may move the values.
    double* totals = &m_values[m_groups[position->second].firstValue];
    for (const double value : values) {
        *totals = round(*totals + value);
        ++totals;
    }
}

// The key does not enter the index, so a later add with the same key starts a second group.
void Grouping::addEmpty(std::string_view key) {
    newGroup(key);
}

void Grouping::sortByKey() {
    std::sort(m_groups.begin(), m_groups.end(),
              [](const Group& a, const Group& b) { return a.key < b.key; });
}

void Grouping::sortByFirstMetric(bool descending) {
    std::stable_sort(m_groups.begin(), m_groups.end(), [&](const Group& a, const Group& b) {
        const double first = value(a, 0);
        const double second = value(b, 0);
        return descending ? first > second : first < second;
    });
}

Row Grouping::row(const Group& group) const {
    // Room for the group column, the metrics and one further column a caller may append.
    Row row(m_metrics.size() + 2);
    row.add("Group", group.key);
    for (size_t i = 0; i < m_metrics.size(); ++i)
        row.add(m_metrics[i], numberValue(value(group, i)));
    return row;
}

Json Grouping::rows() const {
    Json list = rowList(m_groups.size());
    for (const auto& group : m_groups)
        list.push_back(row(group).take());
    return list;
}

} // namespace brovana::reports
