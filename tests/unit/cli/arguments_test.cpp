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
