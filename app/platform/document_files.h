#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace brovana {

// The path of a new file in `folder` named prefix + milliseconds since 1970 + extension
// ("Brovana-backup-1767225600000.json"), written with this platform's separator.
QString timestampedDocumentPath(const QString& folder, const QString& prefix, std::int64_t millis,
                                const QString& extension);

// Writes `bytes` as the whole content of `path` through a temporary file that replaces it only
// once everything is written and flushed to disk; the folder is created when missing. Throws
// ApiException with the failure's text; a failed write leaves any earlier file as it was.
void writeDocument(const QString& path, QByteArrayView bytes);

} // namespace brovana
