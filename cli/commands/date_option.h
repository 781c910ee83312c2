#pragma once

#include "cli/command.h"
#include "reports/restaurant_report.h"

#include <optional>
#include <string_view>

namespace brovana::cli {

// A "YYYY-MM-DD" option value; anything else is a usage error.
std::optional<CalendarDate> dateOption(const Invocation& invocation, std::string_view name);

} // namespace brovana::cli
