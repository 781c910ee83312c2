#include "app_library.h"
#include "host_window.h"
#include "platform/secret_service_storage.h"
#include "platform/user_folders.h"

#include <QApplication>
#include <QLoggingCategory>
#include <cstdio>

Q_LOGGING_CATEGORY(lcHost, "brovana.host", QtWarningMsg)

int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("Brovana"));
    QApplication::setOrganizationName(QStringLiteral("Quendel"));
    QApplication::setApplicationVersion(QStringLiteral("1.1.0+20261203"));
    QApplication application(argc, argv);

    // Arguments for the application in UTF-8, without the program path.
    QByteArrayList arguments;
    const QStringList all = QApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.append(all.at(i).toUtf8());

    const auto secureStorage = brovana::makePlatformSecureStorage(brovana::StandardUserFolders());
    brovana::AppLibrary library(QApplication::applicationDirPath());
    QWidget* root = library.createRootView(arguments, *secureStorage);
    if (!root) {
        qCDebug(lcHost) << "libapp:" << library.errorString();
        std::fputs("Failed to create view controller.\n", stderr);
        return 1;
    }

    int exitCode = 0;
    {
        brovana::HostWindow window;
        window.openWindow(QStringLiteral("Brovana"), QPoint(10, 10), QSize(1280, 720));
        window.adoptContent(root);
        exitCode = QApplication::exec();
    }
    return exitCode;
}
