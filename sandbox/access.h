#pragma once

#include "core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace brovana::sandbox {

// A refusal with an HTTP status and an "error" text.
struct Refusal {
    int status;
    std::string message;
};

[[noreturn]] void refuse(int status, std::string message);

// "superadmin" and "restaurant_admin" pass every test; others need one of the "|"-separated
// names in their "permissions" list. An empty requirement admits every active user.
bool hasPermission(const Json& user, std::string_view required);
bool isAdmin(const Json& user);
bool isRestaurantRole(const Json& user);
// True when the user may open the outlet (administrators: every outlet of the restaurant).
bool canOpenOutlet(const Json& user, const Json& outlet);

// The permission a restaurant command needs ("" for any signed-in staff member), or nullopt
// for an unknown command. "resource.save" and "resource.delete" depend on the collection.
std::optional<std::string> commandPermission(const std::string& command, const Json& data);

} // namespace brovana::sandbox
