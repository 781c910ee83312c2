#pragma once

#include "core/json.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace brovana {

// Records read where they are: each entry points into a list that the row list keeps alive (the
// shared page data, or rows a page built itself), so picking some of 100,000 records copies none
// of them. Immutable once made, and so safe to share between threads.
class RowList {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Json;
        using difference_type = std::ptrdiff_t;
        using pointer = const Json*;
        using reference = const Json&;

        Iterator() = default;
        explicit Iterator(std::vector<const Json*>::const_iterator at)
            : m_at(at) {}
        const Json& operator*() const { return **m_at; }
        const Json* operator->() const { return *m_at; }
        Iterator& operator++() {
            ++m_at;
            return *this;
        }
        Iterator operator++(int) { return Iterator(m_at++); }
        bool operator==(const Iterator&) const = default;

    private:
        std::vector<const Json*>::const_iterator m_at;
    };

    RowList() = default;
    // The object elements of *list, in place.
    explicit RowList(std::shared_ptr<const Json> list);
    // The object elements of list, which the row list then owns.
    static RowList owning(Json list);

    // The rows for which keep is true, in order, sharing what keeps them alive.
    template <typename Keep> RowList kept(Keep keep) const {
        std::vector<const Json*> rows;
        for (const Json* row : m_rows)
            if (keep(*row))
                rows.push_back(row);
        return RowList(m_owner, std::move(rows));
    }

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    const Json& operator[](std::size_t at) const { return *m_rows[at]; }
    Iterator begin() const { return Iterator(m_rows.begin()); }
    Iterator end() const { return Iterator(m_rows.end()); }
    std::span<const Json* const> records() const { return m_rows; }
    // The rows copied into one list.
    Json toJson() const;

private:
    RowList(std::shared_ptr<const void> owner, std::vector<const Json*> rows)
        : m_owner(std::move(owner))
        , m_rows(std::move(rows)) {}

    std::shared_ptr<const void> m_owner;
    std::vector<const Json*> m_rows;
};

} // namespace brovana
