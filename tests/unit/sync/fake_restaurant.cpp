/*
 * Plays the restaurant server in memory for the sync tests. Requests that the scripted HTTP server
 * hands over arrive in answer(), which logs and answers reads itself and passes each restaurant
 * POST to command(). Before changing an outlet, command() looks for a scripted refusal, then a
 * known idempotency key, then a stale revision; reads and accepted commands both reply through
 * envelope(). Outlets, refusals and remembered answers live in the object, so they survive an
 * outage set with setReachable().
 */
#include "fake_restaurant.h"

#include "core/records.h"

namespace brovana::test {

FakeRestaurant::FakeRestaurant(ScriptedHttpServer& server)
    : settings{{"name", "Main Street"}, {"currency", "INR"}}
    , menu(Json::array({{{"id", "m1"}, {"name", "Paneer Tikka"}, {"price", 100}},
                        {{"id", "m2"}, {"name", "Lime Soda"}, {"price", 40}}}))
    , m_server(server) {
    // The handler keeps a raw this, so the object must stay at one address and outlive the
    // requests the server passes to it.
    server.setHandler([this](const RecordedRequest& request) { return answer(request); });
}

void FakeRestaurant::setReachable(bool reachable) {
    m_reachable = reachable;
    if (reachable)
        m_server.resume();
    else
        m_server.stop();
}

void FakeRestaurant::refuse(const std::string& name, int status, const std::string& error) {
    // Queued by command name alone: a refusal scripted for "cash.move" goes to whichever outlet
    // sends that command first, and is then used up.
    m_refusals[name].emplace_back(status, error);
}

Json& FakeRestaurant::outlet(const std::string& id) {
    // An unknown id creates the outlet at revision 1, so asking is enough to make one. Map
    // references stay valid when other outlets are added later.
    auto [it, inserted] = m_outlets.try_emplace(id);
    if (inserted)
        it->second = Json{{"revision", 1}, {"orders", Json::array()}, {"payments", Json::array()}};
    return it->second;
}

Json FakeRestaurant::envelope(const std::string& outletId) {
    // A copy, so that the shared settings and menu are put in the reply without being stored in
    // the outlet.
    Json db = outlet(outletId);
    db["settings"] = settings;
    db["menu"] = menu;
    return Json{{"db", db},
                {"user", {{"id", "u1"}, {"active", true}, {"name", "Cashier"}}},
                {"outlets", Json::array({{{"id", "o1"}, {"name", "Main"}},
                                         {{"id", "o2"}, {"name", "Harbour"}}})},
                {"outletId", outletId}};
}

ScriptedResponse FakeRestaurant::answer(const RecordedRequest& request) {
    const std::string outletId = request.header("X-Outlet-Id").toStdString();
    const std::string target = request.target.toStdString();
    if (!target.starts_with("/api/restaurant"))
        return ScriptedResponse::json(404, {{"error", "Not found"}});
    if (request.method == "POST") {
        // The command is carried out before its answer is held: a client that gives up waiting has
        // still changed the outlet.
        ScriptedResponse response = command(outletId, request);
        if (holdCommands)
            response.heldUntilRelease();
        return response;
    }
    reads.push_back(outletId + " " + target);
    // A server without a journal of changes: it ignores "changes" and answers the whole outlet.
    const auto since = target.find("?since=");
    // For "/api/restaurant?since=3&changes=1", "?since=" is at 15 and '&' at 23, which leaves one
    // character, "3". Without '&' the length becomes huge and substr stops at the end of the
    // target.
    const std::string sinceValue =
        since == std::string::npos ? std::string()
                                   : target.substr(since + 7, target.find('&', since) - since - 7);
    if (since != std::string::npos &&
        sinceValue == std::to_string(outlet(outletId)["revision"].get<int>()))
        return ScriptedResponse::json(200, {{"unchanged", true}});
    return ScriptedResponse::json(200, envelope(outletId));
}

ScriptedResponse FakeRestaurant::command(const std::string& outletId,
                                         const RecordedRequest& request) {
    const Json body = request.json();
    const std::string name = label(body.value("command", Json()));
    const Json data = record(body.value("data", Json()));
    const std::string key = request.header("Idempotency-Key").toStdString();
    // Quotes change nothing and return before the log, so tests that count commands do not see
    // them.
    if (name == "quote")
        return ScriptedResponse::json(200, {{"quote", {{"total", 123.45}, {"estimate", false}}}});
    commands.push_back({outletId, name, body.value("revision", Json()), data, key});

    // Refusals come before the key lookup and are not remembered, so a retry under the same key is
    // judged afresh.
    if (auto refusal = m_refusals.find(name);
        refusal != m_refusals.end() && !refusal->second.empty()) {
        const auto [status, error] = refusal->second.front();
        refusal->second.pop_front();
        return ScriptedResponse::json(status, {{"error", error}});
    }
    // Must precede the revision check: the first run raised the revision, so a repeat carrying the
    // old one would get 409 instead of its first answer.
    if (!key.empty() && m_answersByKey.contains(key))
        return ScriptedResponse::json(200, m_answersByKey[key]);
    Json& db = outlet(outletId);
    if (body.contains("revision") && body["revision"] != db["revision"])
        return ScriptedResponse::json(409,
                                      {{"error", "The workspace changed. Reload and try again."}});

    Json result;
    if (name == "order.create") {
        const std::string id = "S-" + std::to_string(m_nextOrder++);
        Json order = {{"id", id},
                      {"status", "New"},
                      {"total", data.value("expectedTotal", Json(0))},
                      {"payments", data.value("payments", Json::array())}};
        db["orders"].push_back(order);
        result = {{"orderId", id}};
    } else if (name == "order.pay") {
        const std::string id = label(data.value("orderId", Json()));
        Json* found = nullptr;
        for (Json& order : db["orders"]) {
            if (order["id"] == id)
                found = &order;
        }
        // Returns before the revision is raised or the key remembered, so a failed payment leaves
        // no trace but its log entry.
        if (!found)
            return ScriptedResponse::json(404, {{"error", "Order not found."}});
        for (const Json& payment : records(data.value("payments", Json())))
            (*found)["payments"].push_back(payment);
        result = {{"orderId", id}};
    } else {
        result = {{"id", "R-" + std::to_string(commands.size())}};
    }
    // Raised before the envelope is built, so the client receives the revision its next command
    // must name.
    db["revision"] = db["revision"].get<int>() + 1;
    Json acknowledgement = envelope(outletId);
    acknowledgement["result"] = result;
    if (!key.empty())
        m_answersByKey[key] = acknowledgement;
    return ScriptedResponse::json(200, acknowledgement);
}

} // namespace brovana::test
