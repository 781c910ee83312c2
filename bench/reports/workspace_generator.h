#pragma once

#include "core/json.h"

#include <cstddef>

namespace brovana::bench {

struct WorkspaceSize {
    std::size_t orders = 100'000;
    std::size_t stockMovements = 5'000;
};

// A deterministic outlet workspace over 90 days from 2025-01-01: orders with lines (variants,
// add-ons, combos), tax entries, offers and ingredient usage; their payments; refunds, wallet
// entries, cash sessions, menu, inventory, stock movements, stock takes and batches.
Json generateWorkspace(const WorkspaceSize& size);

} // namespace brovana::bench
