/*
 * Answers the JSON requests of people and devices without a staff login: guests on an outlet's
 * menu or at a table, kitchen screens and customer displays. A slug or a hashed token first
 * settles which outlet a request may touch, and the handlers then work on that outlet's ScopeData.
 * Commands change this data in memory; on failure it is rolled back, on success its revision is
 * raised and it is flushed in one transaction with the answer kept for the request's
 * Idempotency-Key. Reads send hand-picked fields rather than whole records wherever orders,
 * settings or the waitlist are concerned.
 */
#include "core/records.h"
#include "sandbox/access.h"
#include "sandbox/commands.h"
#include "sandbox/http_support.h"
#include "sandbox/password.h"
#include "sandbox/routes.h"

namespace brovana::sandbox {

namespace {

const Json kGuestActor = {{"id", ""}, {"name", "Guest"}, {"role", "guest"}};
// Stands in as the actor of kitchen commands, because a paired device has no user behind it.
const Json kKitchenActor = {
    {"id", "kitchen-device"}, {"name", "Kitchen display"}, {"role", "kitchen"}};

// The active outlet whose public slug this is, or a 404.
std::string outletBySlug(SandboxState& state, const std::string& slug) {
    // A slug whose outlet is not active gets the same 404 as one that does not exist.
    for (const Json& outlet : state.platform().list("outlets"))
        if (text(outlet, "slug") == slug && text(outlet, "status") == "active")
            return text(outlet, "id");
    refuse(404, "This restaurant is not taking online orders.");
}

// Looks up the token in a request header by its SHA-256 hash, the form in which this code also
// stores the tokens it hands out. The kind is part of the lookup, so a receipt token does not pass
// for a kitchen one. A missing or empty header gives nullopt; what that means is left to the
// caller, as menuPayload just leaves out the receipt where tableOf and kitchenOutlet refuse.
std::optional<DeviceToken> token(SandboxState& state, const httplib::Request& request,
                                 const char* header, const char* kind) {
    const std::string value = request.get_header_value(header);
    if (value.empty())
        return std::nullopt;
    return state.store().deviceToken(sha256Hex(value), kind);
}

// The table of a valid table token for this outlet, or a 403.
std::string tableOf(SandboxState& state, const httplib::Request& request,
                    const std::string& outletId) {
    const auto table = token(state, request, "X-Table-Token", "table");
    // The token must belong to the outlet in the URL; a table link of one restaurant does not open
    // another's menu.
    if (!table || table->scope != outletId)
        refuse(403, "This table link is not valid.");
    return table->ref;
}

// Sums what a table still has open. Orders that are Completed, Cancelled or Voided are left out,
// and any other status counts. Two open orders of 300 and 200 with 100 paid on the first give
// total 500, paidAmount 100 and balance 400. With no open orders the list is empty and the sums
// are 0.
Json openOrdersOfTable(ScopeData& db, const std::string& tableId) {
    Json orders = Json::array();
    double total = 0;
    double paid = 0;
    for (const Json& order : db.list("orders")) {
        const std::string status = text(order, "status");
        if (label(order.value("table", Json())) != tableId || status == "Completed" ||
            status == "Cancelled" || status == "Voided")
            continue;
        total += number(order["total"]);
        paid += number(order["paidAmount"]);
        orders.push_back({{"id", order["id"]},
                          {"status", order["status"]},
                          {"items", order["items"]},
                          {"total", order["total"]},
                          {"paidAmount", order["paidAmount"]}});
    }
    return {{"orders", orders}, {"total", total}, {"paidAmount", paid}, {"balance", total - paid}};
}

// Builds everything a guest's page loads at once. The menu part is the same for everyone at the
// outlet; tableVisit is added only for a request with a table token, and receipt only for one with
// a receipt token of this outlet.
Json menuPayload(SandboxState& state, const httplib::Request& request, const std::string& outletId,
                 const std::optional<std::string>& tableId) {
    ScopeData& db = state.scope(outletId);
    const Json settings = record(db.scalar("settings"));
    Json publicSettings = Json::object();
    // Settings are public only when named here, so a new setting stays private until it is added
    // to this list. Keys the outlet has not set are left out rather than sent as null.
    for (const char* key :
         {"name", "currency", "city", "address", "deliverySlots", "reservationsEnabled", "selfJoin",
          "taxRegime", "gstSupply", "taxRate", "taxMode", "service", "roundBills"})
        if (settings.contains(key))
            publicSettings[key] = settings[key];
    Json tables = Json::array();
    for (const Json& table : db.list("tables"))
        tables.push_back({{"id", table["id"]},
                          {"name", table["name"]},
                          {"area", table["area"]},
                          {"seats", table["seats"]}});
    Json paymentTypes = Json::array();
    for (const Json& type : db.list("paymentTypes"))
        if (text(type, "id") != "wallet")
            paymentTypes.push_back(type);
    Json queue = Json::array();
    // Only parties still waiting or already notified are shown, by token and status, so names and
    // phone numbers do not reach other guests.
    for (const Json& entry : db.list("waitlist"))
        if (text(entry, "status") == "Waiting" || text(entry, "status") == "Notified")
            queue.push_back({{"token", entry["token"]}, {"status", entry["status"]}});
    Json payload = {
        {"restaurant", {{"name", text(*state.outlet(outletId), "name")}, {"outletId", outletId}}},
        {"settings", publicSettings},
        {"menu", db.list("menu")},
        {"combos", db.list("combos")},
        {"taxes", db.list("taxes")},
        {"diningOptions", db.list("diningOptions")},
        {"tables", tables},
        {"paymentTypes", paymentTypes},
        {"waitlist", queue},
        {"revision", db.revision()}};
    if (tableId) {
        const Json* table = db.find("tables", *tableId);
        Json visit = openOrdersOfTable(db, *tableId);
        // A token can outlive its table; the id then serves as the name.
        visit["table"] = {{"id", *tableId}, {"name", table ? (*table)["name"] : Json(*tableId)}};
        payload["tableVisit"] = visit;
    }
    // A receipt token that is unknown, belongs to another outlet or points to an order no longer
    // found is no error: the menu is sent without a receipt.
    if (const auto receipt = token(state, request, "X-Receipt-Token", "receipt");
        receipt && receipt->scope == outletId) {
        if (const Json* order = db.find("orders", receipt->ref))
            payload["receipt"] = {{"orderId", (*order)["id"]},
                                  {"invoiceId", (*order)["invoiceId"]},
                                  {"status", (*order)["status"]},
                                  {"items", (*order)["items"]},
                                  {"subtotal", (*order)["subtotal"]},
                                  {"taxAmount", (*order)["taxAmount"]},
                                  {"serviceAmount", (*order)["serviceAmount"]},
                                  {"total", (*order)["total"]},
                                  {"payment", (*order)["payment"]}};
    }
    return payload;
}

// Guests choose dishes and details; prices, discounts and saved customers stay the staff's.
Json guestDraft(const Json& data, const std::optional<std::string>& tableId) {
    Json draft = record(data.value("draft", Json()));
    // Removed here, before both the quote and the order are made from the draft, so the two work
    // from the same input.
    for (const char* key : {"discount", "discountType", "customer", "taxExempt"})
        draft.erase(key);
    Json items = Json::array();
    // Each line is a copy because it is edited; the request's own data stays as it came.
    for (Json line : records(draft.value("items", Json()))) {
        line.erase("custom");
        line.erase("taxRate");
        items.push_back(std::move(line));
    }
    draft["items"] = items;
    // The table proved by the token replaces whatever table the guest's draft names.
    if (tableId)
        draft["table"] = *tableId;
    // Contact details sent beside the draft win over those inside it, but an empty field does not
    // wipe them.
    if (!text(data, "name").empty())
        draft["customerName"] = text(data, "name");
    if (!text(data, "phone").empty())
        draft["phone"] = text(data, "phone");
    return draft;
}

// Carries out one guest command on the outlet's data in memory and returns its result. It neither
// flushes nor rolls back: publicMenu does both, so a refusal may be raised at any point here. The
// reservation, waitlist and table commands check their input before they add a record.
Json guestCommand(SandboxState& state, const httplib::Request& request, const std::string& outletId,
                  const std::optional<std::string>& tableId, const std::string& command,
                  const Json& data) {
    ScopeData& db = state.scope(outletId);
    const Json guest = {{"id", ""},
                        {"name", text(data, "name").empty() ? "Guest" : text(data, "name")},
                        {"role", "guest"}};
    CommandContext context{state, db, guest, data, command, outletId, state.nowMillis()};
    const Json settings = record(db.scalar("settings"));
    if (command == "guest.order") {
        Json orderData = {{"draft", guestDraft(data, tableId)}, {"sendKitchen", true}};
        // Passed on only when the guest sent one, so that a missing total is not mistaken for a
        // total of null.
        if (data.contains("expectedTotal"))
            orderData["expectedTotal"] = data["expectedTotal"];
        Json result = createOrder(context, orderData, tableId ? "Table QR" : "Online");
        // A copy, since the order is changed below and then written back with put.
        Json order = *db.find("orders", label(result["orderId"]));
        // The order is tied to an account only when the session cookie is valid and the request
        // also sets home to true; a signed-in guest who does not ask for it orders without the
        // link.
        if (const auto session = state.session(cookie(request, kSessionCookie));
            session && data.value("home", false) == true)
            order["customerUserId"] = text(session->account->profile, "id");
        db.put("orders", order);
        // The plain token goes to the guest in this answer only, while the store keeps its hash
        // with the outlet and the order id. Sent back as X-Receipt-Token, it lets menuPayload find
        // this order again.
        const std::string receipt = randomHex(16);
        state.store().putDeviceToken(sha256Hex(receipt), "receipt",
                                     {outletId, label(result["orderId"])});
        result["receiptToken"] = receipt;
        return result;
    }
    if (command == "guest.reservation") {
        // Online reservations are off unless the setting is there and true.
        if (settings.value("reservationsEnabled", false) != true)
            refuse(422, "This restaurant does not take reservations online.");
        if (text(data, "name").empty() || text(data, "phone").empty() ||
            text(data, "start").empty())
            refuse(400, "Enter your name, phone and arrival time.");
        const Json record = {
            {"id", context.newId("res")},   {"name", text(data, "name")},
            {"phone", text(data, "phone")}, {"party", number(data.value("party", Json(2)))},
            {"start", text(data, "start")}, {"status", "Booked"},
            {"source", "Online"},           {"createdAt", context.now()}};
        db.append("reservations", record);
        return {{"id", record["id"]}};
    }
    if (command == "guest.waitlist") {
        if (settings.value("selfJoin", false) != true)
            refuse(422, "This restaurant does not take waitlist entries online.");
        if (text(data, "name").empty() || text(data, "phone").empty())
            refuse(400, "Enter your name and phone.");
        // The scalar holds the next number to give out and is missing until the first entry. With
        // 7 stored, this guest gets W7 and 8 is written back; with nothing stored the first guest
        // gets W1.
        const std::int64_t next = db.scalar("nextWaitlistToken").is_number_integer()
                                      ? db.scalar("nextWaitlistToken").get<std::int64_t>()
                                      : 1;
        db.setScalar("nextWaitlistToken", next + 1);
        const Json record = {
            {"id", context.newId("wl")},    {"name", text(data, "name")},
            {"phone", text(data, "phone")}, {"party", number(data.value("party", Json(2)))},
            {"status", "Waiting"},          {"token", "W" + std::to_string(next)},
            {"createdAt", context.now()}};
        db.append("waitlist", record);
        return {{"id", record["id"]}, {"token", record["token"]}};
    }
    // Both commands leave the same kind of request for the staff and differ only in the reason.
    // The table comes from the token, so they work only through the /table routes.
    if (command == "guest.waiter" || command == "guest.table-pay") {
        if (!tableId)
            refuse(400, "This action needs a table.");
        const Json record = {
            {"id", context.newId("wr")},
            {"tableId", *tableId},
            {"reason", command == "guest.waiter" ? "Call waiter" : "Bill requested"},
            {"name", text(data, "name")},
            {"status", "Pending"},
            {"createdAt", context.now()}};
        db.append("waiterRequests", record);
        return {{"id", record["id"]}};
    }
    refuse(400, "Unknown command \"" + command + "\".");
}

// Handles reading and ordering for the plain menu and the table link alike; atTable decides
// whether a valid table token is demanded, for GET as well as POST. A POST is a quote, a replay of
// an answer already given, or a new command, tried in that order.
void publicMenu(SandboxState& state, const httplib::Request& request, httplib::Response& response,
                bool atTable) {
    const std::string outletId = outletBySlug(state, request.matches[1]);
    const auto tableId = atTable ? std::optional(tableOf(state, request, outletId)) : std::nullopt;
    if (request.method == "GET") {
        sendJson(response, 200, menuPayload(state, request, outletId, tableId));
        return;
    }
    const Json body = jsonBody(request);
    const std::string command = text(body, "command");
    const Json data = record(body.value("data", Json()));
    ScopeData& db = state.scope(outletId);
    // A quote saves nothing, so it comes before the idempotency check and leaves the revision
    // alone. It goes through the same guestDraft as an order does.
    if (command == "quote") {
        const Json quote = priceDraft(db.data(), guestDraft(data, tableId));
        sendJson(response, 200, {{"result", {{"quote", quote}}}, {"quote", quote}});
        return;
    }
    const std::string key = request.get_header_value("Idempotency-Key");
    // The suffix keeps these keys apart from the kitchen's, so one key used on both sides does not
    // fetch the other's answer.
    const std::string scope = outletId + "/public";
    // A retry with a known key gets the first answer again, and the command is not run a second
    // time; without this a guest whose connection broke could order twice.
    if (!key.empty())
        if (const auto stored = state.store().answer(scope, key)) {
            sendJson(response, stored->status, stored->body);
            return;
        }
    Json answer;
    try {
        answer = {{"result", guestCommand(state, request, outletId, tableId, command, data)}};
        // Reached only when the command succeeded, so a refused one does not make other clients
        // reload.
        db.raiseRevision();
    } catch (const Refusal& refusal) {
        state.rollback(db);
        if (!key.empty())
            state.store().putAnswer(scope, key, {refusal.status, {{"error", refusal.message}}});
        throw;
    } catch (...) {
        state.rollback(db);
        throw;
    }
    // The changes and the answer under its key belong to one transaction. Were the changes
    // committed alone, a retry would not find its key and would run the command again.
    Transaction transaction(state.store().database());
    db.flush(state.store());
    if (!key.empty())
        state.store().putAnswer(scope, key, {200, answer});
    transaction.commit();
    sendJson(response, 200, answer);
}

// The outlet a kitchen device is paired with, or a 401. It also checks that the outlet still
// exists, because kitchenDb uses the outlet's record without a check of its own.
std::string kitchenOutlet(SandboxState& state, const httplib::Request& request) {
    const auto device = token(state, request, "X-Kitchen-Token", "kitchen");
    if (!device || !state.outlet(device->scope))
        refuse(401, "This kitchen device is not paired.");
    return device->scope;
}

// The small view of the outlet that a kitchen screen needs: orders that are New, Preparing or
// Ready, without prices or customer details, and the revision that the screen sends back with its
// commands.
Json kitchenDb(SandboxState& state, const std::string& outletId) {
    ScopeData& db = state.scope(outletId);
    Json orders = Json::array();
    for (const Json& order : db.list("orders")) {
        const std::string status = text(order, "status");
        if (status == "New" || status == "Preparing" || status == "Ready")
            orders.push_back({{"id", order["id"]},
                              {"status", order["status"]},
                              {"type", order["type"]},
                              {"table", order["table"]},
                              {"items", order["items"]},
                              {"notes", order["notes"]},
                              {"createdAt", order["createdAt"]}});
    }
    return {{"settings",
             {{"name", text(record(db.scalar("settings")), "name") + " · " +
                           text(*state.outlet(outletId), "name")}}},
            {"orders", orders},
            {"revision", db.revision()}};
}

// Lets a paired device change the status of an order and nothing else. The order of the checks
// matters: pairing, command name, stored answer, then revision.
void kitchenCommand(SandboxState& state, const httplib::Request& request,
                    httplib::Response& response) {
    const std::string outletId = kitchenOutlet(state, request);
    const Json body = jsonBody(request);
    if (text(body, "command") != "order.status")
        refuse(400, "Unknown command \"" + text(body, "command") + "\".");
    ScopeData& db = state.scope(outletId);
    const std::string key = request.get_header_value("Idempotency-Key");
    const std::string scope = outletId + "/kitchen";
    // This has to come before the revision check. Say a screen at revision 5 succeeds but loses
    // the answer: its retry still says 5 while the outlet has moved on, and would get a 409 for a
    // change that was made.
    if (!key.empty())
        if (const auto stored = state.store().answer(scope, key)) {
            sendJson(response, stored->status, stored->body);
            return;
        }
    const Json revision = body.value("revision", Json());
    // The check applies only when the screen sends a number; without one the command runs on
    // whatever state is current.
    if (revision.is_number() && revision.get<double>() != static_cast<double>(db.revision()))
        refuse(409, "The workspace changed since you loaded it. Reload and try again.");
    const Json data = record(body.value("data", Json()));
    CommandContext context{state,          db,       kKitchenActor,    data,
                           "order.status", outletId, state.nowMillis()};
    Json result;
    try {
        result = setOrderStatus(context, text(data, "orderId"), text(data, "status"), "");
        db.raiseRevision();
    } catch (...) {
        state.rollback(db);
        throw;
    }
    // Built after the revision was raised, so the screen gets the new number for its next command.
    const Json answer = {{"result", result}, {"db", kitchenDb(state, outletId)}};
    Transaction transaction(state.store().database());
    db.flush(state.store());
    if (!key.empty())
        state.store().putAnswer(scope, key, {200, {{"result", result}}});
    transaction.commit();
    sendJson(response, 200, answer);
}

// Shows the last order in the list that is neither Cancelled nor Voided. A Completed one still
// counts, so it stays on the display until another order follows. With no such order currentOrder
// is an empty object.
Json customerDisplay(SandboxState& state, const std::string& outletId) {
    ScopeData& db = state.scope(outletId);
    Json current = Json::object();
    const Json& orders = db.list("orders");
    for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
        const std::string status = text(*it, "status");
        if (status == "Cancelled" || status == "Voided")
            continue;
        current = {{"orderId", (*it)["id"]},
                   {"status", (*it)["status"]},
                   {"items", (*it)["items"]},
                   {"total", (*it)["total"]},
                   {"paidAmount", (*it)["paidAmount"]}};
        break;
    }
    return {{"settings", {{"name", text(record(db.scalar("settings")), "name")}}},
            {"outlet", text(*state.outlet(outletId), "name")},
            {"currentOrder", current},
            {"message", "Thank you for dining with us."}};
}

} // namespace

// Ties the paths to the handlers above, each wrapped in locked. The handlers hold state by
// reference, so it must outlive the server.
void registerPublicRoutes(httplib::Server& server, SandboxState& state) {
    const auto menu = [&state](bool atTable) {
        return locked(state, [&state, atTable](const auto& request, auto& response) {
            publicMenu(state, request, response, atTable);
        });
    };
    // The slug pattern stops at a slash, so /table paths do not fall into the plain menu routes
    // below.
    server.Get(R"(/api/public/([^/]+)/table)", menu(true));
    server.Post(R"(/api/public/([^/]+)/table)", menu(true));
    server.Get(R"(/api/public/([^/]+))", menu(false));
    server.Post(R"(/api/public/([^/]+))", menu(false));
    server.Post(
        "/api/kitchen/claim", locked(state, [&state](const auto& request, auto& response) {
            std::string code = text(jsonBody(request), "code");
            // Codes may be typed in either case. The hash is taken of the upper-case form, so a
            // pairing code must be stored that way to be found.
            std::transform(code.begin(), code.end(), code.begin(), ::toupper);
            const auto pairing =
                code.empty() ? std::nullopt : state.store().deviceToken(sha256Hex(code), "pairing");
            if (!pairing)
                refuse(404, "This pairing code is not valid.");
            // The pairing code is traded for a long token of the device's own. Only its hash is
            // stored, with the outlet as scope and an empty ref, as a kitchen device is bound to
            // no single table or order.
            const std::string kitchenToken = randomHex(32);
            state.store().putDeviceToken(sha256Hex(kitchenToken), "kitchen", {pairing->scope, ""});
            sendJson(response, 200,
                     {{"token", kitchenToken},
                      {"outletId", pairing->scope},
                      {"name", text(*state.outlet(pairing->scope), "name")}});
        }));
    server.Get(
        "/api/kitchen/device", locked(state, [&state](const auto& request, auto& response) {
            const std::string outletId = kitchenOutlet(state, request);
            sendJson(response, 200, {{"db", kitchenDb(state, outletId)}, {"outletId", outletId}});
        }));
    server.Post("/api/kitchen/device", locked(state, [&state](const auto& request, auto& response) {
                    kitchenCommand(state, request, response);
                }));
    server.Get(R"(/api/display/([^/]+))",
               locked(state, [&state](const auto& request, auto& response) {
                   // A display carries its token in the URL rather than in a header, so opening
                   // the link is enough. The outlet is checked as well, because customerDisplay
                   // reads its name directly.
                   const auto display =
                       state.store().deviceToken(sha256Hex(request.matches[1].str()), "display");
                   if (!display || !state.outlet(display->scope))
                       refuse(404, "This display link is not valid.");
                   sendJson(response, 200, customerDisplay(state, display->scope));
               }));
}

} // namespace brovana::sandbox
