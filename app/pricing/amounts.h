#pragma once

#include "core/json.h"

#include <cstdint>

namespace brovana::pricing {

// Rounds half away from zero to a whole number of cents.
std::int64_t roundCents(double value);

// Cents of a money value: a number, or a text holding one (else 0), scaled by 100 after adding
// 1e-12 so that 1.005 counts 101 cents.
std::int64_t centsOf(const Json& value);

// An amount rounded to two decimals, half away from zero.
double roundToHundredths(double amount);

// True for the boolean true, the number 1 and the text "true".
bool isOn(const Json& value);

// The member key of object, or null when object is not an object or lacks it.
const Json& member(const Json& object, const char* key);

} // namespace brovana::pricing
