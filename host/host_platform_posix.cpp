/*
 * Supplies the platform services from Qt and the secret service storage; no system resource is
 * held during the run.
 */
#include "host_platform.h"
#include "platform/secret_service_storage.h"

#include <QCoreApplication>

namespace brovana {

struct HostPlatform::Resources {};

// m_resources stays null here, but unique_ptr still needs Resources complete where the destructor
// is defined.
HostPlatform::HostPlatform() = default;
HostPlatform::~HostPlatform() = default;

QByteArrayList HostPlatform::applicationArguments() const {
    // Qt gives this list only once the application object exists.
    QByteArrayList arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.append(all.at(i).toUtf8());
    return arguments;
}

std::unique_ptr<SecureStorage> HostPlatform::secureStorage(const UserFolders& folders) const {
    return makePlatformSecureStorage(folders);
}

// The desktop draws the window frame in its own theme.
void HostPlatform::followColourScheme(QWidget&) const {}

} // namespace brovana
