#include "sandbox_process.h"

#include <QRegularExpression>

namespace brovana::test {

SandboxProcess::SandboxProcess(QString dataDir)
    : m_dataDir(std::move(dataDir)) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
