/*
 * Turns stored orders and days into print jobs and hands them to the print queue. The two requests
 * made by hand, printOrder and printDaySummary, read the outlet's workspace, build a job with both
 * plain text and a layout document, find an unused job id and pass the job to queue(), which
 * checks the printer and stores it. ticketForOnlineOrder is the automatic path: it builds the same
 * kitchen job but adds it directly, without choosing a printer or looking for a free id.
 */
#include "sync/order_printing.h"

#include "core/api_exception.h"
#include "core/records.h"
#include "offline/local_database.h"
#include "offline/offline_change.h"
#include "offline/print_layouts.h"
#include "offline/print_queue.h"
#include "pricing/kitchen_ticket.h"
#include "sync/offline_first_api.h"

#include <QLoggingCategory>
#include <stdexcept>

namespace brovana {

namespace {

Q_LOGGING_CATEGORY(logOrderPrinting, "brovana.sync.printing", QtWarningMsg)

const Json* findById(const Json& rows, const std::string& id) {
    // The result points into rows, so it is valid only as long as the JSON that holds them. Rows
    // that are not objects are skipped, and null means no match.
    if (!rows.is_array())
        return nullptr;
    for (const Json& row : rows)
        if (row.is_object() && label(row.value("id", Json())) == id)
            return &row;
    return nullptr;
}

Json paymentsOf(const Json& db, const std::string& orderId) {
    Json payments = Json::array();
    // A missing or malformed payments list gives an empty array, so a bill can still be built for
    // an order without payments.
    const Json& all = valueAt(db, "payments");
    if (!all.is_array())
        return payments;
    for (const Json& payment : all)
        if (payment.is_object() && label(payment.value("orderId", Json())) == orderId)
            payments.push_back(payment);
    return payments;
}

// The kitchen ticket job of an order, text and layout.
PrintJob kitchenJob(const Json& order, const Json& db, std::string outletId) {
    // The id depends on the order alone, so a ticket stored automatically and one asked for by
    // hand compete for the same id; that is how printOrder notices a repeat.
    const std::string outletName = label(valueAt(db, "settings.name"));
    const std::string orderId = label(order.value("id", Json()));
    return {.id = kitchenJobId(orderId),
            .outletId = std::move(outletId),
            .kind = print_kinds::kitchen,
            .orderId = orderId,
            .body = kitchenTicket(order, outletName),
            .document = documentJson(kitchenTicketDocument(order, outletName))};
}

} // namespace

OrderPrinting::OrderPrinting(OfflineFirstApi& api)
    : m_api(api) {}

QCoro::Task<std::shared_ptr<const Json>> OrderPrinting::workspaceOf(const std::string& outletId) {
    std::shared_ptr<const Json> workspace = co_await m_api.storedWorkspace(outletId);
    if (!workspace)
        throw ApiException("The outlet " + outletId + " is not saved on this terminal.");
    co_return workspace;
}

QCoro::Task<OrderPrinting::Queued> OrderPrinting::printOrder(std::string outletId,
                                                             std::string orderId, std::string kind,
                                                             std::optional<std::string> printer) {
    if (kind != "bill" && kind != "kitchen")
        throw std::invalid_argument("The kind of printout is bill or kitchen, not \"" + kind +
                                    "\".");
    // db and order below point into this workspace, so the shared pointer has to stay in scope
    // across the awaits that follow.
    const std::shared_ptr<const Json> workspace = co_await workspaceOf(outletId);
    const Json& db = valueAt(*workspace, "db");
    const Json* order = findById(valueAt(db, "orders"), orderId);
    if (!order)
        throw std::invalid_argument("There is no order " + orderId + " in outlet " + outletId +
                                    ".");
    PrintJob job;
    if (kind == "kitchen") {
        job = kitchenJob(*order, db, outletId);
    } else {
        const PrintDocument bill =
            billDocument(*order, valueAt(db, "settings"), paymentsOf(db, orderId), false);
        job = {.id = "BILL:" + orderId,
               .outletId = outletId,
               .kind = print_kinds::bill,
               .orderId = orderId,
               .body = plainText(bill, 32),
               .document = documentJson(bill)};
    }
    // Asked for again: a copy of its own that says so.
    job.id = co_await freeJobId(job.id);
    // An id that differs from the plain one means that an earlier job holds the plain one. For
    // order 57, the first bill is "BILL:57" and the next "BILL:57:2", which is marked. Only the
    // text gets the extra line; the document is unchanged and the flag goes with the job.
    job.reprint = job.id != (kind == "kitchen" ? kitchenJobId(orderId) : "BILL:" + orderId);
    if (job.reprint)
        job.body = "*** REPRINT ***\n" + job.body;
    QCoro::Task<Queued> queueing = queue(std::move(job), std::move(printer));
    co_return co_await std::move(queueing);
}

QCoro::Task<OrderPrinting::Queued>
OrderPrinting::printDaySummary(std::string outletId, std::string date,
                               std::optional<std::string> printer) {
    const std::shared_ptr<const Json> workspace = co_await workspaceOf(outletId);
    const PrintDocument summary = daySummaryDocument(valueAt(*workspace, "db"), date);
    // Outlet and date are both in the id, so two outlets can each store a summary of the same day.
    // A repeat gets a numbered id but, unlike a bill, no reprint mark.
    PrintJob job{.id = "REPORT:end-of-day:" + outletId + ":" + date,
                 .outletId = outletId,
                 .kind = print_kinds::report,
                 .orderId = "end-of-day-" + date,
                 .body = plainText(summary, 32),
                 .document = documentJson(summary)};
    job.id = co_await freeJobId(job.id);
    QCoro::Task<Queued> queueing = queue(std::move(job), std::move(printer));
    co_return co_await std::move(queueing);
}

QCoro::Task<std::string> OrderPrinting::freeJobId(std::string id) {
    std::string free = id;
    // Counting starts at 2 because the plain id is the first copy. The number is added to id, not
    // to the last candidate, so the third copy ends in ":3" and not in ":2:3".
    for (int copy = 2;; ++copy) {
        const std::optional<PrintJob> taken = co_await m_api.database().printJob(free);
        if (!taken)
            co_return free;
        free = id + ":" + std::to_string(copy);
    }
}

QCoro::Task<OrderPrinting::Queued> OrderPrinting::queue(PrintJob job,
                                                        std::optional<std::string> printer) {
    PrintQueue& printing = m_api.printing();
    const PrinterSettings settings = co_await printing.settings();
    // Checked before anything is stored, so an unknown name leaves no job behind.
    if (printer && !settings.find(*printer))
        throw std::invalid_argument("There is no printer named \"" + *printer + "\".");
    // Set before printerFor, which is given the job to name its printer. The result is built
    // before the job is moved away.
    job.printer = std::move(printer);
    Queued queued{job.id, printerFor(job, settings)};
    co_await printing.add(std::move(job));
    co_return queued;
}

// answer is held by reference and read after an await, so the caller must keep it alive until the
// task ends.
QCoro::Task<void> OrderPrinting::ticketForOnlineOrder(std::string outletId, const Json& body,
                                                      const Json& answer) {
    try {
        // Only an explicit false holds the ticket back; an order that does not mention sendKitchen
        // goes on.
        if (label(body.value("command", Json())) != "order.create" ||
            atPath(body, "data.sendKitchen") == false)
            co_return;
        const PrinterSettings settings = co_await m_api.printing().settings();
        if (settings.kitchenTickets != KitchenTickets::EveryOrder)
            co_return;
        // Declared outside the branch because db may point into it until the job is built. The
        // stored copy is read only when the answer brings no db object.
        std::shared_ptr<const Json> stored;
        const Json* db = &valueAt(answer, "db");
        if (!db->is_object()) {
            stored = co_await workspaceOf(outletId);
            db = &valueAt(*stored, "db");
        }
        const Json* order =
            findById(valueAt(*db, "orders"), label(valueAt(answer, "result.orderId")));
        if (!order)
            co_return;
        PrintJob ticket = kitchenJob(*order, *db, std::move(outletId));
        co_await m_api.printing().add(std::move(ticket));
    } catch (const std::exception& failure) {
        qCWarning(logOrderPrinting) << "the kitchen ticket was not stored:" << failure.what();
    }
}

} // namespace brovana
