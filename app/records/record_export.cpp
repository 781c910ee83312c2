#include "records/record_export.h"

#include "core/api_exception.h"
#include "core/csv.h"

#include <QDir>
#include <QSaveFile>
#include <algorithm>
#include <string>

namespace brovana {

QString exportFileName(std::string_view pageId, std::int64_t epochMilliseconds) {
    std::string name(pageId);
    std::replace(name.begin(), name.end(), '/', '-');
    return QStringLiteral("Brovana-") + QString::fromStdString(name) + QLatin1Char('-') +
           QString::number(epochMilliseconds) + QStringLiteral(".csv");
}

ExportedFile writeCsvFile(const Json& records, const QString& path) {
    const std::string text = exportCsv(records);
    QSaveFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly) &&
        file.write(text.data(), qint64(text.size())) == qint64(text.size()) && file.commit();
    if (!written)
        throw ApiException("Could not save " + QDir::toNativeSeparators(path).toStdString() +
                           ": " + file.errorString().toStdString());
    return {path, records.is_array() ? records.size() : 0};
}

std::optional<ExportedFile> exportRecords(const Json& records, const QString& documentsFolder,
                                          std::string_view pageId,
                                          std::int64_t epochMilliseconds) {
    if (!records.is_array() || records.empty())
        return std::nullopt;
    if (documentsFolder.isEmpty())
        throw ApiException("Could not save the CSV file: the documents folder is not available.");
    const QString path = QDir::toNativeSeparators(
        QDir(documentsFolder).filePath(exportFileName(pageId, epochMilliseconds)));
    return writeCsvFile(records, path);
}

} // namespace brovana
