// printers, printer add, printer remove, kitchen-tickets and print: this terminal's printers.
#include "cli/command_table.h"
#include "cli/commands/client_context.h"
#include "cli/commands/date_option.h"
#include "offline/local_database.h"
#include "offline/print_queue.h"
#include "sync/offline_first_api.h"
#include "sync/order_printing.h"

#include <QDate>
#include <algorithm>
#include <stdexcept>

namespace brovana::cli {

namespace {

// The folder printer that takes jobs no printer set up takes.
constexpr const char* folderPrinterName = "Print folder";

// The setup may be null, for a state that no configured printer matches: width is then null, jobs
// is empty and drawer is false. An empty state name is shown as the folder printer. The lastError
// key appears only when there is an error, unlike width, which is always present.
Json printerJson(const PrinterState& state, const PrinterSetup* setup) {
    Json printer = {{"name", state.name.empty() ? folderPrinterName : state.name},
                    {"connection", state.connection},
                    {"width", setup ? Json(setup->width) : Json()},
                    {"jobs", setup ? Json(setup->jobs) : Json::array()},
                    {"drawer", setup && setup->drawer},
                    {"status", state.status},
                    {"waiting", state.waiting}};
    if (state.lastError)
        printer["lastError"] = *state.lastError;
    return printer;
}

// The settings stay in this coroutine's frame while the list is built, because the setups handed
// to printerJson are looked up in them. A state without a setup is listed too.
QCoro::Task<Json> printerList(PrintQueue& queue) {
    const PrinterSettings settings = co_await queue.settings();
    Json list = Json::array();
    const std::vector<PrinterState> states = co_await queue.states();
    for (const PrinterState& state : states)
        list.push_back(printerJson(state, settings.find(state.name)));
    co_return list;
}

// The invocation is held by reference across every suspension. That works because runCli keeps it
// in its own frame until the command's task has finished.
QCoro::Task<Document> runPrinters(const Invocation& invocation) {
    auto client = co_await ClientContext::open(invocation.global);
    Json list = co_await printerList(client->api().printing());
    co_await client->finish();
    co_return list;
}

// Builds the setup from the options alone, before a client is opened, so a mistyped option touches
// no stored data. Every std::invalid_argument raised in the block, by the name check or while an
// option is parsed, leaves as a UsageError and so ends with the usage status instead of the
// failure status.
PrinterSetup setupFrom(const Invocation& invocation) {
    try {
        PrinterSetup setup;
        setup.name = invocation.required("name");
        // An empty name stands for the folder printer in printerJson, which shows it under
        // folderPrinterName. A configured printer with either name could not be told apart from it
        // in the listing.
        if (setup.name.empty() || setup.name == folderPrinterName)
            throw std::invalid_argument("Give the printer a name of its own.");
        setup.connection = PrinterConnection::parse(invocation.required("connection"));
        // Defaults pass through the same parsers as typed values. With only --name and
        // --connection the result is width 80, the jobs kitchen, bill and report, and no drawer.
        setup.width = parsePaperWidth(invocation.option("width").value_or("80"));
        setup.jobs = parsePrinterJobs(invocation.option("jobs").value_or("kitchen,bill,report"));
        setup.drawer = invocation.option("drawer").has_value();
        return setup;
    } catch (const std::invalid_argument& refusal) {
        throw UsageError(refusal.what());
    }
}

// The name is the key of a printer, so a second one of the same name is refused before anything is
// saved. The settings are a local copy: the added setup takes effect only through saveSettings,
// and the list is read after that so it includes the new printer.
QCoro::Task<Document> runPrinterAdd(const Invocation& invocation) {
    const PrinterSetup setup = setupFrom(invocation);
    auto client = co_await ClientContext::open(invocation.global);
    PrintQueue& queue = client->api().printing();
    PrinterSettings settings = co_await queue.settings();
    if (settings.find(setup.name))
        throw UsageError("There is a printer named \"" + setup.name + "\" already.");
    settings.printers.push_back(setup);
    co_await queue.saveSettings(settings);
    Json list = co_await printerList(queue);
    co_await client->finish();
    // Answers with the new printer's entry alone; the whole list is returned only if no entry
    // carries its name.
    for (const Json& printer : list)
        if (printer["name"] == setup.name)
            co_return printer;
    co_return list;
}

// An unknown name is reported as a usage error instead of passing as a removal that did nothing.
// The whole settings object is then saved back without the printer, so the other printers and the
// kitchen ticket choice are kept.
QCoro::Task<Document> runPrinterRemove(const Invocation& invocation) {
    const std::string& name = invocation.required("name");
    auto client = co_await ClientContext::open(invocation.global);
    PrintQueue& queue = client->api().printing();
    PrinterSettings settings = co_await queue.settings();
    if (!settings.find(name))
        throw UsageError("There is no printer named \"" + name + "\".");
    std::erase_if(settings.printers, [&](const PrinterSetup& p) { return p.name == name; });
    co_await queue.saveSettings(settings);
    co_await client->finish();
    co_return Json{{"removed", name}};
}

QCoro::Task<Document> runKitchenTickets(const Invocation& invocation) {
    const std::string& when = invocation.required("when");
    if (when != "offline-orders" && when != "every-order")
        throw UsageError("--when must be offline-orders or every-order");
    auto client = co_await ClientContext::open(invocation.global);
    PrintQueue& queue = client->api().printing();
    PrinterSettings settings = co_await queue.settings();
    // Only two values can reach this point because of the check above, so anything that is not
    // "every-order" means offline orders. A third value needs its own case here as well as in that
    // check.
    settings.kitchenTickets =
        when == "every-order" ? KitchenTickets::EveryOrder : KitchenTickets::OfflineOrders;
    co_await queue.saveSettings(settings);
    co_await client->finish();
    co_return Json{{"kitchenTickets", when}};
}

QCoro::Task<std::int64_t> waitingCount(LocalDatabase& database) {
    const std::vector<PrintJob> waiting = co_await database.unprintedJobs();
    co_return static_cast<std::int64_t>(waiting.size());
}

// The printed figure is the drop in the number of waiting jobs, not a tally kept by flush: 5
// before and 2 after gives printed 3 and waiting 2. Both counts must therefore enclose the flush.
QCoro::Task<Document> runFlush(const Invocation& invocation) {
    auto client = co_await ClientContext::open(invocation.global);
    LocalDatabase& database = client->api().database();
    const std::int64_t before = co_await waitingCount(database);
    co_await client->api().printing().flush();
    const std::int64_t after = co_await waitingCount(database);
    co_await client->finish();
    co_return Json{{"printed", before - after}, {"waiting", after}};
}

// Stores the printout, waits for its printer to take it (a printer that cannot be reached
// leaves it waiting for a retry) and says which it is.
QCoro::Task<Document> runPrint(const Invocation& invocation) {
    const bool flush = invocation.option("flush").has_value();
    const auto order = invocation.option("order");
    const auto report = invocation.option("report");
    // The three bools add up as integers: none gives 0 and --order with --report gives 2, and both
    // are refused.
    if (flush + order.has_value() + report.has_value() != 1)
        throw UsageError("Give one of --order, --report or --flush");
    if (flush) {
        QCoro::Task<Document> flushing = runFlush(invocation);
        co_return co_await std::move(flushing);
    }
    // With --flush already handled, exactly one of order and report is set from here on. The
    // outlet is checked by hand because the command table cannot require it without also requiring
    // it for --flush.
    const auto outlet = invocation.option("outlet");
    if (!outlet)
        throw UsageError("Missing --outlet");
    if (report && *report != "end-of-day")
        throw UsageError("--report must be end-of-day");
    const auto kind = invocation.option("kind");
    // The kind matters only for an order; the print call below dereferences it on that branch
    // alone and relies on this check.
    if (order && (!kind || (*kind != "bill" && *kind != "kitchen")))
        throw UsageError("--kind must be bill or kitchen");
    // Starts from today's date on the terminal's own clock. Only a report replaces it with --date;
    // beside --order that option has no effect.
    std::string date = QDate::currentDate().toString(Qt::ISODate).toStdString();
    if (report && dateOption(invocation, "date"))
        date = *invocation.option("date");

    auto client = co_await ClientContext::open(invocation.global);
    OrderPrinting printing(client->api());
    const std::optional<std::string> printer = invocation.option("printer");
    OrderPrinting::Queued queued;
    try {
        // Only the chosen branch is evaluated, so a single printout is queued. A
        // std::invalid_argument from it becomes a usage error.
        QCoro::Task<OrderPrinting::Queued> queueing =
            order ? printing.printOrder(*outlet, *order, *kind, printer)
                  : printing.printDaySummary(*outlet, date, printer);
        queued = co_await std::move(queueing);
    } catch (const std::invalid_argument& refusal) {
        throw UsageError(refusal.what());
    }
    // The job is read back after the flush, so its printedAt shows the outcome of this attempt.
    // Reading it earlier would report "waiting" for a job that is about to be printed.
    co_await client->api().printing().flush();
    const std::optional<PrintJob> job = co_await client->api().database().printJob(queued.jobId);
    co_await client->finish();
    co_return Json{{"job", queued.jobId},
                   {"printer", queued.printer.empty() ? folderPrinterName : queued.printer},
                   {"status", job && job->printedAt ? "printed" : "waiting"}};
}

} // namespace

Command printersCommand() {
    return {"printers", "printers", {}, {}, runPrinters};
}

// The braces fill the command's fields by position: name, usage line, required options, optional
// ones that take a value, the function to run, and flags without a value. An option has to be in
// one of these lists as well as in the usage text.
Command printerAddCommand() {
    return {"printer add",
            "printer add --name N --connection tcp://HOST[:PORT]|file:PATH|folder:PATH "
            "[--width 58|80] [--jobs kitchen,bill,report] [--drawer]",
            {"name", "connection"},
            {"width", "jobs"},
            runPrinterAdd,
            {"drawer"}};
}

Command printerRemoveCommand() {
    return {"printer remove", "printer remove --name N", {"name"}, {}, runPrinterRemove};
}

Command kitchenTicketsCommand() {
    return {"kitchen-tickets",
            "kitchen-tickets --when offline-orders|every-order",
            {"when"},
            {},
            runKitchenTickets};
}

// Nothing is listed as required, since which options are needed depends on the others; runPrint
// checks the combinations.
Command printCommand() {
    return {"print",
            "print --outlet O (--order ID --kind bill|kitchen | --report end-of-day "
            "[--date YYYY-MM-DD]) [--printer N] | print --flush",
            {},
            {"outlet", "order", "kind", "printer", "report", "date"},
            runPrint,
            {"flush"}};
}

} // namespace brovana::cli
