#pragma once

#include "core/json.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace brovana::sandbox {

// Generates plausible past orders of an outlet (lines, taxes, offers, ingredient usage) with
// their payments, refunds and stock movements. Deterministic for a given seed.
class OrderHistory {
public:
    using Sink = std::function<void(const char* collection, Json record)>;

    OrderHistory(const Json& menu, std::string outletId, std::uint32_t seed);

    void add(std::int64_t number, std::int64_t createdAtMs, const std::string& status,
             const std::string& sessionId, const Sink& sink);
    int pick(int size);

private:
    std::string m_outletId;
    std::vector<Json> m_menu;
    std::mt19937 m_random;
};

} // namespace brovana::sandbox
