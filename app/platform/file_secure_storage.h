#pragma once

#include "core/json.h"
#include "platform/secure_storage.h"

#include <QString>
#include <cstddef>
#include <mutex>
#include <optional>

namespace brovana {

// Secrets in one JSON file readable by its owner only (mode 0600), rewritten atomically.
// Used where no Secret Service answers, and by brovanactl --data-dir. A file that does not hold
// a JSON object is never read as empty: it is renamed to <file>.damaged-<ms> and the call that
// found it fails saying so; later calls start a new file.
class FileSecureStorage final : public SecureStorage {
public:
    explicit FileSecureStorage(QString filePath);

    std::optional<std::string> read(std::string_view name) override;
    void write(std::string_view name, std::string_view value) override;
    void remove(std::string_view name) override;

    const QString& filePath() const { return m_filePath; }

private:
    struct Loaded {
        Json entries;
        // Of the file's text; none when there was no file.
        std::optional<std::size_t> textHash;
    };

    Json& entries();
    void save();

    QString m_filePath;
    std::mutex m_mutex;
    std::optional<Loaded> m_loaded;
};

} // namespace brovana
