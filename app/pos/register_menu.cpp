/*
 * Joins the catalogue's dishes and combos into one list and works out once what searching it
 * needs. The index holds one entry per menu item in the same order, so a position from filter or
 * firstWithId is valid only for the menu the index was built from. A changed menu needs a new
 * index.
 */
#include "pos/register_menu.h"

#include "core/records.h"

#include <unordered_set>

namespace brovana {

Json mergedMenu(const Json& catalog) {
    Json menu = records(atPath(catalog, "menu"));
    for (Json combo : records(atPath(catalog, "combos"))) {
        // startLine reads this flag to file the id under comboId.
        combo["combo"] = true;
        menu.push_back(std::move(combo));
    }
    return menu;
}

MenuIndex::MenuIndex(const Json& menu) {
    m_entries.reserve(menu.size());
    std::unordered_set<std::string> seen;
    for (const Json& entry : menu) {
        Entry indexed;
        indexed.lowerName = QString::fromStdString(label(atPath(entry, "name"))).toLower();
        indexed.category = label(atPath(entry, "category"));
        // Only an exact false hides an entry; any other value leaves it on the menu.
        indexed.available = atPath(entry, "available") != Json(false);
        if (!indexed.category.empty() && seen.insert(indexed.category).second)
            m_categories.push_back(indexed.category);
        // The size is read before the push, so it is this entry's own position. try_emplace keeps
        // the first one: ids a, b, a give a = 0, b = 1.
        m_firstById.try_emplace(label(atPath(entry, "id")), static_cast<int>(m_entries.size()));
        m_entries.push_back(std::move(indexed));
    }
}

std::vector<int> MenuIndex::filter(const QString& search, const std::string& category) const {
    const QString needle = search.toLower();
    std::vector<int> shown;
    shown.reserve(m_entries.size());
    for (int i = 0; i < size(); ++i) {
        const Entry& entry = m_entries[static_cast<std::size_t>(i)];
        if (!entry.available || (!category.empty() && entry.category != category))
            continue;
        if (needle.isEmpty() || entry.lowerName.contains(needle))
            shown.push_back(i);
    }
    return shown;
}

int MenuIndex::firstWithId(const std::string& id) const {
    const auto found = m_firstById.find(id);
    return found == m_firstById.end() ? -1 : found->second;
}

bool needsItemSheet(const Json& entry) {
    const auto nonEmptyList = [&entry](std::string_view key) {
        const Json list = atPath(entry, key);
        return list.is_array() && !list.empty();
    };
    return nonEmptyList("variants") || nonEmptyList("addonGroups") || nonEmptyList("groups") ||
           atPath(entry, "variablePricing") == Json(true);
}

} // namespace brovana
