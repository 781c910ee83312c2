#pragma once

#include <QString>
#include <sys/types.h>

namespace brovana::test {

// A brovana-sandbox process on loopback with its data in a folder of the test's choosing, so
// that it can be stopped (the server is gone) and started again on the same port and data.
//
// Started with fork and exec rather than QProcess: Qt starts a process with clone(CLONE_VM), and
// ThreadSanitizer's bookkeeping for the child then runs in the test process's own memory and
// leaves the starting thread ignoring its synchronisation for good; a hand-over through that
// thread between two others would be reported as a race.
class SandboxProcess {
public:
    explicit SandboxProcess(QString dataDir);
    ~SandboxProcess();

    // Starts the server (on a free port the first time, on the same port later) and waits until
    // it listens; reset seeds fresh demo data. False when it did not come up.
    bool start(bool reset = false);
    void stop();
    QString origin() const { return m_origin; }
    qint64 processId() const { return m_pid; }

private:
    // The port the server's output names once it listens, or 0 while it does not yet.
    int listeningPort() const;

    QString m_dataDir;
    QString m_outputPath;
    QString m_origin;
    int m_port = 0;
    pid_t m_pid = 0;
};

} // namespace brovana::test
