#pragma once

#include "core/json.h"
#include "support/scripted_http_server.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace brovana::test {

// A restaurant server in miniature behind the scripted HTTP server: outlets with a revision,
// orders and payments; "order.create" numbers orders S-1, S-2, ...; a stale revision is
// answered 409 "workspace changed"; a repeated idempotency key gets the first answer again.
// Refusals can be scripted per command; an unreachable restaurant refuses every connection, so
// that no request reaches it.
class FakeRestaurant {
public:
    struct Command {
        std::string outletId;
        std::string name;
        Json revision;
        Json data;
        std::string idempotencyKey;
    };

    explicit FakeRestaurant(ScriptedHttpServer& server);

    // The next `name` commands are answered with these statuses and error texts, in order.
    void refuse(const std::string& name, int status, const std::string& error);
    Json& outlet(const std::string& id);
    ScriptedResponse answer(const RecordedRequest& request);
    void setReachable(bool reachable);
    bool reachable() const { return m_reachable; }

    // Answers to commands wait for the server's release(): a push caught mid-request.
    bool holdCommands = false;
    std::vector<Command> commands;  // every command that reached the server, in order
    std::vector<std::string> reads; // GET targets per outlet: "o1 /api/restaurant?since=3"
    Json settings;                  // the settings every outlet shows
    Json menu;

private:
    Json envelope(const std::string& outletId);
    ScriptedResponse command(const std::string& outletId, const RecordedRequest& request);

    ScriptedHttpServer& m_server;
    bool m_reachable = true;
    std::map<std::string, Json> m_outlets;
    std::map<std::string, std::deque<std::pair<int, std::string>>> m_refusals;
    std::map<std::string, Json> m_answersByKey;
    int m_nextOrder = 1;
};

} // namespace brovana::test
