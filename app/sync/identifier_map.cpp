/*
 * Swaps local order numbers for server identifiers in a copy of a JSON value, by recursion, and
 * works out the wait between failed synchronisations.
 */
#include "sync/identifier_map.h"

#include <algorithm>

namespace brovana {

Json replaceIdentifiers(const Json& value, const IdentifierMap& map) {
    if (value.is_string()) {
        const auto it = map.find(value.get_ref<const std::string&>());
        return it == map.end() ? value : Json(it->second);
    }
    if (value.is_object()) {
        Json copy = Json::object();
        for (const auto& [key, member] : value.items())
            copy[key] = replaceIdentifiers(member, map);
        return copy;
    }
    if (value.is_array()) {
        Json copy = Json::array();
        for (const Json& member : value)
            copy.push_back(replaceIdentifiers(member, map));
        return copy;
    }
    return value;
}

std::chrono::seconds backoffFor(int failures) {
    using namespace std::chrono_literals;
    if (failures < 1)
        return 0s;
    // The clamp bounds the shift however large failures grows: 4 gives 20 s * 8 = 160 s, while 5
    // gives 320 s, cut to 300 s.
    const int exponent = std::clamp(failures - 1, 0, 10);
    return std::min<std::chrono::seconds>(20s * (1 << exponent), 300s);
}

} // namespace brovana
