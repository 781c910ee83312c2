/*
 * Builds the inventory reports: stock value, movements, reorder list, stocktake variance, batch
 * expiry, and two reports that set item quantities against their movements. Inventory records hold
 * the present quantity and cost, so past stock levels are worked out backwards from the movements.
 * The two comparing reports first index the movements by ingredient id and then walk the inventory
 * once, looking up each item's list. That index holds pointers into the collections, so it must
 * not outlive them.
 */
#include "core/records.h"
#include "reports/grouping.h"
#include "reports/report_families.h"
#include "reports/report_rules.h"

#include <algorithm>
#include <unordered_map>

namespace brovana::reports {

namespace {

// Takes a pointer so that the result of byId can be passed straight in. An item that was not found
// costs 0, which makes the value computed from it 0 as well.
double costOf(const Json* item) {
    return item ? numberAt(*item, "cost") : 0;
}

// Stock movements by ingredient id, in collection order, with their day keys.
std::unordered_map<std::string, std::vector<DatedRecord>> movementsByItem(ReportContext& context) {
    // Holds movements of all dates, because openingClosingStock also needs those after the range;
    // callers filter by day key themselves. The key is worked out once here and kept with the
    // record.
    std::unordered_map<std::string, std::vector<DatedRecord>> byItem;
    context.eachRecord("stockMovements", [&](const Json& movement) {
        // A movement without a usable ingredient id is left out, since it could not be matched to
        // an item.
        if (auto key = idKey(member(movement, "ingredientId")))
            byItem[*key].push_back({&movement, context.dayKey(movement)});
    });
    return byItem;
}

// Looks up the movements of one inventory item. The reference points into byItem, or to a shared
// empty list when the item has no usable id or no movements, so callers can loop over it without a
// check.
const std::vector<DatedRecord>&
movementsOf(const std::unordered_map<std::string, std::vector<DatedRecord>>& byItem,
            const Json& item) {
    static const std::vector<DatedRecord> none;
    const auto key = idKey(member(item, "id"));
    const auto found = key ? byItem.find(*key) : byItem.end();
    return found == byItem.end() ? none : found->second;
}

} // namespace

Json stockValue(ReportContext& context) {
    Json rows = Json::array();
    context.eachRecord("inventory", [&](const Json& item) {
        Row row;
        row.add("Item", member(item, "name"))
            .add("Category", member(item, "category"))
            .add("Quantity", member(item, "quantity"))
            .add("Unit", member(item, "unit"))
            .add("Average cost", member(item, "cost"))
            .add("Value", numberValue(round(numberAt(item, "quantity") * costOf(&item))));
        rows.push_back(row.take());
    });
    return rows;
}

// Serves two reports: all movements in the range, or only those whose type is exactly "consume".
Json stockMovements(ReportContext& context, bool consumptionOnly) {
    Json rows = Json::array();
    for (const auto& movement : context.inRange("stockMovements")) {
        const Json& m = *movement.record;
        if (consumptionOnly && labelAt(m, "type") != "consume")
            continue;
        Row row;
        // A name stored on the movement wins over a lookup in the inventory. Reference falls back
        // from the source to the order id and then to an empty text.
        row.add("Date", member(m, "at"))
            .add("Item", present(m, "name")
                             ? member(m, "name")
                             : Json(context.name("inventory", member(m, "ingredientId"))))
            .add("Type", member(m, "type"))
            .add("Change", numberValue(change(m)))
            .add("Unit", member(m, "unit"))
            .add("Cost", valueOr(m, "cost", 0))
            .add("Reference", valueOr(m, "source", valueOr(m, "orderId", "")));
        rows.push_back(row.take());
    }
    return rows;
}

Json reorderList(ReportContext& context) {
    Json rows = Json::array();
    context.eachRecord("inventory", [&](const Json& item) {
        const double quantity = numberAt(item, "quantity");
        const double minimum = numberAt(item, "minimum");
        // An item exactly at its minimum is still listed; only stock above it is skipped.
        if (quantity > minimum)
            return;
        // Without a restock level the order only fills up to the minimum. With 3 on hand and a
        // minimum of 5, a restockTo of 20 gives an order of 17, and none gives 2. The later clamp
        // to 0 covers a restockTo below the stock on hand.
        const double target = present(item, "restockTo") ? numberAt(item, "restockTo") : minimum;
        Row row;
        row.add("Item", member(item, "name"))
            .add("OnHand", member(item, "quantity"))
            .add("Minimum", member(item, "minimum"))
            .add("OrderQuantity", numberValue(std::max(0.0, round(target - quantity))))
            .add("Unit", member(item, "unit"))
            .add("Vendor", context.name("vendors", member(item, "vendorId")));
        rows.push_back(row.take());
    });
    return rows;
}

Json stockTakeVariance(ReportContext& context) {
    Json rows = Json::array();
    for (const auto& stocktake : context.inRange("stocktakes")) {
        for (const auto& line : listAt(*stocktake.record, "lines")) {
            if (!line.is_object())
                continue;
            // The cost is the one the inventory holds now, not at the time of the count. A
            // variance of -2 at a cost of 30 gives a value of -60.
            const double cost = costOf(context.byId("inventory", member(line, "itemId")));
            Row row;
            // Variance is passed on as recorded in the line, not recalculated from Expected and
            // Counted.
            row.add("Date", member(*stocktake.record, "at"))
                .add("Item", member(line, "name"))
                .add("Expected", member(line, "expected"))
                .add("Counted", member(line, "counted"))
                .add("Variance", member(line, "variance"))
                .add("Value", numberValue(round(numberAt(line, "variance") * cost)))
                .add("Reason", member(*stocktake.record, "reason"));
            rows.push_back(row.take());
        }
    }
    return rows;
}

Json expiryBatches(ReportContext& context) {
    // Worked out once, so all batches are judged against the same day. The check below compares
    // text, which follows date order for year-month-day strings. With today at 2024-05-17, an
    // expiry of 2024-05-16 is expired, while one of 2024-05-17 is not.
    const std::string today = context.today();
    Json rows = Json::array();
    context.eachRecord("batches", [&](const Json& batch) {
        const Json& itemId = member(batch, "itemId");
        Row row;
        row.add("Item", context.name("inventory", itemId))
            .add("Batch", member(batch, "id"))
            .add("Remaining", member(batch, "quantity"))
            .add("Expiry", member(batch, "expiry"))
            .add("Status", labelAt(batch, "expiry") < today ? "Expired" : "Unexpired")
            .add("Value", numberValue(round(numberAt(batch, "quantity") *
                                            costOf(context.byId("inventory", itemId)))));
        rows.push_back(row.take());
    });
    return rows;
}

// Works backwards from the present quantity: taking off the changes after the range gives the
// closing stock, and taking off those within it gives the opening stock. With 50 on hand, -10
// later, and +30 and -20 in range, closing is 60 and opening is 50.
Json openingClosingStock(ReportContext& context) {
    const auto byItem = movementsByItem(context);
    Json rows = Json::array();
    context.eachRecord("inventory", [&](const Json& item) {
        double later = 0;
        double inRange = 0;
        double received = 0;
        double issued = 0;
        for (const auto& movement : movementsOf(byItem, item)) {
            const double delta = change(*movement.record);
            // Checked before the range test, which would otherwise skip these movements and leave
            // later changes in the closing figure.
            if (context.afterUntil(movement.day))
                later += delta;
            if (!context.within(movement.day))
                continue;
            // Incoming and outgoing changes are also summed apart. The issued sum is zero or
            // negative, so the Out column negates it.
            inRange += delta;
            (delta > 0 ? received : issued) += delta;
        }
        const double closing = numberAt(item, "quantity") - later;
        Row row;
        row.add("Item", member(item, "name"))
            .add("Unit", member(item, "unit"))
            .add("Opening", numberValue(round(closing - inRange)))
            .add("In", numberValue(round(received)))
            .add("Out", numberValue(round(-issued)))
            .add("Closing", numberValue(round(closing)));
        rows.push_back(row.take());
    });
    return rows;
}

// Sets what the recipes of sold orders should have used against what left the stock. Recipe usage
// is gathered over all orders first, because one ingredient can occur in many of them.
Json usageVariance(ReportContext& context) {
    std::unordered_map<std::string, double> recipeUsage;
    MemberFinder ingredientId("ingredientId");
    MemberFinder quantity("quantity");
    context.eachOrder(
        OrderSet::valid,
        [&](const Order& order) {
            for (const auto& usage : *order.ingredientUsage)
                if (auto key = idKey(ingredientId(usage)))
                    recipeUsage[*key] += number(quantity(usage));
        },
        "ingredientUsage");
    const auto byItem = movementsByItem(context);
    Json rows = Json::array();
    context.eachRecord("inventory", [&](const Json& item) {
        double stockOut = 0;
        // Every type except "receive" counts, and the changes are netted: a change of -5 adds 5 to
        // the stock out and a correction of +2 takes 2 off, leaving 3.
        for (const auto& movement : movementsOf(byItem, item))
            if (context.within(movement.day) && labelAt(*movement.record, "type") != "receive")
                stockOut -= change(*movement.record);
        const auto key = idKey(member(item, "id"));
        const auto used = key ? recipeUsage.find(*key) : recipeUsage.end();
        // An item that no order used counts as 0, so its whole stock out shows as variance. A
        // positive variance means more left the stock than the recipes explain: 5 out against 4
        // used gives 1.
        const double usage = used == recipeUsage.end() ? 0 : used->second;
        Row row;
        row.add("Item", member(item, "name"))
            .add("Unit", member(item, "unit"))
            .add("Sales recipe usage", numberValue(round(usage)))
            .add("Net stock out", numberValue(round(stockOut)))
            .add("Variance", numberValue(round(stockOut - usage)));
        rows.push_back(row.take());
    });
    return rows;
}

} // namespace brovana::reports
