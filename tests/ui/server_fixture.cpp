/*
 * Builds the session records a scripted server answers with, opens the service facade over a
 * terminal's stores, and waits for conditions while events keep running.
 */
#include "server_fixture.h"

#include "sync/offline_first_api.h"

#include <QCoro/QCoroTask>
#include <QTest>

namespace brovana::test {

Json signedInSession(const std::string& role, Json outlets, Json permissions) {
    return {{"user",
             {{"id", "u1"},
              {"active", true},
              {"role", role},
              {"permissions", std::move(permissions)},
              {"email", "owner@sandbox.test"},
              {"name", "Asha Rao"}}},
            {"outlets", std::move(outlets)},
            {"expiresAt", 1'900'000'000'000LL},
            {"needsSetup", false}};
}

Json anonymousSession() {
    return {{"user", nullptr}, {"outlets", Json::array()}, {"expiresAt", 0}, {"needsSetup", false}};
}

// Runs the event loop until the asynchronous open has finished.
std::unique_ptr<OfflineFirstApi> Terminal::openApi() {
    return QCoro::waitFor(OfflineFirstApi::open(OfflineServices{
        preferences, secureStorage, folders, clock, random, server.origin().toStdString()}));
}

// Returns as soon as the condition holds; one that needs more than 10000 ms counts as false.
bool eventually(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 10000);
}

} // namespace brovana::test
