/*
 * Runs brovanactl as a child process, one run at a time, and tells apart a run that ended by
 * itself, one killed as planned and one that crashed. start() must come before finish(), which
 * relies on the plan, the timer and the process it left. The count file links the shim to
 * finish().
 */
#include "terminal.h"

#include <QFile>
#include <QProcessEnvironment>

namespace brovana::soak {

namespace {

// No brovanactl run of the soak takes this long unless it hangs.
constexpr int runLimitMs = 180000;

} // namespace

// {"error": "closed"} gives "closed"; an error that is not a string gives the whole document.
std::string RunResult::failure() const {
    if (output.is_object() && output.contains("error"))
        return output["error"].is_string() ? output["error"].get<std::string>() : output.dump();
    return errorOutput;
}

Terminal::Terminal(QString program, QString killShim, QString dataDir, QString server,
                   QString workDir)
    : m_program(std::move(program))
    , m_killShim(std::move(killShim))
    , m_dataDir(std::move(dataDir))
    , m_server(std::move(server))
    , m_countFile(workDir + QStringLiteral("/writes")) {}

void Terminal::start(const QStringList& arguments, const KillPlan& plan, const QByteArray& input) {
    m_plan = plan;
    // Otherwise a run that dies early would be judged by the count or the "killed" of the run
    // before.
    QFile::remove(m_countFile);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), m_killShim);
    // A sanitizer build wants its runtime first; the shim only forwards calls.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    environment.insert(QStringLiteral("BROVANA_SOAK_COUNT_FILE"), m_countFile);
    // Removed for other plans, so that a value inherited from the soak's own environment cannot
    // kill the run.
    if (plan.kind == KillPlan::Kind::atWrite)
        environment.insert(QStringLiteral("BROVANA_SOAK_KILL_AT"), QString::number(plan.value));
    else
        environment.remove(QStringLiteral("BROVANA_SOAK_KILL_AT"));
    m_process.setProcessEnvironment(environment);
    m_process.start(m_program, QStringList{QStringLiteral("--data-dir"), m_dataDir,
                                           QStringLiteral("--server"), m_server} +
                                   arguments);
    m_started.start();
    m_process.waitForStarted(10000);
    if (!input.isEmpty())
        m_process.write(input);
    // Ends standard input, so a program that reads to the end does not wait forever.
    m_process.closeWriteChannel();
}

RunResult Terminal::finish() {
    RunResult result;
    if (m_plan.kind == KillPlan::Kind::afterDelay) {
        // The delay runs from the start: of 500 ms with 120 gone, 380 are left. It must not go
        // below zero, as -1 makes waitForFinished() wait without limit.
        const qint64 left = std::max<qint64>(0, m_plan.value - m_started.elapsed());
        if (!m_process.waitForFinished(static_cast<int>(left)) &&
            m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            result.killed = true;
        }
    }
    // Also waits for a process killed just above, since kill() returns before it has ended.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(runLimitMs)) {
        m_process.kill();
        m_process.waitForFinished(10000);
        result.crashed = !result.killed;
    }
    QFile count(m_countFile);
    const QByteArray counted = count.open(QIODevice::ReadOnly) ? count.readAll().trimmed() : "";
    if (m_process.exitStatus() == QProcess::CrashExit && !result.killed) {
        // The shim leaves "killed" behind when the planned kill was its own.
        result.killed = counted.startsWith("killed");
        result.crashed = !result.killed;
    }
    // After a crash, the number of the signal.
    result.exitCode = m_process.exitCode();
    if (!result.killed && !result.crashed)
        result.writes = counted.toLong();
    const QByteArray out = m_process.readAllStandardOutput();
    result.output = Json::parse(out.begin(), out.end(), nullptr, false);
    if (result.output.is_discarded())
        result.output = nullptr;
    result.errorOutput = m_process.readAllStandardError().trimmed().toStdString();
    return result;
}

RunResult Terminal::run(const QStringList& arguments, const KillPlan& plan,
                        const QByteArray& input) {
    start(arguments, plan, input);
    return finish();
}

} // namespace brovana::soak
