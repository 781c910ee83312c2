/*
 * Exercises the split-bill dialog through its real widgets: it opens over a themed window, is
 * driven by clicks and typed keys, and its labels are compared with the amounts expected for a
 * bill of 96.00. SplitWindow owns the window, the dialog pointer and a Payments record, and
 * payments go to that record instead of a server. Rows are rebuilt as the split changes, so
 * widgets are looked up by object name at the moment they are needed. One test splits by items and
 * pays part after part until the order is settled, the other splits by typed amounts in a narrow
 * window.
 */
#include "accessibility_audit.h"
#include "core/money.h"
#include "core/records.h"
#include "pos/split_bill.h"
#include "pos/split_bill_view.h"
#include "register_driver.h"
#include "screenshots.h"
#include "server_fixture.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace brovana {
namespace {

using test::eventually;

// A table's order of 96.00: two thalis on one line, a naan, two sodas on one line, with 5 %
// tax and 5 % service, nothing paid yet.
Json tableOrder() {
    // The line totals include their 5 % tax (64 gives 67.20) and add up to 86.10. With 4.10
    // service and 5.80 rounding that makes 96.00, so a guest's share of the bill is larger than
    // the line totals of the items they took.
    return Json::parse(R"({
        "id": "ord-main-1042",
        "items": [
            {"id": "l1", "name": "Veg Thali", "qty": 2, "price": 32, "total": 67.2},
            {"id": "l2", "name": "Garlic Naan", "qty": 1, "price": 8, "total": 8.4},
            {"id": "l3", "name": "Lime Soda", "qty": 2, "price": 5, "total": 10.5}
        ],
        "subtotal": 82, "taxAmount": 4.1, "serviceAmount": 4.1, "rounding": 5.8, "total": 96,
        "paidAmount": 0})");
}

// What the payments answer: the next ones offline when set.
struct Payments {
    // The requests in the order they were paid, which need not be the order of the parts.
    std::vector<Json> sent;
    // Read when a payment is answered, so a test sets it before the payment it should affect.
    bool offline = false;
};

// The coroutine awaits nothing, so the request is recorded and answered without a wait. It takes
// the request by value, which keeps it alive in the coroutine frame, while the record is only
// pointed to and must outlive the task.
QCoro::Task<Json> answer(Payments* payments, Json data) {
    payments->sent.push_back(data);
    co_return Json{{"orderId", data["orderId"]}, {"offline", payments->offline}};
}

// "Split bill" opened over a themed window of the given size.
struct SplitWindow {
    // The theme is applied and the window shown at its final size before the dialog opens, because
    // the dialog's width depends on the window: narrower than a 1280 window, but the full 400 of a
    // narrow one.
    explicit SplitWindow(QSize size) {
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("split-window"));
        window->setProperty("surface", QStringLiteral("page"));
        window->setAttribute(Qt::WA_StyledBackground);
        ui::applyTheme(window.get());
        window->resize(size);
        window->show();
        split = new SplitBill(
            tableOrder(),
            {.pay = [this](Json data) { return answer(&payments, std::move(data)); },
             .sources =
                 [] {
                     return Json::parse(R"({"paymentTypes": [{"id": "cash", "name": "Cash"},
                                                             {"id": "card", "name": "Card"}]})");
                 },
             .money = [](const Json& amount) { return formatMoney("INR", number(amount)); }});
        dialog = showSplitBill(window.get(), split);
        QCoreApplication::processEvents();
    }
    // The dialog goes first, while the window and the payment record still exist. If it was
    // already closed and destroyed, the QPointer is null and the delete does nothing.
    ~SplitWindow() { delete dialog; }

    template <typename T> T* find(const QString& name) const {
        // A replaced row stays a child until its deferred delete is delivered, and the lookup
        // could return it instead of the new row of the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Rebuilt rows are shown once the layout has run.
        QCoreApplication::processEvents();
        return dialog->findChild<T*>(name);
    }
    QString text(const QString& name) const { return find<QLabel>(name)->text(); }
    void click(const QString& name) const {
        // Looked up by the common base class, so the same helper serves push buttons and tool
        // buttons. A failed assertion leaves only this helper, and the calling test goes on.
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Pays a part through the payment form, choosing the method by its name.
    void pay(int part, const QString& method) {
        // Parts are numbered from 0 here, while the texts on screen count guests from 1.
        click(QStringLiteral("split-part-%1-pay").arg(part));
        ASSERT_TRUE(eventually([] { return test::openRecordForm() != nullptr; }));
        QWidget* form = test::openRecordForm();
        auto* methods = form->findChild<QComboBox*>(QStringLiteral("method"));
        ASSERT_NE(methods, nullptr);
        const int index = methods->findText(method);
        ASSERT_GE(index, 0) << method.toStdString();
        methods->setCurrentIndex(index);
        // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so the
        // signal is sent by hand to have the form react as it would to a real choice.
        emit methods->activated(index);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("record-form-submit")),
                          Qt::LeftButton);
        // The form may close before the payment has been handled, so both are awaited. Checking
        // the labels earlier could read the state from before the payment.
        ASSERT_TRUE(eventually([] { return test::openRecordForm() == nullptr; }));
        ASSERT_TRUE(eventually([&] { return !split->busy(); }));
    }

    Payments payments;
    std::unique_ptr<QWidget> window;
    SplitBill* split;
    // Becomes null when the dialog is destroyed, which is how a test sees that closing it has
    // finished.
    QPointer<QWidget> dialog;
};

TEST(SplitBillView, ByItemsWithTheKeyboardThenEachPartPaidOnItsOwn) {
    SplitWindow w({1280, 800});
    ASSERT_TRUE(w.dialog && w.dialog->isVisible());
    EXPECT_LT(w.dialog->width(), 1280);
    EXPECT_EQ(w.text(QStringLiteral("split-summary")),
              QStringLiteral("Order ord-main-1042 · Balance INR 96.00"));
    // Before any change the bill is split equally between two guests: 96.00 / 2 = 48.00.
    EXPECT_EQ(w.text(QStringLiteral("split-part-1-amount")), QStringLiteral("INR 48.00"));

    w.click(QStringLiteral("split-mode-items"));
    auto* people = w.find<QSpinBox>(QStringLiteral("split-people"));
    people->setFocus();
    // With the old value selected, the typed 3 replaces it instead of being added to its digits.
    people->selectAll();
    QTest::keyClicks(people, QStringLiteral("3"));
    ASSERT_EQ(w.split->people(), 3);
    // Quantities are broken into single units: 2 thalis, 1 naan and 2 sodas give units 0-1, 2 and
    // 3-4.
    ASSERT_EQ(w.split->units().size(), 5u);
    EXPECT_EQ(w.find<QToolButton>(QStringLiteral("split-unit-1-guest-2"))->accessibleName(),
              QStringLiteral("Guest 3: Veg Thali · 2 of 2"));
    // Space on a focused toggle gives the unit to that guest, as a click does.
    auto* first = w.find<QToolButton>(QStringLiteral("split-unit-0-guest-0"));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Space);
    w.click(QStringLiteral("split-unit-1-guest-1"));
    // All three guests take the naan, so its 8.40 is shared at 2.80 each.
    for (int guest = 0; guest < 3; ++guest)
        w.click(QStringLiteral("split-unit-2-guest-%1").arg(guest));
    // The sodas are still open. The three shares so far come to 40.59 + 40.59 + 3.12 = 84.30,
    // which leaves 11.70 of 96.00.
    EXPECT_EQ(w.text(QStringLiteral("split-problem")),
              QStringLiteral("Give every item to someone: INR 11.70 is not given yet."));
    EXPECT_FALSE(w.find<QPushButton>(QStringLiteral("split-part-0-pay"))->isEnabled());
    w.click(QStringLiteral("split-unit-3-guest-2"));
    w.click(QStringLiteral("split-unit-4-guest-2"));
    EXPECT_TRUE(w.find<QLabel>(QStringLiteral("split-problem"))->isHidden());
    // One thali and a third of the naan are 33.60 + 2.80 = 36.40 of the 86.10 in line totals, and
    // 36.40 / 86.10 × 96 rounds to 40.59.
    EXPECT_EQ(w.text(QStringLiteral("split-part-0-amount")), QStringLiteral("INR 40.59"));
    EXPECT_EQ(w.text(QStringLiteral("split-part-1-amount")), QStringLiteral("INR 40.59"));
    // The exact share would round to 14.83. The expected 14.82 is what remains of 96.00 after
    // twice 40.59, so the parts add up to the bill without a stray cent.
    EXPECT_EQ(w.text(QStringLiteral("split-part-2-amount")), QStringLiteral("INR 14.82"));
    EXPECT_EQ(test::unnamedControls(w.dialog), QStringList());
    test::saveScreenshot(w.dialog, QStringLiteral("split-bill-wide"));

    w.pay(0, QStringLiteral("Card"));
    w.payments.offline = true;
    w.pay(2, QStringLiteral("Cash"));
    ASSERT_EQ(w.payments.sent.size(), 2u);
    // The request carries the id of the payment method, not the name chosen in the form, and only
    // the amount of this part.
    EXPECT_EQ(w.payments.sent[1], Json::parse(R"({"orderId": "ord-main-1042",
        "payments": [{"method": "cash", "reference": "", "amount": 14.82}]})"));
    EXPECT_EQ(w.text(QStringLiteral("split-part-0-state")), QStringLiteral("Paid · Card"));
    EXPECT_EQ(w.text(QStringLiteral("split-part-2-state")),
              QStringLiteral("Paid offline · Cash · waiting to sync"));
    // Parts 0 and 2 are paid: 40.59 + 14.82 = 55.41. The payment taken offline counts as paid too.
    EXPECT_EQ(w.text(QStringLiteral("split-progress")),
              QStringLiteral("Paid INR 55.41 · Left INR 40.59"));
    // The split is fixed once a part is paid.
    EXPECT_FALSE(w.find<QToolButton>(QStringLiteral("split-mode-equally"))->isEnabled());
    EXPECT_FALSE(w.find<QSpinBox>(QStringLiteral("split-people"))->isEnabled());
    test::saveScreenshot(w.dialog, QStringLiteral("split-bill-wide-paying"));

    w.payments.offline = false;
    w.pay(1, QStringLiteral("Card"));
    EXPECT_EQ(w.text(QStringLiteral("split-progress")),
              QStringLiteral("Order settled · Paid INR 96.00"));
    w.click(QStringLiteral("split-close"));
    // Closing destroys the dialog through the event loop, so the pointer is polled until it turns
    // null.
    EXPECT_TRUE(eventually([&] { return !w.dialog; }));
}

TEST(SplitBillView, NarrowWindowByAmounts) {
    SplitWindow w({400, 800});
    EXPECT_EQ(w.dialog->width(), 400);
    w.click(QStringLiteral("split-mode-amounts"));
    auto* people = w.find<QSpinBox>(QStringLiteral("split-people"));
    // The number of guests is set before the amount fields are fetched, so the lookups see the
    // fields that belong to four guests.
    people->setValue(4);
    auto* amount = w.find<QLineEdit>(QStringLiteral("split-amount-0"));
    ASSERT_NE(amount, nullptr);
    QTest::keyClicks(amount, QStringLiteral("30"));
    // Guest 1 has an amount now, and the message names the next guest without one.
    EXPECT_EQ(w.text(QStringLiteral("split-problem")),
              QStringLiteral("Enter an amount above 0 for Guest 2."));
    QTest::keyClicks(w.find<QLineEdit>(QStringLiteral("split-amount-1")), QStringLiteral("20.50"));
    QTest::keyClicks(w.find<QLineEdit>(QStringLiteral("split-amount-2")), QStringLiteral("25"));
    // Nothing is typed for the last guest, who gets the rest: 96.00 - 30.00 - 20.50 - 25.00 =
    // 20.50.
    EXPECT_EQ(w.text(QStringLiteral("split-part-3-amount")), QStringLiteral("INR 20.50"));
    EXPECT_EQ(test::unnamedControls(w.dialog), QStringList());
    test::saveScreenshot(w.dialog, QStringLiteral("split-bill-narrow"));
}

} // namespace
} // namespace brovana
