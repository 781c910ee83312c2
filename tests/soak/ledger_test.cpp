/*
 * Runs check() over one answered order and an end state that each row of a table changes in its
 * own way. A row starts from a new settledState(), so changes never add up, and its lambda
 * captures nothing, so it fits the plain function pointer. The result is compared twice: whether
 * the findings are clean, and which detail comes first.
 */
#include "ledger.h"

#include <gtest/gtest.h>

namespace brovana::soak {
namespace {

// One order, answered as local number L1, with its outbox entry, its print job and its one copy
// on the server.
std::vector<OrderMark> oneAnsweredOrder() {
    return {{.note = "soak-1-0", .answered = true, .localNumber = "L1", .payments = {}}};
}

// The parts agree through two keys: the note soak-1-0 ties the order to the server's copy, and L1
// ties it to the outbox entry and the print job. A change to either must be made here and in
// oneAnsweredOrder().
EndState settledState() {
    EndState state;
    state.server = {{"db", {{"orders", {{{"notes", "soak-1-0"}}}}, {"payments", Json::array()}}}};
    state.outbox = {{{"command", "order.create"}, {"localRef", "L1"}, {"status", "synced"}}};
    state.printJobs = {{{"orderId", "L1"}}};
    state.unfinished = Json::array();
    // Zero, not empty: an empty count means the sandbox was silent, which is itself a finding.
    state.keyConflicts = 0;
    return state;
}

TEST(SoakLedger, AnEndStateIsCleanOnlyWhenEverythingCouldBeCounted) {
    const struct {
        const char* what;
        void (*change)(EndState&);
        bool clean;
        std::string detail;
    } cases[] = {
        {"settled", [](EndState&) {}, true, ""},
        {"sandbox silent", [](EndState& s) { s.keyConflicts.reset(); }, false,
         "the sandbox did not answer when asked for its state"},
        {"a reused key", [](EndState& s) { s.keyConflicts = 2; }, false,
         "2 requests reused an idempotency key for other data"},
        {"twice on the server",
         [](EndState& s) {
             s.server["db"]["orders"].push_back({{"notes", "soak-1-0"}});
         },
         false, "order soak-1-0 is on the server 2 times"},
        {"missing from the server", [](EndState& s) { s.server["db"]["orders"] = Json::array(); },
         false, "order soak-1-0 was answered for but is not on the server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EndState state = settledState();
        c.change(state);
        const Findings findings = check(oneAnsweredOrder(), state);
        EXPECT_EQ(findings.clean(), c.clean);
        // No details count as an empty text, which is what the settled row expects.
        EXPECT_EQ(findings.details.empty() ? "" : findings.details.front(), c.detail);
    }
}

} // namespace
} // namespace brovana::soak
