#pragma once

#include <QObject>
#include <QTcpServer>
#include <string>
#include <vector>

class QTcpSocket;

namespace brovana::sandbox {

// A receipt printer on 127.0.0.1 for tests and for trying Brovana: it reads each connection's
// ESC/POS job, answers its status query, and keeps the job. Its mode can make it refuse
// connections, stall (accept and never read) or drop a connection in the middle of a job.
class VirtualPrinter final : public QObject {
    Q_OBJECT
public:
    enum class Mode { Accept, Refuse, Stall, Drop };

    explicit VirtualPrinter(QObject* parent = nullptr);
    ~VirtualPrinter() override;

    // Listens on 127.0.0.1 (port 0: a free one); false when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    // Refuse stops listening (connections are refused) until another mode listens again.
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }

    // The bytes of every job taken, oldest first.
    const std::vector<std::string>& jobs() const { return m_jobs; }
    // How many connections were accepted.
    int connections() const { return m_connections; }

signals:
    void jobTaken(int index);

private:
    void accept();
    void read(QTcpSocket* socket);

    QTcpServer m_server;
    quint16 m_port = 0;
    Mode m_mode = Mode::Accept;
    std::vector<std::string> m_jobs;
    int m_connections = 0;
};

} // namespace brovana::sandbox
