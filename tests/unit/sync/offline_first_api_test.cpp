#include "api/commands.h"
#include "core/records.h"
#include "offline/db_encryption.h"
#include "platform/file_secure_storage.h"
#include "pricing/offline_quote.h"
#include "sync/native_commands.h"
#include "sync/offline_mutation_queue.h"
#include "sync/outlet_request.h"
#include "sync_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace brovana::test {
namespace {

constexpr const char* pageNeedsConnection =
    "This page needs an internet connection. POS, orders and the kitchen keep working offline.";

class OfflineFirstApiTest : public FacadeTest {
protected:
    // Sends a command to outlet o1 through the sender a screen uses, as user u1.
    Outcome<Json> sendThrough(const std::string& name, const Json& data) {
        return outcomeOf(
            sender().send("/api/restaurant", commandBody(name, std::nullopt, data), "o1"));
    }
    NativeCommands& sender() {
        if (!m_sender)
            m_sender = std::make_unique<NativeCommands>(*api, std::string("u1"));
        return *m_sender;
    }
    // An order taken through the sender while the server is unreachable: its local number.
    std::string createdOffline() {
        pull("o1");
        restaurant.setReachable(false);
        const auto created = sendThrough("order.create", {{"draft", draft()}});
        EXPECT_TRUE(created.value) << failureOf(created);
        return created.value ? label((*created.value)["result"]["orderId"]) : std::string();
    }
    static Json cash(double amount) {
        return Json::array({{{"method", "cash"}, {"amount", amount}}});
    }

private:
    std::unique_ptr<NativeCommands> m_sender;
};

TEST_F(OfflineFirstApiTest, OfflineFailuresCarryTheirMessages) {
    pull("o1");
    restaurant.setReachable(false);
    struct Case {
        const char* name;
        std::string path;
        RequestOptions options;
        std::string message;
        std::optional<int> status;
        bool connectivity;
    };
    RequestOptions kitchen;
    kitchen.outletId = "o1";
    kitchen.kitchenToken = "k1";
    RequestOptions wallet = outletRequest(
        "o1", commandBody("order.create", std::nullopt,
                          {{"draft", draft()},
                           {"payments", Json::array({{{"method", "wallet"}, {"amount", 100}}})}}));
    const std::vector<Case> cases = {
        {"platform page", "/api/platform", {}, pageNeedsConnection, std::nullopt, true},
        {"kitchen display", "/api/restaurant", kitchen, pageNeedsConnection, std::nullopt, true},
        {"outlet never stored", "/api/restaurant", outletRequest("o2"),
         "This outlet is not saved on this computer yet. Connect to the internet once to download "
         "it.",
         std::nullopt, true},
        {"quote, outlet never stored", "/api/restaurant",
         outletRequest("o2", commandBody("quote", std::nullopt, {{"draft", draft()}})),
         "This outlet is not saved on this computer yet.", std::nullopt, false},
        {"command outside the offline list", "/api/restaurant",
         outletRequest("o1", commandBody("menu.publish", std::nullopt, Json::object())),
         "This change needs an internet connection. Try again when the terminal is online.",
         std::nullopt, true},
        {"wallet payment", "/api/restaurant", wallet,
         "Wallet payments need an internet connection.", 422, false},
        {"estimate refused", "/api/restaurant",
         outletRequest(
             "o1", commandBody("order.create", std::nullopt,
                               {{"draft", {{"items", Json::array({{{"productId", "gone"}}})}}}})),
         "An item is not available offline.", 422, false},
        {"quote refused", "/api/restaurant",
         outletRequest(
             "o1", commandBody("quote", std::nullopt,
                               {{"draft", {{"items", Json::array({{{"productId", "gone"}}})}}}})),
         "An item is not available offline.", 422, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = outcomeOf(api->request(c.path, c.options));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->message(), c.message);
        EXPECT_EQ(outcome.error->statusCode(), c.status);
        EXPECT_EQ(outcome.error->connectivityFailure(), c.connectivity);
        EXPECT_EQ(api->sync().current().online, false);
    }
    EXPECT_TRUE(outbox().empty());
}

// A read sends the revision of the copy this user read; an unchanged outlet is answered from
// that copy (with its local rows) as one shared object, a changed one is downloaded again, and
// either answer is what a full read gives.
TEST_F(OfflineFirstApiTest, WorkspaceReadsAreConditionalOnTheCopyThisUserRead) {
    const auto read = [this] {
        return valueOf(api->sharedRequest("/api/restaurant", outletRequest("o1")));
    };
    const auto stored = [this] { return *valueOf(api->database().loadWorkspace("o1")); };
    const auto lastRead = [this] { return restaurant.reads.back(); };

    pull("o1");
    read();
    EXPECT_EQ(lastRead(), "o1 /api/restaurant") << "no user known yet";
    api->reconcileWorkspaceAccess(session(), stored());

    const std::shared_ptr<const Json> first = read();
    EXPECT_EQ(lastRead(), "o1 /api/restaurant?since=1&changes=1");
    EXPECT_EQ(*first, stored());
    EXPECT_EQ(read(), first) << "unchanged: the same object again";

    // A local order kept by a refused entry, so that the read does not clear it as synced.
    run(api->database().enqueue("order.create", Json::object(), "key-L", "L-1", "o1",
                                "2026-01-01T10:00:00.000Z"));
    run(api->database().markRejected(outbox().at(0).seq, "Refused."));
    run(api->database().putLocal("o1", "orders", {{"id", "L-1"}, {"localOnly", true}}));
    const std::shared_ptr<const Json> withLocalRow = read();
    EXPECT_EQ(lastRead(), "o1 /api/restaurant?since=1&changes=1");
    EXPECT_NE(withLocalRow, first);
    EXPECT_EQ(atPath(*withLocalRow, "db.orders").at(0).value("id", Json()), "L-1")
        << withLocalRow->dump();

    Json& server = restaurant.outlet("o1");
    server["revision"] = 2;
    server["orders"].push_back({{"id", "S-9"}, {"status", "New"}});
    const std::shared_ptr<const Json> changed = read();
    EXPECT_EQ(lastRead(), "o1 /api/restaurant?since=1&changes=1");
    EXPECT_EQ(atPath(*changed, "db.revision"), 2);
    EXPECT_EQ(*changed, stored());
    read();
    EXPECT_EQ(lastRead(), "o1 /api/restaurant?since=2&changes=1");

    // The stored copy is another user's: read in full.
    Json other = session();
    other["user"]["id"] = "u2";
    Json othersEnvelope = stored();
    othersEnvelope["user"]["id"] = "u2";
    api->reconcileWorkspaceAccess(other, othersEnvelope);
    read();
    EXPECT_EQ(lastRead(), "o1 /api/restaurant");
    EXPECT_EQ(*valueOf(api->storedWorkspace("o1")), stored());
}

// The download of an outlet after a sign-in and the first page's read of it run side by side:
// the read waits for the download and then only asks whether the outlet changed since, instead
// of downloading it a second time.
TEST_F(OfflineFirstApiTest, AReadWaitsForTheDownloadOfItsOutletRunningNow) {
    pull("o1");
    api->reconcileWorkspaceAccess(session(), *valueOf(api->database().loadWorkspace("o1")));
    Json& server = restaurant.outlet("o1");
    server["revision"] = 2;
    server["orders"].push_back({{"id", "S-9"}, {"status", "New"}});
    const std::size_t before = restaurant.reads.size();

    QCoro::Task<void> downloading = api->sync().pull("o1");
    QCoro::Task<std::shared_ptr<const Json>> reading =
        api->sharedRequest("/api/restaurant", outletRequest("o1"));
    run(std::move(downloading));
    const std::shared_ptr<const Json> answer = valueOf(std::move(reading));

    const std::vector<std::string> reads(restaurant.reads.begin() + long(before),
                                         restaurant.reads.end());
    EXPECT_EQ(reads, (std::vector<std::string>{"o1 /api/restaurant?since=1&changes=1",
                                               "o1 /api/restaurant?since=2&changes=1"}));
    EXPECT_EQ(atPath(*answer, "db.revision"), 2);
    EXPECT_EQ(*answer, *valueOf(api->database().loadWorkspace("o1")));
}

TEST_F(OfflineFirstApiTest, OfflineReadsAndQuotesComeFromTheLocalCopy) {
    pull("o1");
    restaurant.setReachable(false);
    const Json workspace = valueOf(api->request("/api/restaurant", outletRequest("o1")));
    EXPECT_EQ(workspace.value("offline", Json()), true);
    EXPECT_EQ(workspace["db"]["settings"]["name"], "Main Street");

    const Json answer = valueOf(api->request(
        "/api/restaurant",
        outletRequest("o1", commandBody("quote", std::nullopt, {{"draft", draft(2)}}))));
    EXPECT_EQ(answer["quote"], estimateQuote(workspace["db"], draft(2)));
    EXPECT_EQ(answer["quote"]["total"], 200.0);

    restaurant.setReachable(true);
    const Json online = valueOf(api->request(
        "/api/restaurant",
        outletRequest("o1", commandBody("quote", std::nullopt, {{"draft", draft(2)}}))));
    EXPECT_EQ(online["quote"]["total"], 123.45);
    EXPECT_EQ(api->sync().current().online, true);
}

TEST_F(OfflineFirstApiTest, OfflineOrderIsNumberedAppliedQueuedAndPrinted) {
    pull("o1");
    restaurant.setReachable(false);
    const Json payments = Json::array({{{"method", "cash"}, {"amount", 50}}});
    const auto created =
        send("order.create", {{"draft", draft(2)}, {"payments", payments}, {"expectedTotal", 1}},
             "o1", "key-1");
    ASSERT_TRUE(created.value) << created.error->message();
    const std::string deviceId = valueOf(api->deviceId());
    const std::string number = "OFF-" + deviceId + "-1";
    EXPECT_EQ(deviceId.size(), 4u);
    EXPECT_EQ(created.value->value("offline", Json()), true);
    EXPECT_EQ((*created.value)["result"]["orderId"], number);
    EXPECT_EQ((*created.value)["db"]["orders"][0]["id"], number);
    EXPECT_EQ((*created.value)["db"]["orders"][0]["payment"], "Part paid");

    const auto queued = outbox();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].idempotencyKey, "key-1");
    EXPECT_EQ(queued[0].localRef, number);
    EXPECT_EQ(queued[0].data["expectedTotal"], 200.0);
    EXPECT_EQ(queued[0].data["offlineEstimate"], true);
    EXPECT_EQ(queued[0].data["deviceId"], deviceId);
    EXPECT_EQ(api->sync().current().pending, 1);

    const QStringList tickets =
        QDir(folders.documents() + "/Selvaro/print-queue").entryList(QDir::Files);
    ASSERT_EQ(tickets.size(), 1);
    EXPECT_TRUE(tickets[0].endsWith("-KOT-" + QString::fromStdString(number) + ".txt"));

    // A payment for the still-queued order joins its entry instead of queueing another.
    const auto paid =
        send("order.pay", {{"orderId", number},
                           {"payments", Json::array({{{"method", "card"}, {"amount", 150}}})}});
    ASSERT_TRUE(paid.value) << failureOf(paid);
    const auto merged = outbox();
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].data["payments"].size(), 2u);
    EXPECT_EQ((*paid.value)["db"]["orders"][0]["payment"], "Paid");

    // Commands that only queue leave the local copy alone; the next order takes the next number.
    const auto served = send("kitchen.serve", {{"orderId", number}});
    ASSERT_TRUE(served.value);
    EXPECT_EQ((*served.value)["result"], Json({{"offline", true}, {"queued", true}}));
    const auto second = send("order.create", {{"draft", draft()}});
    ASSERT_TRUE(second.value);
    EXPECT_EQ((*second.value)["result"]["orderId"], "OFF-" + deviceId + "-2");
    EXPECT_EQ(outbox().size(), 3u);
    EXPECT_TRUE(restaurant.commands.empty());
}

TEST_F(OfflineFirstApiTest, CommandWaitsBehindPendingEntriesAndSendsOnceTheyAreGone) {
    pull("o1");
    restaurant.setReachable(false);
    ASSERT_TRUE(send("order.create", {{"draft", draft()}}).value);

    // Still unreachable: the sync before the command fails and the command queues behind.
    ASSERT_TRUE(send("order.status", {{"orderId", "x"}, {"status", "Ready"}}).value);
    EXPECT_EQ(outbox().size(), 2u);

    // The server refuses the first entry: it is rejected, the second is sent, and a new
    // command goes straight to the server.
    restaurant.setReachable(true);
    restaurant.refuse("order.create", 422, "Menu item retired.");
    const auto online = send("order.cancel", {{"orderId", "S-9"}});
    ASSERT_TRUE(online.value) << online.error->message();
    EXPECT_FALSE(online.value->contains("offline"));
    EXPECT_EQ(outbox("rejected").size(), 1u);
    EXPECT_EQ(outbox("sent").size(), 1u);
    ASSERT_EQ(restaurant.commands.size(), 3u);
    EXPECT_EQ(restaurant.commands.back().name, "order.cancel");
}

// A payment taken online for an order that was created offline and has since been sent names
// the order by the server's id, as the queued payment would.
TEST_F(OfflineFirstApiTest, DirectCommandNamesASentOfflineOrderByTheServersId) {
    const std::string number = createdOffline();
    restaurant.setReachable(true);
    run(api->sync().syncNow("o1"));

    const auto paid = sendThrough("order.pay", {{"orderId", number}, {"payments", cash(100)}});
    ASSERT_TRUE(paid.value) << failureOf(paid);
    EXPECT_EQ(restaurant.commands.back().name, "order.pay");
    EXPECT_EQ(restaurant.commands.back().data["orderId"], "S-1");
    EXPECT_TRUE(sender().recoveryEntries().empty());

    // Offline again, a payment naming the local number is taken against the sent order: its
    // answer is confirmed (else the outlet would wait for a review that no retry could end)
    // and it is queued under the server's id.
    restaurant.setReachable(false);
    const auto paidOffline =
        sendThrough("order.pay", {{"orderId", number}, {"payments", cash(100)}});
    ASSERT_TRUE(paidOffline.value) << failureOf(paidOffline);
    EXPECT_EQ((*paidOffline.value)["result"]["orderId"], "S-1");
    EXPECT_TRUE(sender().recoveryEntries().empty());
    const auto queued = outbox();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].data["orderId"], "S-1");
}

// A push stopped after the server took an offline order and before its copy of the outlet was
// saved: the order is known to be sent, but the local copy still holds it under its local
// number. A payment naming that number while offline is taken against it, confirmed, and
// queued under the server's id.
TEST_F(OfflineFirstApiTest, OfflinePaymentFindsASentOrderStillHeldUnderItsLocalNumber) {
    const std::string number = createdOffline();
    run(api->database().markSent(outbox()[0].seq, std::string("S-7")));

    const auto paid = sendThrough("order.pay", {{"orderId", number}, {"payments", cash(100)}});
    ASSERT_TRUE(paid.value) << failureOf(paid);
    EXPECT_TRUE(sender().recoveryEntries().empty());
    const Json orders = (*paid.value)["db"]["orders"];
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]["id"], number);
    EXPECT_EQ(orders[0]["paidAmount"], 100);
    const auto queued = outbox();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].data["orderId"], "S-7");
}

// A push stopped after the server took an offline order and after its local row was cleared,
// but before the server's copy of the outlet with that order was saved: the local copy holds the
// order under neither name. A payment naming it offline is still queued under the server's id,
// and its answer names the order, so that it is confirmed (else every replay of it would fail
// and the outlet would wait for a review).
TEST_F(OfflineFirstApiTest, OfflinePaymentForASentOrderTheLocalCopyLacksIsConfirmed) {
    const std::string number = createdOffline();
    run(api->database().markSent(outbox()[0].seq, std::string("S-7")));
    run(api->database().clearSyncedLocalRows("o1"));

    const auto paid = sendThrough("order.pay", {{"orderId", number}, {"payments", cash(100)}});
    ASSERT_TRUE(paid.value) << failureOf(paid);
    EXPECT_EQ((*paid.value)["result"]["orderId"], "S-7");
    EXPECT_TRUE(sender().recoveryEntries().empty());
    const auto queued = outbox();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].data["orderId"], "S-7");
}

// A payment for an order still waiting to be sent, left unfinished by a stop, is replayed while
// the server is gone: it is queued on its own and reaches the server naming the order by the
// id the server gave it.
TEST_F(OfflineFirstApiTest, ReplayedPaymentForAWaitingOrderNamesItByTheServersId) {
    const std::string number = createdOffline();
    const Json pay =
        commandBody("order.pay", std::nullopt, {{"orderId", number}, {"payments", cash(40)}});
    api->mutationQueue().acquireKey(sender().signature("/api/restaurant", pay, "o1", std::nullopt),
                                    "/api/restaurant", pay, "o1", std::nullopt);
    EXPECT_EQ(valueOf(sender().replayPending({"o1"})), 1);

    restaurant.setReachable(true);
    run(api->sync().syncNow("o1"));
    EXPECT_TRUE(outbox().empty());
    EXPECT_TRUE(outbox("rejected").empty());
    ASSERT_EQ(restaurant.commands.size(), 2u);
    EXPECT_EQ(restaurant.commands[1].name, "order.pay");
    EXPECT_EQ(restaurant.commands[1].data["orderId"], "S-1");
}

// A stop after a change was applied offline and before its caller recorded the outcome: the
// sync pushes the change, then the caller replays it under the same key. The server gets each
// change once with one body per key: the order is sent again exactly as the push sent it (the
// server answers from its key), and the payment that joined the queued order went with it and
// is not sent on its own.
TEST_F(OfflineFirstApiTest, ChangesAppliedOfflineAndPushedReachTheServerOnceWhenReplayed) {
    pull("o1");
    const auto remembered = [this](const std::string& name, const Json& data) {
        const Json body = commandBody(name, std::nullopt, data);
        return api->mutationQueue().acquireKey(
            sender().signature("/api/restaurant", body, "o1", std::nullopt), "/api/restaurant",
            body, "o1", std::nullopt);
    };
    restaurant.setReachable(false);
    const Json order = {{"draft", draft()}};
    const std::string orderKey = remembered("order.create", order);
    const auto created = send("order.create", order, "o1", orderKey);
    ASSERT_TRUE(created.value) << failureOf(created);
    const Json pay = {{"orderId", (*created.value)["result"]["orderId"]}, {"payments", cash(40)}};
    const std::string payKey = remembered("order.pay", pay);
    ASSERT_TRUE(send("order.pay", pay, "o1", payKey).value);

    restaurant.setReachable(true);
    run(api->sync().syncNow("o1"));
    ASSERT_EQ(restaurant.commands.size(), 1u);
    const Json pushed = restaurant.commands[0].data;

    EXPECT_EQ(valueOf(sender().replayPending({"o1"})), 2);
    EXPECT_TRUE(sender().recoveryEntries().empty());
    for (const FakeRestaurant::Command& command : restaurant.commands) {
        EXPECT_NE(command.idempotencyKey, payKey) << "the payment went with its order";
        if (command.idempotencyKey == orderKey) {
            EXPECT_EQ(command.data, pushed) << "one body per key";
        }
    }
    const Json& orders = restaurant.outlet("o1")["orders"];
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]["payments"].size(), 1u);
}

// The secure-storage file holding the database key is damaged: it is set aside, and so is the
// database its key no longer opens (both kept for support, neither deleted); the terminal says
// so and starts on an empty database, which the next start encrypts under a new key.
TEST(OfflineFirstApiOpen, DamagedKeyStoreIsSetAsideWithItsDatabaseAndTheTerminalStarts) {
    TempUserFolders folders;
    MemoryPreferenceStore preferences;
    FakeClock clock;
    SequenceRandom random;
    const QString storePath = folders.applicationSupport() + "/secure-storage.json";
    FileSecureStorage storage(storePath);
    const auto open = [&] {
        return outcomeOf(OfflineFirstApi::open(OfflineServices{.preferences = preferences,
                                                               .secureStorage = storage,
                                                               .folders = folders,
                                                               .clock = clock,
                                                               .random = random,
                                                               .defaultServer = std::nullopt}));
    };
    {
        auto first = open();
        ASSERT_TRUE(first.value);
        run((*first.value)->database().setMeta("lastEmail", "kept@example.test"));
        (*first.value)->close();
    }
    const QString databasePath = QDir(folders.applicationSupport()).filePath("selvaro_offline.db");
    QFile database(databasePath);
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    const QByteArray before = database.readAll();
    database.close();
    QFile store(storePath);
    ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write("{\"brovana-offline-db-key\": \"00112233");
    store.close();

    {
        const auto reopened = open();
        ASSERT_TRUE(reopened.value) << failureOf(reopened);
        const std::vector<std::string>& notices = (*reopened.value)->startupNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("secure-storage.json.damaged-"), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("selvaro_offline.db.unreadable-"), std::string::npos)
            << notices[0];
        EXPECT_FALSE(valueOf((*reopened.value)->database().meta("lastEmail")));
        (*reopened.value)->close();
    }
    const QStringList beside = QDir(folders.applicationSupport()).entryList(QDir::Files);
    EXPECT_EQ(beside.filter("secure-storage.json.damaged-").size(), 1)
        << beside.join(' ').toStdString();
    const QStringList aside = beside.filter(QRegularExpression("\\.unreadable-\\d+$"));
    ASSERT_EQ(aside.size(), 1) << beside.join(' ').toStdString();
    QFile kept(QDir(folders.applicationSupport()).filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);

    const auto third = open();
    ASSERT_TRUE(third.value) << failureOf(third);
    EXPECT_TRUE((*third.value)->startupNotices().empty());
    EXPECT_TRUE((*third.value)->database().encrypted());
    EXPECT_TRUE(storage.read(DbEncryption::keyEntry));
    (*third.value)->close();
}

TEST_F(OfflineFirstApiTest, SignInFallsBackToTheCredentialCache) {
    server.enqueue(
        ScriptedResponse::json(200, session()).header("Set-Cookie", "tovik-session=abc; Path=/"));
    const auto online = outcomeOf(api->signInWithPin(" Cashier@Example.test ", "246810"));
    ASSERT_TRUE(online.value);
    run(api->settle());
    EXPECT_EQ(QCoro::waitFor(api->database().meta("lastEmail")), "Cashier@Example.test");

    restaurant.setReachable(false);
    struct Case {
        const char* name;
        std::string email;
        std::string secret;
        bool pin;
        std::string message;
    };
    const std::vector<Case> refused = {
        {"unknown address", "other@example.test", "246810", true,
         "No internet connection. Sign in online once on this computer to use it offline."},
        {"wrong PIN", "cashier@example.test", "111111", true,
         "Incorrect Quick PIN for offline sign-in."},
        {"password never stored", "cashier@example.test", "246810", false,
         "Incorrect email or password for offline sign-in."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const auto outcome = c.pin ? outcomeOf(api->signInWithPin(c.email, c.secret))
                                   : outcomeOf(api->signIn(c.email, c.secret));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->message(), c.message);
    }
    const auto offline = outcomeOf(api->signInWithPin("cashier@example.test", "246810"));
    ASSERT_TRUE(offline.value);
    EXPECT_EQ(offline.value->value("offline", Json()), true);
    EXPECT_EQ((*offline.value)["user"]["id"], "u1");
    EXPECT_EQ(valueOf(api->getSession()), *offline.value);
}

} // namespace
} // namespace brovana::test
