/*
 * Builds the item sales reports: each order line, or each add-on of a line, becomes a sale, and
 * the sales are summed under a key that the grouping chooses. The low-selling report also
 * remembers which names were sold, so that menu dishes without a sale can join it with zeros. It
 * lists the smallest quantity first, the other groupings the largest.
 */
#include "core/records.h"
#include "reports/grouping.h"
#include "reports/report_families.h"
#include "reports/report_rules.h"

#include <unordered_set>

namespace brovana::reports {

namespace {

// The values an item group reads from one order line (or one add-on of it).
struct ItemSale {
    const OrderLine& line;
    const Order& order;
    // May point into a buffer that the next labelView call overwrites, so a sale has to be used up
    // before the next one is made.
    std::string_view name;
    double price;
    double discount;
    // Empty when the line stores no net; price times quantity then takes its place.
    std::optional<double> net;
};

// The group key of a sale, written into the buffer when it is not a stored text.
std::string_view itemKey(const ItemSale& sale, ItemGrouping grouping, std::string& buffer) {
    switch (grouping) {
    case ItemGrouping::category:
        return labelView(*sale.line.category, buffer);
    case ItemGrouping::dietary:
        return labelView(*sale.line.foodType, buffer);
    case ItemGrouping::variants:
        buffer.assign(sale.name).append(" · ").append(labelAt(*sale.line.variant, "name"));
        return buffer;
    case ItemGrouping::itemByDay:
        buffer.assign(sale.order.day).append(" · ").append(sale.name);
        return buffer;
    default:
        return sale.name;
    }
}

// Combos and variants leave out lines without a combo id or a variant, so itemKey can count on a
// variant being there.
bool selected(const OrderLine& line, ItemGrouping grouping) {
    switch (grouping) {
    case ItemGrouping::combos:
        return !line.comboId->is_null();
    case ItemGrouping::variants:
        return !line.variant->is_null();
    default:
        return true;
    }
}

} // namespace

Json itemGroups(ReportContext& context, ItemGrouping grouping) {
    Grouping groups({"Quantity", "Gross", "Discount", "Net"});
    std::unordered_set<std::string> soldNames;
    std::string nameBuffer;
    // Kept apart from nameBuffer, because itemKey writes the key while it still reads the sale's
    // name, which may lie in nameBuffer.
    std::string keyBuffer;
    const auto addSale = [&](const ItemSale& sale) {
        const double quantity = number(*sale.line.qty);
        const double amount = sale.price * quantity;
        // For a line with price 100, quantity 2, stored net 180 and included tax 8, this adds
        // gross 200 and net 172.
        groups.add(itemKey(sale, grouping, keyBuffer),
                   {quantity, round(amount), sale.discount,
                    round(sale.net.value_or(amount) - number(*sale.line.includedTax))});
    };
    context.eachLine([&](const Order& order, const OrderLine& line) {
        if (!selected(line, grouping))
            return;
        if (grouping == ItemGrouping::addons) {
            for (const auto& addon : *line.addons) {
                if (!addon.is_object())
                    continue;
                const double price = numberAt(addon, "price");
                // An add-on is sold as often as its line: a price of 20 on a line of 3 gives 60.
                addSale({line, order, labelView(member(addon, "name"), nameBuffer), price, 0,
                         price * number(*line.qty)});
            }
            return;
        }
        const ItemSale sale{line,
                            order,
                            labelView(*line.name, nameBuffer),
                            number(*line.price),
                            number(*line.discountAmount),
                            line.net->is_null() ? std::nullopt : std::optional(number(*line.net))};
        if (grouping == ItemGrouping::lowSelling)
            soldNames.insert(std::string(sale.name));
        addSale(sale);
    });
    if (grouping == ItemGrouping::lowSelling) {
        context.eachRecord("menu", [&](const Json& dish) {
            const std::string name = labelAt(dish, "name");
            // Low-selling groups are keyed by item name, so a dish missing from soldNames has no
            // group from a sale, and addEmpty can skip the search.
            if (!soldNames.contains(name))
                groups.addEmpty(name);
        });
    }
    groups.sortByFirstMetric(grouping != ItemGrouping::lowSelling);
    return groups.rows();
}

} // namespace brovana::reports
