/*
 * Runs the command outbox of LocalDatabase against an encrypted database file. SetUp queues three
 * commands for two outlets, and the tests read them back with outbox() and count() and move them
 * between pending, sent, rejected and dismissed through the seq of an entry. An unfiltered read
 * lists key-1, key-2, key-3, while a read of "o1" lists key-1, key-3, so the same index can mean
 * different commands.
 */
#include "offline/db_encryption.h"
#include "offline/local_database.h"
#include "offline/sqlite_connection.h"
#include "offline_fixture.h"

#include <gtest/gtest.h>

namespace brovana::test {
namespace {

class LocalOutboxTest : public ::testing::Test, public OfflineFixture {
protected:
    void SetUp() override {
        db = open();
        await(db->enqueue("order.create", {{"draft", {{"items", Json::array()}}}}, "key-1", "OFF-1",
                          "o1", "2026-01-01T00:00:00.000Z"));
        // Shares the local reference OFF-1 with key-1 but belongs to o2. The tests of outlet
        // filtering and of order references both depend on this overlap.
        await(db->enqueue("order.pay", {{"orderId", "OFF-1"}}, "key-2", "OFF-1", "o2",
                          "2026-01-01T00:00:01.000Z"));
        await(db->enqueue("table.visit.open", {{"table", "T1"}}, "key-3", std::nullopt, "o1",
                          "2026-01-01T00:00:02.000Z"));
    }

    // Passing nullopt as the outlet reads across outlets, and the keys keep the order outbox()
    // gave them.
    std::vector<std::string> keys(std::optional<std::string> outlet, std::string status) {
        std::vector<std::string> out;
        for (const OutboxEntry& entry : await(db->outbox(std::move(outlet), std::move(status))))
            out.push_back(entry.idempotencyKey);
        return out;
    }

    std::unique_ptr<LocalDatabase> db;
};

TEST_F(LocalOutboxTest, EntriesComeBackInSendOrder) {
    const std::vector<OutboxEntry> entries = await(db->outbox("o1"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_LT(entries[0].seq, entries[1].seq);
    EXPECT_EQ(entries[0].command, "order.create");
    EXPECT_EQ(entries[0].outletId, "o1");
    EXPECT_EQ(entries[0].data, (Json{{"draft", {{"items", Json::array()}}}}));
    EXPECT_EQ(entries[0].recordedAt, "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(entries[0].localRef, "OFF-1");
    EXPECT_FALSE(entries[0].lastError.has_value());
    // Index 1 is key-3 here, which was queued without a local reference; key-2 is filtered out
    // with o2.
    EXPECT_FALSE(entries[1].localRef.has_value());

    EXPECT_EQ(keys(std::nullopt, "pending"), (std::vector<std::string>{"key-1", "key-2", "key-3"}));
    EXPECT_EQ(await(db->count("pending")), 3);
    EXPECT_EQ(await(db->count("rejected")), 0);
}

TEST_F(LocalOutboxTest, SameIdempotencyKeyIsRefused) {
    // The command and data differ from the first entry, so the repeated key alone causes the
    // refusal.
    EXPECT_THROW(await(db->enqueue("order.pay", Json::object(), "key-1", std::nullopt, "o1", "t")),
                 DatabaseError);
    EXPECT_EQ(await(db->count("pending")), 3);
}

TEST_F(LocalOutboxTest, StatusChanges) {
    const auto entries = await(db->outbox(std::nullopt));
    await(db->markAttempt(entries[0].seq, "Server busy"));
    await(db->markAttempt(entries[0].seq, "Still busy"));
    // The later error replaces the earlier one, and a failed attempt leaves the entry in the list.
    EXPECT_EQ(await(db->outbox("o1"))[0].lastError, "Still busy");

    await(db->markSent(entries[0].seq, "srv-10"));
    await(db->markRejected(entries[1].seq, "Order is closed"));
    // Dismissing applies to rejected entries only.
    await(db->dismiss(entries[2].seq));
    EXPECT_EQ(keys("o1", "pending"), (std::vector<std::string>{"key-3"}));
    EXPECT_EQ(keys(std::nullopt, "sent"), (std::vector<std::string>{"key-1"}));
    EXPECT_EQ(await(db->outbox("o2", "rejected"))[0].lastError, "Order is closed");
    // "Still busy" was stored on this entry before, so an empty value shows that markSent clears
    // it.
    EXPECT_EQ(await(db->outbox("o1", "sent"))[0].lastError, std::nullopt);

    await(db->dismiss(entries[1].seq));
    EXPECT_EQ(keys(std::nullopt, "dismissed"), (std::vector<std::string>{"key-2"}));
    EXPECT_EQ(await(db->count("rejected")), 0);

    // The file is encrypted, so the key has to be applied before the first query on this second
    // connection. The count is 2 because markAttempt ran twice and markSent adds nothing.
    SqliteConnection raw(path());
    DbEncryption::applyKey(raw, testKey);
    EXPECT_EQ(raw.scalarText("SELECT attempts FROM outbox WHERE idempotency_key = 'key-1'"), "2");
}

TEST_F(LocalOutboxTest, SentOrderReferencesMapLocalNumbers) {
    const auto entries = await(db->outbox(std::nullopt));
    await(db->markSent(entries[0].seq, "srv-10"));
    await(db->markSent(entries[1].seq, "srv-11"));
    await(db->markSent(entries[2].seq, std::nullopt));
    // Both key-1 and key-2 carry OFF-1, yet the create's srv-10 is kept and the payment's srv-11
    // does not replace it. Key-3 has neither a local nor a server reference and adds no pair.
    EXPECT_EQ(await(db->sentOrderReferences()), (OrderReferences{{"OFF-1", "srv-10"}}));
}

TEST_F(LocalOutboxTest, ReplacedDataIsSentLater) {
    const auto entries = await(db->outbox("o1"));
    await(db->replaceOutboxData(entries[0].seq, {{"draft", {{"table", "T9"}}}}));
    EXPECT_EQ(await(db->outbox("o1"))[0].data, (Json{{"draft", {{"table", "T9"}}}}));
}

TEST_F(LocalOutboxTest, MistypedRowIsAnError) {
    {
        // The inner block closes this connection before db reads the changed row.
        SqliteConnection raw(path());
        DbEncryption::applyKey(raw, testKey);
        raw.exec("UPDATE outbox SET attempts = 'many' WHERE idempotency_key = 'key-3'");
    }
    // One bad row, key-3, fails the whole read of o1 although key-1 is intact; o2 still reads
    // normally.
    EXPECT_THROW(await(db->outbox("o1")), DatabaseError);
    EXPECT_EQ(await(db->outbox("o2")).size(), 1u);
}

} // namespace
} // namespace brovana::test
