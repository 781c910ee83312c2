/*
 * Sends one job over TCP and reports success only when the printer has answered. connect must
 * succeed before send is called, and send closes the connection whatever the result. Both return
 * nothing on success and a readable reason on failure, after aborting the socket.
 */
#include "offline/printer_link.h"

#include <QCoroAbstractSocket>
#include <QElapsedTimer>

namespace brovana {

NetworkPrinterLink::NetworkPrinterLink(PrintLimits limits)
    : m_limits(limits) {}

NetworkPrinterLink::~NetworkPrinterLink() {
    m_socket.abort();
}

QCoro::Task<std::optional<std::string>> NetworkPrinterLink::connect(std::string host,
                                                                    std::uint16_t port) {
    const QString hostName = QString::fromStdString(host);
    const bool connected = co_await qCoro(m_socket).connectToHost(
        hostName, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol, m_limits.connect);
    if (connected)
        co_return std::nullopt;
    // Read before abort, which resets the state: a socket still trying means the limit ran out, an
    // unconnected one means an error.
    const bool timedOut = m_socket.state() != QAbstractSocket::UnconnectedState;
    m_socket.abort();
    if (timedOut)
        co_return "The printer did not answer within " + std::to_string(m_limits.connect.count()) +
            " ms.";
    co_return "The printer could not be reached: " + m_socket.errorString().toStdString();
}

QCoro::Task<std::optional<std::string>> NetworkPrinterLink::send(std::string job) {
    QElapsedTimer elapsed;
    elapsed.start();
    // What remains of the limit shared by all waits, at least 1 ms: after 9990 of 10000 ms it
    // gives 10, after 10050 still 1.
    const auto left = [&] {
        return std::max(std::chrono::milliseconds(1),
                        m_limits.write - std::chrono::milliseconds(elapsed.elapsed()));
    };
    // A full count only means that Qt has queued the bytes, which is why the answer is awaited
    // below.
    if (m_socket.write(job.data(), static_cast<qint64>(job.size())) !=
        static_cast<qint64>(job.size())) {
        m_socket.abort();
        co_return "The printer connection broke: " + m_socket.errorString().toStdString();
    }
    // The status answer comes only after the printer has read the job.
    while (m_socket.bytesAvailable() == 0) {
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            m_socket.abort();
            co_return std::string("The printer closed the connection before it took the job.");
        }
        if (elapsed.elapsed() >= m_limits.write.count() ||
            !co_await qCoro(m_socket).waitForReadyRead(left())) {
            // An answer that arrived just as the wait ended still counts as success.
            if (m_socket.bytesAvailable() > 0)
                break;
            const bool closed = m_socket.state() != QAbstractSocket::ConnectedState;
            m_socket.abort();
            if (closed)
                co_return std::string("The printer closed the connection before it took the job.");
            co_return "The printer did not take the job within " +
                std::to_string(m_limits.write.count()) + " ms.";
        }
    }
    m_socket.disconnectFromHost();
    // The job is already taken, so a slow close is given at most a second and cannot turn success
    // into failure.
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        co_await qCoro(m_socket).waitForDisconnected(
            std::min(left(), std::chrono::milliseconds(1000)));
    m_socket.abort();
    co_return std::nullopt;
}

} // namespace brovana
