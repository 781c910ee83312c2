#pragma once

#include "core/json.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace brovana::soak {

// How a run of brovanactl is cut short: not at all, by SIGKILL just before its Nth write or sync
// of a database or ticket file (so inside a commit, or between a ticket and its mark), or by
// SIGKILL after some milliseconds.
struct KillPlan {
    enum class Kind { none, atWrite, afterDelay };
    Kind kind = Kind::none;
    long value = 0;
};

struct RunResult {
    bool killed = false;
    // The process died of something other than the planned kill, or did not end in time.
    bool crashed = false;
    // The exit status; after a crash, the signal that ended the process.
    int exitCode = -1;
    // The document printed on standard output; null when there is none.
    Json output;
    // Writes and syncs of database and ticket files, counted in a run that ended by itself.
    long writes = 0;
    std::string errorOutput;

    bool succeeded() const { return !killed && !crashed && exitCode == 0; }
    // The failure text of the printed document, else of standard error.
    std::string failure() const;
};

// brovanactl over one data folder and one server, with the kill shim preloaded.
class Terminal {
public:
    Terminal(QString program, QString killShim, QString dataDir, QString server, QString workDir);

    void start(const QStringList& arguments, const KillPlan& plan, const QByteArray& input = {});
    RunResult finish();
    RunResult run(const QStringList& arguments, const KillPlan& plan = {},
                  const QByteArray& input = {});

private:
    QString m_program;
    QString m_killShim;
    QString m_dataDir;
    QString m_server;
    QString m_countFile;
    QProcess m_process;
    KillPlan m_plan;
    QElapsedTimer m_started;
};

} // namespace brovana::soak
