#pragma once

#include "core/json.h"

#include <string>

namespace brovana {

// The text of a kitchen order ticket (KOT) for an order record; every line ends with "\n".
std::string kitchenTicket(const Json& order, const std::string& outletName);

// 2 for 2.0, 0.5 for 0.5: whole quantities without a decimal part, others in shortest form.
std::string quantityText(double qty);

} // namespace brovana
