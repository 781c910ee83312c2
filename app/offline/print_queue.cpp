#include "offline/print_queue.h"

#include "offline/folder_printer.h"
#include "offline/local_database.h"

#include <QLoggingCategory>

namespace brovana {

Q_LOGGING_CATEGORY(logPrint, "brovana.offline.print", QtWarningMsg)

PrintQueue::PrintQueue(LocalDatabase& database, FolderPrinter& printer)
    : m_database(database)
    , m_printer(printer) {}

QCoro::Task<void> PrintQueue::submit(std::string ticket, std::string orderId,
                                     std::string outletId) {
    std::string jobId = "KOT:" + orderId;
    QCoro::Task<void> storing = m_database.addPrintJob(std::move(ticket), std::move(jobId),
                                                       std::move(orderId), std::move(outletId));
    co_await storing;
    co_await flush();
}

QCoro::Task<void> PrintQueue::flush() {
    try {
        const std::vector<PrintJob> jobs = co_await m_database.unprintedJobs();
        for (const PrintJob& job : jobs) {
            m_printer.print(job.kind, job.orderId, job.body);
            co_await m_database.markPrinted(job.id);
        }
    } catch (const std::exception& failure) {
        qCDebug(logPrint) << "print jobs left for the next flush:" << failure.what();
    }
}

} // namespace brovana
