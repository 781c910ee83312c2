#include "platform/file_secure_storage.h"

#include "core/json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

namespace brovana {

namespace {

Q_LOGGING_CATEGORY(logStorage, "brovana.platform.storage", QtWarningMsg)

Json load(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return Json::object();
    if (!file.open(QIODevice::ReadOnly))
        throw SecureStorageError("Secure storage could not be read.");
    Json entries = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (entries.is_object())
        return entries;
    // Read as empty, a damaged file would lose the database key: it is kept aside instead, and
    // the caller learns of it.
    file.close();
    const QString aside =
        path + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QFile::rename(path, aside))
        throw SecureStorageError("Secure storage is damaged and could not be set aside.");
    qCWarning(logStorage) << "damaged secure storage set aside as" << aside;
    throw SecureStorageError("Secure storage was damaged; it was set aside as " +
                             QFileInfo(aside).fileName().toStdString() + ".");
}

void save(const QString& path, const Json& entries) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw SecureStorageError("Secure storage could not be written.");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = entries.dump();
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit())
        throw SecureStorageError("Secure storage could not be written.");
}

} // namespace

FileSecureStorage::FileSecureStorage(QString filePath)
    : m_filePath(std::move(filePath)) {}

std::optional<std::string> FileSecureStorage::read(std::string_view name) {
    const Json entries = load(m_filePath);
    auto it = entries.find(std::string(name));
    if (it == entries.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

void FileSecureStorage::write(std::string_view name, std::string_view value) {
    Json entries = load(m_filePath);
    entries[std::string(name)] = std::string(value);
    save(m_filePath, entries);
}

void FileSecureStorage::remove(std::string_view name) {
    Json entries = load(m_filePath);
    if (entries.erase(std::string(name)) > 0)
        save(m_filePath, entries);
}

} // namespace brovana
