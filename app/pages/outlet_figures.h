#pragma once

#include "core/json.h"

#include <functional>

namespace brovana {

// Figures of an outlet read from a restaurant page's data ("orders", "inventory"), leniently:
// an absent collection is empty and entries that are not records are skipped.

// Calls visit for every record of the collection at `key` of pageData, in order, without
// copying the collection.
void forEachRecord(const Json& pageData, const char* key,
                   const std::function<void(const Json&)>& visit);

// An order counts unless its status is "Cancelled" or "Voided" (one without a status counts).
bool isValidOrder(const Json& order);

// A stock item is low when its quantity is at most its minimum, both read as numbers (an item with
// neither is low: 0 is at most 0).
bool isLowStock(const Json& item);

// The inventory records that are low on stock, in order.
Json lowStockItems(const Json& pageData);

} // namespace brovana
