/*
 * Builds the reports on orders, order lines and offers, along with a price list of the menu. Each
 * builder walks the ReportContext with a callback that feeds running totals, a Grouping or a JSON
 * array, and then returns an array of rows. Where payments must be matched to orders, orderRows
 * first fills a hash table from the payments collection and then consults it during the order
 * walk. Order grouping gets its key as a view that may point into a shared buffer, so each key is
 * used before the next order is handled.
 */
#include "core/records.h"
#include "reports/grouping.h"
#include "reports/report_families.h"
#include "reports/report_rules.h"

#include <optional>
#include <vector>

namespace brovana::reports {

namespace {

// Most cells are passed on as stored, while Tax and Balance are computed from the order's numeric
// amounts. Balance is total less paid: 500 with 200 paid gives 300, and an overpaid order gives a
// negative figure. Refunds do not enter it.
Row orderRow(const Order& order) {
    // Fourteen cells are added here and the reconciliation report appends two more, which makes
    // 16.
    Row row(16);
    row.add("Invoice", *order.invoiceId)
        .add("Order", *order.id)
        .add("Date", order.day)
        .add("Customer", *order.customerName)
        .add("Type", *order.type)
        .add("Status", *order.status)
        .add("Payment", *order.payment)
        .add("Subtotal", *order.subtotal)
        .add("Discount", *order.discountAmount)
        .add("Tax", numberValue(round(order.amounts.tax)))
        .add("Total", *order.total)
        .add("Collected", valueOr(*order.paidAmount, 0))
        .add("Refunded", valueOr(*order.refundedAmount, 0))
        .add("Balance", numberValue(round(order.amounts.total - order.amounts.paid)));
    return row;
}

// Per order id over the whole payments collection: how many payments and their amount, in an
// open-addressing table (one entry per order of a large outlet, so no node per entry).
class PaymentLedgers {
public:
    struct Ledger {
        int count = 0;
        double amount = 0;
    };

    // Sizes the table once and then adds up the payments in a single pass. There is no growth
    // step, so the size chosen here must suffice for every distinct order id, and the number of
    // payments is the upper bound for that.
    explicit PaymentLedgers(ReportContext& context) {
        std::size_t slots = 16;
        // Doubling from 16 keeps the size a power of two, which slotOf needs for its mask, and
        // leaves at least half the slots free. For 100 payments it runs 16, 32, 64, 128 and stops
        // at 256, the first size not below 200.
        while (slots < 2 * context.entryCount("payments"))
            slots *= 2;
        m_entries.resize(slots);
        MemberFinder orderId("orderId");
        MemberFinder amount("amount");
        context.eachRecord("payments", [&](const Json& payment) {
            // A payment without a usable order id belongs to no ledger and is left out.
            if (auto key = idKey(orderId(payment))) {
                Entry& entry = m_entries[slotOf(*key)];
                // The first payment of an order claims the free slot; later ones land on the same
                // entry and only add to it. The key is moved only after slotOf has finished
                // reading it.
                if (entry.key.empty())
                    entry.key = std::move(*key);
                ++entry.ledger.count;
                entry.ledger.amount += number(amount(payment));
            }
        });
    }

    // An order without a usable id or without payments gets a shared zero ledger, so callers can
    // read count and amount without a check.
    const Ledger& of(const Order& order) const {
        // Static because a reference to it is returned and must outlive the call.
        static const Ledger none;
        const auto key = idKey(*order.id);
        if (!key)
            return none;
        const Entry& entry = m_entries[slotOf(*key)];
        return entry.key.empty() ? none : entry.ledger;
    }

private:
    // Keys are never empty: an empty key marks a free slot.
    struct Entry {
        std::string key;
        Ledger ledger;
    };

    // The slot holding the key, else the free slot where it belongs.
    std::size_t slotOf(std::string_view key) const {
        // With a power-of-two size the mask replaces a modulo: for 256 slots it is 255, and a
        // probe at slot 255 wraps to 0.
        const std::size_t mask = m_entries.size() - 1;
        std::size_t slot = std::hash<std::string_view>()(key) & mask;
        // Linear probing steps past slots taken by other keys. The loop ends because the
        // constructor leaves free slots; a full table would make a search for an absent key run
        // forever.
        while (!m_entries[slot].key.empty() && m_entries[slot].key != key)
            slot = (slot + 1) & mask;
        return slot;
    }

    std::vector<Entry> m_entries;
};

// Decides whether an order appears in the chosen report. For splitPayment the ledgers must hold a
// value, as the optional is dereferenced unchecked; orderRows fills it before the walk.
bool selected(const Order& order, OrderSelection selection,
              const std::optional<PaymentLedgers>& ledgers) {
    switch (selection) {
    case OrderSelection::all:
    case OrderSelection::reconciliation:
        return true;
    case OrderSelection::discounted:
        return order.amounts.discount > 0;
    case OrderSelection::unpaid:
        // The comparison is strict, so an order paid exactly in full is left out, as is an
        // overpaid one.
        return order.amounts.paid < order.amounts.total;
    case OrderSelection::splitPayment:
        // Split means more than one payment record for the order, whatever the methods: two cash
        // payments qualify.
        return ledgers->of(order).count > 1;
    case OrderSelection::cancelled:
        return labelIs(*order.status, "Cancelled");
    case OrderSelection::voided:
        return labelIs(*order.status, "Voided");
    }
    // Reached only for a value outside the enumerators; the switch has no default.
    return false;
}

// The order of these titles must match the list of values in orderGroups, which also reads Sales
// by its index 1.
const std::vector<std::string_view> orderMetrics{"Orders",   "Sales",    "Collected",
                                                 "Refunded", "Discount", "Tax"};

// The group key of an order, written into the buffer when it is not a stored text.
std::string_view orderGroupKey(ReportContext& context, const Order& order, OrderGrouping grouping,
                               std::string& buffer) {
    // The returned view points into the buffer or into the order's own data, so it holds only
    // until either changes.
    switch (grouping) {
    case OrderGrouping::hour:
        // An order with no local hour falls into the "0:00" group. Hours are not padded, so nine
        // o'clock gives "9:00".
        buffer = std::to_string(context.localHour(*order.createdAt).value_or(0)) + ":00";
        return buffer;
    case OrderGrouping::day:
    case OrderGrouping::dayWithGrowth:
        return order.day;
    case OrderGrouping::month:
        // Keeps the first seven characters, so a day key such as 2024-05-17 becomes 2024-05, and a
        // shorter key is taken whole. The cut is made on a string_view because substr on the
        // string itself would return a temporary and leave the view dangling.
        return std::string_view(order.day).substr(0, order.day.size() > 6 ? 7 : order.day.size());
    case OrderGrouping::orderType:
        return labelView(*order.type, buffer);
    case OrderGrouping::table:
        buffer = context.name("tables", *order.table);
        return buffer;
    }
    return {};
}

} // namespace

// Orders and refunds are summed separately: refunds come from their own collection by their own
// date, so a refund counts in the range it falls in even if its order lies outside.
Json salesSummary(ReportContext& context) {
    std::size_t orders = 0;
    double invoiced = 0;
    double collected = 0;
    double tax = 0;
    context.eachOrder(OrderSet::valid, [&](const Order& order) {
        ++orders;
        invoiced += order.amounts.total;
        collected += order.amounts.paid;
        tax += order.amounts.tax;
    });
    // Rounded before the row is built, so Average order and Outstanding are worked out from the
    // same figures the row shows.
    invoiced = round(invoiced);
    collected = round(collected);
    double refunded = 0;
    for (const auto& refund : context.inRange("refunds"))
        refunded += numberAt(*refund.record, "amount");
    const double count = static_cast<double>(orders);
    // The average is set to 0 when there are no orders, which avoids a division by zero; 1000 over
    // 4 orders gives 250.
    Row row;
    row.add("Orders", orders)
        .add("Invoiced", numberValue(invoiced))
        .add("Collected", numberValue(collected))
        .add("Refunded", numberValue(round(refunded)))
        .add("Average order", numberValue(orders == 0 ? 0 : round(invoiced / count)))
        .add("Outstanding", numberValue(round(invoiced - collected)))
        .add("Tax", numberValue(round(tax)));
    return Json::array({row.take()});
}

Json orderRows(ReportContext& context, OrderSelection selection) {
    // Cancelled and voided orders are picked by status from the whole range; the other selections
    // start from the valid orders.
    const bool byStatus =
        selection == OrderSelection::cancelled || selection == OrderSelection::voided;
    const bool needsLedger =
        selection == OrderSelection::splitPayment || selection == OrderSelection::reconciliation;
    // Optional so that the pass over all payments is made only for the two selections that use it.
    // It must be filled before the order walk below.
    std::optional<PaymentLedgers> ledgers;
    if (needsLedger)
        ledgers.emplace(context);
    Json rows = Json::array();
    context.eachOrder(byStatus ? OrderSet::inRange : OrderSet::valid, [&](const Order& order) {
        if (!selected(order, selection, ledgers))
            return;
        Row row = orderRow(order);
        if (selection == OrderSelection::reconciliation) {
            // Compares what the order says was paid with the sum of its payment records. Paid 500
            // against records of 450 gives a difference of 50; a negative one means the records
            // exceed the order.
            const double ledger = round(ledgers->of(order).amount);
            row.add("Payment ledger", numberValue(ledger))
                .add("Ledger difference", numberValue(round(order.amounts.paid - ledger)));
        }
        rows.push_back(row.take());
    });
    return rows;
}

Json invoiceLines(ReportContext& context) {
    Json rows = Json::array();
    std::string addons;
    context.eachLine([&](const Order& order, const OrderLine& line) {
        // Price times quantity, without the addons. It also stands in for Net and Total when the
        // line does not hold them.
        const double gross = round(number(*line.price) * number(*line.qty));
        // The string is shared by all lines to reuse its storage, so it must be emptied for each
        // one.
        addons.clear();
        for (const auto& addon : *line.addons) {
            if (!addon.is_object())
                continue;
            if (!addons.empty())
                addons += ", ";
            addons += labelAt(addon, "name");
        }
        Row row;
        row.add("Invoice", *order.invoiceId)
            .add("Item", *line.name)
            .add("Variant", valueOr(*line.variant, "name", ""))
            .add("Addons", addons)
            .add("Quantity", *line.qty)
            .add("Gross", numberValue(gross))
            .add("Discount", valueOr(*line.discountAmount, 0))
            .add("Net", valueOr(*line.net, numberValue(gross)))
            .add("Total", valueOr(*line.total, numberValue(gross)));
        rows.push_back(row.take());
    });
    return rows;
}

Json orderGroups(ReportContext& context, OrderGrouping grouping) {
    Grouping groups(orderMetrics);
    std::string buffer;
    context.eachOrder(OrderSet::valid, [&](const Order& order) {
        const OrderAmounts& a = order.amounts;
        // The values follow orderMetrics; the leading 1 counts the order.
        groups.add(orderGroupKey(context, order, grouping, buffer),
                   {1, a.total, a.paid, a.refunded, a.discount, a.tax});
    });
    // The growth loop compares each group with the one before it, so the day keys must be in order
    // first.
    groups.sortByKey();
    if (grouping != OrderGrouping::dayWithGrowth)
        return groups.rows();

    Json rows = rowList(groups.groups().size());
    const Group* previous = nullptr;
    // Growth is measured against the previous group, not the previous calendar day: a day without
    // valid orders has no group and is passed over.
    for (const auto& group : groups.groups()) {
        const double sales = groups.value(group, 1);
        const double before = previous ? groups.value(*previous, 1) : 0;
        Row row = groups.row(group);
        // A base of 0, which includes the first row, shows a dash instead of dividing by zero.
        // Sales going from 200 to 250 give 25, and from 200 to 150 give -25.
        row.add("Growth %",
                before == 0 ? Json("—") : numberValue(round((sales - before) / before * 100)));
        rows.push_back(row.take());
        previous = &group;
    }
    return rows;
}

Json menuPriceAudit(ReportContext& context) {
    Json rows = Json::array();
    context.eachRecord("menu", [&](const Json& item) {
        size_t variants = 0;
        // Only entries that are objects count as variants.
        for (const auto& variant : listAt(item, "variants"))
            variants += variant.is_object() ? 1 : 0;
        std::string taxes;
        for (const auto& taxId : listAt(item, "taxIds")) {
            if (!taxes.empty())
                taxes += ", ";
            taxes += context.name("taxes", taxId);
        }
        Row row;
        // Available shows Yes only when the member equals true, and No for anything else.
        row.add("Item", member(item, "name"))
            .add("Category", member(item, "category"))
            .add("Price", member(item, "price"))
            .add("Available", member(item, "available") == true ? "Yes" : "No")
            .add("SKU", valueOr(item, "sku", ""))
            .add("Variants", variants)
            .add("Taxes", taxes);
        rows.push_back(row.take());
    });
    return rows;
}

Json offerUsage(ReportContext& context) {
    Grouping groups({"Applications", "Discount", "Order sales"});
    MemberFinder name("name");
    MemberFinder discount("discount");
    std::string buffer;
    context.eachOrder(OrderSet::valid, [&](const Order& order) {
        // The order's full total is added for each application. An order of 500 with two different
        // offers adds 500 to both groups, so the Order sales column can sum to more than the
        // actual sales.
        for (const auto& application : *order.offerApplications) {
            if (application.is_object())
                groups.add(labelView(name(application), buffer),
                           {1, number(discount(application)), order.amounts.total});
        }
    });
    return groups.rows();
}

} // namespace brovana::reports
