#include "app_library.h"
#include "host_platform.h"
#include "host_window.h"
#include "platform/secure_storage.h"
#include "platform/user_folders.h"
#include "start.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    const brovana::HostPlatform platform;
    QApplication::setApplicationName(QStringLiteral("Brovana"));
    QApplication::setOrganizationName(QStringLiteral("Quendel"));
    QApplication::setApplicationVersion(QStringLiteral(BROVANA_VERSION));
    // The desktop entry's name: desktops match the window to its entry and icon by it.
    QApplication::setDesktopFileName(QStringLiteral("app.brovana.Brovana"));
    QApplication application(argc, argv);

    const auto secureStorage = platform.secureStorage(brovana::StandardUserFolders());
    brovana::AppLibrary library(QApplication::applicationDirPath());
    const auto window =
        brovana::openMainWindow(library, platform.applicationArguments(), *secureStorage);
    if (!window) {
        std::fputs("Failed to create view controller.\n", stderr);
        return 1;
    }
    // Before the window shows (after its content's first frame).
    platform.followColourScheme(*window);
    return QApplication::exec();
}
