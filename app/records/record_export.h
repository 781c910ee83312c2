#pragma once

#include "records/row_list.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brovana {

// A CSV file that was written and the number of records in it.
struct ExportedFile {
    QString path;
    std::size_t rows = 0;
};

// Writes the CSV of the records (exportCsv) to `path` as UTF-8 (writeDocument: the folder is
// made when missing, the file replaced only once the whole text is on disk). Throws ApiException
// with the reason when it cannot be written.
ExportedFile writeCsvFile(const RowList& records, const QString& path);

// The record export of a page: writes the CSV of the records into the documents folder as
// "Brovana-" + the page id with every "/" made "-" + "-" + the milliseconds + ".csv". Nothing is
// written for an empty list (none is returned). Throws ApiException with the reason when the folder
// is unknown or the file cannot be written.
std::optional<ExportedFile> exportRecords(const RowList& records, const QString& documentsFolder,
                                          std::string_view pageId, std::int64_t epochMilliseconds);

} // namespace brovana
