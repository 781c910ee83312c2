/*
 * Keeps each secret as one item of the Secret Service, which write, read and remove find by its
 * "name" attribute under one shared schema. Each of these calls blocks its thread until libsecret
 * answers, and an error it reports is turned into a SecureStorageError. The factory at the end
 * checks once whether the service is registered and otherwise returns the file-based storage.
 */
#include "platform/secret_service_storage.h"

// glib names a member "signals", which Qt defines as a macro: include it before any Qt header.
// clang-format off
#include <libsecret/secret.h>
// clang-format on

#include "platform/file_secure_storage.h"
#include "platform/user_folders.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace brovana {

namespace {

// The flags leave matching on the schema's own name switched on, so changing that string would
// make items already stored unfindable. The entry with a null name ends the attribute list.
const SecretSchema* schema() {
    static const SecretSchema s = {
        "app.brovana.Secret",
        SECRET_SCHEMA_NONE,
        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &s;
}

// Takes over the error: it is freed before the throw, and only the fixed message travels on.
void throwOn(GError* error, const char* message) {
    if (!error)
        return;
    g_error_free(error);
    throw SecureStorageError(message);
}

} // namespace

bool SecretServiceStorage::available() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

std::optional<std::string> SecretServiceStorage::read(std::string_view name) {
    GError* error = nullptr;
    const std::string key(name);
    gchar* value =
        secret_password_lookup_sync(schema(), nullptr, &error, "name", key.c_str(), nullptr);
    // The error has to be looked at first: a null value without one just means that there is no
    // such item.
    throwOn(error, "Secure storage could not be read.");
    if (!value)
        return std::nullopt;
    // Copied before the free, which wipes libsecret's buffer.
    std::string result(value);
    secret_password_free(value);
    return result;
}

void SecretServiceStorage::write(std::string_view name, std::string_view value) {
    GError* error = nullptr;
    const std::string key(name);
    const std::string secret(value);
    // Only a label for people browsing the keyring; lookups go by the attribute.
    const std::string title = "Brovana " + key;
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, title.c_str(), secret.c_str(),
                               nullptr, &error, "name", key.c_str(), nullptr);
    throwOn(error, "Secure storage could not be written.");
}

void SecretServiceStorage::remove(std::string_view name) {
    GError* error = nullptr;
    const std::string key(name);
    // Clearing a name that is not stored sets no error, so removing it twice is fine.
    secret_password_clear_sync(schema(), nullptr, &error, "name", key.c_str(), nullptr);
    throwOn(error, "Secure storage could not be written.");
}

std::unique_ptr<SecureStorage> makePlatformSecureStorage(const UserFolders& folders) {
    if (SecretServiceStorage::available())
        return std::make_unique<SecretServiceStorage>();
    return std::make_unique<FileSecureStorage>(folders.applicationSupport() +
                                               QStringLiteral("/secure-storage.json"));
}

} // namespace brovana
