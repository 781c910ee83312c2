/*
 * Builds the tax reports from the tax entries stored on orders, in four forms: grouped by tax, one
 * row per entry, grouped by rate, and one row per invoice. Three of them go through eachTax, while
 * the invoice report walks the orders and reads the entries itself to total them per order. Both
 * GST reports split local tax evenly into CGST and SGST and put interstate tax under IGST.
 */
#include "core/records.h"
#include "reports/grouping.h"
#include "reports/report_families.h"
#include "reports/report_rules.h"

namespace brovana::reports {

namespace {

// Any type other than "Interstate" is treated as local.
bool interstate(const TaxEntry& tax) {
    return labelIs(*tax.type, "Interstate");
}

} // namespace

Json taxGroups(ReportContext& context) {
    Grouping groups({"Taxable", "Tax"});
    std::string key;
    context.eachTax([&](const Order&, const TaxEntry& tax) {
        // Name, rate and type together form the key, for example "GST 5% (Interstate)", so the
        // same tax at two rates gives two groups.
        key.assign(label(*tax.name))
            .append(" ")
            .append(label(*tax.rate))
            .append("% (")
            .append(label(*tax.type))
            .append(")");
        groups.add(key, {number(*tax.taxable), number(*tax.amount)});
    });
    return groups.rows();
}

Json taxRows(ReportContext& context) {
    Json rows = Json::array();
    context.eachTax([&](const Order& order, const TaxEntry& tax) {
        Row row;
        row.add("Invoice", *order.invoiceId)
            .add("Tax", *tax.name)
            .add("Rate", *tax.rate)
            .add("Type", *tax.type)
            .add("Taxable", *tax.taxable)
            .add("Amount", *tax.amount);
        rows.push_back(row.take());
    });
    return rows;
}

Json gstSlabs(ReportContext& context) {
    Grouping groups(
        {"Taxable Amount", "CGST (Central)", "SGST (State)", "IGST (Integrated)", "Total GST"});
    std::string key;
    context.eachTax([&](const Order&, const TaxEntry& tax) {
        const double amount = number(*tax.amount);
        // Interstate tax has no halves. A local amount of 18 adds 9, 9, 0 and 18 to the tax
        // columns; an interstate one adds 0, 0, 18 and 18.
        const double half = interstate(tax) ? 0 : round(amount / 2);
        // An entry without a rate falls into the 0% slab.
        key.assign(label(valueOr(*tax.rate, 0))).append("% GST Slab");
        groups.add(key, {number(*tax.taxable), half, half, interstate(tax) ? amount : 0, amount});
    });
    return groups.rows();
}

Json gstInvoices(ReportContext& context) {
    // Read once, since every row shows the same place.
    const Json placeOfSupply = valueOr(context.settings(), "city", "State Supply");
    Json rows = Json::array();
    TaxReader reader;
    context.eachOrder(
        OrderSet::valid,
        [&](const Order& order) {
            double taxable = 0;
            double local = 0;
            double integrated = 0;
            for (const auto& tax : *order.taxes) {
                if (!tax.is_object())
                    continue;
                const TaxEntry entry = reader.read(tax);
                taxable += number(*entry.taxable);
                (interstate(entry) ? integrated : local) += number(*entry.amount);
            }
            // The local tax is summed and rounded before halving, so CGST and SGST together equal
            // the rounded sum. An order without tax entries still gets a row, with zeros.
            const double half = round(local) / 2;
            Row row;
            row.add("Invoice Number", *order.invoiceId)
                .add("Invoice Date", order.day)
                .add("Customer GSTIN", valueOr(*order.customerGstin, "Unregistered / B2C"))
                .add("Place of Supply", placeOfSupply)
                .add("Taxable Value", numberValue(round(taxable)))
                .add("CGST", numberValue(half))
                .add("SGST", numberValue(half))
                .add("IGST", numberValue(round(integrated)))
                .add("Total Invoice Value", *order.total);
            rows.push_back(row.take());
        },
        "taxes");
    return rows;
}

} // namespace brovana::reports
