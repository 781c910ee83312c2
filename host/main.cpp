#include "app_library.h"
#include "host_platform.h"
#include "host_window.h"
#include "platform/secure_storage.h"
#include "platform/user_folders.h"

#include <QApplication>
#include <QLoggingCategory>
#include <cstdio>

Q_LOGGING_CATEGORY(lcHost, "brovana.host", QtWarningMsg)

int main(int argc, char** argv) {
    const brovana::HostPlatform platform;
    QApplication::setApplicationName(QStringLiteral("Brovana"));
    QApplication::setOrganizationName(QStringLiteral("Quendel"));
    QApplication::setApplicationVersion(QStringLiteral("1.1.0+20261203"));
    // The desktop entry's name: desktops match the window to its entry and icon by it.
    QApplication::setDesktopFileName(QStringLiteral("app.brovana.Brovana"));
    QApplication application(argc, argv);

    const auto secureStorage = platform.secureStorage(brovana::StandardUserFolders());
    brovana::AppLibrary library(QApplication::applicationDirPath());
    QWidget* root = library.createRootView(platform.applicationArguments(), *secureStorage);
    if (!root) {
        qCDebug(lcHost) << "libapp:" << library.errorString();
        std::fputs("Failed to create view controller.\n", stderr);
        return 1;
    }

    int exitCode = 0;
    {
        brovana::HostWindow window;
        window.openWindow(QStringLiteral("Brovana"), QPoint(10, 10), QSize(1280, 720));
        platform.followColourScheme(window);
        window.adoptContent(root);
        exitCode = QApplication::exec();
    }
    return exitCode;
}
