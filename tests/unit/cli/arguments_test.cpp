#include "cli/arguments.h"
#include "cli/command_table.h"
#include "cli/runner.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>
#include <sstream>

using namespace brovana::cli;

TEST(CliArguments, GlobalOptionsAnywhereAndCommandOptions) {
    const Invocation invocation =
        parseArguments({"--server", "http://127.0.0.1:8080", "report", "--data-dir", "/tmp/d",
                        "--db", "w.json", "--id", "summary", "--from", "2025-03-01"},
                       commands());
    EXPECT_EQ(invocation.command, "report");
    EXPECT_EQ(invocation.global.server, "http://127.0.0.1:8080");
    EXPECT_EQ(invocation.global.dataDir, "/tmp/d");
    EXPECT_EQ(invocation.options.size(), 3u);
    EXPECT_EQ(invocation.option("db"), "w.json");
    EXPECT_EQ(invocation.option("until"), std::nullopt);
    EXPECT_EQ(invocation.required("id"), "summary");
}

TEST(CliArguments, UsageErrorsExitWithStatusTwoAndAUsageLine) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "Missing command"},
        {{"--server", "http://x"}, "Missing command"},
        {{"frobnicate"}, "Unknown command: frobnicate"},
        {{"report", "--db", "w.json", "--id"}, "Missing value for --id"},
        {{"report", "--db", "--id", "x"}, "Missing value for --db"},
        {{"report", "--db", "a", "--db", "b", "--id", "x"}, "--db is given more than once"},
        {{"report", "--db", "a", "--id", "x", "--colour", "red"},
         "Unknown option for report: --colour"},
        {{"report", "--id", "x"}, "Missing --db"},
        {{"report", "extra", "--db", "a", "--id", "x"}, "Unexpected argument: extra"},
        {{"report", "--db", "a", "--id", "x", "--from", "2025-02-30"},
         "--from must be a date written YYYY-MM-DD"},
        {{"report", "--db", "a", "--id", "x", "--until", "1/3/2025"},
         "--until must be a date written YYYY-MM-DD"},
    };
    for (const auto& [arguments, message] : cases) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(QCoro::waitFor(runCli(arguments, out, err)), exit_codes::usage) << message;
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find("brovanactl: " + message + "\n"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("\nusage: brovanactl [--data-dir DIR] [--server URL] "),
                  std::string::npos)
            << err.str();
    }
}

TEST(CliArguments, CommandsOfTwoWords) {
    const Invocation add = parseArguments({"printer", "add", "--name", "Kitchen", "--connection",
                                           "tcp://10.0.0.9", "--drawer", "--width", "58"},
                                          commands());
    EXPECT_EQ(add.command, "printer add");
    EXPECT_EQ(add.option("drawer"), "");
    EXPECT_EQ(add.option("width"), "58");
    EXPECT_EQ(parseArguments({"printer", "remove", "--name", "Kitchen"}, commands()).command,
              "printer remove");

    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"printer"}, "Unknown command: printer"},
        {{"printer", "jam"}, "Unexpected argument: jam"},
        {{"printer", "add", "--name", "K"}, "Missing --connection"},
        {{"printer", "add", "--name", "K", "--connection", "http://k"},
         "A printer connection is tcp://HOST[:PORT], file:PATH or folder:PATH."},
        {{"printer", "add", "--name", "K", "--connection", "tcp://k", "--jobs", "kitchen,bar"},
         "Printer jobs are a list of kitchen, bill and report, such as kitchen,bill."},
        {{"print", "--outlet", "o"}, "Give one of --order, --report or --flush"},
        {{"print", "--flush", "--order", "1"}, "Give one of --order, --report or --flush"},
        {{"print", "--order", "1", "--kind", "bill"}, "Missing --outlet"},
        {{"print", "--outlet", "o", "--report", "end-of-day", "--date", "18-12-2026"},
         "--date must be a date written YYYY-MM-DD"},
        {{"kitchen-tickets", "--when", "sometimes"},
         "--when must be offline-orders or every-order"},
    };
    for (const auto& [arguments, message] : cases) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(QCoro::waitFor(runCli(arguments, out, err)), exit_codes::usage) << message;
        EXPECT_NE(err.str().find("brovanactl: " + message + "\n"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("usage: brovanactl"), std::string::npos) << err.str();
    }
}
