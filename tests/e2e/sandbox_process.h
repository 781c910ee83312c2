#pragma once

#include <QProcess>
#include <QString>

namespace brovana::test {

// A brovana-sandbox process on loopback with its data in a folder of the test's choosing, so
// that it can be stopped (the server is gone) and started again on the same port and data.
class SandboxProcess {
public:
    explicit SandboxProcess(QString dataDir);
    ~SandboxProcess();

    // Starts the server (on a free port the first time, on the same port later) and waits until
    // it listens; reset seeds fresh demo data. False when it did not come up.
    bool start(bool reset = false);
    void stop();
    QString origin() const { return m_origin; }
    qint64 processId() const { return m_process.processId(); }

private:
    QString m_dataDir;
    QString m_origin;
    int m_port = 0;
    QProcess m_process;
};

} // namespace brovana::test
