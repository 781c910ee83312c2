#include "app_library.h"
#include "host_window.h"
#include "platform/secret_service_storage.h"
#include "platform/user_folders.h"
#include "start.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("Brovana"));
    QApplication::setOrganizationName(QStringLiteral("Quendel"));
    QApplication::setApplicationVersion(QStringLiteral(BROVANA_VERSION));
    QApplication application(argc, argv);

    // Arguments for the application in UTF-8, without the program path.
    QByteArrayList arguments;
    const QStringList all = QApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.append(all.at(i).toUtf8());

    const auto secureStorage = brovana::makePlatformSecureStorage(brovana::StandardUserFolders());
    brovana::AppLibrary library(QApplication::applicationDirPath());
    const auto window = brovana::openMainWindow(library, arguments, *secureStorage);
    if (!window) {
        std::fputs("Failed to create view controller.\n", stderr);
        return 1;
    }
    return QApplication::exec();
}
