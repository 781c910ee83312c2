#include "core/records.h"
#include "reports/grouping.h"
#include "reports/report_families.h"
#include "reports/report_rules.h"

#include <unordered_set>

namespace brovana::reports {

namespace {

// The values an item group reads from one order line (or one add-on of it).
struct ItemSale {
    const Json& line;
    const DatedRecord& order;
    std::string name;
    double price;
    double discount;
    std::optional<double> net;
};

std::string itemKey(const ItemSale& sale, ItemGrouping grouping) {
    switch (grouping) {
    case ItemGrouping::category:
        return labelAt(sale.line, "category");
    case ItemGrouping::dietary:
        return labelAt(sale.line, "foodType");
    case ItemGrouping::variants:
        return sale.name + " · " + labelAt(member(sale.line, "variant"), "name");
    case ItemGrouping::itemByDay:
        return sale.order.day + " · " + sale.name;
    default:
        return sale.name;
    }
}

void addSale(Grouping& groups, const ItemSale& sale, ItemGrouping grouping) {
    const double quantity = numberAt(sale.line, "qty");
    const double amount = sale.price * quantity;
    groups.add(itemKey(sale, grouping),
               {quantity, round(amount), sale.discount,
                round(sale.net.value_or(amount) - numberAt(sale.line, "includedTax"))});
}

bool selected(const Json& line, ItemGrouping grouping) {
    switch (grouping) {
    case ItemGrouping::combos:
        return present(line, "comboId");
    case ItemGrouping::variants:
        return present(line, "variant");
    default:
        return true;
    }
}

} // namespace

Json itemGroups(ReportContext& context, ItemGrouping grouping) {
    Grouping groups({"Quantity", "Gross", "Discount", "Net"});
    std::unordered_set<std::string> soldNames;
    for (const auto& order : context.validOrders()) {
        for (const auto& line : listAt(*order.record, "items")) {
            if (!line.is_object() || !selected(line, grouping))
                continue;
            if (grouping == ItemGrouping::addons) {
                for (const auto& addon : listAt(line, "addons")) {
                    if (!addon.is_object())
                        continue;
                    const double price = numberAt(addon, "price");
                    addSale(groups,
                            {line, order, labelAt(addon, "name"), price, 0,
                             price * numberAt(line, "qty")},
                            grouping);
                }
                continue;
            }
            ItemSale sale{line,
                          order,
                          labelAt(line, "name"),
                          numberAt(line, "price"),
                          numberAt(line, "discountAmount"),
                          present(line, "net") ? std::optional(numberAt(line, "net"))
                                               : std::nullopt};
            if (grouping == ItemGrouping::lowSelling)
                soldNames.insert(sale.name);
            addSale(groups, sale, grouping);
        }
    }
    if (grouping == ItemGrouping::lowSelling) {
        for (const Json* dish : context.list("menu")) {
            std::string name = labelAt(*dish, "name");
            if (!soldNames.contains(name))
                groups.addEmpty(std::move(name));
        }
    }
    groups.sortByFirstMetric(grouping != ItemGrouping::lowSelling);
    return groups.rows();
}

} // namespace brovana::reports
