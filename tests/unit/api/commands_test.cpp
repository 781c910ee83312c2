/*
 * Checks how a workspace command's body is built, keyed, cleared for offline queueing and
 * confirmed, by calling the free functions directly with no server. Bodies are compared as dumped
 * text, so the order of members counts as well as their values. The acknowledgement table builds
 * most of its requests with commandBody and hands request and reply together to
 * validateAcknowledgement, which signals refusal by throwing ApiException.
 */
#include "api/api_messages.h"
#include "api/commands.h"
#include "core/api_exception.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

namespace brovana {
namespace {

TEST(Commands, BodyCarriesTheRevisionOnlyWhenGiven) {
    EXPECT_EQ(commandBody("order.status", Json(7), {{"orderId", "a1"}}).dump(),
              R"({"command":"order.status","revision":7,"data":{"orderId":"a1"}})");
    // A JSON null is a given revision and is written out as null; only std::nullopt leaves the
    // member out.
    EXPECT_EQ(commandBody("order.status", Json(nullptr), Json::object()).dump(),
              R"({"command":"order.status","revision":null,"data":{}})");
    EXPECT_EQ(commandBody("quote", std::nullopt, Json::object()).dump(),
              R"({"command":"quote","data":{}})");
}

// The fake source counts upwards from 0, so the first key spells bytes 00 to 17 hex (24 bytes, 48
// digits). The second starts at 18 hex, which shows that each call draws fresh bytes.
TEST(Commands, IdempotencyKeyIs24RandomBytesInLowerCaseHex) {
    test::SequenceRandom random;
    EXPECT_EQ(newIdempotencyKey(random), "000102030405060708090a0b0c0d0e0f1011121314151617");
    EXPECT_EQ(newIdempotencyKey(random), "18191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f");
}

TEST(Commands, OnlyListedCommandsMayBeQueuedOffline) {
    for (const char* queued : {"order.create", "order.pay", "order.cancel", "order.status",
                               "table.visit.close", "campaign.save", "settings.save"}) {
        EXPECT_TRUE(mayQueueOffline(queued)) << queued;
    }
    // The near misses, a trailing space and a capital letter, show that names must match exactly.
    for (const char* online : {"quote", "table.visit.open", "order.create ", "Order.create", "",
                               "integration.save", "backup.restore"}) {
        EXPECT_FALSE(mayQueueOffline(online)) << online;
    }
    const auto names = offlineQueueableCommands();
    for (auto name = names.begin(); name != names.end(); ++name) {
        EXPECT_EQ(std::find(name + 1, names.end(), *name), names.end()) << *name << " twice";
    }
}

struct AckCase {
    const char* what;
    const char* path;
    Json body;
    Json acknowledgement;
    bool accepted;
};

// The default revision is the integer 12. Cases that pass 12.0 or "12" keep a good result, so only
// the revision's type can cause the refusal.
Json workspaceAck(Json result, Json revision = 12) {
    return {{"result", std::move(result)}, {"db", {{"revision", std::move(revision)}}}};
}

// An empty reply is refused even on the other endpoint. The result and revision checks apply only
// to the restaurant path with a command that is not null. A create must also return a non-empty
// text orderId. A pay that sent ord-1 is refused when the reply names ord-2, but with no orderId
// sent, or a null one, there is nothing to compare and ord-2 passes.
TEST(Commands, AcknowledgementMustConfirmTheChange) {
    const Json pay = commandBody("order.pay", Json(11), {{"orderId", "ord-1"}});
    const Json payWithoutOrder = commandBody("order.pay", Json(11), Json::object());
    const Json create = commandBody("order.create", Json(11), Json::object());
    const Json save = commandBody("resource.save", Json(11), {{"name", "Tea"}});
    const AckCase cases[] = {
        {"empty", "/api/platform", save, Json::object(), false},
        {"not an object", "/api/restaurant", save, Json::array({1}), false},
        {"other endpoint", "/api/platform", save, {{"ok", true}}, true},
        {"no command", "/api/restaurant", Json::object(), {{"ok", true}}, true},
        {"null command", "/api/restaurant", {{"command", nullptr}}, {{"ok", true}}, true},
        {"workspace command", "/api/restaurant", save, workspaceAck(Json::object()), true},
        {"no result", "/api/restaurant", save, {{"db", {{"revision", 1}}}}, false},
        {"db not an object",
         "/api/restaurant",
         save,
         {{"result", Json::object()}, {"db", Json::array()}},
         false},
        {"decimal revision", "/api/restaurant", save, workspaceAck(Json::object(), 12.0), false},
        {"text revision", "/api/restaurant", save, workspaceAck(Json::object(), "12"), false},
        {"create names order", "/api/restaurant", create, workspaceAck({{"orderId", "ord-9"}}),
         true},
        {"create without order", "/api/restaurant", create, workspaceAck({{"id", "ord-9"}}), false},
        {"create empty order", "/api/restaurant", create, workspaceAck({{"orderId", ""}}), false},
        {"create numeric order", "/api/restaurant", create, workspaceAck({{"orderId", 9}}), false},
        {"pay same order", "/api/restaurant", pay, workspaceAck({{"orderId", "ord-1"}}), true},
        {"pay other order", "/api/restaurant", pay, workspaceAck({{"orderId", "ord-2"}}), false},
        {"pay without sent order", "/api/restaurant", payWithoutOrder,
         workspaceAck({{"orderId", "ord-2"}}), true},
        {"pay null sent order", "/api/restaurant",
         commandBody("order.pay", Json(11), {{"orderId", nullptr}}),
         workspaceAck({{"orderId", "ord-2"}}), true},
    };
    for (const AckCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.accepted) {
            EXPECT_NO_THROW(validateAcknowledgement(c.path, c.body, c.acknowledgement));
            continue;
        }
        try {
            validateAcknowledgement(c.path, c.body, c.acknowledgement);
            // Records the missing exception without leaving the loop, so the remaining cases still
            // run.
            ADD_FAILURE() << "accepted";
        } catch (const ApiException& error) {
            EXPECT_EQ(error.message(), messages::changeNotConfirmed);
            // A reply that confirms nothing is neither an HTTP error nor a lost connection, and
            // the exception must not look like either.
            EXPECT_FALSE(error.statusCode());
            EXPECT_FALSE(error.connectivityFailure());
        }
    }
}

} // namespace
} // namespace brovana
