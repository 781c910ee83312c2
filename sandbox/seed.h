#pragma once

#include "core/json.h"
#include "sandbox/store.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brovana::sandbox {

class SandboxState;
struct SeedOptions;

// Writes the demo company into the (empty) store in one transaction.
void seedSandbox(SandboxState& state);
// Appends count historical orders, with payments, taxes and stock movements, to the first
// outlet in one transaction.
void appendHistoricalOrders(SandboxState& state, int count);

// Building blocks of the seed, one file each.
Json seedSettings();
Json seedOutlets();
// The restaurant collections of one outlet (menu, taxes, tables, customers, inventory...).
Json seedCatalog(const std::string& outletId);
// Orders of the last days with payments, refunds, stock movements and cash sessions, added to
// db in place; deterministic for a given outlet.
void seedOrderHistory(Json& db, const std::string& outletId, int days, int perDay);
Json seedPlatformState();

struct SeedAccount {
    const char* id;
    const char* email;
    const char* name;
    const char* role;
    const char* password;
    const char* pin;
    std::vector<std::string> permissions;
    std::vector<std::string> outletIds;
};
const std::vector<SeedAccount>& seedAccounts();

} // namespace brovana::sandbox
