#include "sandbox_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace brovana::test {

namespace {

// Ends the server and collects it; true when it had ended by itself already.
bool collect(pid_t pid, bool kill) {
    if (kill)
        ::kill(pid, SIGKILL);
    int status = 0;
    return ::waitpid(pid, &status, kill ? 0 : WNOHANG) == pid;
}

} // namespace

SandboxProcess::SandboxProcess(QString dataDir)
    : m_dataDir(std::move(dataDir))
    , m_outputPath(m_dataDir + QStringLiteral("/sandbox-output.txt")) {}

SandboxProcess::~SandboxProcess() {
    stop();
}

bool SandboxProcess::start(bool reset) {
    stop();
    std::vector<std::string> arguments = {BROVANA_SANDBOX_EXECUTABLE, "--port",
                                          std::to_string(m_port), "--data",
                                          m_dataDir.toStdString()};
    if (reset)
        arguments.emplace_back("--reset");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string outputPath = m_outputPath.toStdString();
    const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0)
        return false;
    const pid_t testProcess = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // Only async-signal-safe calls until exec. A test process that dies (a crash, a
        // sanitizer report) takes its sandbox with it: left behind, the sandbox would hold the
        // test's output (its standard error) open and keep its runner waiting.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != testProcess || ::dup2(output, STDOUT_FILENO) < 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output);
    if (m_pid < 0) {
        m_pid = 0;
        return false;
    }
    // Generous for a sanitizer build, which starts several times slower; a sandbox that exits
    // ends the wait at once.
    const QDeadlineTimer deadline(180000);
    while (!deadline.hasExpired()) {
        if (const int port = listeningPort()) {
            m_port = port;
            m_origin = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
            return true;
        }
        if (collect(m_pid, false)) {
            m_pid = 0;
            return false;
        }
        QThread::msleep(20);
    }
    stop();
    return false;
}

int SandboxProcess::listeningPort() const {
    static const QRegularExpression ready(QStringLiteral("listening on (http://[^\\s]+):(\\d+)"));
    QFile file(m_outputPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const auto match = ready.match(QString::fromUtf8(file.readAll()));
    return match.hasMatch() ? match.captured(2).toInt() : 0;
}

void SandboxProcess::stop() {
    if (m_pid == 0)
        return;
    collect(m_pid, true);
    m_pid = 0;
}

} // namespace brovana::test
