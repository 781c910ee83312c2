/*
 * Prices a draft order from the local copy of the menu, combos, taxes and settings. Each line
 * first gets its unit price and gross; the discount is then spread over the lines, and tax is
 * worked out on what remains of each. The totals are sums of the rounded line amounts, so the
 * lines agree with the bill. Money stays in whole cents until it is written to the result. The
 * discount has to be spread before the tax step, which reads each line's part of it.
 */
#include "pricing/offline_quote.h"

#include "core/records.h"
#include "pricing/amounts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace brovana {

using pricing::centsOf;
using pricing::isOn;
using pricing::member;
using pricing::roundCents;

namespace {

// The unit price includes add-ons and surcharges. The gross is before discount, and the discount
// stays 0 until spreadDiscount() fills it in. A null tax rate means the rate from the settings
// applies.
struct PricedLine {
    Json id;
    std::string name;
    double qty = 1;
    std::int64_t unitCents = 0;
    Json taxIds = Json::array();
    Json taxRate;
    Json notes;
    std::int64_t grossCents = 0;
    std::int64_t discountCents = 0;
};

// The rate is a percentage. An inclusive rule's tax is already inside the price; any other is
// added on top.
struct TaxRule {
    std::string name;
    double rate = 0;
    bool inclusive = false;
};

// Components into which a regime's rate is split.
struct Regime {
    const char* name;
    std::vector<const char*> components;
};

// The names must equal the "taxRegime" setting exactly, since taxRules() compares them as text.
const std::vector<Regime>& regimes() {
    static const std::vector<Regime> table{
        {"India GST", {"CGST", "SGST"}},
        {"US Sales Tax", {"Sales Tax"}},
        {"EU VAT", {"VAT"}},
        {"Spain IVA", {"IVA"}},
    };
    return table;
}

// Numbers are taken as they are, including 0 and negatives. Text must be a number as a whole, with
// blanks or tabs allowed after it: "2 " gives 2, while "2x" gives 1.
double quantityOf(const Json& value) {
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        try {
            std::size_t used = 0;
            // stod throws on text that is no number or out of range; the empty catch lets those
            // cases reach the fallback of 1.
            const double parsed = std::stod(s, &used);
            if (std::isfinite(parsed) && s.find_first_not_of(" \t", used) == std::string::npos)
                return parsed;
        } catch (const std::exception&) {
        }
    }
    return 1;
}

// Compares JSON values with their types, so the number 5 does not match the text "5", unlike
// findByText(). A value that is no array contains nothing.
bool containsValue(const Json& list, const Json& value) {
    return list.is_array() && std::find(list.begin(), list.end(), value) != list.end();
}

// The first object of list whose key, as text, equals wanted as text.
const Json* findByText(const Json& list, const char* key, const Json& wanted) {
    // The result points into the list, which must outlive it. A null wanted value finds nothing,
    // so a missing id cannot match a record without one.
    if (!list.is_array() || wanted.is_null())
        return nullptr;
    const std::string target = label(wanted);
    for (const Json& candidate : list)
        if (candidate.is_object() && label(member(candidate, key)) == target)
            return &candidate;
    return nullptr;
}

Json listOrEmpty(const Json& value) {
    return value.is_array() ? value : Json::array();
}

// A custom line takes its price from the draft and gets no tax ids, so outside a tax regime it
// falls to the flat tax in the settings.
void priceCustom(const Json& custom, PricedLine& line) {
    line.unitCents = centsOf(member(custom, "price"));
    const Json& name = member(custom, "name");
    line.name = name.is_null() ? "Item" : label(name);
}

void priceCombo(const Json& db, const Json& draftLine, PricedLine& line) {
    const Json* combo = findByText(member(db, "combos"), "id", member(draftLine, "comboId"));
    if (!combo)
        throw std::invalid_argument("This combo is not available offline.");
    line.unitCents = centsOf(member(*combo, "price"));
    line.name = label(member(*combo, "name"));
    line.taxIds = listOrEmpty(member(*combo, "taxIds"));
    const Json& selections = member(draftLine, "selections");
    for (const Json& group : records(member(*combo, "groups"))) {
        // Selections are keyed by group id, each holding a list of item ids. Surcharges go into
        // the unit price and so count once per unit: 500 with a surcharge of 50, taken twice,
        // makes 1100.
        const Json& chosen = member(selections, label(member(group, "id")).c_str());
        for (const Json& option : records(member(group, "options")))
            if (containsValue(chosen, member(option, "itemId")))
                line.unitCents += centsOf(member(option, "surcharge"));
    }
}

void priceProduct(const Json& db, const Json& draftLine, PricedLine& line) {
    const Json& productId = member(draftLine, "productId");
    const Json* product = findByText(member(db, "menu"), "id",
                                     productId.is_null() ? member(draftLine, "id") : productId);
    if (!product)
        throw std::invalid_argument("An item is not available offline.");
    // A variantId that matches nothing leaves this null, and the product's own price and name are
    // used.
    const Json* variant =
        findByText(member(*product, "variants"), "id", member(draftLine, "variantId"));

    // A variant's own price comes first, then the price typed in the draft if the product allows
    // it, then the menu price. With a menu price of 300, a variant at 350 and an add-on of 40, the
    // unit costs 390.
    const Json* base = &member(*product, "price");
    if (variant && !member(*variant, "price").is_null())
        base = &member(*variant, "price");
    else if (member(*product, "variablePricing") == true && !member(draftLine, "price").is_null())
        base = &member(draftLine, "price");
    line.unitCents = centsOf(*base);

    line.name = label(member(*product, "name"));
    if (variant)
        line.name += " (" + label(member(*variant, "name")) + ")";
    line.taxIds = listOrEmpty(member(*product, "taxIds"));

    const Json& addonIds = member(draftLine, "addonIds");
    for (const Json& group : records(member(*product, "addonGroups")))
        for (const Json& option : records(member(group, "options")))
            if (containsValue(addonIds, member(option, "id")))
                line.unitCents += centsOf(member(option, "price"));
}

PricedLine priceLine(const Json& db, const Json& draftLine, std::size_t position) {
    PricedLine line;
    const Json& lineId = member(draftLine, "lineId");
    line.id = lineId.is_null() ? Json(std::to_string(position)) : lineId;
    line.qty = quantityOf(member(draftLine, "qty"));
    line.taxRate = member(draftLine, "taxRate");
    const Json& notes = member(draftLine, "notes");
    line.notes = notes.is_null() ? Json("") : notes;

    // The order of these tests decides when a draft line carries more than one kind: custom wins
    // over combo, and combo over product.
    if (const Json& custom = member(draftLine, "custom"); custom.is_object())
        priceCustom(custom, line);
    else if (!member(draftLine, "comboId").is_null())
        priceCombo(db, draftLine, line);
    else
        priceProduct(db, draftLine, line);
    // Rounded once, after multiplying, so fractions are not lost per unit: 333 cents times 1.5 is
    // 499.5 and becomes 500.
    line.grossCents = roundCents(static_cast<double>(line.unitCents) * line.qty);
    return line;
}

// The sources are tried in order and the first that applies decides: exemption, tax regime, the
// line's own tax ids, then the flat tax. An empty result means no tax.
std::vector<TaxRule> taxRules(const Json& db, const Json& settings, const Json& draft,
                              const PricedLine& line) {
    if (isOn(member(draft, "taxExempt")))
        return {};
    const std::string regimeName = label(member(settings, "taxRegime"));
    if (!regimeName.empty() && regimeName != "Custom") {
        const auto regime = std::find_if(regimes().begin(), regimes().end(),
                                         [&](const Regime& r) { return regimeName == r.name; });
        // An unknown regime name gives no tax and does not fall through to the tax ids or the flat
        // tax.
        if (regime == regimes().end())
            return {};
        std::vector<const char*> components = regime->components;
        // A single component carries the whole rate here: 18 percent stays 18 and is not split
        // into 9 and 9.
        if (regimeName == "India GST" && label(member(settings, "gstSupply")) == "Interstate")
            components = {"IGST"};
        const Json& rate = line.taxRate.is_null() ? member(settings, "taxRate") : line.taxRate;
        const bool inclusive = label(member(settings, "taxMode")) == "Inclusive";
        std::vector<TaxRule> rules;
        for (const char* component : components)
            rules.push_back(
                {component, number(rate) / static_cast<double>(components.size()), inclusive});
        return rules;
    }
    // A line with tax ids never reaches the flat tax, even when all of its taxes are disabled. A
    // tax with no "enabled" value counts as enabled.
    if (!line.taxIds.empty()) {
        std::vector<TaxRule> rules;
        for (const Json& tax : records(member(db, "taxes")))
            if (member(tax, "enabled") != false && containsValue(line.taxIds, member(tax, "id")))
                rules.push_back({label(member(tax, "name")), number(member(tax, "rate")),
                                 label(member(tax, "type")) == "Inclusive"});
        return rules;
    }
    if (const Json& tax = member(settings, "tax"); tax.is_number() && tax.get<double>() > 0)
        return {{"Tax", tax.get<double>(), false}};
    return {};
}

std::int64_t discountCents(const Json& draft, std::int64_t subtotalCents) {
    const Json& discount = member(draft, "discount");
    // A fixed discount cannot exceed the subtotal: 3000 off 2550 becomes 2550. The inner max keeps
    // the upper bound at 0 or above, as clamp needs when the subtotal is negative.
    if (label(member(draft, "discountType")) == "fixed")
        return std::clamp<std::int64_t>(centsOf(discount), 0,
                                        std::max<std::int64_t>(subtotalCents, 0));
    // Limited to 0 to 100, so the discount can neither raise the price nor exceed the subtotal; 10
    // percent of 2550 is 255.
    const double percent = std::clamp(number(discount), 0.0, 100.0);
    return roundCents(static_cast<double>(subtotalCents) * percent / 100.0);
}

// Spreads the discount over the lines by their gross; the last line takes the remainder.
void spreadDiscount(std::vector<PricedLine>& lines, std::int64_t discount, std::int64_t subtotal) {
    // There must be at least one line, which estimateQuote() checks first. A discount of 100 over
    // lines of 333, 333 and 334 gives 33, 33 and 34. A subtotal of 0 would divide by zero, so the
    // last line then takes it all.
    std::int64_t given = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        lines[i].discountCents = subtotal == 0
                                     ? 0
                                     : roundCents(static_cast<double>(discount) *
                                                  static_cast<double>(lines[i].grossCents) /
                                                  static_cast<double>(subtotal));
        given += lines[i].discountCents;
    }
    lines.back().discountCents = discount - given;
}

bool roundsBills(const Json& settings) {
    if (!isOn(member(settings, "roundBills")))
        return false;
    const Json& currency = member(settings, "currency");
    // A missing or empty currency is treated like INR; bills in other currencies are not rounded.
    return currency.is_null() || label(currency).empty() || label(currency) == "INR";
}

double amount(std::int64_t cents) {
    return static_cast<double>(cents) / 100.0;
}

} // namespace

Json estimateQuote(const Json& db, const Json& draft) {
    const Json settings = record(member(db, "settings"));
    const Json draftLines = records(member(draft, "items"));
    if (draftLines.empty())
        throw std::invalid_argument("Add at least one item to the order.");

    std::vector<PricedLine> lines;
    std::int64_t subtotal = 0;
    for (std::size_t i = 0; i < draftLines.size(); ++i) {
        lines.push_back(priceLine(db, draftLines[i], i));
        subtotal += lines.back().grossCents;
    }
    spreadDiscount(lines, discountCents(draft, subtotal), subtotal);

    std::int64_t net = 0;
    std::int64_t tax = 0;
    std::int64_t included = 0;
    Json items = Json::array();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const PricedLine& line = lines[i];
        double inclusiveRate = 0;
        double exclusiveRate = 0;
        // The rates are added up before any rounding, so a tax split into components costs the
        // same as one whole rate.
        for (const TaxRule& rule : taxRules(db, settings, draft, line))
            (rule.inclusive ? inclusiveRate : exclusiveRate) += rule.rate;

        const std::int64_t lineNet = line.grossCents - line.discountCents;
        // Takes the included tax out of the price. A net of 1180 with 18 percent included gives
        // 1000 taxable and 180 included; a further 5 percent on top is worked out on the 1000 and
        // adds 50.
        const std::int64_t taxable =
            roundCents(static_cast<double>(lineNet) / (1.0 + inclusiveRate / 100.0));
        const std::int64_t exclusiveTax =
            roundCents(static_cast<double>(taxable) * exclusiveRate / 100.0);
        // Found by subtraction, so the taxable part and the included tax add up to the line's net
        // exactly.
        const std::int64_t includedTax = lineNet - taxable;
        net += lineNet;
        tax += exclusiveTax;
        included += includedTax;

        // The line's "total" is after discount and with its added tax, which is the value
        // splitLines() reads when a bill is split by items.
        items.push_back({{"id", line.id},
                         {"name", line.name},
                         {"qty", line.qty},
                         {"price", amount(line.unitCents)},
                         {"taxIds", line.taxIds},
                         {"taxRate", line.taxRate},
                         {"notes", line.notes},
                         {"discountAmount", amount(line.discountCents)},
                         {"net", amount(lineNet)},
                         {"taxAmount", amount(exclusiveTax)},
                         {"includedTax", amount(includedTax)},
                         {"total", amount(lineNet + exclusiveTax)}});
    }

    // Service is charged on the net after discount, without the tax added on top.
    const std::int64_t service =
        roundCents(static_cast<double>(net) * number(member(settings, "service")) / 100.0);
    // Included tax is not added here because the net already contains it.
    const std::int64_t beforeRounding = tax + net + service;
    // A signed difference to the nearest multiple of 1000 cents: 12340 gives -340 and a total of
    // 12000.
    const std::int64_t rounding =
        roundsBills(settings) ? 1000 * ((beforeRounding + 500) / 1000) - beforeRounding : 0;

    // The revision records which state of the local data the estimate was made from.
    return {{"items", std::move(items)},
            {"subtotal", amount(subtotal)},
            {"discountAmount", amount(subtotal - net)},
            {"taxAmount", amount(tax)},
            {"includedTax", amount(included)},
            {"serviceAmount", amount(service)},
            {"deliveryFee", 0.0},
            {"rounding", amount(rounding)},
            {"total", amount(beforeRounding + rounding)},
            {"estimate", true},
            {"revision", member(db, "revision")}};
}

} // namespace brovana
