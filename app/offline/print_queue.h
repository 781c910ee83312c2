#pragma once

#include <QCoro/QCoroTask>
#include <string>

namespace brovana {

class FolderPrinter;
class LocalDatabase;

// Kitchen order tickets kept as print jobs until a printer has taken them. One job per order.
class PrintQueue {
public:
    PrintQueue(LocalDatabase& database, FolderPrinter& printer);

    // Stores the ticket as job "KOT:<order id>" (nothing happens when the order already has
    // one), then prints what is waiting. A database failure reaches the caller; a printer
    // failure only leaves jobs for the next flush.
    QCoro::Task<void> submit(std::string ticket, std::string orderId, std::string outletId);
    // Prints waiting jobs, oldest first, stopping quietly at the first failure.
    QCoro::Task<void> flush();

private:
    LocalDatabase& m_database;
    FolderPrinter& m_printer;
};

} // namespace brovana
