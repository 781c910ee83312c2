#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace brovana {

// Lower-case hexadecimal, two digits per byte.
std::string toHex(std::span<const std::uint8_t> bytes);

} // namespace brovana
