/*
 * Turns payments, wallet entries and cash sessions into report rows. Most reports here write one
 * row per record in the order the context supplies them, while the payment methods report sums by
 * method. Records are limited to the report's range, except for the cash moved in a session: that
 * is added up over whole collections, so entries outside the range still count towards their
 * session.
 */
#include "core/records.h"
#include "reports/grouping.h"
#include "reports/report_families.h"
#include "reports/report_rules.h"

#include <unordered_map>

namespace brovana::reports {

namespace {

// Per cash session id: what moved the drawer's cash, over the whole collections.
std::unordered_map<std::string, double> cashBySession(ReportContext& context) {
    std::unordered_map<std::string, double> cash;
    // An empty methodKey takes entries of every method. An entry without a usable session id is
    // left out, since it belongs to no drawer.
    const auto addEach = [&](std::string_view collection, std::string_view methodKey, double sign) {
        context.eachRecord(collection, [&](const Json& entry) {
            if (!methodKey.empty() && labelAt(entry, methodKey) != "Cash")
                return;
            if (auto key = idKey(member(entry, "sessionId")))
                cash[*key] += sign * numberAt(entry, "amount");
        });
    };
    addEach("payments", "kind", 1);
    addEach("refunds", "method", -1);
    // Movements are added with the sign their amount carries, so a negative one lowers the
    // drawer's cash.
    addEach("cashMovements", "", 1);
    return cash;
}

} // namespace

Json cashierCollections(ReportContext& context) {
    Json rows = Json::array();
    context.eachPaymentInRange([&](const Payment& payment) {
        Row row;
        // The cashier falls back from the recorded name to the id, and then to a fixed text.
        row.add("Date", *payment.at)
            .add("Invoice", valueOr(*payment.invoiceId, ""))
            .add("Cashier", valueOr(*payment.actorName, valueOr(*payment.actorId, "Unrecorded")))
            .add("Method", *payment.methodName)
            .add("Collected", *payment.amount);
        rows.push_back(row.take());
    });
    return rows;
}

Json paymentMethods(ReportContext& context, std::string_view kind) {
    Grouping groups({"Transactions", "Collected"});
    // One buffer serves all payments, because the grouping copies a key when it makes a new group.
    std::string buffer;
    context.eachPaymentInRange([&](const Payment& payment) {
        // An empty kind lets every payment through.
        if (kind.empty() || labelIs(*payment.kind, kind))
            groups.add(labelView(*payment.methodName, buffer), {1, number(*payment.amount)});
    });
    return groups.rows();
}

Json walletLedger(ReportContext& context) {
    Json rows = Json::array();
    for (const auto& entry : context.inRange("walletLedger")) {
        const Json& e = *entry.record;
        Row row;
        // A missing order or reason becomes an empty text, so all rows have the same columns.
        row.add("Date", member(e, "at"))
            .add("Customer", context.name("customers", member(e, "customerId")))
            .add("Type", member(e, "type"))
            .add("Amount", member(e, "amount"))
            .add("Order", valueOr(e, "orderId", ""))
            .add("Reason", valueOr(e, "reason", ""));
        rows.push_back(row.take());
    }
    return rows;
}

Json cashDrawer(ReportContext& context) {
    const auto sessions = context.inRange("cashSessions");
    // Adding up the cash walks three whole collections, so it is skipped when there is no session
    // to use it.
    const auto cash =
        sessions.empty() ? std::unordered_map<std::string, double>() : cashBySession(context);
    Json rows = Json::array();
    for (const auto& session : sessions) {
        const Json& s = *session.record;
        Json expected = member(s, "expected");
        // A closed session keeps its stored figure; for any other status it is worked out afresh.
        // An opening of 500 with cash payments of 300, cash refunds of 50 and a movement of -100
        // gives 650.
        if (labelAt(s, "status") != "Closed") {
            const auto key = idKey(member(s, "id"));
            // The end iterator stands both for a session without an id and for one with no cash
            // moved; either way the expected cash is the opening amount.
            const auto moved = key ? cash.find(*key) : cash.end();
            expected = numberValue(
                round(numberAt(s, "opening") + (moved == cash.end() ? 0 : moved->second)));
        }
        Row row;
        row.add("Opened", member(s, "openedAt"))
            .add("Closed", valueOr(s, "closedAt", ""))
            .add("Status", member(s, "status"))
            .add("Opening", member(s, "opening"))
            .add("Expected", std::move(expected))
            .add("Counted", valueOr(s, "counted", ""))
            .add("Difference", valueOr(s, "difference", ""));
        rows.push_back(row.take());
    }
    return rows;
}

} // namespace brovana::reports
