/*
 * Turns a page's records into a CSV document: exportRecords decides whether there is anything to
 * write and under which name, and writeCsvFile serialises the rows and hands the bytes to
 * writeDocument.
 */
#include "records/record_export.h"

#include "core/api_exception.h"
#include "core/csv.h"
#include "platform/document_files.h"

#include <algorithm>
#include <string>

namespace brovana {

ExportedFile writeCsvFile(const RowList& records, const QString& path) {
    const std::string text = exportCsv(records.records());
    writeDocument(path, QByteArrayView(text.data(), qsizetype(text.size())));
    return {path, records.size()};
}

std::optional<ExportedFile> exportRecords(const RowList& records, const QString& documentsFolder,
                                          std::string_view pageId, std::int64_t epochMilliseconds) {
    // Tested before the folder, so an empty list gives no error even when the documents folder is
    // unknown.
    if (records.empty())
        return std::nullopt;
    if (documentsFolder.isEmpty())
        throw ApiException("Could not save the CSV file: the documents folder is not available.");
    std::string name(pageId);
    // A "/" left in the name would be read as a folder; "platform/tasks/timesheets" gives the
    // prefix "Brovana-platform-tasks-timesheets-".
    std::replace(name.begin(), name.end(), '/', '-');
    const QString prefix = QStringLiteral("Brovana-") + QString::fromStdString(name) + u'-';
    return writeCsvFile(records, timestampedDocumentPath(documentsFolder, prefix, epochMilliseconds,
                                                         QStringLiteral(".csv")));
}

} // namespace brovana
