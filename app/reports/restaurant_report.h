#pragma once

#include "core/json.h"
#include "core/time.h"

#include <chrono>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brovana {

using CalendarDate = std::chrono::year_month_day;

// Computes one restaurant report over the collections of an outlet's workspace (orders,
// payments, inventory, ...). From and Until are inclusive local calendar days; either may be
// absent. Returns the rows as a JSON array of objects whose keys are the column titles. `now`
// decides which batches count as expired. Throws ApiException("Unknown report: " + id) for an
// id outside the catalogue.
Json restaurantReport(const Json& collections, std::string_view reportId,
                      std::optional<CalendarDate> from, std::optional<CalendarDate> until,
                      Instant now);
// As above, at the current time of the system clock.
Json restaurantReport(const Json& collections, std::string_view reportId,
                      std::optional<CalendarDate> from = std::nullopt,
                      std::optional<CalendarDate> until = std::nullopt);

// Every report id the engine knows, in catalogue order.
std::span<const std::string_view> reportIds();

// The members of the collections that a report reads ("orders", "settings", ...): a report over
// just these gives the same rows. Throws ApiException("Unknown report: " + id) for an id outside
// the catalogue.
std::vector<std::string_view> reportInputs(std::string_view reportId);

} // namespace brovana
