/*
 * Compares what a soak run was told about its orders and payments with what is left at the end on
 * the server, in the outbox and among the print jobs and ticket files. The check counts the
 * records by key first, then walks the order marks and their payments, and adds the totals that
 * belong to no single order last. Findings collects counters and readable details, and its verdict
 * rests on the counters alone.
 */
#include "ledger.h"

#include "core/records.h"

#include <map>

namespace brovana::soak {

namespace {

using Counts = std::map<std::string, int, std::less<>>;

Counts countBy(const Json& list, const char* key) {
    Counts counts;
    for (const Json& element : records(list))
        ++counts[label(element.value(key, Json()))];
    return counts;
}

int countOf(const Counts& counts, const std::string& key) {
    const auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
}

// Either status explains why a change is absent from the server, so it is not counted as lost.
bool refusedStatus(const Json& entry) {
    const std::string status = text(entry, "status");
    return status == "rejected" || status == "dismissed";
}

// The outbox entries that carry a payment, by reference.
std::map<std::string, std::vector<const Json*>> entriesByPayment(const Json& outbox) {
    // The map points into the outbox, which has to outlive it. An entry with two payments is
    // listed under both references.
    std::map<std::string, std::vector<const Json*>> found;
    for (const Json& entry : outbox) {
        for (const Json& payment : records(atPath(entry, "data.payments")))
            found[label(payment.value("reference", Json()))].push_back(&entry);
    }
    return found;
}

// With several matches the last one is returned, and count tells the caller how many there were.
const Json* createEntry(const Json& outbox, const std::string& localNumber, int& count) {
    const Json* found = nullptr;
    count = 0;
    for (const Json& entry : outbox) {
        if (text(entry, "command") == "order.create" && text(entry, "localRef") == localNumber) {
            found = &entry;
            ++count;
        }
    }
    return found;
}

// An order or payment that must be on the server once, unless its change was refused; one the
// soak does not know the fate of (killed before an answer) may be there once or not at all.
void checkOnce(Findings& findings, const std::string& what, int onServer, bool answered,
               bool refused, int& lost, int& duplicated) {
    // More than one copy is a duplicate even if the change was refused or never answered. Zero
    // copies is a loss only for an answered, unrefused one; exactly one is fine in every case.
    if (onServer > 1) {
        ++duplicated;
        findings.details.push_back(what + " is on the server " + std::to_string(onServer) +
                                   " times");
    } else if (answered && onServer == 0 && !refused) {
        ++lost;
        findings.details.push_back(what + " was answered for but is not on the server");
    }
}

} // namespace

bool Findings::clean() const {
    // Refused changes and tickets printed twice are counted in the findings but do not spoil a
    // clean result.
    return ordersLost == 0 && ordersDuplicated == 0 && paymentsLost == 0 &&
           paymentsDuplicated == 0 && missingLocally == 0 && duplicatedLocally == 0 &&
           ticketsMissing == 0 && keyConflicts == 0 && !sandboxSilent && outboxPending == 0 &&
           unfinishedChanges == 0;
}

Findings check(const std::vector<OrderMark>& orders, const EndState& state) {
    Findings findings;
    // Orders are found on the server by their note, but in the outbox and print jobs by their
    // local number. Two orders sharing a note would therefore look like one duplicated order.
    const Counts serverOrders = countBy(atPath(state.server, "db.orders"), "notes");
    const Counts serverPayments = countBy(atPath(state.server, "db.payments"), "reference");
    const Counts jobs = countBy(state.printJobs, "orderId");
    const auto paymentEntries = entriesByPayment(state.outbox);

    for (const OrderMark& order : orders) {
        int entries = 0;
        // An unanswered order is not looked up, so it has no entry and cannot count as refused.
        const Json* entry =
            order.answered ? createEntry(state.outbox, order.localNumber, entries) : nullptr;
        const bool orderRefused = entry && refusedStatus(*entry);
        if (order.answered && entries != 1) {
            ++(entries == 0 ? findings.missingLocally : findings.duplicatedLocally);
            findings.details.push_back("order " + order.localNumber + " has " +
                                       std::to_string(entries) + " outbox entries");
        }
        if (orderRefused)
            ++findings.refused;
        checkOnce(findings, "order " + order.note, countOf(serverOrders, order.note),
                  order.answered, orderRefused, findings.ordersLost, findings.ordersDuplicated);
        // Two jobs for one order raise this counter just as none does; the detail line gives the
        // actual number.
        if (order.answered && countOf(jobs, order.localNumber) != 1) {
            ++findings.ticketsMissing;
            findings.details.push_back("order " + order.localNumber + " has " +
                                       std::to_string(countOf(jobs, order.localNumber)) +
                                       " print jobs");
        }
        int files = 0;
        for (const std::string& file : state.ticketFiles)
            files +=
                !order.localNumber.empty() && file.ends_with("-KOT-" + order.localNumber + ".txt");
        // Adds one per order, however many extra files there are: three files for order 12 count
        // once. The dash before the number keeps a file ending in -KOT-112.txt from matching order
        // 12.
        findings.ticketFilesPrintedTwice += files > 1;

        for (const PaymentMark& payment : order.payments) {
            const auto held = paymentEntries.find(payment.reference);
            const std::size_t heldIn = held == paymentEntries.end() ? 0 : held->second.size();
            if (payment.answered && heldIn != 1) {
                ++(heldIn == 0 ? findings.missingLocally : findings.duplicatedLocally);
                findings.details.push_back("payment " + payment.reference + " is in " +
                                           std::to_string(heldIn) + " outbox entries");
            }
            // The size test comes first because held may be the end iterator. With several
            // entries, the first one decides whether the payment was refused.
            const bool paymentRefused = heldIn > 0 && refusedStatus(*held->second.front());
            checkOnce(findings, "payment " + payment.reference,
                      countOf(serverPayments, payment.reference), payment.answered, paymentRefused,
                      findings.paymentsLost, findings.paymentsDuplicated);
        }
    }
    for (const Json& entry : state.outbox)
        findings.outboxPending += text(entry, "status") == "pending";
    findings.unfinishedChanges = static_cast<std::int64_t>(records(state.unfinished).size());
    // A missing answer becomes zero conflicts here, so sandboxSilent has to be set beside it to
    // keep the result from passing as clean.
    findings.keyConflicts = state.keyConflicts.value_or(0);
    findings.sandboxSilent = !state.keyConflicts;
    if (findings.outboxPending > 0)
        findings.details.push_back(std::to_string(findings.outboxPending) +
                                   " outbox entries are still pending");
    if (findings.unfinishedChanges > 0)
        findings.details.push_back(std::to_string(findings.unfinishedChanges) +
                                   " changes are still unfinished");
    if (findings.keyConflicts > 0)
        findings.details.push_back(std::to_string(findings.keyConflicts) +
                                   " requests reused an idempotency key for other data");
    if (findings.sandboxSilent)
        findings.details.push_back("the sandbox did not answer when asked for its state");
    return findings;
}

} // namespace brovana::soak
