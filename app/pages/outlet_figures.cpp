/*
 * Walks the collections of page data and judges single records; lowStockItems combines the two.
 */
#include "pages/outlet_figures.h"

#include "core/records.h"

namespace brovana {

void forEachRecord(const Json& pageData, const char* key,
                   const std::function<void(const Json&)>& visit) {
    if (!pageData.is_object())
        return;
    const auto list = pageData.find(key);
    if (list == pageData.end() || !list->is_array())
        return;
    for (const Json& entry : *list)
        if (entry.is_object())
            visit(entry);
}

bool isValidOrder(const Json& order) {
    // value throws on JSON that is not an object, so callers must pass records, as forEachRecord
    // does.
    const std::string status = label(order.value("status", Json()));
    return status != "Cancelled" && status != "Voided";
}

bool isLowStock(const Json& item) {
    // With a minimum of 5, a quantity of 5 is low and 6 is not.
    return number(item.value("quantity", Json())) <= number(item.value("minimum", Json()));
}

Json lowStockItems(const Json& pageData) {
    Json low = Json::array();
    forEachRecord(pageData, "inventory", [&low](const Json& item) {
        if (isLowStock(item))
            low.push_back(item);
    });
    return low;
}

} // namespace brovana
