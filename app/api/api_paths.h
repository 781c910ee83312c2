#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brovana {

// The outlet's workspace (GET) and its commands (POST).
inline constexpr const char* restaurantPath = "/api/restaurant";

// True for the workspace path, with or without a query ("/api/restaurant?since=4").
inline bool isRestaurantPath(std::string_view path) {
    return path.substr(0, path.find('?')) == restaurantPath;
}

// A read of the outlet by a terminal that stores it at `revision`: answered {"unchanged": true}
// when the outlet is the same, else, by a server that keeps a journal, only what changed
// ({"changes": ...}; other servers ignore the parameter and answer the whole outlet).
inline std::string restaurantPathSince(std::int64_t revision) {
    return std::string(restaurantPath) + "?since=" + std::to_string(revision) + "&changes=1";
}

} // namespace brovana
