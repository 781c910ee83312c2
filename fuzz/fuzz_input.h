#pragma once

#include "core/json.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

// Each target defines this; libFuzzer or the replay driver calls it once per input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace brovana::fuzz {

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input parsed as JSON; none when it is not JSON.
inline std::optional<Json> jsonOf(const std::uint8_t* data, std::size_t size) {
    Json value = Json::parse(data, data + size, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// True when every number in value is finite: what the code computes must stay writable as JSON.
inline bool allFinite(const Json& value) {
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    if (!value.is_structured())
        return true;
    for (const Json& member : value)
        if (!allFinite(member))
            return false;
    return true;
}

[[noreturn]] inline void fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "property failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

} // namespace brovana::fuzz

// A property of the code under test; a broken one is a finding, like a crash.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::brovana::fuzz::fail(#condition, __FILE__, __LINE__);                                 \
    } while (false)
