#include "offline/folder_printer.h"
#include "offline/print_queue.h"
#include "offline_fixture.h"
#include "support/task_outcome.h"

#include <QDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

class PrintQueueTest : public ::testing::Test, public OfflineFixture {
protected:
    PrintQueueTest()
        : folder(QDir(folders.documents()).filePath(QStringLiteral("Selvaro/print-queue")))
        , db(open())
        , printer(folder, *clock)
        , queue(*db, printer) {
        // 2026-01-01T00:00:00.123456Z
        clock->advance(microseconds(123456));
    }

    // File name -> content, in name order.
    std::map<std::string, std::string> printed() const {
        std::map<std::string, std::string> files;
        if (!fs::is_directory(folder.toStdString()))
            return files;
        for (const auto& entry : fs::directory_iterator(folder.toStdString()))
            files[entry.path().filename().string()] = bytesOf(entry.path().string());
        return files;
    }

    QString folder;
    std::unique_ptr<LocalDatabase> db;
    FolderPrinter printer;
    PrintQueue queue;
};

TEST_F(PrintQueueTest, EachOrderPrintsOnceAsATextFile) {
    await(queue.submit("ticket one\n", "OFF-1A2B-7", "o1"));
    clock->current = Instant(milliseconds(1'767'225'600'123));
    await(queue.submit("ticket two\n", "a/b c", "o1"));
    await(queue.submit("ticket again\n", "OFF-1A2B-7", "o1"));

    EXPECT_EQ(printed(), (std::map<std::string, std::string>{
                             {"20260101000000123-KOT-a_b_c.txt", "ticket two\n"},
                             {"20260101000000123456-KOT-OFF-1A2B-7.txt", "ticket one\n"}}));
    EXPECT_TRUE(await(db->unprintedJobs()).empty());
}

TEST_F(PrintQueueTest, UnwritableFolderKeepsJobsForTheNextSubmit) {
    // A file where the folder should be makes every print fail.
    fs::create_directories(fs::path(folder.toStdString()).parent_path());
    std::ofstream(folder.toStdString()) << "in the way";

    await(queue.submit("first\n", "OFF-1", "o1"));
    const std::vector<PrintJob> waiting = await(db->unprintedJobs());
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].id, "KOT:OFF-1");
    EXPECT_EQ(waiting[0].kind, "KOT");
    EXPECT_EQ(waiting[0].body, "first\n");

    fs::remove(folder.toStdString());
    clock->advance(milliseconds(5));
    await(queue.submit("second\n", "OFF-2", "o1"));

    EXPECT_EQ(printed(), (std::map<std::string, std::string>{
                             {"20260101000000128456-KOT-OFF-1.txt", "first\n"},
                             {"20260101000000128456-KOT-OFF-2.txt", "second\n"}}));
    EXPECT_TRUE(await(db->unprintedJobs()).empty());
}

// Two orders taken at once: the second flush starts while the first is printing; each ticket is
// printed once.
TEST_F(PrintQueueTest, FlushesAtOncePrintEachJobOnce) {
    // A clock that moves on at every reading gives every printed file a name of its own.
    struct TickingClock final : Clock {
        Instant now() const override { return current += milliseconds(1); }
        mutable Instant current = fromEpochMillis(1'767'225'600'000);
    } ticking;
    FolderPrinter tickingPrinter(folder, ticking);
    PrintQueue tickingQueue(*db, tickingPrinter);
    auto first = capture(tickingQueue.submit("one\n", "OFF-1", "o1"));
    auto second = capture(tickingQueue.submit("two\n", "OFF-2", "o1"));
    expectNoFailure(QCoro::waitFor(std::move(first)));
    expectNoFailure(QCoro::waitFor(std::move(second)));
    EXPECT_EQ(printed().size(), 2u);
    EXPECT_TRUE(await(db->unprintedJobs()).empty());
}

TEST_F(PrintQueueTest, JobsPrintOldestFirst) {
    fs::create_directories(fs::path(folder.toStdString()).parent_path());
    std::ofstream(folder.toStdString()) << "in the way";
    // Submitted out of time order; a time on a whole millisecond is written without the
    // microsecond digits, which must not move it behind the later ones.
    const Instant start = fromEpochMillis(1'767'225'600'123);
    const std::pair<const char*, microseconds> jobs[] = {
        {"OFF-2", microseconds(877)}, {"OFF-3", microseconds(0)}, {"OFF-1", microseconds(456)}};
    for (const auto& [order, after] : jobs) {
        clock->current = start + after;
        await(queue.submit(std::string(order) + "\n", order, "o1"));
    }
    std::vector<std::string> order;
    for (const PrintJob& job : await(db->unprintedJobs()))
        order.push_back(job.orderId);
    EXPECT_EQ(order, (std::vector<std::string>{"OFF-3", "OFF-1", "OFF-2"}));
}

} // namespace
} // namespace brovana::test
