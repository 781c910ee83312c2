#pragma once

#include "core/api_exception.h"
#include "fake_restaurant.h"
#include "offline/local_database.h"
#include "support/fake_platform.h"
#include "support/scripted_http_server.h"
#include "support/task_outcome.h"
#include "sync/offline_first_api.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace brovana {
class SqliteConnection;
}

namespace brovana::test {

// The offline-first facade over a fake restaurant, with temporary folders and in-memory
// platform services.
class FacadeTest : public ::testing::Test {
protected:
    FacadeTest();
    ~FacadeTest() override;

    // What the facade is opened with.
    OfflineServices services();
    // The cashier's session record.
    Json session() const;
    // Pulls the outlet while the server is reachable, so that it is stored locally.
    void pull(const std::string& outletId = "o1");
    // Sends a command through the facade as the register does.
    Outcome<Json> send(const std::string& name, const Json& data,
                       const std::string& outletId = "o1",
                       std::optional<std::string> key = std::nullopt);
    std::vector<OutboxEntry> outbox(const std::string& status = "pending");
    // Every `event` ("INSERT", "UPDATE") on `table` of the local database fails with a database
    // error, as a full or failing disk makes it, until heal().
    void breakStep(const std::string& table, const std::string& event);
    void heal();
    // The first column of the first row of sql over the local database, as a number.
    long long scalar(const std::string& sql);
    // The kitchen ticket files written so far.
    QStringList tickets() const;
    // A draft of one line of product m1.
    static Json draft(int quantity = 1);

    TempUserFolders folders;
    MemoryPreferenceStore preferences;
    MemorySecureStorage secureStorage;
    FakeClock clock;
    SequenceRandom random;
    ScriptedHttpServer server;
    FakeRestaurant restaurant{server};
    std::unique_ptr<OfflineFirstApi> api;

private:
    // A connection of its own to the facade's database file, as another program has.
    SqliteConnection& otherConnection();
    std::unique_ptr<SqliteConnection> m_otherConnection;
};

} // namespace brovana::test
