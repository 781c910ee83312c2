/*
 * Describes the register's forms as JSON field lists and works out the starting values of the
 * order details. The code only reads its arguments and keeps no state, so the same catalogue gives
 * the same form. Guest mode shortens the details form, and disabled dining options appear neither
 * among the choices nor as the starting type.
 */
#include "pos/register_forms.h"

#include "core/records.h"
#include "pos/register_menu.h"

namespace brovana {

namespace {

// "Half · INR 216.00"
Json pricedOption(const Json& option, const MoneyFormat& money) {
    return {{"id", atPath(option, "id")},
            {"name", label(atPath(option, "name")) + " · " + money(atPath(option, "price"))}};
}

// Only a flag that is exactly false removes an option; any other value keeps it. The order is
// kept, which orderDetailsInitial() relies on when it takes the first one.
Json enabledOptions(const Json& diningOptions) {
    Json enabled = Json::array();
    for (const Json& option : records(diningOptions))
        if (atPath(option, "enabled") != Json(false))
            enabled.push_back(option);
    return enabled;
}

} // namespace

// The index must have been built from this same menu, because its positions are used to look up
// dishes in it. Sections without data add no field, so a plain dish asks only for its quantity.
Json itemSheetFields(const Json& entry, const Json& menu, const MenuIndex& index,
                     const MoneyFormat& money) {
    Json fields = Json::array();
    fields.push_back(field("qty", "Quantity", "number", true, std::nullopt, std::nullopt, 0.001));
    const Json variants = records(atPath(entry, "variants"));
    if (!variants.empty()) {
        Json options = Json::array();
        for (const Json& variant : variants)
            options.push_back(pricedOption(variant, money));
        fields.push_back(field("variantId", "Variant", "select", true, options));
    }
    for (const Json& group : records(atPath(entry, "addonGroups"))) {
        Json options = Json::array();
        for (const Json& option : records(atPath(group, "options")))
            options.push_back(pricedOption(option, money));
        // The prefixes "addon_" and "combo_" keep two groups with the same id apart: id "7" gives
        // "addon_7" here and "combo_7" below.
        fields.push_back(field("addon_" + label(atPath(group, "id")), label(atPath(group, "name")),
                               "choices", false, options));
    }
    for (const Json& group : records(atPath(entry, "groups"))) {
        Json options = Json::array();
        for (const Json& option : records(atPath(group, "options"))) {
            const std::string itemId = label(atPath(option, "itemId"));
            // A negative position means no dish has this id, and the id itself is then shown. A
            // position of 3 shows the name of menu[3].
            const int dish = index.firstWithId(itemId);
            options.push_back(
                {{"id", itemId},
                 {"name", dish >= 0 ? label(atPath(menu[static_cast<std::size_t>(dish)], "name"))
                                    : itemId}});
        }
        fields.push_back(field("combo_" + label(atPath(group, "id")), label(atPath(group, "name")),
                               "choices", false, options));
    }
    return fields;
}

// Guests get neither the saved customer nor the discount fields.
Json orderDetailsFields(const Json& diningOptions, const Json& settings, bool guestMode) {
    Json types = Json::array();
    for (const Json& option : enabledOptions(diningOptions))
        types.push_back(label(atPath(option, "name")));
    Json slotNames = Json::array();
    for (const Json& slot : records(atPath(settings, "deliverySlots")))
        slotNames.push_back(label(atPath(slot, "name")));

    Json fields = Json::array();
    fields.push_back(field("type", "Order type", "select", true, types));
    if (!guestMode)
        fields.push_back(
            field("customer", "Saved customer", "reference", false, std::nullopt, "customers"));
    fields.push_back(field("customerName", "Guest name"));
    fields.push_back(field("phone", "Phone", "tel"));
    fields.push_back(field("table", "Table", "reference", false, std::nullopt, "tables"));
    fields.push_back(field("address", "Delivery address", "textarea"));
    fields.push_back(field("postcode", "Postcode"));
    fields.push_back(field("distanceKm", "Delivery distance (km)", "number", false, std::nullopt,
                           std::nullopt, 0));
    fields.push_back(field("notes", "Kitchen instructions", "textarea"));
    if (!guestMode) {
        fields.push_back(
            field("discount", "Discount", "number", false, std::nullopt, std::nullopt, 0));
        fields.push_back(field("discountType", "Discount type", "select", false,
                               Json::array({"percentage", "fixed"})));
    }
    fields.push_back(field("slot", "Scheduled slot", "select", false, slotNames));
    return fields;
}

// Later sources win: "Takeaway", then the first enabled option, then the first enabled one marked
// as default, then the details already entered. With "Dine in" and a default "Delivery" the form
// starts at "Delivery", unless the details hold another type.
Json orderDetailsInitial(const Json& diningOptions, const Json& details) {
    const Json enabled = enabledOptions(diningOptions);
    std::string type = "Takeaway";
    if (!enabled.empty())
        type = label(atPath(enabled[0], "name"));
    for (const Json& option : enabled)
        if (atPath(option, "isDefault") == Json(true)) {
            type = label(atPath(option, "name"));
            break;
        }
    Json initial = {{"type", type}, {"discountType", "percentage"}};
    const Json current = record(details);
    // Every key present replaces the starting value, even when its value is empty. items() only
    // refers to the object, so the named copy has to live through the loop.
    for (const auto& [key, value] : current.items())
        initial[key] = value;
    return initial;
}

Json paymentFields() {
    return Json::array(
        {field("method", "Payment method", "reference", true, std::nullopt, "paymentTypes"),
         field("reference", "Payment reference")});
}

} // namespace brovana
