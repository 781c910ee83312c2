/*
 * Builds timestamped file paths and writes documents so that a file appears under its final name
 * only when complete. Every failing step throws through one shared lambda.
 */
#include "platform/document_files.h"

#include "core/api_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace brovana {

QString timestampedDocumentPath(const QString& folder, const QString& prefix, std::int64_t millis,
                                const QString& extension) {
    const QString name = prefix + QString::number(millis) + extension;
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

void writeDocument(const QString& path, QByteArrayView bytes) {
    const auto fail = [&path](const QString& reason) {
        throw ApiException(
            QStringLiteral("Could not write %1: %2").arg(path, reason).toStdString());
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("the folder %1 could not be created").arg(folder));
    // An exception before commit() destroys the QSaveFile, which discards the temporary file and
    // leaves the target alone.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    // A short write counts as a failure, as does the -1 that write() returns on an error.
    if (file.write(bytes.data(), bytes.size()) != bytes.size())
        fail(file.errorString());
    // commit() flushes the temporary file to disk before it takes the final name.
    if (!file.commit())
        fail(file.errorString());
}

} // namespace brovana
