#include "platform/file_secure_storage.h"

#include "core/json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <functional>
#include <string_view>

namespace brovana {

namespace {

Q_LOGGING_CATEGORY(logStorage, "brovana.platform.storage", QtWarningMsg)

// The file's text; none when there is no file.
std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw SecureStorageError("Secure storage could not be read.");
    return file.readAll();
}

std::size_t hashOf(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

Json decodeEntries(const QString& path, const QByteArray& text) {
    Json entries = Json::parse(text.begin(), text.end(), nullptr, false);
    if (entries.is_object())
        return entries;
    // Read as empty, a damaged file would lose the database key: it is kept aside instead, and
    // the caller learns of it.
    const QString aside =
        path + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QFile::rename(path, aside))
        throw SecureStorageError("Secure storage is damaged and could not be set aside.");
    qCWarning(logStorage) << "damaged secure storage set aside as" << aside;
    throw SecureStorageError("Secure storage was damaged; it was set aside as " +
                             QFileInfo(aside).fileName().toStdString() + ".");
}

// Answers the hash of the text written.
std::size_t writeEntries(const QString& path, const Json& entries) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw SecureStorageError("Secure storage could not be written.");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = entries.dump();
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit())
        throw SecureStorageError("Secure storage could not be written.");
    return hashOf(text);
}

} // namespace

FileSecureStorage::FileSecureStorage(QString filePath)
    : m_filePath(std::move(filePath)) {}

Json& FileSecureStorage::entries() {
    const std::optional<QByteArray> text = readFile(m_filePath);
    std::optional<std::size_t> textHash;
    if (text)
        textHash = hashOf(std::string_view(text->constData(), std::size_t(text->size())));
    if (!m_loaded || m_loaded->textHash != textHash) {
        m_loaded.reset();
        Json entries = text ? decodeEntries(m_filePath, *text) : Json::object();
        m_loaded = Loaded{std::move(entries), textHash};
    }
    return m_loaded->entries;
}

void FileSecureStorage::save() {
    try {
        m_loaded->textHash = writeEntries(m_filePath, m_loaded->entries);
    } catch (...) {
        m_loaded.reset();
        throw;
    }
}

std::optional<std::string> FileSecureStorage::read(std::string_view name) {
    const std::lock_guard lock(m_mutex);
    const Json& stored = entries();
    auto it = stored.find(std::string(name));
    if (it == stored.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

void FileSecureStorage::write(std::string_view name, std::string_view value) {
    const std::lock_guard lock(m_mutex);
    entries()[std::string(name)] = std::string(value);
    save();
}

void FileSecureStorage::remove(std::string_view name) {
    const std::lock_guard lock(m_mutex);
    if (entries().erase(std::string(name)) > 0)
        save();
}

} // namespace brovana
