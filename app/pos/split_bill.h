#pragma once

#include "core/json.h"
#include "pos/register_order.h"
#include "pricing/bill_split.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brovana {

class RegisterPrompts;

// What the screen that splits a bill is given besides the order: the operation that sends
// "order.pay" with its data (answering the command's result, whose "offline" is true when the
// payment waits in the outbox), the lookup sources of the payment form (its "paymentTypes") and
// the money format.
struct SplitBillHost {
    std::function<QCoro::Task<Json>(Json data)> pay;
    std::function<Json()> sources;
    MoneyFormat money;
};

// Splitting an order's balance without widgets: equally among the people at the table, by
// items (each unit of a line given to one person, or shared by several), or by amounts typed for
// every part but the last, which takes the rest. Each part is then paid on its own as a payment
// of the one order; once the first is paid the split is fixed. What was paid and what is left
// stay known until the order is settled.
class SplitBill final : public QObject {
    Q_OBJECT
public:
    enum class Mode { Equally, ByItems, ByAmounts };
    enum class PartState { Due, Paid, Waiting };

    static constexpr int fewestPeople = 2;
    static constexpr int mostPeople = 20;

    // One unit of a line that can be given to people: a whole portion of a line of up to
    // `mostUnits` whole items, else the whole line.
    struct Unit {
        std::string lineId;
        std::string name;
        double qty = 1;
        // "1 of 3" for a portion of a line of several items, else "".
        std::string position;
        std::vector<bool> people;
    };
    static constexpr int mostUnits = 20;

    struct Part {
        pricing::BillPart bill;
        PartState state = PartState::Due;
        std::string method;
    };

    SplitBill(Json order, SplitBillHost host, QObject* parent = nullptr);
    ~SplitBill() override;

    void setPrompts(RegisterPrompts* prompts) { m_prompts = prompts; }
    RegisterPrompts* prompts() const { return m_prompts; }

    // Changing the split; ignored once a part is paid or while a payment is under way.
    void setMode(Mode mode);
    void setPeople(int people);
    // Gives a unit to a person, or takes it back; a unit given to several is shared by them.
    void toggleUnit(int unit, int person);
    // The amount typed for a part other than the last.
    void setAmount(int part, const QString& text);

    // Pays one part: asks for its method, then sends "order.pay" with that part's amount.
    QCoro::Task<void> pay(int part);

    const Json& order() const { return m_order; }
    std::string orderId() const;
    Mode mode() const { return m_mode; }
    int people() const { return m_people; }
    const std::vector<Unit>& units() const { return m_units; }
    const QString& amountText(int part) const;
    const std::vector<Part>& parts() const { return m_parts; }
    // The balance of items given to nobody (by items).
    std::int64_t unassigned() const { return m_unassigned; }
    // Why the split cannot be paid as it stands, or "".
    const std::string& problem() const { return m_problem; }
    const std::string& error() const { return m_error; }
    bool busy() const { return m_busy; }
    // A part is paid: the split can no longer change.
    bool fixed() const;
    bool settled() const;
    // In cents: the balance when the split began, paid before it, paid since, left.
    std::int64_t balance() const { return m_amounts.balance(); }
    std::int64_t paidBefore() const { return m_amounts.paid; }
    std::int64_t paidNow() const;
    std::int64_t left() const { return balance() - paidNow(); }
    std::string money(std::int64_t cents) const;
    // "Guest 1" …
    static std::string personName(int person);

signals:
    // Anything above changed.
    void changed();

private:
    void recompute();
    bool editable() const { return !m_busy && !fixed(); }

    Json m_order;
    SplitBillHost m_host;
    RegisterPrompts* m_prompts = nullptr;
    pricing::BillAmounts m_amounts;
    Mode m_mode = Mode::Equally;
    int m_people = fewestPeople;
    std::vector<Unit> m_units;
    std::vector<QString> m_amountTexts;
    std::vector<Part> m_parts;
    std::int64_t m_unassigned = 0;
    std::string m_problem;
    std::string m_error;
    bool m_busy = false;
};

// The record whose "id" is `orderId` in the page data's "orders", if any.
std::optional<Json> findOrder(const Json& pageData, const std::string& orderId);

} // namespace brovana
