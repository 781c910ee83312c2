/*
 * Splits an order's bill into parts that add up to the cent. The public splits differ in the
 * weights they build: 1 per person, the cents of the items each person takes, or the amounts asked
 * for. A shared step then passes those weights to apportion(), once for the balance and once for
 * each amount of the bill. Input is checked before that step, so a refused split throws and
 * returns nothing partial.
 */
#include "pricing/bill_split.h"

#include "core/records.h"
#include "pricing/amounts.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace brovana::pricing {

namespace {

// Quantities given beyond a line's own count less than this are taken as rounding noise.
constexpr double quantityTolerance = 1e-9;

// Each of the order's amounts divided by the weights, part by part.
std::vector<BillAmounts> divideAmounts(const BillAmounts& amounts,
                                       const std::vector<double>& weights) {
    // Each field is apportioned on its own, so its shares add up to the order's amount exactly.
    // Within one share the fields can be a cent off its total: subtotal 101, tax 101 and total 202
    // between two people give the first 51, 51 and 101.
    std::vector<BillAmounts> shares(weights.size());
    const auto divide = [&](std::int64_t amount, std::int64_t BillAmounts::*field) {
        const std::vector<std::int64_t> parts = apportion(amount, weights);
        for (std::size_t i = 0; i < parts.size(); ++i)
            shares[i].*field = parts[i];
    };
    // A field added to BillAmounts needs its own call here, or its shares stay 0.
    divide(amounts.subtotal, &BillAmounts::subtotal);
    divide(amounts.discount, &BillAmounts::discount);
    divide(amounts.tax, &BillAmounts::tax);
    divide(amounts.includedTax, &BillAmounts::includedTax);
    divide(amounts.service, &BillAmounts::service);
    divide(amounts.deliveryFee, &BillAmounts::deliveryFee);
    divide(amounts.rounding, &BillAmounts::rounding);
    divide(amounts.total, &BillAmounts::total);
    divide(amounts.paid, &BillAmounts::paid);
    return shares;
}

// The split of the order by these weights, one per person; a weight for unassigned items may
// follow the people's.
BillSplit divide(const Json& order, const std::vector<double>& weights, std::size_t people) {
    // There must be at least as many weights as people, because the loop below indexes the results
    // by person.
    const BillAmounts amounts = billAmounts(order);
    // Dues divide the balance while shares divide the full amounts, so an earlier payment lowers
    // what a person pays but not their share of the total.
    const std::vector<std::int64_t> dues = apportion(amounts.balance(), weights);
    const std::vector<BillAmounts> shares = divideAmounts(amounts, weights);
    BillSplit split;
    for (std::size_t i = 0; i < people; ++i)
        split.parts.push_back({.due = dues[i], .share = shares[i], .lines = {}});
    if (weights.size() > people)
        split.unassigned = dues.back();
    return split;
}

// Falling back to 1 keeps the quantity above 0, which the division by items needs to give the line
// to someone.
double quantityOf(const Json& line) {
    const double qty = number(atPath(line, "qty"));
    return qty > 0 ? qty : 1;
}

} // namespace

// 100 by weights {1, 1, 1} gives 33, 33 and 34; by {1, 1, 0} it gives 50, 50 and 0.
std::vector<std::int64_t> apportion(std::int64_t amount, const std::vector<double>& weights) {
    std::vector<std::int64_t> parts(weights.size(), 0);
    if (weights.empty())
        return parts;
    std::vector<double> used = weights;
    // Negative, infinite and NaN weights count as 0, so one bad value cannot spoil the sum.
    for (double& weight : used)
        weight = std::isfinite(weight) && weight > 0 ? weight : 0;
    double total = std::accumulate(used.begin(), used.end(), 0.0);
    if (total <= 0) {
        std::fill(used.begin(), used.end(), 1.0);
        total = static_cast<double>(used.size());
    }
    // Rounding and clamping work on the size, and the sign goes back on at the end: -5 between two
    // equal weights gives -3 and -2.
    const std::int64_t size = amount < 0 ? -amount : amount;
    std::size_t last = used.size() - 1;
    // The remainder must not land on a part of weight 0. The search stops in range because at
    // least one weight is above 0 by now.
    while (used[last] <= 0)
        --last;
    std::int64_t left = size;
    for (std::size_t i = 0; i < last; ++i) {
        const std::int64_t share = roundCents(static_cast<double>(size) * (used[i] / total));
        // Without the upper limit, rounding up could hand out too much: 2 by four equal weights
        // gives 1 and 1, then 0, where a third 1 would leave -1 for the last part.
        parts[i] = std::clamp<std::int64_t>(share, 0, left);
        left -= parts[i];
    }
    parts[last] = left;
    if (amount < 0)
        for (std::int64_t& part : parts)
            part = -part;
    return parts;
}

std::int64_t BillAmounts::balance() const {
    return std::max<std::int64_t>(total - paid, 0);
}

BillAmounts billAmounts(const Json& order) {
    const auto cents = [&](const char* key) { return centsOf(member(order, key)); };
    return {.subtotal = cents("subtotal"),
            .discount = cents("discountAmount"),
            .tax = cents("taxAmount"),
            .includedTax = cents("includedTax"),
            .service = cents("serviceAmount"),
            .deliveryFee = cents("deliveryFee"),
            .rounding = cents("rounding"),
            .total = cents("total"),
            .paid = cents("paidAmount")};
}

std::vector<SplitLine> splitLines(const Json& order) {
    std::vector<SplitLine> lines;
    const Json items = records(member(order, "items"));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Json& item = items[i];
        SplitLine line;
        line.id = label(member(item, "id"));
        if (line.id.empty())
            line.id = label(member(item, "lineId"));
        if (line.id.empty())
            line.id = std::to_string(i);
        const Json& name = member(item, "name");
        line.name = name.is_null() ? "Item" : label(name);
        line.qty = quantityOf(item);
        // The test is for null and not for 0, so a free line keeps its 0. Without a total, 3 at
        // 250 cents make 750.
        const Json& total = member(item, "total");
        line.cents =
            total.is_null()
                ? roundCents(static_cast<double>(centsOf(member(item, "price"))) * line.qty)
                : centsOf(total);
        lines.push_back(std::move(line));
    }
    return lines;
}

BillSplit splitEqually(const Json& order, int people) {
    const std::size_t count = static_cast<std::size_t>(std::max(people, 1));
    return divide(order, std::vector<double>(count, 1.0), count);
}

BillSplit splitByItems(const Json& order, int people, const std::vector<ItemShare>& shares) {
    const std::size_t count = static_cast<std::size_t>(std::max(people, 1));
    const std::vector<SplitLine> lines = splitLines(order);
    // Every share is checked before any is used, since the person number later serves as an index.
    for (const ItemShare& share : shares) {
        if (share.person < 0 || static_cast<std::size_t>(share.person) >= count)
            throw std::invalid_argument("An item is given to someone who is not at the table.");
        if (std::none_of(lines.begin(), lines.end(),
                         [&](const SplitLine& line) { return line.id == share.lineId; }))
            throw std::invalid_argument("An item is not on this order.");
    }

    std::vector<double> weights(count, 0.0);
    std::vector<std::vector<PartLine>> covered(count);
    double unassigned = 0;
    for (const SplitLine& line : lines) {
        // The quantity each person takes of this line, then what nobody takes.
        std::vector<double> taken(count, 0.0);
        // Several shares of one line by the same person add up, and quantities not above 0 are
        // ignored.
        for (const ItemShare& share : shares)
            if (share.lineId == line.id && share.qty > 0)
                taken[static_cast<std::size_t>(share.person)] += share.qty;
        const double given = std::accumulate(taken.begin(), taken.end(), 0.0);
        // The tolerance lets 0.1 and 0.2 cover a line of 0.3, although their sum as doubles is
        // slightly larger.
        if (given > line.qty + quantityTolerance)
            throw std::invalid_argument("More of " + line.name + " is given than the order holds.");
        const double rest = line.qty - given;
        // What nobody takes becomes one more weight after the people's, so the people keep their
        // indexes.
        if (rest > quantityTolerance)
            taken.push_back(rest);
        const std::vector<std::int64_t> values = apportion(line.cents, taken);
        for (std::size_t person = 0; person < count; ++person) {
            if (taken[person] <= 0)
                continue;
            weights[person] += static_cast<double>(values[person]);
            covered[person].push_back({line.id, line.name, taken[person], values[person]});
        }
        if (taken.size() > count)
            unassigned += static_cast<double>(values.back());
    }
    // A weight of 0 is left out because, with all lines free, it would get an equal share of the
    // balance. With a balance of 1100 and weights 600, 200 and 200 unassigned, the dues are 660
    // and 220, and 220 stays unassigned.
    if (unassigned > 0)
        weights.push_back(unassigned);
    BillSplit split = divide(order, weights, count);
    for (std::size_t person = 0; person < count; ++person)
        split.parts[person].lines = std::move(covered[person]);
    return split;
}

BillSplit splitByAmounts(const Json& order, const std::vector<std::int64_t>& amounts) {
    const std::int64_t balance = billAmounts(order).balance();
    std::vector<double> weights;
    std::int64_t given = 0;
    for (const std::int64_t amount : amounts) {
        if (amount <= 0)
            throw std::invalid_argument("Each amount must be above 0.");
        given += amount;
        weights.push_back(static_cast<double>(amount));
    }
    // This also refuses an order with nothing left to pay, even when no amounts are given.
    if (given >= balance)
        throw std::invalid_argument("The amounts leave nothing for the last part.");
    // The weights now add up to the balance, so each part is due its own amount: 300 and 200 of
    // 1000 leave 500 for the last.
    weights.push_back(static_cast<double>(balance - given));
    return divide(order, weights, weights.size());
}

} // namespace brovana::pricing
