#pragma once

#include "core/json.h"

#include <functional>
#include <string>
#include <vector>

namespace brovana {

// Formats an amount for display ("INR 60.00").
using MoneyFormat = std::function<std::string(const Json&)>;

// A quantity as JSON: an integer when it is whole, so that 2 is written "2", not "2.0".
Json quantityValue(double quantity);

// The line a tap on a menu entry starts: lineId, productId (comboId for a combo), qty 1 and the
// entry's listed price.
Json startLine(const Json& entry, std::string lineId);

// The line completed with the values of the entry's item sheet: qty, variantId when one was
// chosen, addonIds (the add-on choices of all groups in group order) and, for an entry with
// combo groups, selections (group id to the chosen item ids).
Json completeLine(Json line, const Json& entry, const Json& values);

// What is priced and placed: the order details, the lines as "items", and the defaults type
// "Takeaway", notes "", discount 0 and discountType "percentage" where the details have none.
Json orderDraft(const Json& details, const Json& lines);

// One amount of a quote: its key, the key in words ("discountAmount" is "discount Amount") and
// its value.
struct QuoteRow {
    std::string key;
    std::string label;
    Json value;
};

// The rows of a quote, in display order, for the amounts it has.
std::vector<QuoteRow> quoteRows(const Json& quote);

// What was chosen for a line in words: the variant, the add-ons and the combo picks, with
// " · " between them; "" for a plain dish. `nameOf` gives a menu entry's name by id.
std::string lineChoices(const Json& line, const Json& entry,
                        const std::function<std::string(const std::string&)>& nameOf);

} // namespace brovana
