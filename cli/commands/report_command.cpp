/*
 * Runs a report over a workspace held in a JSON file, without opening a client. The collections
 * are loaded first, the report is computed from them, and the answer pairs its rows with their
 * column names. The same rows can also go to a CSV file. Trouble with either file is raised as an
 * ApiException that names the path.
 */
#include "cli/command_table.h"
#include "cli/commands/date_option.h"
#include "core/api_exception.h"
#include "core/csv.h"
#include "reports/restaurant_report.h"

#include <QFile>
#include <QSaveFile>

namespace brovana::cli {

namespace {

// The workspace collections: the file's object, or its "db" member when it is a whole
// workspace envelope.
Json readCollections(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ApiException("Could not read " + path + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    // With exceptions turned off, bad JSON comes back as a discarded value, so the error can name
    // the file.
    Json document = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded())
        throw ApiException(path + " is not valid JSON.");
    if (!document.is_object())
        throw ApiException(path + " does not hold a workspace object.");
    const auto db = document.find("db");
    // A "db" member that is not an object is ignored and the whole document is used. The member is
    // moved out because the document is about to be destroyed.
    if (db != document.end() && db->is_object())
        return std::move(*db);
    return document;
}

// Replaces the file only once the whole text is written.
void writeText(const std::string& path, const std::string& text) {
    // QSaveFile writes to a temporary file until commit. The && chain stops at the first failure,
    // so a short write is not committed and an existing file stays as it was.
    QSaveFile file(QString::fromStdString(path));
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(text.data(), static_cast<qint64>(text.size())) ==
                             static_cast<qint64>(text.size()) &&
                         file.commit();
    if (!written)
        throw ApiException("Could not write " + path + ": " + file.errorString().toStdString());
}

QCoro::Task<Document> runReport(const Invocation& invocation) {
    const auto from = dateOption(invocation, "from");
    const auto until = dateOption(invocation, "until");
    const Json collections = readCollections(invocation.required("db"));
    Json rows = restaurantReport(collections, invocation.required("id"), from, until);

    // The columns are the keys of the first row; with no rows the list is empty.
    Json columns = Json::array();
    if (!rows.empty())
        for (const auto& [column, value] : rows.front().items())
            columns.push_back(column);
    // Like the export of the report page, an empty report writes no file.
    if (const auto csvPath = invocation.option("csv"); csvPath && !rows.empty())
        writeText(*csvPath, exportCsv(rows));
    co_return Json{{"columns", std::move(columns)}, {"rows", std::move(rows)}};
}

} // namespace

Command reportCommand() {
    return {"report",
            "report --db FILE --id ID [--from YYYY-MM-DD] [--until YYYY-MM-DD] [--csv FILE]",
            {"db", "id"},
            {"from", "until", "csv"},
            runReport};
}

} // namespace brovana::cli
