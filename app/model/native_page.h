#pragma once

#include "core/json.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brovana {

// One page of the workspace: where its records come from, who may open it, which view shows it
// and which form adds to it. Built by the catalogue and not changed afterwards.
struct NativePage {
    std::string id;
    std::string title;
    std::string group;
    std::string source = "restaurant";
    // Dotted path, inside the page data, of the records shown; empty for pages without records.
    std::string collection;
    // Empty, or permission names joined by "|" of which the user needs any one.
    std::string permission;
    std::string kind = "records";
    // Command of the Add form; empty when the page cannot add records.
    std::string command;
    Json fields = Json::array();
    Json defaults = Json::object();
    // Roles that may see the page; empty admits every role.
    std::vector<std::string> roles;

    // Whether `user` (a session user record) may open this page; hasOutlet is true when an
    // outlet of the restaurant is selected.
    bool allowed(const Json& user, bool hasOutlet) const;
};

// The data the pages of a source read (see pageDataFor), shared with the answer it came from.
struct PageData {
    std::shared_ptr<const Json> data;
    // The outlet's people for "restaurant": the envelope's "users" (an array), which stand for
    // any "users" of its "db". Null for the other sources, whose data holds them itself.
    std::shared_ptr<const Json> users;
};

// Administrators hold every permission; anyone else needs the name in their "permissions".
bool holdsPermission(const Json& user, std::string_view permission);

} // namespace brovana
