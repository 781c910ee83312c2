#pragma once

#include "core/json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brovana::pricing {

// Divides `amount` cents in proportion to `weights`. Each part but the last weighted one is
// rounded half away from zero and never more than what is left; the last weighted part takes
// the remainder, and parts of weight 0 get nothing (with no weight at all, every part weighs
// the same). The parts add up to `amount` exactly; a negative amount is divided by its size.
std::vector<std::int64_t> apportion(std::int64_t amount, const std::vector<double>& weights);

// The amounts of an order's bill, in cents. `paid` is what was paid before the split.
struct BillAmounts {
    std::int64_t subtotal = 0;
    std::int64_t discount = 0;
    std::int64_t tax = 0;
    std::int64_t includedTax = 0;
    std::int64_t service = 0;
    std::int64_t deliveryFee = 0;
    std::int64_t rounding = 0;
    std::int64_t total = 0;
    std::int64_t paid = 0;

    // What is left to pay: the total less what was paid, never below 0.
    std::int64_t balance() const;
};

// Reads an order's amounts: "subtotal", "discountAmount", "taxAmount", "includedTax",
// "serviceAmount", "deliveryFee", "rounding", "total" and "paidAmount".
BillAmounts billAmounts(const Json& order);

// One line of an order as the split sees it.
struct SplitLine {
    std::string id;
    std::string name;
    double qty = 1;
    // What the line costs after its discount, with its own tax: its "total", else qty × price.
    std::int64_t cents = 0;
};

// The order's lines: "items" records with "id" (else "lineId", else the position), "name"
// ("Item" when absent), "qty" (1 when absent or not above 0) and their cents.
std::vector<SplitLine> splitLines(const Json& order);

// A quantity of a line that a part covers, and its value.
struct PartLine {
    std::string lineId;
    std::string name;
    double qty = 0;
    std::int64_t cents = 0;
};

// One part of a split bill: what it pays (its share of the balance), its share of each of the
// order's amounts, and the lines it covers when the split went by items.
struct BillPart {
    std::int64_t due = 0;
    BillAmounts share;
    std::vector<PartLine> lines;
};

// The parts of a split; `unassigned` is the share of the balance of items given to nobody yet
// (the parts and it add up to the balance).
struct BillSplit {
    std::vector<BillPart> parts;
    std::int64_t unassigned = 0;
};

// A quantity of a line given to one person (0-based).
struct ItemShare {
    std::string lineId;
    int person = 0;
    double qty = 0;
};

// The balance divided equally among `people` (at least 1).
BillSplit splitEqually(const Json& order, int people);

// The balance divided by what each person takes of the lines: each line's value is divided
// among the quantities given, the balance in proportion to each person's value. Tax, service
// charge, discount, delivery fee and rounding follow the same proportions. Throws
// std::invalid_argument when more of a line is given than the order holds, or a share names an
// unknown line or person.
BillSplit splitByItems(const Json& order, int people, const std::vector<ItemShare>& shares);

// The balance divided by amounts given for every part but the last, which takes the rest.
// Throws std::invalid_argument when an amount is not above 0 or they leave nothing for the
// last part.
BillSplit splitByAmounts(const Json& order, const std::vector<std::int64_t>& amounts);

} // namespace brovana::pricing
