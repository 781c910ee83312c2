/*
 * Checks the `export` command of brovanactl by running it against a live sandbox and reading the
 * CSV files it leaves. The fixture signs in once per test, and the commands that follow share that
 * terminal's data folder. What the files hold is compared with another source: the orders of the
 * `workspace` command, the output of the `report` command, or a wider export. The small CSV reader
 * here lets the tests compare columns by name instead of matching raw text.
 */
#include "core/json.h"
#include "core/records.h"
#include "ctl_process.h"
#include "sandbox_process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace brovana::test {
namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// brovanactl against the sandbox, with the data folder of one terminal, as support and scripts run
// it.
class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.start(true));
        const CtlRun signIn =
            run({"signin", "--email", "owner@sandbox.test", "--password-stdin"}, "owner-pass-1\n");
        ASSERT_EQ(signIn.status, 0) << signIn.err;
    }

    CtlRun run(const QStringList& arguments, const QByteArray& input = {}) {
        return runCtl(m_terminal.path(), m_sandbox.origin(), arguments, input);
    }

    // For commands that should succeed: a non-zero exit is reported with the error output, but the
    // test goes on, and output that is not JSON comes back as a discarded value.
    Json runJson(const QStringList& arguments) {
        const CtlRun result = run(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        return Json::parse(result.out, nullptr, false);
    }

    QString documents() const {
        return QDir(m_terminal.path()).filePath(QStringLiteral("documents"));
    }

    QTemporaryDir m_sandboxData;
    QTemporaryDir m_terminal;
    SandboxProcess m_sandbox{m_sandboxData.path()};
};

// The lines of a CSV text as written by the export: every cell quoted, quotes doubled, lines
// joined by CR LF.
std::vector<std::vector<std::string>> parseCsv(const QByteArray& csv) {
    // Starts with one line of one empty cell, so `back().back()` is valid from the first character
    // and `lines.front()` exists even for an empty text.
    std::vector<std::vector<std::string>> lines(1, std::vector<std::string>(1));
    bool quoted = false;
    for (qsizetype at = 0; at < csv.size(); ++at) {
        const char c = csv[at];
        // Only inside quotes is a pair of quotes one literal quote. Read as `"a""b","c"`, the
        // first quote opens the cell, the pair adds one quote, the next closes it and the comma
        // starts a new cell: `a"b` and `c`. Without the `quoted` test, the empty cell `""` would
        // be read as a quote character.
        if (quoted && c == '"' && at + 1 < csv.size() && csv[at + 1] == '"') {
            lines.back().back() += '"';
            ++at;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            lines.back().emplace_back();
        } else if (!quoted && c == '\r' && at + 1 < csv.size() && csv[at + 1] == '\n') {
            // The new line also begins with one empty cell, for the characters that follow.
            lines.emplace_back(1);
            ++at;
        } else {
            lines.back().back() += c;
        }
    }
    return lines;
}

// The values of the named column under the header line.
std::multiset<std::string> column(const QByteArray& csv, const std::string& name) {
    // A multiset ignores the order of the rows but keeps repeated values, so a row written twice
    // or left out shows up in a comparison.
    const auto lines = parseCsv(csv);
    const auto found = std::ranges::find(lines.front(), name);
    EXPECT_NE(found, lines.front().end()) << name;
    const auto index = std::size_t(found - lines.front().begin());
    std::multiset<std::string> values;
    for (std::size_t line = 1; line < lines.size(); ++line) {
        EXPECT_EQ(lines[line].size(), lines.front().size()) << "line " << line;
        // With an unknown column name `index` equals the header's length, and a row may be shorter
        // than the header; the check skips such rows, as the expectations above report a failure
        // without stopping.
        if (index < lines[line].size())
            values.insert(lines[line][index]);
    }
    return values;
}

TEST_F(ExportCommand, WritesThePagesRowsToTheDocumentsFolderAndSaysWhere) {
    const Json workspace = runJson({"workspace", "--outlet", "out-main"});
    std::multiset<std::string> listed;
    for (const Json& order : records(atPath(workspace, "db.orders")))
        // The orders page lists every order but the cancelled ones.
        if (order.value("status", "") != "Cancelled")
            listed.insert(label(order.value("id", Json())));
    // Without this, an empty workspace would match an empty export and the test would prove
    // nothing.
    ASSERT_FALSE(listed.empty());

    const Json printed = runJson({"export", "--outlet", "out-main", "--page", "orders"});
    ASSERT_TRUE(printed["path"].is_string()) << printed.dump();
    const QString path = QString::fromStdString(printed["path"].get<std::string>());
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(documents()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("Brovana-orders-")));
    EXPECT_EQ(printed["rows"], listed.size());

    const QByteArray csv = readFile(path);
    // Lines are joined, not ended, by CR LF: a header and three orders make four lines and three
    // separators, so the count equals the number of rows.
    EXPECT_EQ(csv.count("\r\n"), qsizetype(listed.size()));
    EXPECT_FALSE(csv.endsWith('\n'));
    EXPECT_EQ(column(csv, "id"), listed);
}

TEST_F(ExportCommand, AReportPageExportsWhatTheReportCommandComputes) {
    const Json workspace = runJson({"workspace", "--outlet", "out-main"});
    const QString db = QDir(m_terminal.path()).filePath(QStringLiteral("workspace.json"));
    QFile file(db);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(workspace.dump()));
    // Closing flushes the buffered text to disk before the report process opens the file.
    file.close();
    const QString reported = QDir(m_terminal.path()).filePath(QStringLiteral("report.csv"));
    const Json report = runJson({"report", "--db", db, "--id", "sales-by-day", "--csv", reported});
    ASSERT_FALSE(report["rows"].empty());

    const QString exported = QDir(m_terminal.path()).filePath(QStringLiteral("export.csv"));
    const Json printed = runJson(
        {"export", "--outlet", "out-main", "--page", "reports/sales-by-day", "--out", exported});
    EXPECT_EQ(printed["path"], exported.toStdString());
    EXPECT_EQ(printed["rows"], report["rows"].size());
    // Compared byte for byte, so the header, quoting, row order and line ends must agree as well
    // as the values.
    EXPECT_EQ(readFile(exported), readFile(reported));
}

TEST_F(ExportCommand, SearchAndStatusNarrowTheRowsAndNothingMatchingWritesNoFile) {
    const Json all = runJson({"export", "--outlet", "out-main", "--page", "orders", "--out",
                              QDir(m_terminal.path()).filePath(QStringLiteral("all.csv"))});
    const QByteArray csv = readFile(QString::fromStdString(all["path"].get<std::string>()));
    const auto statuses = column(csv, "status");
    ASSERT_FALSE(statuses.empty());
    // Taken from the full export, so the narrowed one has at least one row to find; `count` then
    // gives the exact number expected.
    const std::string status = *statuses.begin();

    const Json narrowed = runJson({"export", "--outlet", "out-main", "--page", "orders", "--status",
                                   QString::fromStdString(status), "--out",
                                   QDir(m_terminal.path()).filePath(QStringLiteral("one.csv"))});
    EXPECT_EQ(narrowed["rows"], statuses.count(status));

    const QString none = QDir(m_terminal.path()).filePath(QStringLiteral("none.csv"));
    // `runJson` expects exit code 0, so a search that matches nothing counts as success, with a
    // null path in place of a file name.
    const Json nothing = runJson({"export", "--outlet", "out-main", "--page", "orders", "--search",
                                  "no order holds this text", "--out", none});
    EXPECT_EQ(nothing["rows"], 0);
    EXPECT_TRUE(nothing["path"].is_null());
    EXPECT_FALSE(QFileInfo::exists(none));
}

TEST_F(ExportCommand, RefusalsAreErrorsAndWriteNothing) {
    // A file where the folder of --out should be.
    const QString blocker = QDir(m_terminal.path()).filePath(QStringLiteral("blocker"));
    // A regular file takes the folder's name, so `blocker/x.csv` cannot be created whatever the
    // permissions are.
    QFile block(blocker);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    struct Case {
        QStringList arguments;
        int status;
        const char* says;
    };
    // The first three are refused for their arguments with status 2; the last has valid arguments
    // and fails at writing the file, with status 3.
    const Case cases[] = {
        {{"export", "--outlet", "out-main", "--page", "no-such-page"}, 2, "not a page"},
        {{"export", "--outlet", "out-main", "--page", "platform/health"}, 2, "not an outlet page"},
        {{"export", "--page", "orders"}, 2, "--outlet"},
        {{"export", "--outlet", "out-main", "--page", "orders", "--out",
          QDir(blocker).filePath(QStringLiteral("x.csv"))},
         3,
         "Could not write"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.arguments.join(' ').toStdString());
        const CtlRun result = run(each.arguments);
        EXPECT_EQ(result.status, each.status);
        // Both streams are searched together, so the test does not fix which of them carries the
        // message.
        EXPECT_NE((result.out + result.err).find(each.says), std::string::npos)
            << result.out << result.err;
    }
    // The terminal's own folders (kitchen tickets) may be there; no CSV is.
    QDirIterator written(documents(), {QStringLiteral("*.csv")}, QDir::Files,
                         QDirIterator::Subdirectories);
    // The message is built only when the expectation fails, so `next()` is called only when there
    // is a file to name.
    EXPECT_FALSE(written.hasNext()) << written.next().toStdString();
}

} // namespace
} // namespace brovana::test
