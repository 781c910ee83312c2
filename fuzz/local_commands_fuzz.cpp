// An order command applied to any local data either refuses with the message to show or gives
// records that can be stored: objects with finite amounts.
//
// Input: {"command": text, "data": any, "db": any, "user": any}.
#include "fuzz_input.h"
#include "pricing/local_commands.h"

#include <stdexcept>

using namespace brovana;
using namespace std::chrono;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::jsonOf(data, size);
    if (!input || !input->is_object())
        return 0;
    const Json command = input->value("command", Json());
    const Instant at = Instant(sys_days(2024y / 5 / 1)) + 10h + 15min;
    LocalChange change;
    try {
        change = applyOfflineCommand(command.is_string() ? command.get<std::string>() : "",
                                     input->value("data", Json()), input->value("db", Json()),
                                     "OFF-AB12-7", at, input->value("user", Json()));
    } catch (const std::invalid_argument& refused) {
        FUZZ_CHECK(std::string(refused.what()).ends_with("."));
        return 0;
    }
    FUZZ_CHECK(change.result.is_object() && fuzz::allFinite(change.result));
    for (const auto& [collection, record] : change.records) {
        FUZZ_CHECK(!collection.empty() && record.is_object() && fuzz::allFinite(record));
        record.dump();
    }
    if (change.kitchenOrder)
        FUZZ_CHECK(change.kitchenOrder->is_object());
    return 0;
}
