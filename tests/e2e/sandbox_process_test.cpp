#include "sandbox_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace brovana::test {
namespace {

constexpr const char* abandonedDataVariable = "BROVANA_ABANDONED_SANDBOX_DATA";

// Alive, and not only a zombie left for its new parent to reap.
bool running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    const qsizetype state = fields.lastIndexOf(')') + 2;
    return state < fields.size() && fields[state] != 'Z';
}

// Run by SandboxProcess.EndsWithTheTestProcessThatStartedIt in a test process of its own: starts
// a sandbox, names it and ends at once, as a crash or a sanitizer report ends a test process.
TEST(SandboxProcess, StartedByATestProcessThatDies) {
    const QString dataDir = qEnvironmentVariable(abandonedDataVariable);
    if (dataDir.isEmpty())
        GTEST_SKIP() << "a helper of SandboxProcess.EndsWithTheTestProcessThatStartedIt";
    auto* sandbox = new SandboxProcess(dataDir);
    ASSERT_TRUE(sandbox->start(true));
    std::printf("sandbox %lld\n", static_cast<long long>(sandbox->processId()));
    std::fflush(stdout);
    std::_Exit(3);
}

// A sandbox outliving its test process would keep the test's output open, and so its runner
// waiting for it to the end of its time limit.
TEST(SandboxProcess, EndsWithTheTestProcessThatStartedIt) {
    QTemporaryDir data;
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(abandonedDataVariable), data.path());
    helper.setProcessEnvironment(environment);
    helper.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=SandboxProcess.StartedByATestProcessThatDies")});
    ASSERT_TRUE(helper.waitForFinished(300000));
    const QString output = QString::fromLocal8Bit(helper.readAllStandardOutput());
    qint64 sandboxPid = 0;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("sandbox ")))
            sandboxPid = line.mid(8).toLongLong();
    }
    ASSERT_GT(sandboxPid, 0) << output.toStdString();
    EXPECT_EQ(helper.exitCode(), 3);

    QDeadlineTimer ended(30000);
    while (running(sandboxPid) && !ended.hasExpired())
        QThread::msleep(50);
    const bool leftRunning = running(sandboxPid);
    if (leftRunning)
        ::kill(static_cast<pid_t>(sandboxPid), SIGKILL);
    EXPECT_FALSE(leftRunning);
}

} // namespace
} // namespace brovana::test
