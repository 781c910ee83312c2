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
    order.day = std::move(day);
    order.id = &m_id(record);
    order.invoiceId = &m_invoiceId(record);
    order.createdAt = &m_createdAt(record);
    order.customerName = &m_customerName(record);
    order.customerGstin = &m_customerGstin(record);
    order.type = &m_type(record);
    order.status = &m_status(record);
    order.payment = &m_payment(record);
    order.table = &m_table(record);
    order.subtotal = &m_subtotal(record);
    order.discountAmount = &m_discountAmount(record);
    order.total = &m_total(record);
    order.paidAmount = &m_paidAmount(record);
    order.refundedAmount = &m_refundedAmount(record);
    order.items = listOrEmpty(m_items(record));
    order.taxes = listOrEmpty(m_taxes(record));
    order.offerApplications = listOrEmpty(m_offerApplications(record));
    order.ingredientUsage = listOrEmpty(m_ingredientUsage(record));
    order.valid = !labelIs(*order.status, "Cancelled") && !labelIs(*order.status, "Voided");
    order.amounts = {number(*order.total), number(*order.paidAmount), number(*order.refundedAmount),
                     number(*order.discountAmount),
                     number(m_taxAmount(record)) + number(m_includedTax(record))};
    return order;
}

OrderLine LineReader::read(const Json& record) {
    return {&m_name(record),        &m_qty(record),      &m_price(record),
            &m_discount(record),    &m_net(record),      &m_total(record),
            &m_includedTax(record), &m_category(record), &m_foodType(record),
            &m_comboId(record),     &m_variant(record),  listOrEmpty(m_addons(record))};
}

TaxEntry TaxReader::read(const Json& record) {
    return {&m_name(record), &m_rate(record), &m_type(record), &m_taxable(record),
            &m_amount(record)};
}

Payment PaymentReader::read(const Json& record) {
    return {&m_at(record),         &m_invoiceId(record), &m_amount(record), &m_kind(record),
            &m_methodName(record), &m_actorName(record), &m_actorId(record)};
}

} // namespace brovana::reports
