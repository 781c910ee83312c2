#pragma once

#include "core/json.h"

#include <cstddef>
#include <string_view>

namespace brovana::reports {

// Finds one member in a run of records that mostly share a layout, as records written by the
// same code do: it looks first where the previous record had the key, then at every member.
// Keep one finder per key for the length of one run over a collection.
class MemberFinder {
public:
    explicit MemberFinder(std::string_view key)
        : m_key(key) {}

    // The member, or null when the record lacks it or is not an object.
    const Json& operator()(const Json& record);

private:
    std::string_view m_key;
    std::size_t m_position = 0;
};

} // namespace brovana::reports
