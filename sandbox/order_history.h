#pragma once

#include "core/json.h"

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace brovana::sandbox {

// Generates plausible past orders of an outlet (lines, taxes, offers, ingredient usage) with
// their payments, refunds and stock movements. Deterministic for a given seed.
class OrderHistory {
public:
    using Sink = std::function<void(const char* collection, Json record)>;

    // With dailyMovements, stock use is logged as one "consume" movement per day and ingredient
    // (written by flushDailyMovements) instead of one per order line: bulk history stays small.
    OrderHistory(const Json& menu, std::string outletId, std::uint32_t seed,
                 bool dailyMovements = false);

    void add(std::int64_t number, std::int64_t createdAtMs, const std::string& status,
             const std::string& sessionId, const Sink& sink);
    int pick(int size);
    // batch keeps the ids of separate bulk runs apart.
    void flushDailyMovements(const std::string& batch, const Sink& sink);

private:
    std::string m_outletId;
    std::vector<Json> m_menu;
    std::mt19937 m_random;
    bool m_dailyMovements = false;
    std::map<std::string, std::map<std::string, double>> m_dailyUse; // day -> ingredient -> use
};

} // namespace brovana::sandbox
