// brovanactl backup and restore against a real sandbox, as a nightly script would run them.
#include "core/json.h"
#include "sandbox_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

// `status` stays -1 until a run fills it in; `out` is the standard output parsed as JSON.
struct CtlRun {
    int status = -1;
    Json out;
};

class BackupCommands : public ::testing::Test {
protected:
    // Each `ctl()` call is a new process, so the later commands depend on the sign-in kept in the
    // data folder they share. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(sandbox.start(true));
        const CtlRun signedIn =
            ctl({"signin", "--email", "admin@sandbox.test", "--password-stdin"}, "admin-pass-1\n");
        ASSERT_EQ(signedIn.status, 0);
    }

    CtlRun ctl(QStringList arguments, const QByteArray& input = {}) {
        QProcess process;
        process.start(QStringLiteral(BROVANA_CTL_EXECUTABLE),
                      QStringList{"--data-dir", data.path(), "--server", sandbox.origin()} +
                          arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        process.write(input);
        // Sends end of input, so a command that reads its standard input to the end does not wait
        // for more.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        // Parsing without exceptions turns output that is not JSON into a discarded value, so the
        // exit code still reaches the test.
        return {process.exitCode(),
                Json::parse(process.readAllStandardOutput().toStdString(), nullptr, false)};
    }

    QStringList documents(const QString& pattern) const {
        return QDir(data.filePath("documents")).entryList({pattern}, QDir::Files);
    }

    // Declared before `sandbox`, which takes its path, and destroyed after it.
    QTemporaryDir sandboxData;
    SandboxProcess sandbox{sandboxData.path()};
    QTemporaryDir data;
};

TEST_F(BackupCommands, NightlyBackupAndRestoreThroughThePageChecks) {
    const CtlRun saved = ctl({"backup"});
    ASSERT_EQ(saved.status, 0) << saved.out.dump();
    const QString path = QString::fromStdString(saved.out["path"].get<std::string>());
    // `value(0)` is an empty string when no file matches, so a missing backup fails the comparison
    // instead of reading past the list.
    EXPECT_EQ(QDir::fromNativeSeparators(path),
              data.filePath("documents/" + documents("Brovana-backup-*.json").value(0)));
    EXPECT_EQ(QFileInfo(path).size(), saved.out["bytes"].get<qint64>());

    const QString nightly = data.filePath("nightly.json");
    const CtlRun named = ctl({"backup", "--out", nightly});
    ASSERT_EQ(named.status, 0);
    EXPECT_EQ(named.out["path"], QDir::toNativeSeparators(nightly).toStdString());
    QFile file(nightly);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json snapshot = Json::parse(file.readAll().toStdString());
    ASSERT_EQ(snapshot["version"], 1);

    // Refusals are the page's messages, and nothing is written or sent.
    const CtlRun lower = ctl({"restore", "--file", nightly, "--confirm", "restore"});
    EXPECT_EQ(lower.status, 3);
    EXPECT_EQ(lower.out["error"], "Type RESTORE to confirm.");
    Json incomplete = snapshot;
    // One member is removed from a good backup and the confirmation below is spelled correctly, so
    // only the incomplete file can cause the refusal.
    incomplete.erase("sessions");
    const QString broken = data.filePath("broken.json");
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(incomplete.dump()));
    out.close();
    const CtlRun refused = ctl({"restore", "--file", broken, "--confirm", "RESTORE"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.out["error"], "Choose a complete server backup.");
    // Checked before the successful restore, which makes such a copy itself; after it, the one
    // copy expected shows that neither refusal left any.
    EXPECT_TRUE(documents("Brovana-before-restore-*").isEmpty());

    const CtlRun restored = ctl({"restore", "--file", nightly, "--confirm", "RESTORE"});
    ASSERT_EQ(restored.status, 0) << restored.out.dump();
    const QStringList copies = documents("Brovana-before-restore-*.json");
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(restored.out["beforeRestore"],
              QDir::toNativeSeparators(data.filePath("documents/" + copies[0])).toStdString());
    // The counts reported by the restore are compared with the lengths of the lists in the file it
    // was given.
    EXPECT_EQ(restored.out["outlets"], snapshot["outlets"].size());
    EXPECT_EQ(restored.out["accounts"], snapshot["users"].size());
}

} // namespace
} // namespace brovana::test
