/*
 * Builds order documents whose content is constant except for the numbers and table derived from
 * the index, so records stay nearly equal in size. The list builder calls the single-record
 * builder once per index.
 */
#include "order_records.h"

#include <string>

namespace brovana::bench {

// The amounts are literals that must agree: a line is 2 × 245.5 = 491, plus 5% tax 24.55 = 515.55,
// and three lines give 1473, 73.65 and 1546.65. Changing the line count or price means updating
// the totals too.
Json orderRecord(int i) {
    Json items = Json::array();
    for (int line = 0; line < 3; ++line)
        items.push_back({{"id", std::to_string(line)},
                         {"name", "Paneer Tikka Masala " + std::to_string(line)},
                         {"qty", 2},
                         {"price", 245.5},
                         {"taxIds", {"gst-5"}},
                         {"notes", "less spicy"},
                         {"net", 491.0},
                         {"taxAmount", 24.55},
                         {"total", 515.55}});
    return {
        {"id", "ORD-" + std::to_string(100000 + i)},
        {"invoiceId", "INV-2026-" + std::to_string(i)},
        {"type", "Dine-in"},
        {"table", "T" + std::to_string(i % 40)},
        {"customerName", "Walk-in guest"},
        {"phone", "+91 98765 43210"},
        {"items", std::move(items)},
        {"subtotal", 1473.0},
        {"discountAmount", 0.0},
        {"taxAmount", 73.65},
        {"serviceAmount", 0.0},
        {"total", 1546.65},
        {"status", "Completed"},
        {"payment", "Paid"},
        {"createdAt", "2026-01-01T12:34:56.789Z"},
        {"createdBy", "user-7f3a"},
        {"createdByName", "Asha Raman"},
        {"events",
         {{{"at", "2026-01-01T12:34:56.789Z"}, {"status", "Created"}, {"actorName", "Asha Raman"}},
          {{"at", "2026-01-01T12:49:02.114Z"},
           {"status", "Completed"},
           {"actorName", "Asha Raman"}}}}};
}

Json orderRecords(int count) {
    Json list = Json::array();
    // Json has no reserve of its own, so this reaches the underlying array; count must not be
    // negative, as the cast would turn it into a huge size.
    list.get_ref<Json::array_t&>().reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        list.push_back(orderRecord(i));
    return list;
}

} // namespace brovana::bench
