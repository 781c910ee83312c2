#include "platform/background_threads.h"
#include "platform/file_secure_storage.h"
#include "platform/secure_random.h"
#include "platform/settings_preference_store.h"
#include "support/fake_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace brovana;

TEST(FileSecureStorage, KeepsEntriesInAnOwnerOnlyFile) {
    test::TempUserFolders folders;
    const QString path = folders.applicationSupport() + "/secure-storage.json";
    {
        FileSecureStorage storage(path);
        EXPECT_FALSE(storage.read("tovik-session"));
        storage.write("tovik-session", "abc");
        storage.write("other", "x");
        storage.remove("other");
        storage.remove("never-written");
    }
    FileSecureStorage reopened(path);
    EXPECT_EQ(reopened.read("tovik-session"), "abc");
    EXPECT_FALSE(reopened.read("other"));
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0) << "group or others may read it";
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A damaged file is never read as empty (a missing database key would then be replaced, and the
// database it opens set aside): it is set aside, the read fails saying so, and later calls
// start a new file.
TEST(FileSecureStorage, DamagedFileIsSetAsideAndReported) {
    test::TempUserFolders folders;
    const QString path = folders.applicationSupport() + "/secure-storage.json";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    FileSecureStorage storage(path);
    try {
        storage.read("a");
        ADD_FAILURE() << "a damaged file was read";
    } catch (const SecureStorageError& error) {
        EXPECT_NE(std::string(error.what()).find("secure-storage.json.damaged-"), std::string::npos)
            << error.what();
    }
    const QStringList aside =
        QDir(folders.applicationSupport()).entryList({"secure-storage.json.damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folders.applicationSupport() + "/" + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{not json");
    EXPECT_FALSE(storage.read("a"));
    storage.write("a", "1");
    EXPECT_EQ(storage.read("a"), "1");
}

// Two programs share the file (the window and brovanactl): what one of them changed is what the
// other reads next, and a write of one keeps the other's entries.
TEST(FileSecureStorage, ChangesOfAnotherProgramAreReadAndKept) {
    test::TempUserFolders folders;
    const QString path = folders.applicationSupport() + "/secure-storage.json";
    const auto replaceFile = [&](const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    // Longer than the blocks the file is written and hashed in, and not a whole number of them.
    const std::string longValue = std::string(150000, 'x') + "\u00e9\"end";
    const struct {
        const char* what;
        std::function<void(FileSecureStorage& other)> change;
        std::optional<std::string> seen;
        bool othersKept;
    } changes[] = {
        {"an entry written", [](FileSecureStorage& other) { other.write("a", "2"); }, "2", true},
        {"a long entry written", [&](FileSecureStorage& other) { other.write("a", longValue); },
         longValue, true},
        {"an entry of the same length written",
         [](FileSecureStorage& other) { other.write("a", "3"); }, "3", true},
        {"the entry removed", [](FileSecureStorage& other) { other.remove("a"); }, std::nullopt,
         true},
        {"the file deleted", [&](FileSecureStorage&) { QFile::remove(path); }, std::nullopt, false},
        {"the file written in place",
         [&](FileSecureStorage&) { replaceFile(R"({"a":"9","b":"kept"})"); }, "9", true},
    };
    for (const auto& change : changes) {
        QFile::remove(path);
        FileSecureStorage mine(path);
        FileSecureStorage other(path);
        mine.write("a", "1");
        other.write("b", "kept");
        EXPECT_EQ(mine.read("a"), "1") << change.what;
        change.change(other);
        EXPECT_EQ(mine.read("a"), change.seen) << change.what;
        mine.write("c", "mine");
        FileSecureStorage reopened(path);
        EXPECT_EQ(reopened.read("b").has_value(), change.othersKept) << change.what;
        EXPECT_EQ(reopened.read("a"), change.seen) << change.what;
        EXPECT_EQ(reopened.read("c"), "mine") << change.what;
    }
}

constexpr const char* lastingPoolChild = "BROVANA_LASTING_POOL_CHILD";

// Run by the next test in a process of its own: a lasting pool made before OpenSSL was used,
// whose thread then used OpenSSL and is still alive when the process exits.
TEST(LastingThreadPool, ChildProcessUsingOpenSslOnItsThread) {
    if (qEnvironmentVariableIsEmpty(lastingPoolChild))
        GTEST_SKIP() << "run by ThreadsThatUsedOpenSslEndCleanlyWithTheProgram";
    static LastingThreadPool pool;
    std::atomic<bool> done = false;
    pool.start([&done] {
        OpenSslRandom().bytes(16);
        done = true;
    });
    while (!done)
        QThread::msleep(5);
    std::fflush(stdout);
    std::exit(0);
}

// The threads of a lasting pool end before OpenSSL frees the state of the threads that used it:
// otherwise that state was freed twice (or reported leaked) as the program ended, which the
// sanitizer runs report and which could crash the window program on exit.
TEST(LastingThreadPool, ThreadsThatUsedOpenSslEndCleanlyWithTheProgram) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(lastingPoolChild, QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(
        QStringLiteral("/proc/self/exe"),
        {QStringLiteral("--gtest_filter=LastingThreadPool.ChildProcessUsingOpenSslOnItsThread")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray errors = child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains("Sanitizer")) << errors.toStdString();
}

TEST(SettingsPreferenceStore, RoundTripsThroughAnIniFile) {
    test::TempUserFolders folders;
    const QString path = folders.root() + "/config/brovana.ini";
    SettingsPreferenceStore(path).setString("tovik-api-server", "https://a.example");
    SettingsPreferenceStore store(path);
    EXPECT_EQ(store.string("tovik-api-server"), "https://a.example");
    store.remove("tovik-api-server");
    EXPECT_FALSE(store.string("tovik-api-server"));
}

TEST(SecureRandom, HexIsLowerCaseAndTwoDigitsPerByte) {
    OpenSslRandom random;
    const std::string key = random.hex(id_sizes::idempotencyKey);
    EXPECT_EQ(key.size(), 48u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(key, random.hex(id_sizes::idempotencyKey));
    test::SequenceRandom sequence;
    EXPECT_EQ(sequence.hex(3), "000102");
}
