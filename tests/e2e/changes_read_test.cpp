#include "api/api_paths.h"
#include "api/commands.h"
#include "core/records.h"
#include "offline/local_database.h"
#include "sandbox_process.h"
#include "support/task_outcome.h"
#include "sync/native_commands.h"
#include "sync/offline_first_api.h"
#include "sync/outlet_request.h"
#include "test_computer.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

constexpr const char* outletId = "out-main";

// A sale on one terminal reaches another as the records it changed: the server answers a read
// at the stored revision with those changes, and the reading terminal's copy of the outlet is
// then what a whole read gives.
TEST(ChangesRead, AnotherTerminalsSaleArrivesAsWhatItChanged) {
    QTemporaryDir sandboxData;
    SandboxProcess sandbox(sandboxData.path());
    ASSERT_TRUE(sandbox.start(true));
    const std::string origin = sandbox.origin().toStdString();

    TestComputer counter;
    std::unique_ptr<OfflineFirstApi> selling = counter.openTerminal(origin);
    const Json cashier = signInSettled(*selling, "cashier@sandbox.test", "cashier-pass-1");
    TestComputer office;
    std::unique_ptr<OfflineFirstApi> reading = office.openTerminal(origin);
    signInSettled(*reading, "owner@sandbox.test", "owner-pass-1");
    const Json before = valueOf(reading->request(restaurantPath, outletRequest(outletId)));
    const std::int64_t revision = before["db"]["revision"].get<std::int64_t>();

    const Json dish = records(atPath(before, "db.menu")).at(0);
    NativeCommands sender(*selling, atPath(cashier, "user.id").get<std::string>());
    const Json sold = valueOf(sender.send(
        restaurantPath,
        commandBody("order.create", Json(revision),
                    {{"draft",
                      {{"items", Json::array({{{"productId", dish["id"]}, {"qty", 1}}})},
                       {"type", "Takeaway"}}}}),
        outletId));
    const std::string orderId = label(atPath(sold, "result.orderId"));
    ASSERT_FALSE(orderId.empty());

    const Json changes =
        valueOf(reading->remoteRequest(restaurantPathSince(revision), outletRequest(outletId)));
    ASSERT_TRUE(changes.contains("changes")) << changes.dump().substr(0, 300);
    EXPECT_FALSE(changes.contains("db"));
    EXPECT_EQ(changes["changes"]["since"], revision);
    bool listed = false;
    for (const Json& order : records(atPath(changes, "changes.records.orders")))
        listed = listed || label(order.value("id", Json())) == orderId;
    EXPECT_TRUE(listed);

    const Json after = valueOf(reading->request(restaurantPath, outletRequest(outletId)));
    const Json whole = valueOf(reading->remoteRequest(restaurantPath, outletRequest(outletId)));
    // Member by member: the stored copy lists the collections in an order of its own.
    EXPECT_EQ(after["db"].size(), whole["db"].size());
    for (const auto& [member, value] : whole["db"].items())
        EXPECT_EQ(after["db"].value(member, Json()), value) << member;
    EXPECT_EQ(valueOf(reading->database().revision(outletId)), whole["db"]["revision"]);

    selling->close();
    reading->close();
}

} // namespace
} // namespace brovana::test
