#pragma once

#include <string>
#include <string_view>

namespace brovana {

// The server paths of the screens that need no staff sign-in.
inline constexpr const char* kitchenDevicePath = "/api/kitchen/device";
inline constexpr const char* kitchenClaimPath = "/api/kitchen/claim";
inline constexpr const char* restaurantDirectoryPath = "/api/customer/restaurants";

// The text as one URI component: every byte but the unreserved letters, digits and "-._~" is
// percent-encoded, so spaces and slashes stay inside one path segment.
std::string uriComponent(std::string_view text);

// "/api/public/" + the encoded slug, and "/table" after it at a table.
std::string publicMenuPath(std::string_view slug, bool atTable = false);
// "/api/display/" + the encoded customer display token.
std::string customerDisplayPath(std::string_view token);

} // namespace brovana
