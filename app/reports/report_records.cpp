/*
 * Turns raw JSON records into structs of pointers to their members, then derives what the reports
 * need from an order. The pointers lead into the record, so it must outlive the struct.
 */
#include "reports/report_records.h"

#include "core/records.h"
#include "reports/report_rules.h"

namespace brovana::reports {

namespace {

const Json* listOrEmpty(const Json& value) {
    static const Json empty = Json::array();
    return value.is_array() ? &value : &empty;
}

} // namespace

Order OrderReader::read(const Json& record, std::string day) {
    Order order;
    m_members.read(record, order);
    order.day = std::move(day);
    // Runs after the member read, which sets the pointers dereferenced here.
    for (const Json** list :
         {&order.items, &order.taxes, &order.offerApplications, &order.ingredientUsage})
        *list = listOrEmpty(**list);
    // The match is exact, and an order without a status counts as valid.
    order.valid = !labelIs(*order.status, "Cancelled") && !labelIs(*order.status, "Voided");
    // Filled by position, so the order must follow the fields of OrderAmounts.
    order.amounts = {number(*order.total), number(*order.paidAmount), number(*order.refundedAmount),
                     number(*order.discountAmount),
                     number(*order.taxAmount) + number(*order.includedTax)};
    return order;
}

OrderLine LineReader::read(const Json& record) {
    OrderLine line;
    m_members.read(record, line);
    line.addons = listOrEmpty(*line.addons);
    return line;
}

TaxEntry TaxReader::read(const Json& record) {
    TaxEntry tax;
    m_members.read(record, tax);
    return tax;
}

Payment PaymentReader::read(const Json& record) {
    Payment payment;
    m_members.read(record, payment);
    return payment;
}

} // namespace brovana::reports
