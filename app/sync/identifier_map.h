#pragma once

#include "core/json.h"

#include <chrono>
#include <map>
#include <string>

namespace brovana {

// Local order number -> the server's order identifier.
using IdentifierMap = std::map<std::string, std::string, std::less<>>;

// A copy of value in which every text equal to a local number of the map becomes the server's
// identifier, at any depth. Object keys are never replaced.
Json replaceIdentifiers(const Json& value, const IdentifierMap& map);

// The wait after n consecutive failed synchronisations: none below 1, then 20 s doubling per
// failure, at most 300 s.
std::chrono::seconds backoffFor(int failures);

} // namespace brovana
