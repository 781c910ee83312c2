/*
 * Checks the reports on money received and on tax: payments by cashier and method, the wallet
 * ledger, cash drawer sessions, and tax by group, slab and invoice. Each test builds its
 * collections as JSON, runs a report by id, sometimes from a start date, and compares rows with
 * figures worked out by hand. The fixtures mix in records that must be left out or filled with a
 * default, so a wrong total usually points to one of those. The tax tests share one set of orders.
 */
#include "report_test_support.h"

#include <gtest/gtest.h>

using namespace brovana;
using brovana::test::column;
using brovana::test::report;

TEST(PaymentReports, CashierRowsAndMethodGroups) {
    brovana::test::LocalZone zone("UTC");
    // The payments lose members one after another, to show which default takes over. The amount
    // given as text counts as 25, and the 999 from February lies before the start date used below;
    // including it would lift Cash from 125 to 1124.
    const Json collections = {
        {"payments",
         {{{"at", "2025-03-01T10:00:00Z"},
           {"invoiceId", "INV-1"},
           {"actorName", "Ravi"},
           {"actorId", "u1"},
           {"kind", "Cash"},
           {"methodName", "Cash"},
           {"amount", 100}},
          {{"at", "2025-03-01T11:00:00Z"},
           {"actorId", "u2"},
           {"kind", "Card"},
           {"methodName", "Visa"},
           {"amount", 50.5}},
          {{"at", "2025-03-01T12:00:00Z"},
           {"kind", "Cash"},
           {"methodName", "Cash"},
           {"amount", "25"}},
          {{"at", "2025-03-01T13:00:00Z"}, {"kind", "UPI"}, {"amount", 10}},
          {{"at", "2025-02-01T13:00:00Z"},
           {"kind", "Cash"},
           {"methodName", "Cash"},
           {"amount", 999}}}},
    };
    const Json cashier = report(collections, "cashier-collections", "2025-03-01");
    // The cashier's name is preferred, then the id, then "Unrecorded": the first payment has both
    // name and id and shows the name.
    EXPECT_EQ(column(cashier, "Cashier"), Json({"Ravi", "u2", "Unrecorded", "Unrecorded"}));
    // A payment without an invoice number keeps its row and shows empty text.
    EXPECT_EQ(column(cashier, "Invoice"), Json({"INV-1", "", "", ""}));
    EXPECT_EQ(cashier[0], Json({{"Date", "2025-03-01T10:00:00Z"},
                                {"Invoice", "INV-1"},
                                {"Cashier", "Ravi"},
                                {"Method", "Cash"},
                                {"Collected", 100}}));

    // The kind decides which report a payment belongs to, but the method name decides its group. A
    // Card payment made by Visa is therefore grouped as "Visa", and the UPI payment without a
    // method name as "Unspecified".
    const std::pair<const char*, Json> cases[] = {
        {"cash-report", {{{"Group", "Cash"}, {"Transactions", 2}, {"Collected", 125}}}},
        {"card-report", {{{"Group", "Visa"}, {"Transactions", 1}, {"Collected", 50.5}}}},
        {"upi-report", {{{"Group", "Unspecified"}, {"Transactions", 1}, {"Collected", 10}}}},
        {"payment-summary",
         {{{"Group", "Cash"}, {"Transactions", 2}, {"Collected", 125}},
          {{"Group", "Visa"}, {"Transactions", 1}, {"Collected", 50.5}},
          {{"Group", "Unspecified"}, {"Transactions", 1}, {"Collected", 10}}}},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(report(collections, id, "2025-03-01"), expected) << id;
}

TEST(PaymentReports, WalletLedgerNamesCustomers) {
    // The second entry names a customer who is not in the customers collection, and has no order
    // or reason.
    const Json collections = {
        {"customers", {{{"id", "c1"}, {"name", "Meera"}}}},
        {"walletLedger",
         {{{"at", "2025-03-01T10:00:00Z"},
           {"customerId", "c1"},
           {"type", "credit"},
           {"amount", 50},
           {"orderId", "o1"},
           {"reason", "Refund"}},
          {{"at", "2025-03-01T11:00:00Z"},
           {"customerId", "c2"},
           {"type", "debit"},
           {"amount", -20}}}},
    };
    // A known customer appears by name and an unknown one by id, so no entry is lost. Amounts keep
    // their sign, with the debit staying at -20, and missing members become empty text.
    EXPECT_EQ(report(collections, "wallet-report"), Json({{{"Date", "2025-03-01T10:00:00Z"},
                                                           {"Customer", "Meera"},
                                                           {"Type", "credit"},
                                                           {"Amount", 50},
                                                           {"Order", "o1"},
                                                           {"Reason", "Refund"}},
                                                          {{"Date", "2025-03-01T11:00:00Z"},
                                                           {"Customer", "c2"},
                                                           {"Type", "debit"},
                                                           {"Amount", -20},
                                                           {"Order", ""},
                                                           {"Reason", ""}}}));
}

TEST(PaymentReports, CashDrawerExpectedCash) {
    // The stored expected amount of 1 is a decoy: for an open session the report must work the
    // figure out from the cash that moved.
    const Json open = {{"id", "s1"},
                       {"openedAt", "2025-03-01T09:00:00Z"},
                       {"status", "Open"},
                       {"opening", 1000},
                       {"expected", 1}};
    // For a closed session the stored figures stand. Recalculating would give 500 + 40 = 540, so
    // the 777 in the result shows that the stored value was used.
    const Json closed = {{"id", "s2"},
                         {"openedAt", "2025-03-01T09:00:00Z"},
                         {"closedAt", "2025-03-01T21:00:00Z"},
                         {"status", "Closed"},
                         {"opening", 500},
                         {"expected", 777},
                         {"counted", 770},
                         {"difference", -7}};
    // The session from 2024 falls outside the period. One cash payment has no session id and must
    // not be added to either drawer, and the card payment and UPI refund belong to s1 without
    // touching its cash.
    const Json collections = {
        {"cashSessions", {open, closed, {{"id", "s3"}, {"openedAt", "2024-01-01T09:00:00Z"}}}},
        {"payments",
         {{{"sessionId", "s1"}, {"kind", "Cash"}, {"amount", 500}, {"at", "2020-01-01T00:00:00Z"}},
          {{"sessionId", "s1"}, {"kind", "Card"}, {"amount", 300}},
          {{"sessionId", "s2"}, {"kind", "Cash"}, {"amount", 40}},
          {{"kind", "Cash"}, {"amount", 60}}}},
        {"refunds",
         {{{"sessionId", "s1"}, {"method", "Cash"}, {"amount", 100}},
          {{"sessionId", "s1"}, {"method", "UPI"}, {"amount", 30}}}},
        {"cashMovements", {{{"sessionId", "s1"}, {"amount", -200}}}},
    };
    const Json rows = report(collections, "cash-drawer", "2025-03-01");
    // The open drawer expects 1000 + 500 − 100 − 200 = 1200. The payment of 500 is dated 2020 and
    // still counts, so payments are matched by session and not by the report's period. Counted and
    // Difference stay empty until the session has those values.
    EXPECT_EQ(rows, Json({{{"Opened", "2025-03-01T09:00:00Z"},
                           {"Closed", ""},
                           {"Status", "Open"},
                           {"Opening", 1000},
                           {"Expected", 1200},
                           {"Counted", ""},
                           {"Difference", ""}},
                          {{"Opened", "2025-03-01T09:00:00Z"},
                           {"Closed", "2025-03-01T21:00:00Z"},
                           {"Status", "Closed"},
                           {"Opening", 500},
                           {"Expected", 777},
                           {"Counted", 770},
                           {"Difference", -7}}}));
}

namespace {

// Gives the tax tests two valid orders and a cancelled one. Each order total is its main taxable
// amount plus that tax: 145 + 7.25 = 152.25 and 100 + 18 = 118.
Json taxedOrders() {
    const Json local = {
        {"name", "GST"}, {"rate", 5}, {"type", "Intrastate"}, {"taxable", 145}, {"amount", 7.25}};
    const Json inter = {
        {"name", "IGST"}, {"rate", 18}, {"type", "Interstate"}, {"taxable", 100}, {"amount", 18}};
    // The Cess entry has no rate or type and the text beside it is not a tax at all, so the first
    // must be reported with defaults and the second skipped. The cancelled order repeats the first
    // tax, which would double the GST figures if it were counted.
    return {
        {"orders",
         {{{"invoiceId", "INV-1"},
           {"createdAt", "2025-03-01"},
           {"total", 152.25},
           {"taxes", {local}}},
          {{"invoiceId", "INV-2"},
           {"createdAt", "2025-03-02"},
           {"total", 118},
           {"customerGstin", "27ABCDE1234F1Z5"},
           {"taxes", {inter, {{"name", "Cess"}, {"taxable", 10}, {"amount", 1}}, "junk"}}},
          {{"invoiceId", "INV-3"}, {"status", "Cancelled"}, {"taxes", {local}}}}},
        {"settings", {{"city", "Pune"}}},
    };
}

} // namespace

TEST(TaxReports, GroupsAndRows) {
    // The group label is built from name, rate and type. Missing parts leave their place empty,
    // which gives "Cess % ()" and not a failure.
    EXPECT_EQ(report(taxedOrders(), "tax-report"),
              Json({{{"Group", "GST 5% (Intrastate)"}, {"Taxable", 145}, {"Tax", 7.25}},
                    {{"Group", "IGST 18% (Interstate)"}, {"Taxable", 100}, {"Tax", 18}},
                    {{"Group", "Cess % ()"}, {"Taxable", 10}, {"Tax", 1}}}));
    const Json rows = report(taxedOrders(), "tax-detail-report");
    // There is one row for each tax entry of a valid order, so INV-2 appears twice and the
    // cancelled INV-3 not at all.
    EXPECT_EQ(column(rows, "Invoice"), Json({"INV-1", "INV-2", "INV-2"}));
    EXPECT_EQ(rows[0], Json({{"Invoice", "INV-1"},
                             {"Tax", "GST"},
                             {"Rate", 5},
                             {"Type", "Intrastate"},
                             {"Taxable", 145},
                             {"Amount", 7.25}}));
}

TEST(TaxReports, GstSlabsRoundEachHalfWhileInvoicesKeepTheExactHalf) {
    // Half of 7.25 is 3.625, which rounds to 3.63 for both halves. Those add up to 7.26, so Total
    // GST has to come from the tax itself to stay at 7.25. Cess has no rate and lands in the 0%
    // slab; having no type either, it is split like a local tax, 0.5 to each half.
    EXPECT_EQ(report(taxedOrders(), "gst-slab-report"), Json({{{"Group", "5% GST Slab"},
                                                               {"Taxable Amount", 145},
                                                               {"CGST (Central)", 3.63},
                                                               {"SGST (State)", 3.63},
                                                               {"IGST (Integrated)", 0},
                                                               {"Total GST", 7.25}},
                                                              {{"Group", "18% GST Slab"},
                                                               {"Taxable Amount", 100},
                                                               {"CGST (Central)", 0},
                                                               {"SGST (State)", 0},
                                                               {"IGST (Integrated)", 18},
                                                               {"Total GST", 18}},
                                                              {{"Group", "0% GST Slab"},
                                                               {"Taxable Amount", 10},
                                                               {"CGST (Central)", 0.5},
                                                               {"SGST (State)", 0.5},
                                                               {"IGST (Integrated)", 0},
                                                               {"Total GST", 1}}}));

    // The halves are left unrounded here, so that CGST and SGST add up to exactly 7.25 for the
    // invoice.
    const Json invoices = report(taxedOrders(), "gstr1-summary");
    // Without a customer GSTIN the invoice is marked as unregistered, and the place of supply is
    // taken from the city in the settings.
    EXPECT_EQ(invoices[0], Json({{"Invoice Number", "INV-1"},
                                 {"Invoice Date", "2025-03-01"},
                                 {"Customer GSTIN", "Unregistered / B2C"},
                                 {"Place of Supply", "Pune"},
                                 {"Taxable Value", 145},
                                 {"CGST", 3.625},
                                 {"SGST", 3.625},
                                 {"IGST", 0},
                                 {"Total Invoice Value", 152.25}}));
    EXPECT_EQ(invoices[1]["Customer GSTIN"], "27ABCDE1234F1Z5");
    // INV-2 combines both treatments in one row: its Cess of 1 is split into halves of 0.5, while
    // the interstate tax of 18 goes to IGST whole.
    EXPECT_EQ(invoices[1]["CGST"], 0.5);
    EXPECT_EQ(invoices[1]["IGST"], 18);
    // The cancelled order must not appear as a third invoice.
    EXPECT_EQ(invoices.size(), 2u);

    Json withoutCity = taxedOrders();
    // With no settings to read, the place of supply falls back to a fixed text.
    withoutCity.erase("settings");
    EXPECT_EQ(report(withoutCity, "gstr1-summary")[0]["Place of Supply"], "State Supply");
}
