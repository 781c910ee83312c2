/*
 * Reads a date option in two steps, first the shape of the text and then whether the calendar has
 * that day.
 */
#include "cli/commands/date_option.h"

namespace brovana::cli {

std::optional<CalendarDate> dateOption(const Invocation& invocation, std::string_view name) {
    const auto text = invocation.option(name);
    if (!text)
        return std::nullopt;
    const auto digit = [&](size_t i) { return (*text)[i] >= '0' && (*text)[i] <= '9'; };
    // The length is tested first, which keeps the indexes after it in range.
    const bool shaped = text->size() == 10 && (*text)[4] == '-' && (*text)[7] == '-' && digit(0) &&
                        digit(1) && digit(2) && digit(3) && digit(5) && digit(6) && digit(8) &&
                        digit(9);
    if (shaped) {
        using namespace std::chrono;
        const CalendarDate date{year{std::stoi(text->substr(0, 4))},
                                month{static_cast<unsigned>(std::stoi(text->substr(5, 2)))},
                                day{static_cast<unsigned>(std::stoi(text->substr(8, 2)))}};
        // "2023-02-30" has the right shape but fails here and falls through to the same error.
        if (date.ok())
            return date;
    }
    throw UsageError("--" + std::string(name) + " must be a date written YYYY-MM-DD");
}

} // namespace brovana::cli
