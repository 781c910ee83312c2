#pragma once

#include <QByteArrayList>
#include <memory>

class QWidget;

namespace brovana {
class SecureStorage;
class UserFolders;

// What the program takes from the operating system it runs on (host_platform_<system>.cpp).
// Made first and kept for the whole run: on Windows it attaches to the console and holds COM.
class HostPlatform {
public:
    HostPlatform();
    ~HostPlatform();
    HostPlatform(const HostPlatform&) = delete;
    HostPlatform& operator=(const HostPlatform&) = delete;

    // The command-line arguments for the application in UTF-8, without the program path.
    QByteArrayList applicationArguments() const;
    // Where the application keeps its secrets.
    std::unique_ptr<SecureStorage> secureStorage(const UserFolders& folders) const;
    // Makes the window's frame follow the system's colour scheme.
    void followColourScheme(QWidget& window) const;

private:
    struct Resources;
    std::unique_ptr<Resources> m_resources;
};

} // namespace brovana
