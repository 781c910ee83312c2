#include "core/records.h"
#include "reports/grouping.h"
#include "reports/report_families.h"
#include "reports/report_rules.h"

#include <functional>

namespace brovana::reports {

namespace {

bool interstate(const Json& tax) {
    return labelAt(tax, "type") == "Interstate";
}

// Calls visit(order, tax entry) for each tax entry of each valid order, in order.
void eachTax(ReportContext& context,
             const std::function<void(const DatedRecord&, const Json&)>& visit) {
    for (const auto& order : context.validOrders())
        for (const auto& tax : listAt(*order.record, "taxes"))
            if (tax.is_object())
                visit(order, tax);
}

} // namespace

Json taxGroups(ReportContext& context) {
    Grouping groups({"Taxable", "Tax"});
    eachTax(context, [&](const DatedRecord&, const Json& tax) {
        groups.add(labelAt(tax, "name") + " " + labelAt(tax, "rate") + "% (" +
                       labelAt(tax, "type") + ")",
                   {numberAt(tax, "taxable"), numberAt(tax, "amount")});
    });
    return groups.rows();
}

Json taxRows(ReportContext& context) {
    Json rows = Json::array();
    eachTax(context, [&](const DatedRecord& order, const Json& tax) {
        Row row;
        row.add("Invoice", member(*order.record, "invoiceId"))
            .add("Tax", member(tax, "name"))
            .add("Rate", member(tax, "rate"))
            .add("Type", member(tax, "type"))
            .add("Taxable", member(tax, "taxable"))
            .add("Amount", member(tax, "amount"));
        rows.push_back(row.take());
    });
    return rows;
}

Json gstSlabs(ReportContext& context) {
    Grouping groups(
        {"Taxable Amount", "CGST (Central)", "SGST (State)", "IGST (Integrated)", "Total GST"});
    eachTax(context, [&](const DatedRecord&, const Json& tax) {
        const double amount = numberAt(tax, "amount");
        const double half = interstate(tax) ? 0 : round(amount / 2);
        groups.add(label(valueOr(tax, "rate", 0)) + "% GST Slab",
                   {numberAt(tax, "taxable"), half, half, interstate(tax) ? amount : 0, amount});
    });
    return groups.rows();
}

Json gstInvoices(ReportContext& context) {
    const Json placeOfSupply = valueOr(context.settings(), "city", "State Supply");
    Json rows = Json::array();
    for (const auto& order : context.validOrders()) {
        const Json& o = *order.record;
        double taxable = 0;
        double local = 0;
        double integrated = 0;
        for (const auto& tax : listAt(o, "taxes")) {
            if (!tax.is_object())
                continue;
            taxable += numberAt(tax, "taxable");
            (interstate(tax) ? integrated : local) += numberAt(tax, "amount");
        }
        const double half = round(local) / 2;
        Row row;
        row.add("Invoice Number", member(o, "invoiceId"))
            .add("Invoice Date", order.day)
            .add("Customer GSTIN", valueOr(o, "customerGstin", "Unregistered / B2C"))
            .add("Place of Supply", placeOfSupply)
            .add("Taxable Value", numberValue(round(taxable)))
            .add("CGST", numberValue(half))
            .add("SGST", numberValue(half))
            .add("IGST", numberValue(round(integrated)))
            .add("Total Invoice Value", member(o, "total"));
        rows.push_back(row.take());
    }
    return rows;
}

} // namespace brovana::reports
