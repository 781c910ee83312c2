/*
 * Test doubles that keep preferences and secrets in memory and user folders in a temporary
 * directory, and give time and random bytes that a test can foresee. Secure storage takes a lock
 * for each call; the preferences do not, so threads must not share them while one writes.
 */
#include "support/fake_platform.h"

#include <QDir>

namespace brovana::test {

std::optional<std::string> MemoryPreferenceStore::string(std::string_view key) const {
    auto it = values.find(key);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void MemoryPreferenceStore::setString(std::string_view key, std::string_view value) {
    values.insert_or_assign(std::string(key), std::string(value));
}

void MemoryPreferenceStore::remove(std::string_view key) {
    if (auto it = values.find(key); it != values.end())
        values.erase(it);
}

std::optional<std::string> MemorySecureStorage::read(std::string_view name) {
    const std::lock_guard lock(m_mutex);
    // Tested before the lookup, so a failing read throws for absent names too.
    if (failReads)
        throw SecureStorageError("Secure storage could not be read.");
    auto it = entries.find(name);
    return it == entries.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void MemorySecureStorage::write(std::string_view name, std::string_view value) {
    const std::lock_guard lock(m_mutex);
    if (failWrites)
        throw SecureStorageError("Secure storage could not be written.");
    entries.insert_or_assign(std::string(name), std::string(value));
}

void MemorySecureStorage::remove(std::string_view name) {
    const std::lock_guard lock(m_mutex);
    // Removing counts as writing: with failWrites set it throws and the entry stays.
    if (failWrites)
        throw SecureStorageError("Secure storage could not be written.");
    if (auto it = entries.find(name); it != entries.end())
        entries.erase(it);
}

// Both folders exist from the start, so code under test can write to them at once.
TempUserFolders::TempUserFolders() {
    QDir(m_dir.path()).mkpath(QStringLiteral("documents"));
    QDir(m_dir.path()).mkpath(QStringLiteral("support"));
}

QString TempUserFolders::documents() const {
    return m_dir.path() + QStringLiteral("/documents");
}

QString TempUserFolders::applicationSupport() const {
    return m_dir.path() + QStringLiteral("/support");
}

FakeClock::FakeClock(Instant start)
    : current(start) {}

// Goes on counting where the last call stopped: if bytes(3) gives 1, 2, 3, then bytes(2) gives 4,
// 5.
std::vector<std::uint8_t> SequenceRandom::bytes(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    for (auto& b : out)
        b = m_next++;
    return out;
}

} // namespace brovana::test
