// The lenient record readers never throw and keep their promises on any JSON value.
#include "core/records.h"
#include "fuzz_input.h"

#include <cmath>

using namespace brovana;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw = fuzz::textOf(data, size);
    const std::string human = humanize(raw);
    // Both bounds count bytes: the result may grow but not shrink, so 3 bytes of input must give 3
    // to 6.
    FUZZ_CHECK(human.size() >= raw.size() && human.size() <= 2 * raw.size());
    FUZZ_CHECK(human.find_first_of("-_") == std::string::npos);

    const auto value = fuzz::jsonOf(data, size);
    if (!value)
        return 0;
    const Json object = record(*value);
    // An object must come back unchanged; other kinds need only become some object.
    FUZZ_CHECK(object.is_object() && (!value->is_object() || object == *value));
    const Json list = records(*value);
    // For anything but an array the bound is 0, so the list must be empty.
    FUZZ_CHECK(list.is_array() && list.size() <= (value->is_array() ? value->size() : 0));
    for (const Json& element : list)
        FUZZ_CHECK(element.is_object());

    const std::string text = label(*value);
    FUZZ_CHECK(!value->is_string() || text == value->get<std::string>());
    FUZZ_CHECK(!value->is_null() || text.empty());
    const double amount = number(*value);
    // Only a JSON number may read as a non-finite amount.
    FUZZ_CHECK(value->is_number() || std::isfinite(amount));

    if (value->is_object()) {
        for (const auto& [key, member] : value->items()) {
            // Keys with a dot are left out, as equality is only expected for a plain member name.
            if (key.find('.') == std::string::npos)
                FUZZ_CHECK(atPath(*value, key) == member);
            // The result is ignored: for the key "a" the path "a.a" must merely not throw.
            atPath(*value, key + "." + key);
            // Qualified because the local string above hides the function.
            FUZZ_CHECK(brovana::text(*value, key) ==
                       (member.is_string() ? member.get<std::string>() : std::string()));
        }
    }
    atPath(*value, raw);
    return 0;
}
