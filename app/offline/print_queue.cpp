#include "offline/print_queue.h"

#include "offline/folder_printer.h"
#include "offline/local_database.h"
#include "offline/offline_change.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QPointer>

namespace brovana {

Q_LOGGING_CATEGORY(logPrint, "brovana.offline.print", QtWarningMsg)

// The flush in progress; callers who come while it runs wait for its end.
class PrintQueue::Run final : public QObject {
    Q_OBJECT
public:
    bool done = false;

signals:
    void finished();
};

PrintQueue::PrintQueue(LocalDatabase& database, FolderPrinter& printer, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_printer(printer) {}

PrintQueue::~PrintQueue() = default;

QCoro::Task<void> PrintQueue::submit(std::string ticket, std::string orderId,
                                     std::string outletId) {
    std::string jobId = kitchenJobId(orderId);
    QCoro::Task<void> storing = m_database.addPrintJob(std::move(ticket), std::move(jobId),
                                                       std::move(orderId), std::move(outletId));
    co_await storing;
    co_await flush();
}

QCoro::Task<void> PrintQueue::flush() {
    if (std::shared_ptr<Run> running = m_running) {
        // A job stored after the running flush read the waiting ones is printed by its next
        // round.
        m_again = true;
        if (!running->done)
            co_await qCoro(running.get(), &Run::finished);
        co_return;
    }
    QPointer<PrintQueue> self(this);
    auto run = std::make_shared<Run>();
    m_running = run;
    do {
        m_again = false;
        co_await printWaiting();
    } while (self && m_again);
    if (self)
        m_running.reset();
    run->done = true;
    emit run->finished();
}

QCoro::Task<void> PrintQueue::printWaiting() {
    QPointer<PrintQueue> self(this);
    try {
        const std::vector<PrintJob> jobs = co_await m_database.unprintedJobs();
        for (const PrintJob& job : jobs) {
            if (!self)
                co_return;
            m_printer.print(job.kind, job.orderId, job.body);
            co_await m_database.markPrinted(job.id);
        }
    } catch (const std::exception& failure) {
        qCDebug(logPrint) << "print jobs left for the next flush:" << failure.what();
    }
}

} // namespace brovana

#include "print_queue.moc"
