/*
 * Hands out two folder paths and creates the folder on each request, so one deleted while the
 * program runs is made again at the next call.
 */
#include "platform/user_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace brovana {

namespace {
// mkpath makes missing parent folders too and leaves an existing folder as it is.
QString ensured(const QString& path) {
    QDir().mkpath(path);
    return path;
}
} // namespace

// The generic data location is shared by all of the user's programs, hence the subfolder.
StandardUserFolders::StandardUserFolders()
    : StandardUserFolders(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                              QStringLiteral("/Brovana")) {}

StandardUserFolders::StandardUserFolders(QString documents, QString applicationSupport)
    : m_documents(std::move(documents))
    , m_applicationSupport(std::move(applicationSupport)) {}

QString StandardUserFolders::documents() const {
    return ensured(m_documents);
}

QString StandardUserFolders::applicationSupport() const {
    return ensured(m_applicationSupport);
}

} // namespace brovana
