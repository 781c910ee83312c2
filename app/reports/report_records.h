#pragma once

#include "core/json.h"
#include "reports/member_reader.h"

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
    const Json* taxAmount;
    const Json* includedTax;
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
    MemberReader<Order> m_members{
        {"id", &Order::id},
        {"invoiceId", &Order::invoiceId},
        {"createdAt", &Order::createdAt},
        {"customerName", &Order::customerName},
        {"customerGstin", &Order::customerGstin},
        {"type", &Order::type},
        {"status", &Order::status},
        {"payment", &Order::payment},
        {"table", &Order::table},
        {"subtotal", &Order::subtotal},
        {"discountAmount", &Order::discountAmount},
        {"taxAmount", &Order::taxAmount},
        {"includedTax", &Order::includedTax},
        {"total", &Order::total},
        {"paidAmount", &Order::paidAmount},
        {"refundedAmount", &Order::refundedAmount},
        {"items", &Order::items},
        {"taxes", &Order::taxes},
        {"offerApplications", &Order::offerApplications},
        {"ingredientUsage", &Order::ingredientUsage},
    };
};

class LineReader {
public:
    OrderLine read(const Json& record);

private:
    MemberReader<OrderLine> m_members{
        {"name", &OrderLine::name},
        {"qty", &OrderLine::qty},
        {"price", &OrderLine::price},
        {"discountAmount", &OrderLine::discountAmount},
        {"net", &OrderLine::net},
        {"total", &OrderLine::total},
        {"includedTax", &OrderLine::includedTax},
        {"category", &OrderLine::category},
        {"foodType", &OrderLine::foodType},
        {"comboId", &OrderLine::comboId},
        {"variant", &OrderLine::variant},
        {"addons", &OrderLine::addons},
    };
};

class TaxReader {
public:
    TaxEntry read(const Json& record);

private:
    MemberReader<TaxEntry> m_members{
        {"name", &TaxEntry::name},       {"rate", &TaxEntry::rate},     {"type", &TaxEntry::type},
        {"taxable", &TaxEntry::taxable}, {"amount", &TaxEntry::amount},
    };
};

class PaymentReader {
public:
    Payment read(const Json& record);

private:
    MemberReader<Payment> m_members{
        {"at", &Payment::at},
        {"invoiceId", &Payment::invoiceId},
        {"amount", &Payment::amount},
        {"kind", &Payment::kind},
        {"methodName", &Payment::methodName},
        {"actorName", &Payment::actorName},
        {"actorId", &Payment::actorId},
    };
};

} // namespace brovana::reports
