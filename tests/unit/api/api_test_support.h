#pragma once

#include "api/tovik_api.h"
#include "core/api_exception.h"
#include "support/fake_platform.h"
#include "support/scripted_http_server.h"
#include "support/task_outcome.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace brovana::test {

// A TovikApi whose built-in server is the scripted server, with in-memory platform services.
class ApiTest : public ::testing::Test {
protected:
    ApiTest()
        : api(std::make_unique<TovikApi>(preferences, secureStorage, clock,
                                         server.origin().toStdString())) {}

    void connectApi() { ASSERT_TRUE(outcomeOf(api->connectToAppServer()).value); }

    // A session record the offline cache accepts: active user, unexpired, one open outlet.
    Json sessionRecord(const std::string& userId = "u1") const {
        return {{"user",
                 {{"id", userId},
                  {"active", true},
                  {"role", "owner"},
                  {"permissions", Json::array({"orders"})}}},
                {"outlets", Json::array({{{"id", "o1"}, {"name", "Main"}}})},
                {"expiresAt", epochMillis(clock.now()) + 3'600'000},
                {"needsSetup", false}};
    }

    MemoryPreferenceStore preferences;
    MemorySecureStorage secureStorage;
    FakeClock clock;
    ScriptedHttpServer server;
    std::unique_ptr<TovikApi> api;
};

} // namespace brovana::test
