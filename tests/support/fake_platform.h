#pragma once

#include "platform/clock.h"
#include "platform/preference_store.h"
#include "platform/secure_random.h"
#include "platform/secure_storage.h"
#include "platform/user_folders.h"

#include <QTemporaryDir>
#include <map>
#include <mutex>

namespace brovana::test {

class MemoryPreferenceStore final : public PreferenceStore {
public:
    std::optional<std::string> string(std::string_view key) const override;
    void setString(std::string_view key, std::string_view value) override;
    void remove(std::string_view key) override;

    std::map<std::string, std::string, std::less<>> values;
};

// Secure storage in memory; set failReads/failWrites to make every call of that kind throw.
class MemorySecureStorage final : public SecureStorage {
public:
    std::optional<std::string> read(std::string_view name) override;
    void write(std::string_view name, std::string_view value) override;
    void remove(std::string_view name) override;

    std::map<std::string, std::string, std::less<>> entries;
    bool failReads = false;
    bool failWrites = false;

private:
    // The calls may come from the thread that writes offline copies.
    std::mutex m_mutex;
};

// Documents and application-support folders inside one temporary folder, removed afterwards.
class TempUserFolders final : public UserFolders {
public:
    TempUserFolders();
    QString documents() const override;
    QString applicationSupport() const override;
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(Instant start = fromEpochMillis(1'767'225'600'000)); // 2026-01-01T00:00Z
    Instant now() const override { return current; }
    void advance(std::chrono::microseconds by) { current += by; }

    Instant current;
};

// Bytes 0, 1, 2, ... continuing across calls, so generated ids are predictable and distinct.
class SequenceRandom final : public SecureRandom {
public:
    std::vector<std::uint8_t> bytes(std::size_t count) override;

private:
    std::uint8_t m_next = 0;
};

} // namespace brovana::test
