#include "platform/file_secure_storage.h"

#include "core/json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <algorithm>
#include <functional>
#include <memory>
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

// The file is hashed in blocks of this size, so that its text can be hashed as it is written.
constexpr std::size_t hashBlockSize = std::size_t(64) << 10;

class TextHash {
public:
    void addBlock(std::string_view block) {
        m_value = (m_value ^ std::hash<std::string_view>{}(block)) * 1099511628211u;
    }
    std::size_t value() const { return m_value; }

private:
    std::size_t m_value = 14695981039346656037u;
};

std::size_t hashOf(std::string_view text) {
    TextHash hash;
    for (std::size_t at = 0; at < text.size(); at += hashBlockSize)
        hash.addBlock(text.substr(at, hashBlockSize));
    return hash.value();
}

// Writes serialised entries to the file block by block as they come, hashing each block: the
// text of a large entry (an outlet's offline copy) is never built whole.
class HashingFileOutput final : public nlohmann::detail::output_adapter_protocol<char> {
public:
    explicit HashingFileOutput(QSaveFile& file)
        : m_file(file) {
        m_block.reserve(hashBlockSize);
    }

    void write_character(char c) override { write_characters(&c, 1); }

    void write_characters(const char* text, std::size_t length) override {
        while (length > 0) {
            const std::size_t taken = std::min(length, hashBlockSize - m_block.size());
            m_block.append(text, taken);
            text += taken;
            length -= taken;
            if (m_block.size() == hashBlockSize)
                writeBlock();
        }
    }

    // Writes what is left; answers the hash of the whole text.
    std::size_t finish() {
        if (!m_block.empty())
            writeBlock();
        return m_hash.value();
    }

private:
    void writeBlock() {
        m_hash.addBlock(m_block);
        m_file.write(m_block.data(), static_cast<qint64>(m_block.size()));
        m_block.clear();
    }

    QSaveFile& m_file;
    std::string m_block;
    TextHash m_hash;
};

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
    auto output = std::make_shared<HashingFileOutput>(file);
    nlohmann::detail::serializer<Json> serializer(output, ' ', Json::error_handler_t::strict);
    serializer.dump(entries, false, false, 0);
    const std::size_t hash = output->finish();
    if (!file.commit())
        throw SecureStorageError("Secure storage could not be written.");
    return hash;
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
    Json& entry = entries()[std::string(name)];
    // A new value of a text entry takes the old one's memory (an offline copy is large).
    if (entry.is_string())
        entry.get_ref<std::string&>().assign(value);
    else
        entry = std::string(value);
    save();
}

void FileSecureStorage::remove(std::string_view name) {
    const std::lock_guard lock(m_mutex);
    if (entries().erase(std::string(name)) > 0)
        save();
}

} // namespace brovana
