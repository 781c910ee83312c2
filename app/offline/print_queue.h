#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <string>

namespace brovana {

class FolderPrinter;
class LocalDatabase;

// Kitchen order tickets kept as print jobs until a printer has taken them. One job per order.
class PrintQueue final : public QObject {
    Q_OBJECT
public:
    PrintQueue(LocalDatabase& database, FolderPrinter& printer, QObject* parent = nullptr);
    ~PrintQueue() override;

    // Stores the ticket as job "KOT:<order id>" (nothing happens when the order already has
    // one), then prints what is waiting. A database failure reaches the caller; a printer
    // failure only leaves jobs for the next flush.
    QCoro::Task<void> submit(std::string ticket, std::string orderId, std::string outletId);
    // Prints waiting jobs, oldest first, stopping quietly at the first failure. One flush runs
    // at a time: a caller during a flush waits for it, and it looks for waiting jobs once more.
    QCoro::Task<void> flush();

private:
    class Run;

    QCoro::Task<void> printWaiting();

    LocalDatabase& m_database;
    FolderPrinter& m_printer;
    std::shared_ptr<Run> m_running;
    bool m_again = false;
};

} // namespace brovana
