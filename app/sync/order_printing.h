#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <string>

namespace brovana {

class OfflineFirstApi;
class PrintQueue;
struct PrintJob;

// What an order or a day prints, from the outlet's stored copy: kitchen tickets, bills and
// receipts, reprints and the end-of-day summary. Jobs go to the print queue, which prints them
// without holding back the caller.
class OrderPrinting {
public:
    explicit OrderPrinting(OfflineFirstApi& api);

    // A printout stored for a printer.
    struct Queued {
        std::string jobId;
        // The printer it goes to; "" for the folder printer.
        std::string printer;
    };

    // Stores the kitchen ticket ("kitchen") or bill ("bill") of an order; a kitchen ticket the
    // order had already, and every bill after its first, say REPRINT. printer: a printer that
    // is set up, else the first that takes the kind. Throws std::invalid_argument for an unknown
    // kind, order or printer, ApiException for an outlet this terminal has not stored.
    QCoro::Task<Queued> printOrder(std::string outletId, std::string orderId, std::string kind,
                                   std::optional<std::string> printer = std::nullopt);
    // Stores the end-of-day summary of date ("YYYY-MM-DD").
    QCoro::Task<Queued> printDaySummary(std::string outletId, std::string date,
                                        std::optional<std::string> printer = std::nullopt);

    // After an order placed online: its kitchen ticket when the terminal prints one for every
    // order and the order goes to the kitchen. A failure is logged, never passed on: the sale
    // stands.
    QCoro::Task<void> ticketForOnlineOrder(std::string outletId, const Json& body,
                                           const Json& answer);

private:
    // The outlet's stored workspace; throws ApiException when there is none.
    QCoro::Task<std::shared_ptr<const Json>> workspaceOf(const std::string& outletId);
    // id when no job has it, else id + ":2", ":3"... for a further copy.
    QCoro::Task<std::string> freeJobId(std::string id);
    QCoro::Task<Queued> queue(PrintJob job, std::optional<std::string> printer);

    OfflineFirstApi& m_api;
};

} // namespace brovana
