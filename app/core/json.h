#pragma once

#include <nlohmann/json.hpp>

namespace brovana {

// All application data (records, envelopes, command data) keeps the key order it arrived in.
using Json = nlohmann::ordered_json;

} // namespace brovana
