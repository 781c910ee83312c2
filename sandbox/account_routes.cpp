/*
 * Serves the restaurant directory, a customer's orders, support tickets, videos, integrations, a
 * fixed-form assistant and full backups from the sandbox's own state. Each handler runs inside
 * locked(), and all but the directory route begin with requireSession. The handlers that change
 * tickets or connections edit the platform scope through a helper and then call state.commit
 * before answering; restore writes in a transaction of its own instead. Bad input and missing
 * rights leave through refuse, which does not return, so the code after such a check may rely on
 * it. backupText and restore share one JSON shape and have to change together.
 */
#include "core/records.h"
#include "core/time.h"
#include "sandbox/access.h"
#include "sandbox/http_support.h"
#include "sandbox/outlet_data.h"
#include "sandbox/password.h"
#include "sandbox/routes.h"
#include "sandbox/seed.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace brovana::sandbox {

namespace {

// The whole value has to be a number: "12abc", "+5" and a number too large for int all give the
// fallback, while a number that parses but lies outside the range is clamped. For limit (fallback
// 50, range 1 to 200), "500" gives 200, "0" gives 1 and "99999999999" gives 50.
int intParam(const httplib::Request& request, const char* name, int fallback, int low, int high) {
    const std::string value = request.get_param_value(name);
    int parsed = fallback;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size())
        parsed = fallback;
    // The fallback is clamped as well, so the result lies in low..high whatever the caller passes
    // as fallback.
    return std::clamp(parsed, low, high);
}

// One page of a list in the shape of the customer listings: the records and a total count.
Json page(const httplib::Request& request, const char* key, const Json& all) {
    const int number = intParam(request, "page", 1, 1, 1'000'000);
    const int limit = intParam(request, "limit", 50, 1, 200);
    Json items = Json::array();
    // Pages count from 1: page 3 with limit 50 starts at index 100. A page past the end gives an
    // empty list, still with the full total.
    const std::size_t start =
        static_cast<std::size_t>(number - 1) * static_cast<std::size_t>(limit);
    for (std::size_t i = start; i < all.size() && items.size() < static_cast<std::size_t>(limit);
         ++i)
        items.push_back(all[i]);
    return {{key, items}, {"total", all.size()}, {"page", number}, {"limit", limit}};
}

// The sandbox's own active outlets come first, then the stored "directory" entries unchanged, so
// those need to have the same members as the objects built here.
Json directory(SandboxState& state) {
    Json list = Json::array();
    for (const Json& outlet : state.platform().list("outlets"))
        if (text(outlet, "status") == "active")
            list.push_back({{"id", outlet["id"]},
                            {"name", "Sandbox Bistro · " + text(outlet, "name")},
                            {"slug", outlet["slug"]},
                            {"address", outlet["address"]},
                            {"open", outlet.value("open", Json(false))},
                            {"cuisine", "North and South Indian"}});
    // These entries are not filtered by status, unlike the outlets above.
    for (const Json& entry : state.platform().list("directory"))
        list.push_back(entry);
    return list;
}

// Only these two roles count; a restaurant_admin is not support staff and is handled separately
// where tickets are resolved.
bool isSupportStaff(const Json& user) {
    const std::string role = text(user, "role");
    return role == "support" || role == "superadmin";
}

// A ticket is shown to support staff, to its creator, and to restaurant roles that may open the
// outlet it names. supportAction uses the same list as its access check, so widening it here also
// widens who may reply.
Json visibleTickets(SandboxState& state, const Json& user) {
    Json tickets = Json::array();
    // Each ticket is a copy, because canResolve depends on the asking user and must not end up in
    // the stored record.
    for (Json ticket : state.platform().list("tickets")) {
        const bool mine = text(ticket, "createdBy") == text(user, "id");
        // A ticket may name no known outlet; the null pointer then rules out the outlet staff, and
        // only support staff and the creator see it.
        const Json* outlet = state.outlet(text(ticket, "restaurantId"));
        const bool outletStaff = outlet && isRestaurantRole(user) && canOpenOutlet(user, *outlet);
        if (!isSupportStaff(user) && !mine && !outletStaff)
            continue;
        // Mirrors the role test of the "resolve" action in supportAction, so that the client
        // offers the button to those the server will accept.
        ticket["canResolve"] = isSupportStaff(user) || text(user, "role") == "restaurant_admin";
        tickets.push_back(std::move(ticket));
    }
    return tickets;
}

// Returns the id of the ticket created or changed. The change is made in the platform scope only;
// the route commits it afterwards.
Json supportAction(SandboxState& state, const Json& user, const Json& body) {
    const std::string action = text(body, "action");
    const std::string now = isoUtcMillis(fromEpochMillis(state.nowMillis()));
    ScopeData& platform = state.platform();
    if (action == "create") {
        if (text(body, "subject").empty() || text(body, "message").empty())
            refuse(400, "Enter a subject and describe the issue.");
        const Json ticket = {{"id", "tkt-" + randomHex(6)},
                             {"restaurantId", text(body, "restaurantId")},
                             {"subject", text(body, "subject")},
                             {"message", text(body, "message")},
                             {"status", "Open"},
                             {"createdBy", text(user, "id")},
                             {"createdByName", text(user, "name")},
                             {"createdAt", now},
                             {"replies", Json::array()}};
        platform.put("tickets", ticket);
        return ticket["id"];
    }
    if (action != "reply" && action != "resolve")
        refuse(400, "Unknown support action.");
    // A ticket the user may not see is answered exactly like one that does not exist, so the reply
    // does not reveal which ids are in use.
    const std::string id = text(body, "id");
    bool visible = false;
    for (const Json& ticket : visibleTickets(state, user))
        visible = visible || idOf(ticket) == id;
    if (!visible)
        refuse(404, "Ticket not found.");
    // The dereference relies on the check above: the id was just found in the same collection,
    // under the same lock. The record is read again rather than taken from visibleTickets, whose
    // copies carry canResolve.
    Json ticket = *platform.find("tickets", id);
    if (action == "reply") {
        if (text(body, "message").empty())
            refuse(400, "Write a reply.");
        ticket["replies"].push_back(
            {{"at", now}, {"by", text(user, "name")}, {"message", text(body, "message")}});
        // Only an answer from support moves the status; a reply by the creator or the outlet's
        // staff leaves it as it was.
        if (isSupportStaff(user))
            ticket["status"] = "Answered";
    } else {
        // Seeing a ticket is not enough to resolve it: a creator with another role passes the
        // visibility check and is stopped here.
        if (!isSupportStaff(user) && text(user, "role") != "restaurant_admin")
            refuse(403, "You do not have permission for this action.");
        ticket["status"] = "Resolved";
        ticket["resolvedAt"] = now;
    }
    platform.put("tickets", ticket);
    return id;
}

// The connections of one user. API keys are not kept: only a hint of the last characters.
Json connections(SandboxState& state, const Json& user) {
    // There is one integration record per user, stored under the user's own id, so no request can
    // name somebody else's.
    const Json* stored = state.platform().find("integrations", text(user, "id"));
    Json result = {{"ai", {{"configured", false}}}, {"gtm", {{"configured", false}}}};
    if (stored) {
        // A stored record without one of the two parts keeps the "not configured" default for it,
        // so callers find both members present.
        result["ai"] = stored->value("ai", result["ai"]);
        result["gtm"] = stored->value("gtm", result["gtm"]);
    }
    return result;
}

// A key of four bytes or fewer would be shown whole, so it gives only the dots; "abcd1234" gives
// "••••1234".
std::string keyHint(const std::string& key) {
    return key.size() <= 4 ? std::string("••••") : "••••" + key.substr(key.size() - 4);
}

// An action is "<connection>.<verb>": "ai.save" splits into "ai" and "save". The changed
// connections are stored and also returned, so the client needs no second request.
Json integrationAction(SandboxState& state, const Json& user, const Json& body) {
    const std::string action = text(body, "action");
    Json current = connections(state, user);
    // Handled before the split because it only reads: the list is fixed, and "accounts" is not
    // among the verbs accepted below.
    if (action == "gtm.accounts") {
        if (current["gtm"].value("configured", false) != true)
            refuse(422, "Connect GTM first.");
        return {
            {"accounts", Json::array({{{"sid", "li-brovana"}, {"name", "Brovana (company page)"}},
                                      {{"sid", "li-sandbox"}, {"name", "Sandbox Bistro"}}})}};
    }
    const auto dot = action.find('.');
    const std::string which = action.substr(0, dot);
    // An action without a dot gives an empty verb, which the test below refuses. "select" exists
    // for gtm alone.
    const std::string verb = dot == std::string::npos ? std::string() : action.substr(dot + 1);
    if ((which != "ai" && which != "gtm") ||
        (verb != "save" && verb != "disconnect" && verb != "select") ||
        (verb == "select" && which != "gtm"))
        refuse(400, "Unknown integration action.");
    // A reference into current, so that the edits below reach both the stored record and the
    // answer.
    Json& connection = current[which];
    if (verb == "disconnect") {
        // Replaces the whole object, which also drops the key hint, the provider, the model and
        // the chosen account.
        connection = {{"configured", false}};
    } else if (verb == "select") {
        connection["accountSid"] = text(body, "accountSid");
    } else {
        const std::string key = text(body, "key");
        // The key may be left empty once the connection is configured, so the provider or model
        // can be changed without typing the key again; the old hint then stays.
        if (key.empty() && connection.value("configured", false) != true)
            refuse(400, "Enter the API key.");
        if (which == "ai") {
            const std::string provider = text(body, "provider");
            if (provider != "gemini" && provider != "groq")
                refuse(400, "Choose a provider.");
            connection["provider"] = provider;
            connection["model"] = text(body, "model");
        }
        connection["configured"] = true;
        if (!key.empty())
            connection["keyHint"] = keyHint(key);
        connection["verifiedAt"] = isoUtcMillis(fromEpochMillis(state.nowMillis()));
    }
    // Both connections are written, the untouched one as it was read at the top, so saving one
    // does not lose the other.
    state.platform().put(
        "integrations", {{"id", text(user, "id")}, {"ai", current["ai"]}, {"gtm", current["gtm"]}});
    return current;
}

// Two decimals and no currency sign: 1234.5 gives "1234.50".
std::string formatAmount(double value) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    out << value;
    return out.str();
}

// A deterministic answer from the figures the client sends; no outside service is asked.
std::string assistantAnswer(const Json& body, const std::string& currency) {
    const Json summary = record(body.value("summary", Json()));
    const double orders = number(summary.value("orders", Json()));
    const double sales = number(summary.value("sales", Json()));
    const Json lowStock = records(summary.value("lowStock", Json()));
    std::string answer = "You asked: \"" + text(body, "question") + "\". ";
    answer += "This outlet has " + std::to_string(static_cast<long long>(orders)) +
              " orders worth " + currency + " " + formatAmount(sales);
    // The average is left out for zero orders, where it would divide by zero. With 4 orders and
    // sales of 1000 in INR the text reads "an average of INR 250.00 per order".
    if (orders > 0)
        answer += ", an average of " + currency + " " + formatAmount(sales / orders) + " per order";
    answer += ". ";
    if (lowStock.empty()) {
        answer += "No stock item is at or below its minimum.";
    } else {
        answer += lowStock.size() == 1 ? std::string("1 stock item is at or below its minimum: ")
                                       : std::to_string(lowStock.size()) +
                                             " stock items are at or below their minimum: ";
        for (std::size_t i = 0; i < lowStock.size(); ++i)
            answer += (i ? ", " : "") + text(lowStock[i], "name");
        answer += ". Reorder them before the next service.";
    }
    return answer;
}

// The company snapshot as JSON text. The scopes are written from the text each keeps of its
// records rather than copied and written out whole again: a large outlet runs to megabytes.
std::string backupText(SandboxState& state) {
    // The hashes are kept beside the profile in memory and folded into the user record here;
    // restore splits them off again under the same two names.
    Json users = Json::array();
    for (const Account& account : state.accounts()) {
        Json user = account.profile;
        user["passwordHash"] = account.passwordHash;
        user["pinHash"] = account.pinHash;
        users.push_back(std::move(user));
    }
    const Json& outlets = state.platform().list("outlets");
    // Sessions and attempts are written as empty arrays: isSnapshot insists on both members, but
    // no login state travels with a backup.
    std::string text = jsonText({{"version", 1},
                                 {"createdAt", isoUtcMillis(fromEpochMillis(state.nowMillis()))},
                                 {"users", users},
                                 {"outlets", outlets},
                                 {"sessions", Json::array()},
                                 {"attempts", Json::array()}});
    text.pop_back(); // the closing brace
    // The head is complete JSON with its last brace removed, so further members can be added as
    // text. The result has the form {"version":1,...,"platform":{...},"scopes":{"<outlet
    // id>":{...}}}.
    text += ",\"platform\":";
    state.platform().appendText(text);
    text += ",\"scopes\":{";
    for (std::size_t i = 0; i < outlets.size(); ++i) {
        const std::string id = idOf(outlets[i]);
        text += i > 0 ? "," : "";
        // jsonText quotes and escapes the id, as a member name needs.
        text += jsonText(Json(id));
        text += ':';
        state.scope(id).appendText(text);
    }
    // Closes "scopes" and then the object reopened above.
    text += "}}";
    return text;
}

// Checks only the members restore cannot do without. "platform" and "scopes" may be absent;
// restore then skips them.
bool isSnapshot(const Json& snapshot) {
    if (!snapshot.is_object() || snapshot.value("version", Json()) != 1)
        return false;
    // contains has to come before the index, because reading a missing key of a const object is
    // not allowed.
    for (const char* key : {"users", "outlets", "sessions", "attempts"})
        if (!snapshot.contains(key) || !snapshot[key].is_array())
            return false;
    return true;
}

// The member taken out of an object, without a copy: null when absent or not an object.
Json takeMember(Json& object, const char* key) {
    if (!object.is_object())
        return Json();
    // The value is moved out but its key stays behind in the object, so a member can be taken only
    // once.
    const auto member = object.find(key);
    return member == object.end() ? Json() : std::move(*member);
}

// Replaces the scope's collections and scalars with those of data, moved in: a snapshot of a
// large outlet runs to megabytes.
void replaceScope(ScopeData& scope, Json data) {
    // A missing part of the snapshot arrives as null and leaves the scope as it is.
    if (!data.is_object())
        return;
    for (auto member = data.begin(); member != data.end(); ++member) {
        // The kind of the value decides: an array becomes a collection, anything else a scalar.
        if (member->is_array())
            scope.replace(member.key(), std::move(*member));
        else
            scope.setScalar(member.key(), std::move(*member));
    }
}

// Everything that can be refused is checked before the first change: the confirmation, the
// snapshot's shape and each user's id and email. Only then do the platform, the outlet scopes and
// the accounts get written, in one transaction.
Json restore(SandboxState& state, Json body) {
    if (text(body, "confirm") != "RESTORE")
        refuse(400, "Type RESTORE to confirm.");
    Json snapshot = takeMember(body, "snapshot");
    if (!isSnapshot(snapshot))
        refuse(400, "Choose a complete server backup.");
    std::vector<Account> accounts;
    // The accounts are built in full first, so a bad user late in the list is refused while the
    // state is still untouched.
    for (const Json& user : records(snapshot["users"])) {
        if (text(user, "id").empty() || text(user, "email").empty())
            refuse(400, "Choose a complete server backup.");
        Json profile = user;
        // The hashes go into their own Account fields and must not remain in the profile, which
        // handlers use as the user record.
        profile.erase("passwordHash");
        profile.erase("pinHash");
        accounts.push_back({profile, text(user, "passwordHash"), text(user, "pinHash")});
    }
    // Counted now, because the array is moved out of the snapshot further down.
    const std::size_t outlets = snapshot["outlets"].size();
    Store& store = state.store();
    // Groups the flushes and account saves; an exception before commit rolls the database writes
    // back.
    Transaction transaction(store.database());
    ScopeData& platform = state.platform();
    replaceScope(platform, takeMember(snapshot, "platform"));
    // Comes after replaceScope so that the snapshot's top-level outlets win over an "outlets" list
    // inside "platform".
    platform.replace("outlets", takeMember(snapshot, "outlets"));
    platform.flush(store);
    Json scopes = takeMember(snapshot, "scopes");
    if (scopes.is_object()) {
        for (auto data = scopes.begin(); data != scopes.end(); ++data) {
            ScopeData& scope = state.scope(data.key());
            replaceScope(scope, std::move(*data));
            scope.raiseRevision();
            scope.flush(store);
        }
    }
    for (const Account& account : accounts)
        state.saveAccount(account);
    transaction.commit();
    return {{"ok", true}, {"restored", {{"outlets", outlets}, {"users", accounts.size()}}}};
}

} // namespace

// The handlers hold a reference to state, which therefore has to outlive the server's use of them.
void registerAccountRoutes(httplib::Server& server, SandboxState& state) {
    // The one route here without a session: the directory can be read before signing in.
    server.Get("/api/customer/restaurants",
               locked(state, [&state](const auto& request, auto& response) {
                   sendJson(response, 200, page(request, "restaurants", directory(state)));
               }));
    server.Get("/api/customer/orders", locked(state, [&state](const auto& request, auto& response) {
                   const Json& user = requireSession(state, request).account->profile;
                   // Orders live in the scope of their outlet, so all outlets are searched. Paging
                   // comes after the filter, which makes the total count this customer's orders
                   // only.
                   Json mine = Json::array();
                   for (const Json& outlet : state.platform().list("outlets"))
                       for (const Json& order : state.scope(label(outlet["id"])).list("orders"))
                           if (text(order, "customerUserId") == text(user, "id"))
                               mine.push_back(order);
                   sendJson(response, 200, page(request, "orders", mine));
               }));
    server.Get("/api/support", locked(state, [&state](const auto& request, auto& response) {
                   const Json& user = requireSession(state, request).account->profile;
                   sendJson(response, 200, {{"tickets", visibleTickets(state, user)}});
               }));
    server.Post("/api/support", locked(state, [&state](const auto& request, auto& response) {
                    const Json& user = requireSession(state, request).account->profile;
                    if (text(user, "role") == "customer")
                        refuse(403, "Customers cannot open support tickets here.");
                    const Json id = supportAction(state, user, jsonBody(request));
                    // Committed before the answer is built, and the ticket list is read again so
                    // that it shows the change.
                    state.commit(state.platform());
                    sendJson(response, 200,
                             {{"result", {{"id", id}}}, {"tickets", visibleTickets(state, user)}});
                }));
    server.Get("/api/academy", locked(state, [&state](const auto& request, auto& response) {
                   // Called only for its check; the session itself is not used.
                   requireSession(state, request);
                   sendJson(response, 200, {{"videos", state.platform().list("videos")}});
               }));
    server.Get("/api/integrations", locked(state, [&state](const auto& request, auto& response) {
                   const Json& user = requireSession(state, request).account->profile;
                   sendJson(response, 200, connections(state, user));
               }));
    server.Post("/api/integrations", locked(state, [&state](const auto& request, auto& response) {
                    const Json& user = requireSession(state, request).account->profile;
                    const Json answer = integrationAction(state, user, jsonBody(request));
                    state.commit(state.platform());
                    sendJson(response, 200, answer);
                }));
    server.Post("/api/gemini/assistant",
                locked(state, [&state](const auto& request, auto& response) {
                    const Json& user = requireSession(state, request).account->profile;
                    const Json body = jsonBody(request);
                    if (text(body, "question").empty())
                        refuse(400, "Ask a question.");
                    // The fallback when the header names no known outlet, the user may not open
                    // it, or its settings hold no currency. None of these is refused, as the
                    // currency is only a label in the answer.
                    std::string currency = "INR";
                    const std::string outletId = request.get_header_value("X-Outlet-Id");
                    if (const Json* outlet = state.outlet(outletId);
                        outlet && canOpenOutlet(user, *outlet)) {
                        const std::string configured =
                            text(record(state.scope(outletId).scalar("settings")), "currency");
                        currency = configured.empty() ? currency : configured;
                    }
                    sendJson(response, 200, {{"answer", assistantAnswer(body, currency)}});
                }));
    server.Get("/api/backup", locked(state, [&state](const auto& request, auto& response) {
                   const Json& user = requireSession(state, request).account->profile;
                   // An exact role test: the snapshot holds the users and password hashes of the
                   // whole platform, so a restaurant_admin is refused too.
                   if (text(user, "role") != "superadmin")
                       refuse(403, "Only a platform administrator can take backups.");
                   sendJsonText(response, 200, backupText(state));
               }));
    server.Post("/api/backup", locked(state, [&state](const auto& request, auto& response) {
                    const Json& user = requireSession(state, request).account->profile;
                    if (text(user, "role") != "superadmin")
                        refuse(403, "Only a platform administrator can restore backups.");
                    // No state.commit follows, unlike in the other changing routes, because
                    // restore flushes and commits by itself.
                    sendJson(response, 200, restore(state, jsonBody(request)));
                }));
}

} // namespace brovana::sandbox
