/*
 * Tests that the writer puts offline copies into the cache behind its caller, and answers each one
 * with an empty text or the reason it failed. The first test blocks the storage in the middle of a
 * write, to control what queues up behind it; the second uses plain in-memory storage to check
 * failure and waiting. In the first, the test and the writing thread meet in HeldStorage, whose
 * mutex and condition variable decide when a write may go on.
 */
#include "api/offline_workspace_cache.h"
#include "support/fake_platform.h"
#include "workspace/offline_copy_writer.h"

#include <QCoro/QCoroTask>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace brovana::test {
namespace {

const std::string server = "https://api.example.com";

// Secure storage whose writes wait until released, so that copies queue up behind the one being
// written; it notes the revision of each workspace copy written.
class HeldStorage final : public SecureStorage {
public:
    std::optional<std::string> read(std::string_view name) override { return inner.read(name); }
    void write(std::string_view name, std::string_view value) override {
        std::unique_lock lock(m_mutex);
        // Set before the wait, so that waitUntilWriting returns while this write is still blocked.
        m_entered = true;
        m_changed.notify_all();
        // Waiting gives up the mutex, without which release() could not take it. m_held is never
        // set again, so after release() later writes pass straight through.
        m_changed.wait(lock, [this] { return !m_held; });
        const Json entry = Json::parse(value);
        written.push_back(entry["response"]["outletId"].get<std::string>() + " r" +
                          entry["response"]["db"]["revision"].dump());
        inner.write(name, value);
    }
    void remove(std::string_view name) override { inner.remove(name); }

    void waitUntilWriting() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    void release() {
        const std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }

    MemorySecureStorage inner;
    // Filled by the writing side under the mutex but read by the test without it, so a test has to
    // await all its outcomes first.
    std::vector<std::string> written;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = true;
    bool m_entered = false;
};

class OfflineCopies : public ::testing::Test {
protected:
    Json session() const {
        return {{"user", {{"id", "u1"}, {"active", true}, {"role", "owner"}}},
                {"outlets", Json::array({{{"id", "o1"}, {"name", "Main"}},
                                         {{"id", "o2"}, {"name", "Annex"}}})},
                {"expiresAt", epochMillis(clock.now()) + 3'600'000}};
    }
    static std::shared_ptr<const Json> copy(const std::string& outletId, int revision) {
        return std::make_shared<const Json>(
            Json{{"db", {{"revision", revision}, {"orders", Json::array()}}},
                 {"users", Json::array()},
                 {"user", {{"id", "u1"}, {"active", true}}},
                 {"outlets", Json::array()},
                 {"outletId", outletId}});
    }
    QCoro::Task<std::string> write(OfflineCopyWriter& writer, const std::string& outletId,
                                   int revision) {
        // The write has to start at this call, not when the task is awaited: the first test blocks
        // in waitUntilWriting while its task is still unawaited.
        return writer.write(server, session(), outletId, copy(outletId, revision));
    }

    FakeClock clock;
};

// Copies handed over while one is being written wait; of those, only the newest of each outlet
// is written.
TEST_F(OfflineCopies, AWaitingCopyIsReplacedByTheNewerCopyOfItsOutlet) {
    HeldStorage storage;
    OfflineWorkspaceCache cache(SecureOfflineCacheStorage(storage), clock);
    OfflineCopyWriter writer(cache);

    std::vector<QCoro::Task<std::string>> outcomes;
    outcomes.push_back(write(writer, "o1", 1));
    // Without this, revision 1 could still be waiting when revision 2 arrives and be replaced by
    // it, and "o1 r1" would never be written.
    storage.waitUntilWriting();
    outcomes.push_back(write(writer, "o1", 2));
    outcomes.push_back(write(writer, "o2", 1));
    outcomes.push_back(write(writer, "o1", 3));
    storage.release();
    for (QCoro::Task<std::string>& outcome : outcomes)
        EXPECT_EQ(QCoro::waitFor(std::move(outcome)), "");

    // Four copies give three writes, yet the replaced "o1 r2" was also answered with an empty text
    // above. The newer copy does not take over its place in the queue: o2 was handed over before
    // revision 3 and is written before it.
    EXPECT_EQ(storage.written, (std::vector<std::string>{"o1 r1", "o2 r1", "o1 r3"}));
    const std::optional<Json> stored = cache.workspace(server, session(), "o1");
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["db"]["revision"], 3);
}

TEST_F(OfflineCopies, AFailedWriteIsAnsweredWithItsReasonAndWaitWaitsForTheQueue) {
    MemorySecureStorage storage;
    OfflineWorkspaceCache cache(SecureOfflineCacheStorage(storage), clock);
    OfflineCopyWriter writer(cache);

    storage.failWrites = true;
    EXPECT_EQ(QCoro::waitFor(write(writer, "o1", 1)), "Secure storage could not be written.");

    // The same writer is used again, which shows that a failed write does not stop later ones.
    storage.failWrites = false;
    QCoro::Task<std::string> written = write(writer, "o1", 2);
    // Blocks without awaiting the task, so the stored copy can be checked before its outcome is
    // collected.
    writer.wait();
    const std::optional<Json> stored = cache.workspace(server, session(), "o1");
    ASSERT_TRUE(stored) << "written before wait returns";
    EXPECT_EQ((*stored)["db"]["revision"], 2);
    EXPECT_EQ(QCoro::waitFor(std::move(written)), "");
}

} // namespace
} // namespace brovana::test
