#pragma once

#include "core/json.h"
#include "reports/member_finder.h"

#include <string>

namespace brovana::reports {

// The records the reports read in bulk, each read in one pass into named members. A member
// points at the stored value, or at null when the record lacks it; a list member points at an
// empty list unless the stored value is a list.

// The order amounts the reports add up, read with the to-number rule.
struct OrderAmounts {
    double total = 0;
    double paid = 0;
    double refunded = 0;
    double discount = 0;
    // taxAmount + includedTax
    double tax = 0;
};

struct Order {
    std::string day;
    // The status is neither "Cancelled" nor "Voided".
    bool valid = false;
    const Json* id;
    const Json* invoiceId;
    const Json* createdAt;
    const Json* customerName;
    const Json* customerGstin;
    const Json* type;
    const Json* status;
    const Json* payment;
    const Json* table;
    const Json* subtotal;
    const Json* discountAmount;
    const Json* total;
    const Json* paidAmount;
    const Json* refundedAmount;
    const Json* items;
    const Json* taxes;
    const Json* offerApplications;
    const Json* ingredientUsage;
    OrderAmounts amounts;
};

// An entry of an order's items.
struct OrderLine {
    const Json* name;
    const Json* qty;
    const Json* price;
    const Json* discountAmount;
    const Json* net;
    const Json* total;
    const Json* includedTax;
    const Json* category;
    const Json* foodType;
    const Json* comboId;
    const Json* variant;
    const Json* addons;
};

// An entry of an order's taxes.
struct TaxEntry {
    const Json* name;
    const Json* rate;
    const Json* type;
    const Json* taxable;
    const Json* amount;
};

struct Payment {
    const Json* at;
    const Json* invoiceId;
    const Json* amount;
    const Json* kind;
    const Json* methodName;
    const Json* actorName;
    const Json* actorId;
};

class OrderReader {
public:
    Order read(const Json& record, std::string day);

private:
    MemberFinder m_id{"id"};
    MemberFinder m_invoiceId{"invoiceId"};
    MemberFinder m_createdAt{"createdAt"};
    MemberFinder m_customerName{"customerName"};
    MemberFinder m_customerGstin{"customerGstin"};
    MemberFinder m_type{"type"};
    MemberFinder m_status{"status"};
    MemberFinder m_payment{"payment"};
    MemberFinder m_table{"table"};
    MemberFinder m_subtotal{"subtotal"};
    MemberFinder m_discountAmount{"discountAmount"};
    MemberFinder m_taxAmount{"taxAmount"};
    MemberFinder m_includedTax{"includedTax"};
    MemberFinder m_total{"total"};
    MemberFinder m_paidAmount{"paidAmount"};
    MemberFinder m_refundedAmount{"refundedAmount"};
    MemberFinder m_items{"items"};
    MemberFinder m_taxes{"taxes"};
    MemberFinder m_offerApplications{"offerApplications"};
    MemberFinder m_ingredientUsage{"ingredientUsage"};
};

class LineReader {
public:
    OrderLine read(const Json& record);

private:
    MemberFinder m_name{"name"};
    MemberFinder m_qty{"qty"};
    MemberFinder m_price{"price"};
    MemberFinder m_discount{"discountAmount"};
    MemberFinder m_net{"net"};
    MemberFinder m_total{"total"};
    MemberFinder m_includedTax{"includedTax"};
    MemberFinder m_category{"category"};
    MemberFinder m_foodType{"foodType"};
    MemberFinder m_comboId{"comboId"};
    MemberFinder m_variant{"variant"};
    MemberFinder m_addons{"addons"};
};

class TaxReader {
public:
    TaxEntry read(const Json& record);

private:
    MemberFinder m_name{"name"};
    MemberFinder m_rate{"rate"};
    MemberFinder m_type{"type"};
    MemberFinder m_taxable{"taxable"};
    MemberFinder m_amount{"amount"};
};

class PaymentReader {
public:
    Payment read(const Json& record);

private:
    MemberFinder m_at{"at"};
    MemberFinder m_invoiceId{"invoiceId"};
    MemberFinder m_amount{"amount"};
    MemberFinder m_kind{"kind"};
    MemberFinder m_methodName{"methodName"};
    MemberFinder m_actorName{"actorName"};
    MemberFinder m_actorId{"actorId"};
};

} // namespace brovana::reports
