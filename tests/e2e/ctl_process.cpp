/*
 * Runs brovanactl as a child process to its end and hands back its exit code with both output
 * streams as text.
 */
#include "ctl_process.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace brovana::test {

CtlRun runCtl(const QString& dataDir, const QString& origin, const QStringList& arguments,
              const QByteArray& input) {
    QProcess process;
    process.start(
        QStringLiteral(BROVANA_CTL_EXECUTABLE),
        QStringList{QStringLiteral("--data-dir"), dataDir, QStringLiteral("--server"), origin} +
            arguments);
    EXPECT_TRUE(process.waitForStarted(10000));
    process.write(input);
    // Ends the standard input, even when `input` is empty, so that a command reading it to the end
    // does not wait.
    process.closeWriteChannel();
    // Generous for a sanitizer build; a normal run ends in seconds.
    EXPECT_TRUE(process.waitForFinished(300000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

} // namespace brovana::test
