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

void Grouping::add(std::string_view key, std::initializer_list<double> values) {
    if (key.empty())
        key = "Unspecified";
    auto position = m_positions.find(key);
    if (position == m_positions.end()) {
        position = m_positions.emplace(std::string(key), m_groups.size()).first;
        m_groups.push_back({std::string(key), std::vector<double>(m_metrics.size(), 0.0)});
    }
    auto& totals = m_groups[position->second].values;
    size_t i = 0;
    for (const double value : values) {
        totals[i] = round(totals[i] + value);
        ++i;
    }
}

void Grouping::addEmpty(std::string key) {
    m_groups.push_back({std::move(key), std::vector<double>(m_metrics.size(), 0.0)});
}

void Grouping::sortByKey() {
    std::sort(m_groups.begin(), m_groups.end(),
              [](const Group& a, const Group& b) { return a.key < b.key; });
}

void Grouping::sortByFirstMetric(bool descending) {
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [descending](const Group& a, const Group& b) {
                         return descending ? a.values[0] > b.values[0] : a.values[0] < b.values[0];
                     });
}

Row Grouping::row(const Group& group) const {
    Row row(m_metrics.size() + 2);
    row.add("Group", group.key);
    for (size_t i = 0; i < m_metrics.size(); ++i)
        row.add(m_metrics[i], numberValue(group.values[i]));
    return row;
}

Json Grouping::rows() const {
    Json list = rowList(m_groups.size());
    for (const auto& group : m_groups)
        list.push_back(row(group).take());
    return list;
}

} // namespace brovana::reports
