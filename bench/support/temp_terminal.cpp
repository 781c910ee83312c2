/*
 * Opens an offline-first API over file-backed services in one folder, connects it to the server,
 * and closes it on destruction.
 */
#include "temp_terminal.h"

#include <QCoro/QCoroTask>
#include <QDir>

namespace brovana::bench {

// Members initialise in declaration order, so dir exists before root reads its path, and api,
// declared last, is destroyed before the services it was opened with.
TempTerminal::TempTerminal(const std::string& server, const QString& rootPath)
    : root(rootPath.isEmpty() ? dir.path() : rootPath)
    , folders(QDir(root).filePath("documents"), QDir(root).filePath("support"))
    , preferences(QDir(root).filePath("config/Brovana.conf"))
    , secureStorage(QDir(root).filePath("support/secure-storage.json")) {
    QDir().mkpath(QDir(root).filePath("support"));
    api = QCoro::waitFor(OfflineFirstApi::open(OfflineServices{
        .preferences = preferences,
        .secureStorage = secureStorage,
        .folders = folders,
        .clock = clock,
        .random = random,
        .defaultServer = server,
    }));
    QCoro::waitFor(api->connectToAppServer());
}

TempTerminal::~TempTerminal() {
    api->close();
}

} // namespace brovana::bench
