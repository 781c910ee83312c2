#pragma once

#include "core/json.h"
#include "core/time.h"
#include "reports/local_calendar.h"
#include "reports/report_records.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brovana::reports {

// A record with its local day key.
struct DatedRecord {
    const Json* record;
    std::string day;
};

enum class OrderSet {
    inRange,
    // Orders in range whose status is neither "Cancelled" nor "Voided".
    valid
};

// What one report call shares: the collections, read leniently, the date range and the day
// keys. The derived sets (orders in range, valid orders, payments in range) are read in one pass
// each, in collection order, and handed to the report record by record.
class ReportContext {
public:
    ReportContext(const Json& collections, std::optional<std::chrono::year_month_day> from,
                  std::optional<std::chrono::year_month_day> until, Instant now);

    // The number of entries of a collection, records or not (0 when it is not a list).
    std::size_t entryCount(std::string_view collection) const;
    // Calls visit(record) for each record entry of a collection, in order (a missing or non-list
    // collection has none). nestedList names a list member the visits walk (an order's items),
    // to have it fetched ahead with the records.
    void eachRecord(std::string_view collection, const std::function<void(const Json&)>& visit,
                    std::string_view nestedList = {});
    const Json& settings() const;

    std::string dayKey(const Json& recordOrText);
    std::optional<int> localHour(const Json& dateTime);
    std::string today();
    // The range test on a day key: inclusive whole local days, compared as texts.
    bool within(const std::string& day) const;
    // True when Until is set and the day key is after it.
    bool afterUntil(const std::string& day) const;

    // The records of a collection that pass the range test, with their day keys.
    std::vector<DatedRecord> inRange(std::string_view collection);
    void eachOrder(OrderSet set, const std::function<void(const Order&)>& visit,
                   std::string_view nestedList = {});
    // Each record of each valid order's items, or of its taxes.
    void eachLine(const std::function<void(const Order&, const OrderLine&)>& visit);
    void eachTax(const std::function<void(const Order&, const TaxEntry&)>& visit);
    void eachPaymentInRange(const std::function<void(const Payment&)>& visit);

    // The first record of a collection whose id equals the id, or none.
    const Json* byId(std::string_view collection, const Json& id);
    // The label of that record's name, else the label of the id ("" for an absent id).
    std::string name(std::string_view collection, const Json& id);

private:
    // Calls keep(entry, day) for each record of a collection that passes the range test.
    void eachInRange(std::string_view collection,
                     const std::function<void(const Json&, std::string&&)>& keep,
                     std::string_view nestedList = {});
    const std::unordered_map<std::string, const Json*>& index(std::string_view collection);

    const Json& m_collections;
    std::optional<std::string> m_from;
    std::optional<std::string> m_until;
    Instant m_now;
    LocalCalendar m_calendar;
    std::map<std::string, std::unordered_map<std::string, const Json*>, std::less<>> m_indexes;
};

} // namespace brovana::reports
