#pragma once

#include <QCoro/QCoroTask>
#include <QTcpSocket>
#include <chrono>
#include <optional>
#include <string>

namespace brovana {

// How long a printer may take: to accept a connection, and to read a job and answer its
// status query. Then the first retry after a failure, doubling up to the last.
struct PrintLimits {
    std::chrono::milliseconds connect{3000};
    std::chrono::milliseconds write{10000};
    std::chrono::milliseconds firstRetry{5000};
    std::chrono::milliseconds lastRetry{120000};
};

// One job's connection to a network receipt printer.
class NetworkPrinterLink {
public:
    explicit NetworkPrinterLink(PrintLimits limits);
    ~NetworkPrinterLink();
    NetworkPrinterLink(const NetworkPrinterLink&) = delete;
    NetworkPrinterLink& operator=(const NetworkPrinterLink&) = delete;

    // Connects within the connect limit; the reason for a person when it fails.
    QCoro::Task<std::optional<std::string>> connect(std::string host, std::uint16_t port);
    // Writes job (which ends with a status query) and waits, within the write limit, for the
    // printer's answer, then closes: an answer means the printer read every byte before it.
    // The reason for a person when it fails.
    QCoro::Task<std::optional<std::string>> send(std::string job);

private:
    PrintLimits m_limits;
    QTcpSocket m_socket;
};

} // namespace brovana
