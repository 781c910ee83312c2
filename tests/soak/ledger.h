#pragma once

#include "core/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brovana::soak {

// A payment the soak asked for, known by its reference.
struct PaymentMark {
    std::string reference;
    // brovanactl answered for it (as opposed to being killed before it could).
    bool answered = false;
};

// An order the soak asked for, known by the note it carries.
struct OrderMark {
    std::string note;
    bool answered = false;
    // The local number brovanactl answered with; empty while unanswered.
    std::string localNumber;
    std::vector<PaymentMark> payments;
};

// What the end checks found. Changes the server refused stay in the outbox for review; they are
// counted apart, not as lost.
struct Findings {
    int ordersLost = 0;
    int ordersDuplicated = 0;
    int paymentsLost = 0;
    int paymentsDuplicated = 0;
    int refused = 0;
    int missingLocally = 0;
    int duplicatedLocally = 0;
    int ticketsMissing = 0;
    int ticketFilesPrintedTwice = 0;
    std::int64_t keyConflicts = 0;
    // The sandbox did not answer when asked for its state, so reused keys could not be counted.
    bool sandboxSilent = false;
    std::int64_t outboxPending = 0;
    std::int64_t unfinishedChanges = 0;
    std::vector<std::string> details;

    bool clean() const;
};

// What the end checks read.
struct EndState {
    // The outlet's workspace as the server has it.
    Json server;
    // Every outbox entry of the terminal (brovanactl outbox).
    Json outbox;
    // The print jobs (brovanactl tickets) and the names of the ticket files written.
    Json printJobs;
    std::vector<std::string> ticketFiles;
    // Unfinished changes (brovanactl pending) and the sandbox's count of reused keys, none when
    // the sandbox did not answer.
    Json unfinished;
    std::optional<std::int64_t> keyConflicts;
};

Findings check(const std::vector<OrderMark>& orders, const EndState& state);

} // namespace brovana::soak
