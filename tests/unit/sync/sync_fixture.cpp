#include "sync_fixture.h"

#include "api/commands.h"
#include "sync/outlet_request.h"

namespace brovana::test {

FacadeTest::FacadeTest() {
    api = QCoro::waitFor(OfflineFirstApi::open(OfflineServices{
        .preferences = preferences,
        .secureStorage = secureStorage,
        .folders = folders,
        .clock = clock,
        .random = random,
        .defaultServer = server.origin().toStdString(),
    }));
    QCoro::waitFor(api->connectToAppServer());
}

FacadeTest::~FacadeTest() {
    api->close();
}

Json FacadeTest::session() const {
    return {
        {"user",
         {{"id", "u1"}, {"active", true}, {"role", "cashier"}, {"email", "cashier@example.test"}}},
        {"outlets", Json::array({{{"id", "o1"}, {"name", "Main"}}})},
        {"expiresAt", epochMillis(clock.now()) + 3'600'000},
        {"needsSetup", false}};
}

void FacadeTest::pull(const std::string& outletId) {
    const bool reachable = restaurant.reachable;
    restaurant.reachable = true;
    run(api->sync().pull(outletId));
    restaurant.reachable = reachable;
}

Outcome<Json> FacadeTest::send(const std::string& name, const Json& data,
                               const std::string& outletId, std::optional<std::string> key) {
    return outcomeOf(api->request(
        "/api/restaurant", outletRequest(outletId, commandBody(name, std::nullopt, data), key)));
}

std::vector<OutboxEntry> FacadeTest::outbox(const std::string& status) {
    return QCoro::waitFor(api->database().outbox(std::nullopt, status));
}

Json FacadeTest::draft(int quantity) {
    return {{"items", Json::array({{{"productId", "m1"}, {"qty", quantity}}})},
            {"type", "Dine-in"}};
}

} // namespace brovana::test
