/*
 * Runs a PrintQueue on a LocalDatabase against two virtual TCP printers and a folder printer, and
 * compares what arrives with the bytes that escposJob or plainText builds from the same document.
 * A test saves its printers with setUp, stores jobs with queue.add, then calls queue.flush or lets
 * the queue's own timer work while eventually runs the event loop. Results are read from both
 * ends: the printer's jobs() list and the stored PrintJob row. A printer's mode decides how it
 * treats the next connection, so setMode has to come before the step that is meant to meet it.
 */
#include "core/money.h"
#include "offline/folder_printer.h"
#include "offline/print_layouts.h"
#include "offline/print_queue.h"
#include "offline_fixture.h"
#include "sandbox/printer/escpos_text.h"
#include "sandbox/printer/virtual_printer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTcpServer>
#include <functional>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

using namespace std::chrono_literals;
using sandbox::VirtualPrinter;

// The amounts add up: 2 x 160 + 250 = 570, plus 28.5 tax, 28.5 service and 0.5 rounding gives
// 627.5. The first item carries a variant, an add-on and a note, the second carries choices, so
// one ticket has each kind of detail line that the layout test looks for.
const Json order = {
    {"id", "ORD-1042"},
    {"invoiceId", "INV-1042"},
    {"type", "Dine in"},
    {"table", "T4"},
    {"createdAt", "2026-12-18T12:30:00.000Z"},
    {"customerName", "Walk-in guest"},
    {"items", Json::array({{{"name", "Paneer tikka"},
                            {"qty", 2},
                            {"price", 160},
                            {"total", 320},
                            {"variant", {{"id", "v-half"}, {"name", "Half"}}},
                            {"addons", Json::array({{{"id", "a1"}, {"name", "Extra cheese"}}})},
                            {"notes", "no onion"}},
                           {{"name", "Thali combo"},
                            {"qty", 1},
                            {"price", 250},
                            {"total", 250},
                            {"choices", Json::array({"Dal makhani", "Jeera rice"})}}})},
    {"subtotal", 570},
    {"taxAmount", 28.5},
    {"serviceAmount", 28.5},
    {"rounding", 0.5},
    {"total", 627.5},
    {"notes", "Birthday"},
};
const Json settings = {{"name", "Sandbox Bistro"},
                       {"address", "12 Main Street"},
                       {"gstin", "29ABCDE1234F1Z5"},
                       {"currency", "INR"}};
// One cash payment equal to the order's total, so the bill has nothing left to pay.
const Json payments = Json::array({{{"method", "cash"}, {"amount", 627.5}}});

class PrinterSpoolTest : public ::testing::Test, public OfflineFixture {
protected:
    // The short limits keep the tests quick: a failed job is tried again after 50 to 200 ms, and a
    // stalled one fails after the 1 s write limit, both well inside the 10 s that eventually
    // allows.
    PrinterSpoolTest()
        : db(open())
        , folderPrinter(QDir(folders.documents()).filePath(QStringLiteral("tickets")), *clock)
        , queue(*db, folderPrinter,
                PrintLimits{.connect = 2s, .write = 1s, .firstRetry = 50ms, .lastRetry = 200ms}) {
        // Both printers listen before a test body runs, because printerAt puts port() into the
        // connection address. A constructor cannot use the ASSERT macros, which return from the
        // function, so these are EXPECT.
        EXPECT_TRUE(kitchen.listen());
        EXPECT_TRUE(counter.listen());
    }

    // Not GoogleTest's SetUp: nothing calls this by itself. It saves a fresh PrinterSettings
    // holding just the given printers, so a second call in one test replaces the first set.
    void setUp(std::vector<PrinterSetup> printers) {
        PrinterSettings configured;
        configured.printers = std::move(printers);
        await(queue.saveSettings(configured));
    }

    // The entries in jobs are the kinds of job routed to this printer. The tests expect a width of
    // 58 to give 32 columns and 80 to give 48.
    static PrinterSetup printerAt(std::string name, const VirtualPrinter& printer, int width,
                                  std::vector<std::string> jobs, bool drawer = false) {
        return {.name = std::move(name),
                .connection =
                    PrinterConnection::parse("tcp://127.0.0.1:" + std::to_string(printer.port())),
                .width = width,
                .jobs = std::move(jobs),
                .drawer = drawer};
    }

    // The body is text laid out at 32 columns, which is what the folder printer test expects in
    // its file. The document travels along as JSON, and the network printers are expected to print
    // it at their own width instead.
    static PrintJob job(std::string id, const char* kind, const PrintDocument& document) {
        return {.id = std::move(id),
                .outletId = "out-main",
                .kind = kind,
                .orderId = "ORD-1042",
                .body = plainText(document, 32),
                .document = documentJson(document)};
    }

    // Reads the row from the database on each call, so a condition polled by eventually sees the
    // queue's latest change. Empty when no job has this id.
    std::optional<PrintJob> stored(const std::string& id) { return await(db->printJob(id)); }
    bool printed(const std::string& id) {
        const auto job = stored(id);
        return job && job->printedAt;
    }

    // Runs the event loop until done() holds; false when it does not within 10 s.
    static bool eventually(const std::function<bool()>& done) {
        QDeadlineTimer deadline(10s);
        while (!done()) {
            // The deadline is looked at after done(), so a condition that becomes true in the last
            // round still counts. Each round handles pending events for at most 20 ms.
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // Members are built in this order and destroyed in reverse. The queue is given the database
    // and the folder printer, so both must be declared before it.
    std::unique_ptr<LocalDatabase> db;
    FolderPrinter folderPrinter;
    PrintQueue queue;
    VirtualPrinter kitchen;
    VirtualPrinter counter;
};

TEST_F(PrinterSpoolTest, TicketAndBillReachTheirPrintersAsExpectedBytesAtBothWidths) {
    const PrintDocument ticket = kitchenTicketDocument(order, "Main Street");
    const PrintDocument bill = billDocument(order, settings, payments, true);
    // The second pass saves the same two printers again with the other width. The width is part of
    // the job ids, so its jobs do not clash with those of the first pass.
    for (const int width : {58, 80}) {
        SCOPED_TRACE(width);
        // jobs() keeps growing over the passes: 0 before the first, 1 before the second. Each pass
        // sends one job to each printer, so the kitchen's count serves for the counter too.
        const std::size_t taken = kitchen.jobs().size();
        setUp({printerAt("Kitchen", kitchen, width, {"kitchen"}),
               printerAt("Counter", counter, width, {"bill", "report"}, true)});
        const std::string suffix = std::to_string(width);
        await(queue.add(job("KOT:" + suffix, print_kinds::kitchen, ticket)));
        await(queue.add(job("BILL:" + suffix, print_kinds::bill, bill)));
        await(queue.flush());

        const int columns = width == 58 ? 32 : 48;
        ASSERT_EQ(kitchen.jobs().size(), taken + 1);
        ASSERT_EQ(counter.jobs().size(), taken + 1);
        // The last two arguments of escposJob are the reprint mark and the drawer pulse. Neither
        // job was sent before, and only the counter printer is set up with a drawer.
        EXPECT_EQ(kitchen.jobs().back(), escposJob(ticket, columns, false, false));
        EXPECT_EQ(counter.jobs().back(), escposJob(bill, columns, false, true));
        EXPECT_TRUE(printed("KOT:" + suffix));
        EXPECT_TRUE(printed("BILL:" + suffix));

        const std::string ticketText = sandbox::escposText(kitchen.jobs().back(), columns);
        // These lines come out with a space after each character, so a real space between two
        // words shows as three: "Table T4" reads "T a b l e   T 4".
        for (const char* shown : {"K O T   O R D - 1 0 4 2", "T a b l e   T 4",
                                  "2   x   P a n e e r", "H a l f", "+   E x t r a   c h e e s e",
                                  "N o t e :   n o   o n i o n", "D a l   m a k h a n i"})
            EXPECT_NE(ticketText.find(shown), std::string::npos) << shown << "\n" << ticketText;
        // The bill's total is the order's, with its currency code.
        const std::string billText = sandbox::escposText(counter.jobs().back(), columns);
        EXPECT_NE(billText.find("[drawer]"), std::string::npos);
        const std::string total = formatMoney("INR", order["total"].get<double>());
        const std::size_t totalLine = billText.find("**TOTAL");
        ASSERT_NE(totalLine, std::string::npos) << billText;
        // TOTAL, the padding and the amount fill the columns exactly, and the asterisks around
        // them are not counted. A ten-character amount such as INR 627.50 leaves 32 - 5 - 10 = 17
        // spaces on the narrow paper and 33 on the wide one.
        EXPECT_EQ(billText.substr(totalLine, billText.find('\n', totalLine) - totalLine),
                  "**TOTAL" + std::string(columns - 5 - total.size(), ' ') + total + "**");
    }
}

TEST_F(PrinterSpoolTest, RefusingPrinterIsRetriedByTheTimerInOrderAndOnce) {
    setUp({printerAt("Kitchen", kitchen, 80, {"kitchen"})});
    kitchen.setMode(VirtualPrinter::Mode::Refuse);
    const PrintDocument ticket = kitchenTicketDocument(order, "Main Street");
    // All three jobs print the same ticket, so their order can only be told from the stored times,
    // not from the bytes.
    for (const char* id : {"KOT:1", "KOT:2", "KOT:3"})
        await(queue.add(job(id, print_kinds::kitchen, ticket)));
    await(queue.flush());
    EXPECT_FALSE(printed("KOT:1"));
    const std::vector<PrinterState> states = await(queue.states());
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].name, "Kitchen");
    EXPECT_EQ(states[0].status, "unreachable");
    EXPECT_EQ(states[0].waiting, 3);
    // A refused connection took no bytes, so nothing can be on paper yet. That is why the copies
    // checked below must not carry the reprint mark.
    EXPECT_FALSE(stored("KOT:1")->sentBefore);

    // Back: nothing new is sent, the timer prints what waits.
    kitchen.setMode(VirtualPrinter::Mode::Accept);
    // Waiting for the last job is enough if the queue keeps its order. The count of three then
    // shows that none was skipped or printed twice.
    ASSERT_TRUE(eventually([&] { return printed("KOT:3"); }));
    ASSERT_EQ(kitchen.jobs().size(), 3u);
    for (const std::string& taken : kitchen.jobs())
        EXPECT_EQ(taken, escposJob(ticket, 48, false, false));
    // Hides the order record of the same name from here on, so the ticket has to be built before
    // this. The times are compared as text, and equal neighbours still count as sorted.
    std::vector<std::string> order;
    for (const char* id : {"KOT:1", "KOT:2", "KOT:3"})
        order.push_back(*stored(id)->printedAt);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(await(queue.states())[0].status, "ready");
}

TEST_F(PrinterSpoolTest, StalledKitchenPrinterHoldsBackNeitherTheCounterNorTheCaller) {
    setUp({printerAt("Kitchen", kitchen, 80, {"kitchen"}),
           printerAt("Counter", counter, 80, {"bill"})});
    kitchen.setMode(VirtualPrinter::Mode::Stall);
    // Storing returns while the kitchen printer has the connection and never reads.
    await(queue.add(job("KOT:1", print_kinds::kitchen, kitchenTicketDocument(order, ""))));
    await(queue.add(
        job("BILL:1", print_kinds::bill, billDocument(order, settings, payments, false))));
    ASSERT_TRUE(eventually([&] { return printed("BILL:1"); }));
    // Still zero attempts means the kitchen job had not yet failed when the bill came out, so the
    // bill did not wait for the 1 s write limit of the other printer.
    EXPECT_EQ(stored("KOT:1")->attempts, 0);

    // The stalled job fails at the write limit; bytes may have reached the printer, so the next
    // copy says REPRINT.
    ASSERT_TRUE(eventually([&] { return stored("KOT:1")->attempts > 0; }));
    EXPECT_FALSE(printed("KOT:1"));
    EXPECT_TRUE(stored("KOT:1")->sentBefore);
    EXPECT_NE(stored("KOT:1")->lastError->find("did not take the job"), std::string::npos)
        << stored("KOT:1")->lastError.value_or("(none)");
}

TEST_F(PrinterSpoolTest, CopyAfterAConnectionClosedMidJobSaysReprint) {
    setUp({printerAt("Kitchen", kitchen, 58, {"kitchen"})});
    kitchen.setMode(VirtualPrinter::Mode::Drop);
    const PrintDocument ticket = kitchenTicketDocument(order, "Main Street");
    await(queue.add(job("KOT:1", print_kinds::kitchen, ticket)));
    await(queue.flush());
    EXPECT_FALSE(printed("KOT:1"));
    EXPECT_TRUE(stored("KOT:1")->sentBefore);

    // No flush follows: the retry timer sends the second copy. The dropped try is not in jobs(),
    // so the list holds that copy alone.
    kitchen.setMode(VirtualPrinter::Mode::Accept);
    ASSERT_TRUE(eventually([&] { return printed("KOT:1"); }));
    ASSERT_EQ(kitchen.jobs().size(), 1u);
    EXPECT_EQ(kitchen.jobs()[0], escposJob(ticket, 32, true, false));
    EXPECT_NE(sandbox::escposText(kitchen.jobs()[0]).find("* * *   R E P R I N T"),
              std::string::npos);
}

// A stop after the printer took a job and before it was marked printed: the next program
// prints it once more, marked REPRINT, and then never again.
TEST_F(PrinterSpoolTest, JobSentBeforeAStopPrintsOnceMoreAsReprint) {
    setUp({printerAt("Kitchen", kitchen, 80, {"kitchen"})});
    const PrintDocument ticket = kitchenTicketDocument(order, "Main Street");
    // Goes straight to the database, past the queue, so nothing is sent yet. With markSending the
    // row looks as it would after a stop in the middle of a job: sending has begun, but there is
    // no printed time.
    await(db->addPrintJob(job("KOT:1", print_kinds::kitchen, ticket)));
    await(db->markSending("KOT:1"));

    await(queue.flush());
    // The first flush prints the copy. The second must find nothing left, or the count below would
    // be two.
    await(queue.flush());
    ASSERT_EQ(kitchen.jobs().size(), 1u);
    EXPECT_EQ(kitchen.jobs()[0], escposJob(ticket, 48, true, false));
    EXPECT_TRUE(printed("KOT:1"));
}

TEST_F(PrinterSpoolTest, WaitingJobsMoveToAnotherPrinter) {
    // The spare printer takes only reports, so kitchen tickets can reach it through moveWaiting
    // alone.
    setUp({printerAt("Kitchen", kitchen, 80, {"kitchen"}),
           printerAt("Spare", counter, 58, {"report"})});
    kitchen.setMode(VirtualPrinter::Mode::Refuse);
    const PrintDocument ticket = kitchenTicketDocument(order, "Main Street");
    await(queue.add(job("KOT:1", print_kinds::kitchen, ticket)));
    await(queue.add(job("KOT:2", print_kinds::kitchen, ticket)));
    await(queue.flush());

    EXPECT_EQ(await(queue.moveWaiting("Kitchen", "Spare")), 2);
    ASSERT_TRUE(eventually([&] { return printed("KOT:2"); }));
    // The moved jobs are laid out for the new printer, 32 columns instead of 48. They carry no
    // reprint mark, since the refusing printer never took any of their bytes.
    EXPECT_EQ(counter.jobs(), std::vector<std::string>(2, escposJob(ticket, 32, false, false)));
    EXPECT_THROW(await(queue.moveWaiting("Spare", "Nowhere")), std::invalid_argument);
}

TEST_F(PrinterSpoolTest, WithoutPrintersJobsGoToTheFolderPrinter) {
    // No setUp call here, so no printer is configured. The job is printed by the time add returns,
    // without a flush.
    const PrintDocument ticket = kitchenTicketDocument(order, "Main Street");
    await(queue.add(job("KOT:1", print_kinds::kitchen, ticket)));
    EXPECT_TRUE(printed("KOT:1"));
    const QStringList files = QDir(folderPrinter.folder()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(bytesOf(QDir(folderPrinter.folder()).filePath(files[0]).toStdString()),
              plainText(ticket, 32));
    const std::vector<PrinterState> states = await(queue.states());
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].status, "folder");
    EXPECT_EQ(states[0].waiting, 0);
}

} // namespace
} // namespace brovana::test
