#pragma once

#include "core/json.h"

#include <string>

namespace brovana {

// The text of a kitchen order ticket (KOT) for an order record; every line ends with "\n".
std::string kitchenTicket(const Json& order, const std::string& outletName);

} // namespace brovana
