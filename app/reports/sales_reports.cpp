#include "core/records.h"
#include "reports/grouping.h"
#include "reports/report_families.h"
#include "reports/report_rules.h"

#include <unordered_map>

namespace brovana::reports {

namespace {

double orderTax(const Json& order) {
    return numberAt(order, "taxAmount") + numberAt(order, "includedTax");
}

Row orderRow(const DatedRecord& order) {
    const Json& o = *order.record;
    Row row(16);
    row.add("Invoice", member(o, "invoiceId"))
        .add("Order", member(o, "id"))
        .add("Date", order.day)
        .add("Customer", member(o, "customerName"))
        .add("Type", member(o, "type"))
        .add("Status", member(o, "status"))
        .add("Payment", member(o, "payment"))
        .add("Subtotal", member(o, "subtotal"))
        .add("Discount", member(o, "discountAmount"))
        .add("Tax", numberValue(round(orderTax(o))))
        .add("Total", member(o, "total"))
        .add("Collected", valueOr(o, "paidAmount", 0))
        .add("Refunded", valueOr(o, "refundedAmount", 0))
        .add("Balance", numberValue(round(numberAt(o, "total") - numberAt(o, "paidAmount"))));
    return row;
}

// Per order id over the whole payments collection: how many payments and their amount.
struct PaymentLedger {
    int count = 0;
    double amount = 0;
};

std::unordered_map<std::string, PaymentLedger> paymentLedgers(ReportContext& context) {
    std::unordered_map<std::string, PaymentLedger> ledgers;
    const auto payments = context.list("payments");
    ledgers.reserve(payments.size());
    for (const Json* payment : payments) {
        if (auto key = idKey(member(*payment, "orderId"))) {
            auto& ledger = ledgers[*key];
            ++ledger.count;
            ledger.amount += numberAt(*payment, "amount");
        }
    }
    return ledgers;
}

const PaymentLedger& ledgerOf(const std::unordered_map<std::string, PaymentLedger>& ledgers,
                              const Json& order) {
    static const PaymentLedger none;
    const auto key = idKey(member(order, "id"));
    const auto found = key ? ledgers.find(*key) : ledgers.end();
    return found == ledgers.end() ? none : found->second;
}

const std::vector<std::string_view> orderMetrics{"Orders",   "Sales",    "Collected",
                                                 "Refunded", "Discount", "Tax"};

std::string orderGroupKey(ReportContext& context, const DatedRecord& order,
                          OrderGrouping grouping) {
    const Json& o = *order.record;
    switch (grouping) {
    case OrderGrouping::hour:
        return std::to_string(context.localHour(member(o, "createdAt")).value_or(0)) + ":00";
    case OrderGrouping::day:
    case OrderGrouping::dayWithGrowth:
        return order.day;
    case OrderGrouping::month:
        return order.day.size() > 6 ? order.day.substr(0, 7) : order.day;
    case OrderGrouping::orderType:
        return labelAt(o, "type");
    case OrderGrouping::table:
        return context.name("tables", member(o, "table"));
    }
    return {};
}

} // namespace

Json salesSummary(ReportContext& context) {
    const auto& orders = context.validOrders();
    double invoiced = 0;
    double collected = 0;
    double tax = 0;
    for (const auto& order : orders) {
        invoiced += numberAt(*order.record, "total");
        collected += numberAt(*order.record, "paidAmount");
        tax += orderTax(*order.record);
    }
    invoiced = round(invoiced);
    collected = round(collected);
    double refunded = 0;
    for (const auto& refund : context.inRange("refunds"))
        refunded += numberAt(*refund.record, "amount");
    const double count = static_cast<double>(orders.size());
    Row row;
    row.add("Orders", orders.size())
        .add("Invoiced", numberValue(invoiced))
        .add("Collected", numberValue(collected))
        .add("Refunded", numberValue(round(refunded)))
        .add("Average order", numberValue(orders.empty() ? 0 : round(invoiced / count)))
        .add("Outstanding", numberValue(round(invoiced - collected)))
        .add("Tax", numberValue(round(tax)));
    return Json::array({row.take()});
}

Json orderRows(ReportContext& context, OrderSelection selection) {
    const bool byStatus =
        selection == OrderSelection::cancelled || selection == OrderSelection::voided;
    const auto& source = byStatus ? context.ordersInRange() : context.validOrders();
    const bool needsLedger =
        selection == OrderSelection::splitPayment || selection == OrderSelection::reconciliation;
    const auto ledgers =
        needsLedger ? paymentLedgers(context) : std::unordered_map<std::string, PaymentLedger>();
    Json rows = Json::array();
    for (const auto& order : source) {
        const Json& o = *order.record;
        bool keep = true;
        switch (selection) {
        case OrderSelection::all:
        case OrderSelection::reconciliation:
            break;
        case OrderSelection::discounted:
            keep = numberAt(o, "discountAmount") > 0;
            break;
        case OrderSelection::unpaid:
            keep = numberAt(o, "paidAmount") < numberAt(o, "total");
            break;
        case OrderSelection::splitPayment:
            keep = ledgerOf(ledgers, o).count > 1;
            break;
        case OrderSelection::cancelled:
            keep = labelAt(o, "status") == "Cancelled";
            break;
        case OrderSelection::voided:
            keep = labelAt(o, "status") == "Voided";
            break;
        }
        if (!keep)
            continue;
        Row row = orderRow(order);
        if (selection == OrderSelection::reconciliation) {
            const double ledger = round(ledgerOf(ledgers, o).amount);
            row.add("Payment ledger", numberValue(ledger))
                .add("Ledger difference", numberValue(round(numberAt(o, "paidAmount") - ledger)));
        }
        rows.push_back(row.take());
    }
    return rows;
}

Json invoiceLines(ReportContext& context) {
    Json rows = Json::array();
    for (const auto& order : context.validOrders()) {
        for (const auto& line : listAt(*order.record, "items")) {
            if (!line.is_object())
                continue;
            const double gross = round(numberAt(line, "price") * numberAt(line, "qty"));
            std::string addons;
            for (const auto& addon : listAt(line, "addons")) {
                if (!addon.is_object())
                    continue;
                if (!addons.empty())
                    addons += ", ";
                addons += labelAt(addon, "name");
            }
            Row row;
            row.add("Invoice", member(*order.record, "invoiceId"))
                .add("Item", member(line, "name"))
                .add("Variant", valueOr(member(line, "variant"), "name", ""))
                .add("Addons", addons)
                .add("Quantity", member(line, "qty"))
                .add("Gross", numberValue(gross))
                .add("Discount", valueOr(line, "discountAmount", 0))
                .add("Net", valueOr(line, "net", numberValue(gross)))
                .add("Total", valueOr(line, "total", numberValue(gross)));
            rows.push_back(row.take());
        }
    }
    return rows;
}

Json orderGroups(ReportContext& context, OrderGrouping grouping) {
    Grouping groups(orderMetrics);
    for (const auto& order : context.validOrders()) {
        const Json& o = *order.record;
        groups.add(orderGroupKey(context, order, grouping),
                   {1, numberAt(o, "total"), numberAt(o, "paidAmount"),
                    numberAt(o, "refundedAmount"), numberAt(o, "discountAmount"), orderTax(o)});
    }
    groups.sortByKey();
    if (grouping != OrderGrouping::dayWithGrowth)
        return groups.rows();

    Json rows = Json::array();
    const Group* previous = nullptr;
    for (const auto& group : groups.groups()) {
        const double sales = group.values[1];
        const double before = previous ? previous->values[1] : 0;
        Row row = groups.row(group);
        row.add("Growth %",
                before == 0 ? Json("—") : numberValue(round((sales - before) / before * 100)));
        rows.push_back(row.take());
        previous = &group;
    }
    return rows;
}

Json menuPriceAudit(ReportContext& context) {
    Json rows = Json::array();
    for (const Json* item : context.list("menu")) {
        size_t variants = 0;
        for (const auto& variant : listAt(*item, "variants"))
            variants += variant.is_object() ? 1 : 0;
        std::string taxes;
        for (const auto& taxId : listAt(*item, "taxIds")) {
            if (!taxes.empty())
                taxes += ", ";
            taxes += context.name("taxes", taxId);
        }
        Row row;
        row.add("Item", member(*item, "name"))
            .add("Category", member(*item, "category"))
            .add("Price", member(*item, "price"))
            .add("Available", member(*item, "available") == true ? "Yes" : "No")
            .add("SKU", valueOr(*item, "sku", ""))
            .add("Variants", variants)
            .add("Taxes", taxes);
        rows.push_back(row.take());
    }
    return rows;
}

Json offerUsage(ReportContext& context) {
    Grouping groups({"Applications", "Discount", "Order sales"});
    for (const auto& order : context.validOrders()) {
        for (const auto& application : listAt(*order.record, "offerApplications")) {
            if (application.is_object())
                groups.add(labelAt(application, "name"), {1, numberAt(application, "discount"),
                                                          numberAt(*order.record, "total")});
        }
    }
    return groups.rows();
}

} // namespace brovana::reports
