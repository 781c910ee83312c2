#pragma once

#include "core/json.h"
#include "sandbox/outlet_data.h"

#include <map>
#include <string>

namespace brovana::sandbox {

class SandboxState;

// Everything a restaurant command may read or change.
struct CommandContext {
    SandboxState& state;
    ScopeData& db;
    const Json& user;
    const Json& data;
    std::string command;
    std::string outletId;
    std::int64_t nowMs = 0;

    std::string now() const;
    // A new record id: prefix, "-" and 12 random hex digits.
    std::string newId(const std::string& prefix) const;
    std::string actorId() const;
    std::string actorName() const;
    // The record or a 404 refusal naming what was not found.
    const Json& require(const std::string& collection, const std::string& id,
                        const std::string& what) const;
};

using CommandHandler = Json (*)(CommandContext&);

// The handler of a restaurant command, or nullptr.
CommandHandler restaurantCommand(const std::string& name);

// Order operations shared by staff, guest and kitchen-device commands.
Json createOrder(CommandContext& context, const Json& data, const std::string& source);
Json payOrder(CommandContext& context, const std::string& orderId, const Json& payments);
Json setOrderStatus(CommandContext& context, const std::string& orderId, const std::string& status,
                    const std::string& reason);
// The authoritative price of a draft with the shared pricing code.
Json priceDraft(const Json& db, const Json& draft);

// The command tables, one per file.
const std::map<std::string, CommandHandler>& orderCommands();
const std::map<std::string, CommandHandler>& generalCommands();

// Appends an audit entry for an accepted command.
void audit(CommandContext& context, const std::string& command);

} // namespace brovana::sandbox
