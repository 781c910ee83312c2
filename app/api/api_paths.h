#pragma once

#include <string_view>

namespace brovana {

// The outlet's workspace (GET) and its commands (POST).
inline constexpr const char* restaurantPath = "/api/restaurant";

// True for the workspace path, with or without a query ("/api/restaurant?since=4").
inline bool isRestaurantPath(std::string_view path) {
    return path.substr(0, path.find('?')) == restaurantPath;
}

} // namespace brovana
