#pragma once

#include "offline/local_records.h"
#include "offline/printer_link.h"
#include "offline/printer_setup.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QThreadPool>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace brovana {

class FolderPrinter;
class LocalDatabase;

// What a printer is doing, for the status strip, the Printers page and brovanactl.
struct PrinterState {
    // The printer's name; "" for the folder printer used while none is set up.
    std::string name{};
    std::string connection{};
    // "ready", "unreachable" (its oldest waiting job failed) or "folder".
    std::string status{};
    std::int64_t waiting = 0;
    std::optional<std::string> lastError{};
    // The kind of its oldest waiting job.
    std::string waitingKind{};
};

// The print spooler: jobs are kept in the local database until a printer has taken them, one
// queue per printer. A job goes to the printer a person chose, else to the first printer that
// takes its kind, else (no printer set up for it) to the folder printer. Each printer prints
// its jobs oldest first, one connection per job, and a job is marked printed only once the
// printer took all of it; a printer that fails stops its own queue only and tries again on a
// timer, waiting longer after each failure.
class PrintQueue final : public QObject {
    Q_OBJECT
public:
    PrintQueue(LocalDatabase& database, FolderPrinter& printer, PrintLimits limits = {},
               QObject* parent = nullptr);
    ~PrintQueue() override;

    // Stores the ticket as job "KOT:<order id>" (nothing happens when the order already has
    // one), then prints what is waiting. A database failure reaches the caller; a printer
    // failure only leaves jobs for a retry.
    QCoro::Task<void> submit(std::string ticket, std::string orderId, std::string outletId);
    // Stores a job (nothing happens when one with its id exists) and starts printing it
    // without waiting for the printer. A database failure reaches the caller.
    QCoro::Task<void> add(PrintJob job);
    // Prints what is waiting and waits for every printer's round to end.
    QCoro::Task<void> flush();
    // Starts every printer's round and waits only for folder printers, which take a job at
    // once; a network or device printer never holds back the caller.
    QCoro::Task<void> flushFolders();
    // Waits for the rounds that run now, so that a program that ends leaves no job half sent.
    QCoro::Task<void> idle();

    QCoro::Task<PrinterSettings> settings();
    // Throws std::invalid_argument for two printers of one name.
    QCoro::Task<void> saveSettings(PrinterSettings settings);
    // Every printer set up, or the folder printer when none is.
    QCoro::Task<std::vector<PrinterState>> states();
    // Gives the waiting jobs of printer from to printer to and prints them there; how many.
    // Throws std::invalid_argument for an unknown printer.
    QCoro::Task<std::int64_t> moveWaiting(std::string from, std::string to);

signals:
    // A printer took a job or failed.
    void changed();

private:
    class Run;
    struct Lane;

    // Starts the round of every printer with waiting jobs and waits for them all, or, without
    // waitForDevices, for the folder printers only.
    QCoro::Task<void> flushRounds(bool waitForDevices);

    // Starts the round of one printer unless it runs; it then looks once more when it ends.
    std::shared_ptr<Run> startRound(const std::string& printer);
    QCoro::Task<void> runRound(std::string printer, std::shared_ptr<Run> run);
    // Prints the printer's waiting jobs; false at the first failure.
    QCoro::Task<bool> printWaiting(std::string printer);
    struct Outcome {
        // Why the printer did not take the job; none when it did.
        std::optional<std::string> failure{};
        // Whether bytes of it may have reached the printer all the same.
        bool mayHaveReachedPrinter = true;
    };
    QCoro::Task<Outcome> print(const PrintJob& job, const PrinterSetup* printer);
    QCoro::Task<Outcome> printOnDevice(const PrintJob& job, const PrinterSetup& printer);
    void scheduleRetry(const std::string& printer, bool failed);

    LocalDatabase& m_database;
    FolderPrinter& m_printer;
    PrintLimits m_limits;
    // Writes to device files, which may block.
    QThreadPool m_devices;
    std::map<std::string, std::unique_ptr<Lane>> m_lanes;
};

// The printer a job goes to: the one a person chose while it is set up, else the first that
// takes the job's kind, else "" (the folder printer).
std::string printerFor(const PrintJob& job, const PrinterSettings& settings);

} // namespace brovana
