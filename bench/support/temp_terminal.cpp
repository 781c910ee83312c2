#include "temp_terminal.h"

#include <QCoro/QCoroTask>
#include <QDir>

namespace brovana::bench {

TempTerminal::TempTerminal(const std::string& server)
    : folders(dir.filePath("documents"), dir.filePath("support"))
    , preferences(dir.filePath("config/Brovana.conf"))
    , secureStorage(dir.filePath("support/secure-storage.json")) {
    QDir().mkpath(dir.filePath("support"));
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
