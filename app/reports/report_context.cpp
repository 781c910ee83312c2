/*
 * Gives a report filtered and joined views of JSON collections that it refers to without copying,
 * so they must outlive the context. The walks are layered: eachRecord drops entries that are not
 * objects, eachInRange adds the day test, eachOrder adds reading and the status test, and eachLine
 * and eachTax go down into an order's lists. Lookups by id build an index per collection on first
 * use; it holds pointers into the collections, which must stay unchanged from then on.
 */
#include "reports/report_context.h"

#include "core/records.h"
#include "reports/record_walk.h"
#include "reports/report_rules.h"

namespace brovana::reports {

ReportContext::ReportContext(const Json& collections,
                             std::optional<std::chrono::year_month_day> from,
                             std::optional<std::chrono::year_month_day> until, Instant now)
    : m_collections(collections)
    , m_from(from ? std::optional<std::string>(dateText(*from)) : std::nullopt)
    , m_until(until ? std::optional<std::string>(dateText(*until)) : std::nullopt)
    , m_now(now) {}

std::size_t ReportContext::entryCount(std::string_view collection) const {
    // The list test matters because size() of a JSON object counts its members and size() of a
    // scalar is 1.
    const Json& entries = member(m_collections, collection);
    return entries.is_array() ? entries.size() : 0;
}

const Json& ReportContext::settings() const {
    return member(m_collections, "settings");
}

std::string ReportContext::dayKey(const Json& recordOrText) {
    return m_calendar.dayKey(recordOrText);
}

std::optional<int> ReportContext::localHour(const Json& dateTime) {
    return m_calendar.localHour(dateTime);
}

// Uses the instant given at construction and not the clock, so a report that runs past midnight
// keeps one instant throughout.
std::string ReportContext::today() {
    return m_calendar.dayOf(m_now);
}

// Text order equals date order because the bounds are zero-padded, year first: "2024-02-29" sorts
// before "2024-03-01". A bound that is not set lets every day through on its side.
bool ReportContext::within(const std::string& day) const {
    return (!m_from || day >= *m_from) && (!m_until || day <= *m_until);
}

bool ReportContext::afterUntil(const std::string& day) const {
    return m_until && day > *m_until;
}

void ReportContext::eachRecord(std::string_view collection,
                               const std::function<void(const Json&)>& visit,
                               std::string_view nestedList) {
    eachElement(
        member(m_collections, collection),
        [&](const Json& entry) {
            if (entry.is_object())
                visit(entry);
        },
        nestedList);
}

void ReportContext::eachInRange(std::string_view collection,
                                const std::function<void(const Json&, std::string&&)>& keep,
                                std::string_view nestedList) {
    eachRecord(
        collection,
        [&](const Json& entry) {
            // The key is worked out once, tested, and then moved to the receiver, so the test has
            // to come before the move.
            std::string day = dayKey(entry);
            if (within(day))
                keep(entry, std::move(day));
        },
        nestedList);
}

std::vector<DatedRecord> ReportContext::inRange(std::string_view collection) {
    std::vector<DatedRecord> kept;
    eachInRange(collection, [&](const Json& entry, std::string&& day) {
        // The pointer refers to the entry inside the collection, not to a copy.
        kept.push_back({&entry, std::move(day)});
    });
    return kept;
}

void ReportContext::eachOrder(OrderSet set, const std::function<void(const Order&)>& visit,
                              std::string_view nestedList) {
    OrderReader reader;
    eachInRange(
        "orders",
        [&](const Json& entry, std::string&& day) {
            // Reading comes before the status test because the reader is what sets order.valid.
            // The order lives for this one visit, so a visitor that keeps it must copy it.
            const Order order = reader.read(entry, std::move(day));
            if (order.valid || set == OrderSet::inRange)
                visit(order);
        },
        nestedList);
}

void ReportContext::eachLine(const std::function<void(const Order&, const OrderLine&)>& visit) {
    LineReader reader;
    eachOrder(
        OrderSet::valid,
        [&](const Order& order) {
            // The list pointer needs no check: the reader substitutes an empty list when the
            // stored value is not one.
            for (const auto& line : *order.items)
                if (line.is_object())
                    visit(order, reader.read(line));
        },
        "items");
}

// An order with three taxes is visited three times and one without taxes not at all, so order
// totals must not be summed in the visitor.
void ReportContext::eachTax(const std::function<void(const Order&, const TaxEntry&)>& visit) {
    TaxReader reader;
    eachOrder(
        OrderSet::valid,
        [&](const Order& order) {
            for (const auto& tax : *order.taxes)
                if (tax.is_object())
                    visit(order, reader.read(tax));
        },
        "taxes");
}

void ReportContext::eachPaymentInRange(const std::function<void(const Payment&)>& visit) {
    PaymentReader reader;
    eachInRange("payments", [&](const Json& entry, std::string&&) { visit(reader.read(entry)); });
}

// The returned reference stays valid when other collections are indexed later, because map nodes
// do not move.
const std::unordered_map<std::string, const Json*>&
ReportContext::index(std::string_view collection) {
    auto found = m_indexes.find(collection);
    if (found != m_indexes.end())
        return found->second;
    std::unordered_map<std::string, const Json*> byKey;
    eachRecord(collection, [&](const Json& entry) {
        // Records without an id are left out, and try_emplace keeps the existing entry, so the
        // first of two records with equal ids wins.
        if (auto key = idKey(member(entry, "id")))
            byKey.try_emplace(std::move(*key), &entry);
    });
    return m_indexes.emplace(std::string(collection), std::move(byKey)).first->second;
}

const Json* ReportContext::byId(std::string_view collection, const Json& id) {
    const auto key = idKey(id);
    if (!key)
        return nullptr;
    const auto& byKey = index(collection);
    const auto found = byKey.find(*key);
    return found == byKey.end() ? nullptr : found->second;
}

std::string ReportContext::name(std::string_view collection, const Json& id) {
    const Json* found = byId(collection, id);
    // A record whose name is missing or null is treated like a missing record: both give the label
    // of the id.
    return found && present(*found, "name") ? labelAt(*found, "name") : label(id);
}

} // namespace brovana::reports
