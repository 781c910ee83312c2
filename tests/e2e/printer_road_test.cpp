/*
 * Runs the brovanactl program as a separate process against a sandbox server and a virtual receipt
 * printer, and judges it by exit status, printed JSON, error text and the files the printer
 * writes. Every call is given the same terminal folder, so the sign-in, the added printer and
 * waiting tickets carry over from one call to the next. The setup signs in, reads the menu and
 * starts the printer; sales then go through the quote and order commands, and their tickets are
 * read back from the jobs folder in the order they were printed.
 */
#include "core/json.h"
#include "core/money.h"
#include "core/records.h"
#include "ctl_process.h"
#include "sandbox_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

// Text in double size as the virtual printer writes it: a space after every letter.
std::string spaced(const std::string& text) {
    // The first letter gets no space before it and the last none after it, while a space in the
    // text is spaced like a letter. So "KOT 7" becomes "K O T   7", with three spaces before the
    // 7.
    std::string out;
    for (char c : text)
        out += std::string(out.empty() ? "" : " ") + c;
    return out;
}

// brovanactl against the sandbox and the virtual receipt printer, as a terminal with one
// printer for kitchen tickets and bills.
class PrinterRoad : public ::testing::Test {
protected:
    // The order matters: the server must run before the sign-in, and the workspace is read as the
    // signed-in cashier. The menu is kept because sell() takes its first dish.
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.start(true));
        ASSERT_EQ(run({"signin", "--email", "cashier@sandbox.test", "--password-stdin"},
                      "cashier-pass-1\n")
                      .status,
                  0);
        const Json workspace = runJson({"workspace", "--outlet", "out-main"});
        m_menu = records(atPath(workspace, "db.menu"));
        ASSERT_FALSE(m_menu.empty());
        startPrinter();
    }

    // Waits for the killed printer to end, so it is gone before its jobs folder is deleted.
    void TearDown() override {
        m_printer.kill();
        m_printer.waitForFinished();
    }

    void startPrinter() {
        // Listening without a port number makes the system pick a free one. The probe is closed
        // again so that the printer can take that port.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        m_port = probe.serverPort();
        probe.close();
        // Joins both output streams, so the "listening" line is seen whichever of them it is
        // written to.
        m_printer.setProcessChannelMode(QProcess::MergedChannels);
        m_printer.start(QStringLiteral(BROVANA_PRINTER_EXECUTABLE),
                        {QStringLiteral("--port"), QString::number(m_port),
                         QStringLiteral("--folder"), jobsFolder()});
        // No ticket may be sent before the printer accepts connections, so this waits up to 10
        // seconds for its first output.
        ASSERT_TRUE(m_printer.waitForReadyRead(10000));
        ASSERT_TRUE(m_printer.readAll().contains("listening"));
    }

    CtlRun run(const QStringList& arguments, const QByteArray& input = {}) {
        return runCtl(m_terminal.path(), m_sandbox.origin(), arguments, input);
    }

    Json runJson(const QStringList& arguments, const QByteArray& input = {}) {
        const CtlRun result = run(arguments, input);
        // A failed command is reported with its error text, but the test goes on. The parser is
        // told not to throw, so output that is not JSON gives a discarded value.
        EXPECT_EQ(result.status, 0) << result.err;
        return Json::parse(result.out, nullptr, false);
    }

    // Places an order for two of the first dish, paid in cash; its id.
    std::string sell() {
        // The same draft is quoted and then ordered, and the quoted total is both the expected
        // total and the cash paid. It works with the server stopped too; the id returned then
        // starts with "OFF-".
        const Json draft = {{"items", Json::array({{{"productId", m_menu[0]["id"]}, {"qty", 2}}})},
                            {"type", "Takeaway"}};
        // The "-" stands for standard input, which is where the draft is passed.
        const Json quote = runJson({"quote", "--outlet", "out-main", "--draft", "-"},
                                   QByteArray::fromStdString(draft.dump()));
        const double total = number(quote.value("total", Json()));
        const Json data = {
            {"draft", draft},
            {"expectedTotal", total},
            {"payments",
             Json::array({{{"method", "cash"}, {"reference", ""}, {"amount", total}}})}};
        const Json acknowledgement =
            runJson({"command", "--outlet", "out-main", "--name", "order.create", "--data", "-"},
                    QByteArray::fromStdString(data.dump()));
        return label(atPath(acknowledgement, "result.orderId"));
    }

    // Lies inside the terminal's temporary folder, so the jobs are deleted along with it.
    QString jobsFolder() const { return QDir(m_terminal.path()).filePath(QStringLiteral("jobs")); }

    // The text of every job the printer took, oldest first.
    std::vector<std::string> printedTexts() const {
        std::vector<std::string> texts;
        const QDir folder(jobsFolder());
        // Sorted by file name, which is what puts the jobs in the order they were printed. Tests
        // index into this list, so the order is part of the result.
        for (const QString& name :
             folder.entryList({QStringLiteral("job-*.txt")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            texts.push_back(file.readAll().toStdString());
        }
        return texts;
    }

    void setPrinterMode(const char* mode) {
        // Truncating drops the former mode, so the file holds just the new word. It is closed
        // before the pause so that the printer can read the full text; the pause covers about
        // three of its reads.
        QFile file(QDir(jobsFolder()).filePath(QStringLiteral("mode")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(mode);
        file.close();
        // The printer reads its mode five times a second.
        QThread::msleep(600);
    }

    // The folders come before the processes that use them, so they are created earlier and removed
    // later. The sandbox also takes its path from m_sandboxData right here, which needs that
    // member to exist already.
    QTemporaryDir m_sandboxData;
    QTemporaryDir m_terminal;
    SandboxProcess m_sandbox{m_sandboxData.path()};
    QProcess m_printer;
    quint16 m_port = 0;
    Json m_menu;
};

// Each case pairs the arguments with the message they must produce. They cover a wrong value, a
// name or order that does not exist, and an option outside its fixed choices.
TEST_F(PrinterRoad, BadPrinterInputExitsWithStatusTwo) {
    const std::pair<QStringList, std::string> cases[] = {
        {{"printer", "add", "--name", "Kitchen", "--connection", "http://printer"},
         "A printer connection is tcp://HOST[:PORT], file:PATH or folder:PATH."},
        {{"printer", "add", "--name", "Kitchen", "--connection", "tcp://printer:99999"},
         "The printer port must be a number from 1 to 65535."},
        {{"printer", "add", "--name", "Kitchen", "--connection", "tcp://printer", "--width", "76"},
         "The paper width is 58 or 80 (millimetres)."},
        {{"printer", "remove", "--name", "Nowhere"}, "There is no printer named \"Nowhere\"."},
        {{"print", "--outlet", "out-main", "--order", "NO-SUCH-ORDER", "--kind", "bill"},
         "There is no order NO-SUCH-ORDER in outlet out-main."},
        {{"print", "--outlet", "out-main", "--order", "x", "--kind", "receipt"},
         "--kind must be bill or kitchen"},
        {{"print", "--outlet", "out-main", "--report", "end-of-week"},
         "--report must be end-of-day"},
        {{"print", "--outlet", "out-main", "--report", "end-of-day", "--printer", "Nowhere"},
         "There is no printer named \"Nowhere\"."},
    };
    for (const auto& [arguments, message] : cases) {
        const CtlRun result = run(arguments);
        // The message is printed as the label, so a failure shows which case it was.
        EXPECT_EQ(result.status, 2) << message;
        EXPECT_NE(result.err.find("brovanactl: " + message), std::string::npos) << result.err;
    }
    // No add succeeded, yet one entry is expected, so a terminal without an added printer does not
    // have an empty list.
    EXPECT_EQ(runJson({"printers"}).size(), 1u);
}

// An online and an offline sale each print one kitchen ticket with their dish; a bill prints the
// order's total; a printer that refused for a while prints every waiting ticket once, in order.
TEST_F(PrinterRoad, TicketsAndBillsReachTheVirtualPrinter) {
    // No width is given, so the 80 checked below is the default.
    const Json added = runJson({"printer", "add", "--name", "Counter", "--connection",
                                QStringLiteral("tcp://127.0.0.1:%1").arg(m_port), "--jobs",
                                "kitchen,bill", "--drawer"});
    EXPECT_EQ(added["status"], "ready");
    EXPECT_EQ(added["width"], 80);
    EXPECT_EQ(added["jobs"], Json::array({"kitchen", "bill"}));
    // Must be set before the first sale, since both sales below are expected to print a ticket.
    runJson({"kitchen-tickets", "--when", "every-order"});
    const std::string dish = label(m_menu[0]["name"]);

    const std::string online = sell();
    ASSERT_FALSE(online.empty());
    // The server is away for just this one sale, whose ticket must print all the same.
    m_sandbox.stop();
    const std::string offline = sell();
    ASSERT_TRUE(offline.starts_with("OFF-")) << offline;
    ASSERT_TRUE(m_sandbox.start());

    std::vector<std::string> texts = printedTexts();
    ASSERT_EQ(texts.size(), 2u);
    // The first job belongs to the online sale and the second to the offline one. Both sell two of
    // the dish, so for a dish called Tea the line searched for is "2   x   T e a".
    for (const auto& [text, id] : {std::pair{texts[0], online}, std::pair{texts[1], offline}}) {
        EXPECT_NE(text.find(spaced("KOT " + id)), std::string::npos) << text;
        EXPECT_NE(text.find(spaced("2 x " + dish)), std::string::npos) << text;
    }
    EXPECT_NE(texts[1].find("(taken offline)"), std::string::npos);

    // "Print bill": the bill's total is the order's.
    const Json bill = runJson({"print", "--outlet", "out-main", "--order",
                               QString::fromStdString(online), "--kind", "bill"});
    EXPECT_EQ(bill["printer"], "Counter");
    EXPECT_EQ(bill["status"], "printed");
    Json order;
    for (const Json& row :
         records(atPath(runJson({"workspace", "--outlet", "out-main"}), "db.orders")))
        if (label(row["id"]) == online)
            order = row;
    // Stays null if the workspace has no such order, which this catches before the total is read.
    ASSERT_TRUE(order.is_object());
    texts = printedTexts();
    ASSERT_EQ(texts.size(), 3u);
    // The asterisks stand before TOTAL and after the amount, so searching for the amount with them
    // attached does not match the same sum printed plainly elsewhere.
    const std::string total = formatMoney("INR", number(order["total"]));
    EXPECT_NE(texts[2].find("**TOTAL"), std::string::npos) << texts[2];
    EXPECT_NE(texts[2].find(total + "**"), std::string::npos) << total << "\n" << texts[2];
    // The drawer opens for cash payments, not for a bill asked for later.
    EXPECT_EQ(texts[2].find("[drawer]"), std::string::npos) << texts[2];
    // Asked again: a copy that says so.
    const Json again = runJson({"print", "--outlet", "out-main", "--order",
                                QString::fromStdString(online), "--kind", "bill"});
    EXPECT_EQ(again["status"], "printed");
    // The newest job is the second bill, the fourth file so far.
    EXPECT_NE(printedTexts().back().find("R E P R I N T"), std::string::npos);

    // Refused for a while: the sales go on, the tickets wait, then print once each, in order.
    setPrinterMode("refuse");
    // runJson checks the exit status, so these sales also show that a refusing printer does not
    // make an order fail.
    const std::string first = sell();
    const std::string second = sell();
    const Json printers = runJson({"printers"});
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0]["status"], "unreachable");
    // Both tickets are kept, one for each sale made while the printer refused.
    EXPECT_EQ(printers[0]["waiting"], 2);
    setPrinterMode("accept");
    EXPECT_EQ(runJson({"print", "--flush"}), (Json{{"printed", 2}, {"waiting", 0}}));
    texts = printedTexts();
    // Two tickets, the bill, its copy and the two late tickets make six, so the refused attempts
    // must not have left files of their own.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_NE(texts[4].find(spaced("KOT " + first)), std::string::npos) << texts[4];
    EXPECT_NE(texts[5].find(spaced("KOT " + second)), std::string::npos) << texts[5];
    // A ticket that printed late is still a first print and must not be marked as a copy.
    for (std::size_t i = 4; i < 6; ++i)
        EXPECT_EQ(texts[i].find("R E P R I N T"), std::string::npos) << texts[i];
    // Flushing again finds nothing waiting and prints nothing, so the count stays at six.
    EXPECT_EQ(runJson({"print", "--flush"}), (Json{{"printed", 0}, {"waiting", 0}}));
    EXPECT_EQ(printedTexts().size(), 6u);
}

} // namespace
} // namespace brovana::test
