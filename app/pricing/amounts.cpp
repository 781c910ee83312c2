/*
 * Reads loosely typed JSON values as cents, rounded amounts, switches and object members.
 */
#include "pricing/amounts.h"

#include "core/money.h"
#include "core/records.h"

#include <cmath>

namespace brovana::pricing {

std::int64_t roundCents(double value) {
    return static_cast<std::int64_t>(std::llround(value));
}

std::int64_t centsOf(const Json& value) {
    return roundCents((number(value) + 1e-12) * 100.0);
}

double roundToHundredths(double amount) {
    return fromCents(toCents(amount));
}

bool isOn(const Json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() == 1.0;
    return value.is_string() && value.get_ref<const std::string&>() == "true";
}

// The result refers into object, or to one shared null, so it must not be kept longer than object;
// passing a temporary leaves it dangling once the full expression ends.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

} // namespace brovana::pricing
