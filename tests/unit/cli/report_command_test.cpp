#include "cli/runner.h"
#include "core/json.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sstream>

using namespace brovana;
using namespace brovana::cli;

namespace {

const Json workspaceDb = {
    {"orders",
     {{{"id", "o1"},
       {"invoiceId", "=HYPERLINK(\"x\")"},
       {"createdAt", "2025-03-01T12:00:00Z"},
       {"status", "Completed"},
       {"total", 105.5},
       {"paidAmount", 100}},
      {{"id", "o2"},
       {"invoiceId", "INV-2"},
       {"createdAt", "2025-03-03T12:00:00Z"},
       {"status", "Completed"},
       {"total", 40},
       {"paidAmount", 40}}}},
};

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun run(std::vector<std::string> arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = QCoro::waitFor(runCli(std::move(arguments), out, err));
    return {status, out.str(), err.str()};
}

class ReportCommand : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::string path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    std::string write(const char* name, const std::string& content) const {
        QFile file(QString::fromStdString(path(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), static_cast<qint64>(content.size()));
        return path(name);
    }

    std::string read(const std::string& file) const {
        QFile f(QString::fromStdString(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ReportCommand, PrintsColumnsAndRowsAndWritesTheCsv) {
    const std::string db = write("db.json", workspaceDb.dump());
    const std::string csv = path("report.csv");
    const CliRun result =
        run({"report", "--db", db, "--id", "unpaid-orders", "--from", "2025-03-01", "--until",
             "2025-03-02", "--csv", csv, "--server", "http://ignored"});
    ASSERT_EQ(result.status, exit_codes::success) << result.err;
    const Json printed = Json::parse(result.out);
    EXPECT_EQ(printed["columns"].front(), "Invoice");
    EXPECT_EQ(printed["columns"].back(), "Balance");
    ASSERT_EQ(printed["rows"].size(), 1u);
    EXPECT_EQ(printed["rows"][0]["Balance"], 5.5);

    EXPECT_EQ(read(csv),
              "\"Invoice\",\"Order\",\"Date\",\"Customer\",\"Type\",\"Status\",\"Payment\","
              "\"Subtotal\",\"Discount\",\"Tax\",\"Total\",\"Collected\",\"Refunded\","
              "\"Balance\"\r\n"
              "\"'=HYPERLINK(\"\"x\"\")\",\"o1\",\"2025-03-01\",\"\",\"\",\"Completed\",\"\","
              "\"\",\"\",\"0\",\"105.5\",\"100\",\"0\",\"5.5\"");
}

TEST_F(ReportCommand, AcceptsAWholeWorkspaceEnvelope) {
    const std::string envelope =
        write("envelope.json", Json{{"outletId", "x"}, {"db", workspaceDb}}.dump());
    const CliRun result = run({"report", "--db", envelope, "--id", "summary"});
    ASSERT_EQ(result.status, exit_codes::success) << result.err;
    EXPECT_EQ(Json::parse(result.out)["rows"][0]["Orders"], 2);
}

TEST_F(ReportCommand, FailuresPrintAnErrorDocument) {
    const std::string db = write("db.json", workspaceDb.dump());
    const std::string csvInOldFolder = path("missing-folder/report.csv");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"report", "--db", path("absent.json"), "--id", "summary"}, "Could not read "},
        {{"report", "--db", write("broken.json", "{\"orders\": ["), "--id", "summary"},
         "is not valid JSON."},
        {{"report", "--db", write("list.json", "[]"), "--id", "summary"},
         "does not hold a workspace object."},
        {{"report", "--db", db, "--id", "nope"}, "Unknown report: nope"},
        {{"report", "--db", db, "--id", "summary", "--csv", csvInOldFolder}, "Could not write "},
    };
    for (const auto& [arguments, message] : cases) {
        const CliRun result = run(arguments);
        EXPECT_EQ(result.status, exit_codes::failure) << message;
        const Json error = Json::parse(result.out);
        EXPECT_NE(error["error"].get<std::string>().find(message), std::string::npos) << result.out;
        EXPECT_EQ(error["statusCode"], nullptr);
        EXPECT_EQ(error["connectivityFailure"], false);
        EXPECT_EQ(result.err, "brovanactl: " + error["error"].get<std::string>() + "\n");
    }
}

TEST_F(ReportCommand, EmptyReportWritesNoCsv) {
    const std::string db = write("db.json", workspaceDb.dump());
    const std::string csv = path("empty.csv");
    const CliRun result = run({"report", "--db", db, "--id", "discounts", "--csv", csv});
    ASSERT_EQ(result.status, exit_codes::success);
    EXPECT_EQ(Json::parse(result.out), Json({{"columns", Json::array()}, {"rows", Json::array()}}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(csv)));
}

TEST_F(ReportCommand, TheProgramRunsTheCommandAndExits) {
    const std::string db = write("db.json", workspaceDb.dump());
    const QString program = QCoreApplication::applicationDirPath() + "/brovanactl";
    QProcess process;
    process.start(program, {"report", "--db", QString::fromStdString(db), "--id", "sales-by-day"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), exit_codes::success);
    EXPECT_EQ(Json::parse(process.readAllStandardOutput().toStdString())["rows"].size(), 2u);

    process.start(program, {"report"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), exit_codes::usage);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}
