#pragma once

#include "core/json.h"
#include "offline/print_document.h"

#include <string>

namespace brovana {

// The kitchen ticket of an order for receipt printers: order number, order type and table,
// then each dish with its variant, add-ons, combo choices and notes, in large type.
PrintDocument kitchenTicketDocument(const Json& order, const std::string& outletName);

// The bill of an order laid out from the outlet's settings (name, address, tax id, footer):
// its lines, the totals as the order holds them, and its payments. The drawer opens when
// opensDrawer is set and a payment is cash.
PrintDocument billDocument(const Json& order, const Json& settings, const Json& payments,
                           bool opensDrawer);

// The end-of-day summary of one local date ("YYYY-MM-DD"): orders and sales (cancelled orders
// left out), tax, payments by method, refunds and the cash expected.
PrintDocument daySummaryDocument(const Json& db, const std::string& date);

} // namespace brovana
