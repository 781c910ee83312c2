/*
 * Carries stored print jobs to their printers, with one lane of state for each printer name. A job
 * is written to the database first; flushRounds then finds which printers have waiting jobs, and
 * startRound runs at most one round per lane. Each turn of a round reads the settings and jobs
 * afresh, sends the jobs through print or printOnDevice and records the result. A failure ends the
 * round and arms the lane's retry timer, which calls startRound again. The queue may be destroyed
 * while a coroutine is suspended, so QPointer guards tell the round whether it still exists.
 */
#include "offline/print_queue.h"

#include "offline/folder_printer.h"
#include "offline/local_database.h"
#include "offline/offline_change.h"
#include "offline/print_document.h"
#include "platform/pool_task.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <set>
#include <stdexcept>

namespace brovana {

Q_LOGGING_CATEGORY(logPrint, "brovana.offline.print", QtWarningMsg)

namespace {

constexpr const char* reprintLine = "*** REPRINT ***\n";
// The failure of a job whose queue went away while it printed.
constexpr const char* stopped = "The print queue stopped.";

// The layout of a job kept without one: its text, line by line.
PrintDocument documentOf(const PrintJob& job) {
    if (job.document)
        return documentFromJson(*job.document);
    PrintDocument document;
    // For "a\n\nb" the lines are "a", "" and "b", so blank lines survive. A newline at the very
    // end adds no extra line, because at then equals the size and the loop stops.
    std::size_t at = 0;
    while (at < job.body.size()) {
        const std::size_t end = std::min(job.body.find('\n', at), job.body.size());
        document.text(job.body.substr(at, end - at));
        at = end + 1;
    }
    return document;
}

// Blocks until the device has taken the bytes, so it is run on the thread pool. Opening unbuffered
// makes the count from write reflect what the system accepted, and a short count is a failure. An
// empty result means success.
std::optional<std::string> writeDevice(const std::string& path, const std::string& bytes) {
    QFile device(QString::fromStdString(path));
    if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return "The printer device could not be opened: " + device.errorString().toStdString();
    if (device.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size()))
        return "The printer device did not take the job: " + device.errorString().toStdString();
    return std::nullopt;
}

} // namespace

// A printer's round in progress; callers who come while it runs wait for its end.
class PrintQueue::Run final : public QObject {
    Q_OBJECT
public:
    // Set before finished is emitted. The signal comes once, so a waiter must test this first or
    // it could wait for ever.
    bool done = false;

signals:
    void finished();
};

// The state of one printer's queue. startRound creates it and nothing removes it while the queue
// lives, so a round can look its lane up without a null check.
struct PrintQueue::Lane {
    std::shared_ptr<Run> running;
    bool again = false;
    int failures = 0;
    QTimer retry;
};

// With "Bar" taking bills and "Pass" taking kitchen tickets, a kitchen job assigned to a removed
// printer "Old" goes to "Pass". The stored assignment is not changed, so the job returns to "Old"
// if that name is set up again.
std::string printerFor(const PrintJob& job, const PrinterSettings& settings) {
    if (job.printer && settings.find(*job.printer))
        return *job.printer;
    const PrinterSetup* printer = settings.forKind(job.kind);
    return printer ? printer->name : std::string();
}

PrintQueue::PrintQueue(LocalDatabase& database, FolderPrinter& printer, PrintLimits limits,
                       QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_printer(printer)
    , m_limits(limits) {}

// Defined here because destroying m_lanes needs the complete Lane type, which the header only
// declares.
PrintQueue::~PrintQueue() = default;

QCoro::Task<void> PrintQueue::submit(std::string ticket, std::string orderId,
                                     std::string outletId) {
    // Initializers run in order, so the id is built from orderId before orderId is moved into the
    // job.
    PrintJob job{.id = kitchenJobId(orderId),
                 .outletId = std::move(outletId),
                 .kind = print_kinds::kitchen,
                 .orderId = std::move(orderId),
                 .body = std::move(ticket)};
    QCoro::Task<void> storing = m_database.addPrintJob(std::move(job));
    co_await storing;
    co_await flush();
}

QCoro::Task<void> PrintQueue::add(PrintJob job) {
    QCoro::Task<void> storing = m_database.addPrintJob(std::move(job));
    co_await storing;
    co_await flushFolders();
}

QCoro::Task<void> PrintQueue::flush() {
    co_await flushRounds(true);
}

QCoro::Task<void> PrintQueue::flushFolders() {
    co_await flushRounds(false);
}

QCoro::Task<void> PrintQueue::flushRounds(bool waitForDevices) {
    QPointer<PrintQueue> self(this);
    const PrinterSettings configured = co_await settings();
    const std::vector<PrintJob> jobs = co_await m_database.unprintedJobs();
    if (!self)
        co_return;
    // A set, so a printer with many waiting jobs gets one round. The empty name stands for the
    // folder printer and has no setup, which is why a missing setup counts as a folder below.
    std::set<std::string> printers;
    for (const PrintJob& job : jobs)
        printers.insert(printerFor(job, configured));
    std::vector<std::shared_ptr<Run>> awaited;
    for (const std::string& printer : printers) {
        std::shared_ptr<Run> run = startRound(printer);
        const PrinterSetup* setup = configured.find(printer);
        if (waitForDevices || !setup || setup->connection.kind == PrinterConnection::Kind::Folder)
            awaited.push_back(std::move(run));
    }
    for (const std::shared_ptr<Run>& run : awaited)
        if (!run->done)
            co_await qCoro(run.get(), &Run::finished);
}

QCoro::Task<void> PrintQueue::idle() {
    // The runs are copied out first, because lanes can change during the waits. A pending retry
    // timer is not waited for.
    std::vector<std::shared_ptr<Run>> running;
    for (const auto& [printer, lane] : m_lanes)
        if (lane->running)
            running.push_back(lane->running);
    for (const std::shared_ptr<Run>& run : running)
        if (!run->done)
            co_await qCoro(run.get(), &Run::finished);
}

std::shared_ptr<PrintQueue::Run> PrintQueue::startRound(const std::string& printer) {
    std::unique_ptr<Lane>& lane = m_lanes[printer];
    if (!lane) {
        lane = std::make_unique<Lane>();
        lane->retry.setSingleShot(true);
        connect(&lane->retry, &QTimer::timeout, this, [this, printer] { startRound(printer); });
    }
    if (lane->running) {
        // A job stored after the running round read the waiting ones is printed by its next
        // turn.
        lane->again = true;
        return lane->running;
    }
    auto run = std::make_shared<Run>();
    // Stored before the coroutine starts: runRound clears this field when it ends, and must find
    // its own run there even if it ends without suspending.
    lane->running = run;
    lane->retry.stop();
    QCoro::connect(runRound(printer, run), this, [] {});
    return run;
}

QCoro::Task<void> PrintQueue::runRound(std::string printer, std::shared_ptr<Run> run) {
    QPointer<PrintQueue> self(this);
    bool printed = true;
    do {
        // Cleared before reading the jobs, so that a request arriving during the turn sets it
        // again and brings another turn. After a failure the flag is ignored and the retry timer
        // takes over.
        m_lanes[printer]->again = false;
        printed = co_await printWaiting(printer);
    } while (self && printed && m_lanes[printer]->again);
    if (self) {
        m_lanes[printer]->running.reset();
        scheduleRetry(printer, !printed);
        emit changed();
    }
    // Done even when the queue is gone, so that coroutines waiting for this round are released.
    // The shared pointer keeps the run alive until then.
    run->done = true;
    emit run->finished();
}

// With the default limits, failures in a row wait 5, 10, 20, 40 and 80 seconds, then 120 each
// time: the sixth doubling result of 160 is cut to the limit. The loop stops doubling once the
// limit is reached, so a long outage cannot overflow the wait. A round without failure starts the
// count over.
void PrintQueue::scheduleRetry(const std::string& printer, bool failed) {
    Lane& lane = *m_lanes[printer];
    if (!failed) {
        lane.failures = 0;
        return;
    }
    ++lane.failures;
    auto wait = m_limits.firstRetry;
    for (int i = 1; i < lane.failures && wait < m_limits.lastRetry; ++i)
        wait *= 2;
    lane.retry.start(std::min(wait, m_limits.lastRetry));
}

QCoro::Task<bool> PrintQueue::printWaiting(std::string printer) {
    QPointer<PrintQueue> self(this);
    try {
        const PrinterSettings configured = co_await settings();
        const std::vector<PrintJob> jobs = co_await m_database.unprintedJobs();
        for (const PrintJob& job : jobs) {
            if (!self)
                co_return false;
            if (printerFor(job, configured) != printer)
                continue;
            // print takes references into jobs and configured, which this coroutine's frame keeps
            // alive until the task ends.
            QCoro::Task<Outcome> printing = print(job, configured.find(printer));
            const Outcome outcome = co_await std::move(printing);
            if (!self)
                co_return false;
            if (outcome.failure) {
                qCDebug(logPrint) << "printer" << printer.c_str()
                                  << "failed:" << outcome.failure->c_str();
                // Once a job may have reached paper it stays so: a later refused connection must
                // not remove the reprint mark from the next copy.
                const bool reached = job.sentBefore || outcome.mayHaveReachedPrinter;
                co_await m_database.markPrintFailed(job.id, *outcome.failure, reached);
                co_return false;
            }
            co_await m_database.markPrinted(job.id);
        }
        co_return true;
    } catch (const std::exception& failure) {
        // A database failure also counts as a failed round, so the jobs are read again when the
        // retry timer fires.
        qCDebug(logPrint) << "print jobs left for a retry:" << failure.what();
    }
    co_return false;
}

QCoro::Task<PrintQueue::Outcome> PrintQueue::print(const PrintJob& job,
                                                   const PrinterSetup* printer) {
    if (printer && printer->connection.kind != PrinterConnection::Kind::Folder) {
        QCoro::Task<Outcome> printing = printOnDevice(job, *printer);
        co_return co_await std::move(printing);
    }
    QPointer<PrintQueue> self(this);
    // A folder takes the whole file or none of it: marked first, so that a file of a job that
    // may have been written before says so.
    co_await m_database.markSending(job.id);
    if (!self)
        co_return Outcome{stopped, false};
    const std::string text = (job.reprint || job.sentBefore ? reprintLine : "") + job.body;
    try {
        // A folder printer that was set up writes to its own target but shares the clock of the
        // default one.
        if (printer)
            FolderPrinter(QString::fromStdString(printer->connection.target), m_printer.clock())
                .print(job.kind, job.orderId, text);
        else
            m_printer.print(job.kind, job.orderId, text);
    } catch (const std::exception& failure) {
        co_return Outcome{failure.what(), false};
    }
    co_return Outcome{};
}

QCoro::Task<PrintQueue::Outcome> PrintQueue::printOnDevice(const PrintJob& job,
                                                           const PrinterSetup& printer) {
    const PrintDocument document = documentOf(job);
    // The drawer opens only if both the document asks for it and this printer is set to do it.
    std::string bytes = escposJob(document, printer.columns(), job.reprint || job.sentBefore,
                                  document.opensDrawer && printer.drawer);
    // Tasks are built apart from their co_await: GCC 12 mishandles temporaries inside one.
    QPointer<PrintQueue> self(this);
    Outcome outcome;
    if (printer.connection.kind == PrinterConnection::Kind::File) {
        co_await m_database.markSending(job.id);
        if (!self)
            co_return Outcome{stopped, true};
        // The closure owns its path and bytes, so the pool thread touches neither the queue nor
        // this frame.
        std::function<std::optional<std::string>()> write = [path = printer.connection.target,
                                                             bytes = std::move(bytes)] {
            return writeDevice(path, bytes);
        };
        QCoro::Task<std::optional<std::string>> writing =
            runOnPool<std::optional<std::string>>(m_devices, std::move(write));
        outcome.failure = co_await std::move(writing);
        co_return outcome;
    }
    NetworkPrinterLink link(m_limits);
    QCoro::Task<std::optional<std::string>> connecting =
        link.connect(printer.connection.target, printer.connection.port);
    outcome.failure = co_await std::move(connecting);
    if (outcome.failure) {
        // No byte of the job was sent, so the next try need not be marked as a reprint.
        outcome.mayHaveReachedPrinter = false;
        co_return outcome;
    }
    if (!self)
        co_return Outcome{stopped, false};
    // Marked only once the connection stands, but before the first byte. If the program ends
    // during sending, the stored job already says that a copy may exist.
    co_await m_database.markSending(job.id);
    if (!self)
        co_return Outcome{stopped, true};
    QCoro::Task<std::optional<std::string>> sending = link.send(std::move(bytes));
    outcome.failure = co_await std::move(sending);
    co_return outcome;
}

QCoro::Task<PrinterSettings> PrintQueue::settings() {
    const std::optional<std::string> stored = co_await m_database.meta(meta_keys::printers);
    if (!stored)
        co_return PrinterSettings{};
    try {
        co_return PrinterSettings::fromJson(Json::parse(*stored));
    } catch (const std::exception& damaged) {
        // Damaged settings do not stop printing: the jobs are routed by the default settings
        // instead.
        qCWarning(logPrint) << "printer settings could not be read:" << damaged.what();
    }
    co_return PrinterSettings{};
}

QCoro::Task<void> PrintQueue::saveSettings(PrinterSettings settings) {
    // Lanes and find both go by name, so two printers sharing one would share a queue, and the
    // second could not be reached. The check runs before anything is stored.
    std::set<std::string> names;
    for (const PrinterSetup& printer : settings.printers)
        if (!names.insert(printer.name).second)
            throw std::invalid_argument("There is a printer named \"" + printer.name +
                                        "\" already.");
    const std::string stored = settings.toJson().dump();
    co_await m_database.setMeta(meta_keys::printers, stored);
    emit changed();
}

QCoro::Task<std::vector<PrinterState>> PrintQueue::states() {
    const PrinterSettings configured = co_await settings();
    const std::vector<PrintJob> jobs = co_await m_database.unprintedJobs();
    std::vector<PrinterState> states;
    const auto stateOf = [&](const std::string& name, std::string connection, bool folder) {
        PrinterState state{.name = name, .connection = std::move(connection)};
        for (const PrintJob& job : jobs) {
            if (printerFor(job, configured) != name)
                continue;
            // Only the first match, the oldest waiting job, supplies the kind and error. Later
            // ones just raise the count.
            if (state.waiting++ == 0) {
                state.waitingKind = job.kind;
                state.lastError = job.attempts > 0 ? job.lastError : std::nullopt;
            }
        }
        state.status = folder ? "folder" : state.lastError ? "unreachable" : "ready";
        if (folder && state.lastError)
            state.status = "unreachable";
        return state;
    };
    for (const PrinterSetup& printer : configured.printers)
        states.push_back(stateOf(printer.name, printer.connection.text(),
                                 printer.connection.kind == PrinterConnection::Kind::Folder));
    // The default folder also gets an entry beside configured printers when some job has no taker,
    // such as a bill while only a kitchen printer is set up.
    if (configured.printers.empty() ||
        std::any_of(jobs.begin(), jobs.end(),
                    [&](const PrintJob& job) { return printerFor(job, configured).empty(); }))
        states.push_back(stateOf("", "folder:" + m_printer.folder().toStdString(), true));
    co_return states;
}

QCoro::Task<std::int64_t> PrintQueue::moveWaiting(std::string from, std::string to) {
    const PrinterSettings configured = co_await settings();
    if (!configured.find(to))
        throw std::invalid_argument("There is no printer named \"" + to + "\".");
    const std::vector<PrintJob> jobs = co_await m_database.unprintedJobs();
    std::int64_t moved = 0;
    for (const PrintJob& job : jobs) {
        if (printerFor(job, configured) != from)
            continue;
        co_await m_database.assignPrinter(job.id, to);
        ++moved;
    }
    // Not awaited. If the target is already printing, this asks its round for another turn, which
    // picks up the moved jobs.
    startRound(to);
    emit changed();
    co_return moved;
}

} // namespace brovana

#include "print_queue.moc"
