/*
 * Supplies the platform services on Windows by joining the console, COM, command line, DPAPI and
 * title bar helpers. The object must be made and destroyed on the same thread, because its COM
 * apartment belongs to that thread.
 */
#include "com_apartment.h"
#include "command_line.h"
#include "console.h"
#include "dpapi_secure_storage.h"
#include "host_platform.h"
#include "platform/user_folders.h"
#include "title_bar_theme.h"

#include <QDir>
#include <QWidget>

namespace brovana {

struct HostPlatform::Resources {
    ComApartment com;
};

HostPlatform::HostPlatform() {
    attachToConsole();
    m_resources = std::make_unique<Resources>();
}

HostPlatform::~HostPlatform() = default;

QByteArrayList HostPlatform::applicationArguments() const {
    QByteArrayList arguments;
    // Read from the system's command line, so this does not depend on argv or the application
    // object.
    for (const std::string& argument : processArguments())
        arguments.append(QByteArray::fromStdString(argument));
    return arguments;
}

std::unique_ptr<SecureStorage> HostPlatform::secureStorage(const UserFolders& folders) const {
    const QString folder =
        QDir(folders.applicationSupport()).filePath(QStringLiteral("secure-storage"));
    // The storage appends file names with a backslash, so the folder is given in native form too.
    return std::make_unique<DpapiSecureStorage>(QDir::toNativeSeparators(folder).toStdWString());
}

void HostPlatform::followColourScheme(QWidget& window) const {
    // winId() creates the native window if there is none yet, so this works before the window is
    // shown.
    followTitleBarTheme(reinterpret_cast<HWND>(window.winId()));
}

} // namespace brovana
