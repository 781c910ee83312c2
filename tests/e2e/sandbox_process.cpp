#include "sandbox_process.h"

#include <QRegularExpression>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace brovana::test {

SandboxProcess::SandboxProcess(QString dataDir)
    : m_dataDir(std::move(dataDir)) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test process that dies (a crash, a sanitizer report) takes its sandbox with it: left
    // behind, the sandbox would hold the test's output open and keep its runner waiting.
    const pid_t testProcess = ::getpid();
    m_process.setChildProcessModifier([testProcess] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != testProcess)
            ::_exit(1);
    });
}

SandboxProcess::~SandboxProcess() {
    stop();
}

bool SandboxProcess::start(bool reset) {
    QStringList arguments = {QStringLiteral("--port"), QString::number(m_port),
                             QStringLiteral("--data"), m_dataDir};
    if (reset)
        arguments << QStringLiteral("--reset");
    m_process.start(QStringLiteral(BROVANA_SANDBOX_EXECUTABLE), arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    static const QRegularExpression ready(QStringLiteral("listening on (http://[^\\s]+):(\\d+)"));
    QByteArray output;
    // Generous for a sanitizer build, which starts several times slower; a sandbox that exits
    // ends the wait at once.
    while (m_process.waitForReadyRead(180000)) {
        output += m_process.readAllStandardOutput();
        const auto match = ready.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_port = match.captured(2).toInt();
            m_origin = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
            return true;
        }
    }
    return false;
}

void SandboxProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

} // namespace brovana::test
