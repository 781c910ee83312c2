// The entry of libapp that the host program calls: prepares the local database engine and
// returns the application's root view.
#include "shell/entry_point.h"
#include "shell/tovik_app.h"

#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <sqlcipher/sqlite3.h>

Q_LOGGING_CATEGORY(lcApp, "brovana.app", QtWarningMsg)

namespace {

// Loads the SQLite engine once: an in-memory database opened and closed again.
bool loadDatabaseEngine() {
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open(":memory:", &db) == SQLITE_OK;
    sqlite3_close(db);
    return opened;
}

} // namespace

extern "C" __attribute__((visibility("default"))) QWidget*
brovana_create_root_view(const BrovanaEntryArguments* arguments) {
    if (!arguments || !arguments->secureStorage)
        return nullptr;
    try {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Brovana"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        if (!loadDatabaseEngine())
            qCWarning(lcApp) << "the SQLite engine could not open an in-memory database";
        return new brovana::TovikApp(*arguments->secureStorage);
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "the root view could not be created:" << e.what();
        return nullptr;
    }
}
