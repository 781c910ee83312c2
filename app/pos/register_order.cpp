/*
 * Turns menu entries and form values into the JSON of an order, and order lines and quotes back
 * into text. A line begins in startLine, completeLine fills in the item sheet's values, and
 * orderDraft joins the lines with the order details. The functions keep no state: each works on
 * its arguments and returns a new value. The "addon_" and "combo_" keys read here must match the
 * field names of the item sheet.
 */
#include "pos/register_order.h"

#include "core/records.h"

#include <array>
#include <cmath>
#include <string_view>

namespace brovana {

namespace {

constexpr std::array<std::string_view, 7> quoteKeys = {
    "subtotal", "discountAmount", "taxAmount", "serviceAmount", "deliveryFee", "rounding", "total"};

// The names of the records of `list` whose id is among `ids`, in the order of `ids`.
void appendNamesById(std::vector<std::string>& names, const Json& list, const Json& ids) {
    // The ids drive the outer loop to keep their order. The break takes the first record of a
    // repeated id, and an id found nowhere adds nothing.
    for (const Json& id : ids.is_array() ? ids : Json::array())
        for (const Json& item : records(list))
            if (label(atPath(item, "id")) == label(id)) {
                names.push_back(label(atPath(item, "name")));
                break;
            }
}

} // namespace

Json quantityValue(double quantity) {
    const double whole = std::round(quantity);
    // Below 1e15 the cast fits and a double still holds whole numbers exactly. 2.0 becomes 2 and
    // 2.5 stays 2.5; infinity and NaN fail the test and stay doubles.
    if (whole == quantity && std::abs(whole) < 1e15)
        return static_cast<long long>(whole);
    return quantity;
}

Json startLine(const Json& entry, std::string lineId) {
    Json line = Json::object();
    line["lineId"] = std::move(lineId);
    line[atPath(entry, "combo") == Json(true) ? "comboId" : "productId"] = atPath(entry, "id");
    line["qty"] = 1;
    line["price"] = atPath(entry, "price");
    return line;
}

Json completeLine(Json line, const Json& entry, const Json& values) {
    line["qty"] = quantityValue(number(atPath(values, "qty")));
    const std::string variant = label(atPath(values, "variantId"));
    if (!variant.empty())
        line["variantId"] = variant;
    Json addonIds = Json::array();
    for (const Json& group : records(atPath(entry, "addonGroups"))) {
        const Json chosen = values.value("addon_" + label(atPath(group, "id")), Json());
        for (const Json& id : chosen.is_array() ? chosen : Json::array())
            addonIds.push_back(id);
    }
    line["addonIds"] = std::move(addonIds);
    const Json groups = records(atPath(entry, "groups"));
    if (!groups.empty()) {
        Json selections = Json::object();
        for (const Json& group : groups) {
            const std::string id = label(atPath(group, "id"));
            const Json chosen = values.value("combo_" + id, Json());
            // A group with no pick still gets its key, with an empty list.
            selections[id] = chosen.is_array() ? chosen : Json::array();
        }
        line["selections"] = std::move(selections);
    }
    return line;
}

Json orderDraft(const Json& details, const Json& lines) {
    Json draft = record(details);
    draft["items"] = lines.is_array() ? lines : Json::array();
    const std::pair<const char*, Json> defaults[] = {
        {"type", "Takeaway"}, {"notes", ""}, {"discount", 0}, {"discountType", "percentage"}};
    // Only a missing key is filled: a null or empty value in the details stays.
    for (const auto& [key, value] : defaults)
        if (!draft.contains(key))
            draft[key] = value;
    return draft;
}

std::vector<QuoteRow> quoteRows(const Json& quote) {
    std::vector<QuoteRow> rows;
    for (const auto key : quoteKeys) {
        Json value = atPath(quote, key);
        // A zero amount still gets its row; only a null one is left out.
        if (!value.is_null())
            rows.push_back({std::string(key), humanize(key), std::move(value)});
    }
    return rows;
}

std::string lineChoices(const Json& line, const Json& entry,
                        const std::function<std::string(const std::string&)>& nameOf) {
    std::vector<std::string> names;
    if (line.contains("variantId"))
        appendNamesById(names, atPath(entry, "variants"), Json::array({line["variantId"]}));
    for (const Json& group : records(atPath(entry, "addonGroups")))
        appendNamesById(names, atPath(group, "options"), atPath(line, "addonIds"));
    for (const Json& group : records(atPath(entry, "groups"))) {
        // Combo picks are ids of other menu entries, so their names come from nameOf and not from
        // this entry.
        const Json chosen =
            record(atPath(line, "selections")).value(label(atPath(group, "id")), Json());
        for (const Json& id : chosen.is_array() ? chosen : Json::array())
            names.push_back(nameOf(label(id)));
    }
    std::string text;
    for (const std::string& name : names) {
        // Skipped before the separator is added: "Large", "", "Cheese" gives "Large · Cheese".
        if (name.empty())
            continue;
        if (!text.empty())
            text += " · ";
        text += name;
    }
    return text;
}

} // namespace brovana
