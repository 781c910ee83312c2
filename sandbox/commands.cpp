/*
 * Holds what the restaurant commands share: the context helpers, the lookup of a handler by name,
 * the pricing of a draft and the audit entry. Handlers receive a CommandContext and end early
 * through refuse, so a value returned by require can be used without a check.
 */
#include "sandbox/commands.h"

#include "core/records.h"
#include "core/time.h"
#include "pricing/offline_quote.h"
#include "sandbox/access.h"
#include "sandbox/password.h"

#include <stdexcept>

namespace brovana::sandbox {

// Built from nowMs and not from the clock, so all times written by one command agree.
std::string CommandContext::now() const {
    return isoUtcMillis(fromEpochMillis(nowMs));
}

std::string CommandContext::newId(const std::string& prefix) const {
    return prefix + "-" + randomHex(6);
}

std::string CommandContext::actorId() const {
    return text(user, "id");
}

std::string CommandContext::actorName() const {
    return text(user, "name");
}

// The result refers to the record held by db and is not a copy.
const Json& CommandContext::require(const std::string& collection, const std::string& id,
                                    const std::string& what) const {
    const Json* found = db.find(collection, id);
    if (!found)
        refuse(404, what + " not found.");
    return *found;
}

// The order table is searched first and wins if both tables have the name.
CommandHandler restaurantCommand(const std::string& name) {
    for (const auto* table : {&orderCommands(), &generalCommands()}) {
        const auto it = table->find(name);
        if (it != table->end())
            return it->second;
    }
    return nullptr;
}

Json priceDraft(const Json& db, const Json& draft) {
    for (const Json& line : records(atPath(draft, "items"))) {
        const std::string productId =
            label(line.contains("productId") ? line["productId"] : line.value("id", Json()));
        // Combo lines and lines without an id are left to estimateQuote.
        if (line.contains("comboId") || productId.empty())
            continue;
        // A menu item without an "available" member counts as available.
        for (const Json& item : records(atPath(db, "menu")))
            if (label(item["id"]) == productId && item.value("available", Json(true)) == false)
                refuse(422, text(item, "name") + " is not available right now.");
    }
    try {
        Json quote = estimateQuote(db, draft.is_object() ? draft : Json::object());
        // Marks the price as final, since the server worked it out.
        quote["estimate"] = false;
        return quote;
    } catch (const std::invalid_argument& refusal) {
        const std::string message = refusal.what();
        // The cases are told apart by words in the exception's text, so rewording it in the
        // pricing code changes the answer given here.
        if (message.find("combo") != std::string::npos)
            refuse(422, "This combo is not on the menu.");
        if (message.find("item is not") != std::string::npos)
            refuse(422, "An item is not on the menu.");
        refuse(422, message);
    }
}

void audit(CommandContext& context, const std::string& command) {
    context.db.append("audit", {{"id", context.newId("aud")},
                                {"at", context.now()},
                                {"actorId", context.actorId()},
                                {"actorName", context.actorName()},
                                {"action", command},
                                {"summary", humanize(command)}});
}

} // namespace brovana::sandbox
