#pragma once

#include "core/json.h"

#include <QString>
#include <string>
#include <unordered_map>
#include <vector>

namespace brovana {

// The menu a register shows: the catalogue's `menu` records followed by its `combos` records,
// each combo copied with "combo" = true. Read leniently: what is not a list is empty.
Json mergedMenu(const Json& catalog);

// The merged menu with what every keystroke of the dish search needs worked out once: each
// entry's lower-case name, category and availability, and the first entry of each id.
class MenuIndex {
public:
    MenuIndex() = default;
    explicit MenuIndex(const Json& menu);

    // Positions, in menu order, of the entries that are available, in the category (any when
    // empty) and whose lower-case name contains the lower-case search text.
    std::vector<int> filter(const QString& search, const std::string& category) const;
    // The distinct non-empty categories of the whole menu, unavailable entries included, in order
    // of first appearance.
    const std::vector<std::string>& categories() const { return m_categories; }
    // The position of the first entry with this id, or -1.
    int firstWithId(const std::string& id) const;
    int size() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry {
        QString lowerName;
        std::string category;
        bool available = true;
    };
    std::vector<Entry> m_entries;
    std::vector<std::string> m_categories;
    std::unordered_map<std::string, int> m_firstById;
};

// True when adding the entry goes through the item sheet: it has variants, add-on groups or
// combo groups, or variable pricing.
bool needsItemSheet(const Json& entry);

} // namespace brovana
