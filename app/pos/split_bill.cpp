/*
 * Works out how an order's balance is divided into parts and collects those parts one at a time. A
 * change to the split goes through a setter that refuses while a payment runs or after a part is
 * paid, and then through recompute(), which builds the parts anew for the chosen mode and keeps a
 * refusal as text. pay() suspends twice, for the payment form and for the host's answer, and
 * checks after each wait that the object still exists. Listeners get one signal, changed(), and
 * read the state afresh.
 */
#include "pos/split_bill.h"

#include "core/money.h"
#include "core/records.h"
#include "pos/register_forms.h"
#include "pos/register_prompts.h"
#include "records/forms/field_rules.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brovana {

namespace {

// A quantity of 3 gives three units of 1, "1 of 3" to "3 of 3". Quantities of 1, 2.5 or 21 each
// give one unit with the whole quantity and no position.
std::vector<SplitBill::Unit> unitsOf(const Json& order, int people) {
    std::vector<SplitBill::Unit> units;
    for (const pricing::SplitLine& line : pricing::splitLines(order)) {
        const double whole = std::round(line.qty);
        const bool portions = whole == line.qty && whole >= 2 && whole <= SplitBill::mostUnits;
        const int count = portions ? static_cast<int>(whole) : 1;
        for (int i = 0; i < count; ++i)
            units.push_back(
                {.lineId = line.id,
                 .name = line.name,
                 .qty = portions ? 1.0 : line.qty,
                 .position = portions ? std::to_string(i + 1) + " of " + std::to_string(count)
                                      : std::string(),
                 .people = std::vector<bool>(static_cast<std::size_t>(people))});
    }
    return units;
}

std::vector<pricing::ItemShare> sharesOf(const std::vector<SplitBill::Unit>& units) {
    std::vector<pricing::ItemShare> shares;
    for (const SplitBill::Unit& unit : units) {
        // A unit of 1 with two takers gives each a share of 0.5. A unit nobody took adds no share,
        // and as the division is reached only for a taker, the divisor is at least 1.
        const auto takers = std::count(unit.people.begin(), unit.people.end(), true);
        for (std::size_t person = 0; person < unit.people.size(); ++person)
            if (unit.people[person])
                shares.push_back({unit.lineId, static_cast<int>(person),
                                  unit.qty / static_cast<double>(takers)});
    }
    return shares;
}

// The amount typed for a part, in cents; none when the text is not an amount above 0.
std::optional<std::int64_t> typedCents(const QString& text) {
    bool ok = false;
    const double amount = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(amount))
        return std::nullopt;
    const std::int64_t cents = toCents(amount);
    return cents > 0 ? std::optional(cents) : std::nullopt;
}

// The name of the payment type with this id in the sources, else the id.
std::string methodName(const Json& sources, const std::string& id) {
    for (const Json& type : records(atPath(sources, "paymentTypes")))
        if (label(atPath(type, "id")) == id) {
            const std::string name = label(atPath(type, "name"));
            return name.empty() ? id : name;
        }
    return id;
}

std::string failureText(const std::exception& failure) {
    const std::string text = failure.what();
    return text.empty() ? std::string("Something went wrong. Try again.") : text;
}

} // namespace

// The members are initialized in the order the class declares them: m_order comes before the
// amounts and units taken from it, and m_people before the lists it sizes.
SplitBill::SplitBill(Json order, SplitBillHost host, QObject* parent)
    : QObject(parent)
    , m_order(record(order))
    , m_host(std::move(host))
    , m_amounts(pricing::billAmounts(m_order))
    , m_units(unitsOf(m_order, m_people))
    , m_amountTexts(static_cast<std::size_t>(m_people - 1)) {
    recompute();
}

SplitBill::~SplitBill() = default;

std::string SplitBill::orderId() const {
    return label(atPath(m_order, "id"));
}

std::string SplitBill::personName(int person) {
    return "Guest " + std::to_string(person + 1);
}

std::string SplitBill::money(std::int64_t cents) const {
    const Json amount = fromCents(cents);
    return m_host.money ? m_host.money(amount) : formatAmount(fromCents(cents));
}

// Returns a reference, so an index without a text, such as the last part's, gets a static empty
// string that outlives the call.
const QString& SplitBill::amountText(int part) const {
    static const QString none;
    return part >= 0 && part < static_cast<int>(m_amountTexts.size())
               ? m_amountTexts[static_cast<std::size_t>(part)]
               : none;
}

bool SplitBill::fixed() const {
    return std::any_of(m_parts.begin(), m_parts.end(),
                       [](const Part& part) { return part.state != PartState::Due; });
}

bool SplitBill::settled() const {
    // A part with nothing due cannot be paid and does not hold the order open.
    return !m_parts.empty() && left() == 0 &&
           std::none_of(m_parts.begin(), m_parts.end(), [](const Part& part) {
               return part.state == PartState::Due && part.bill.due > 0;
           });
}

std::int64_t SplitBill::paidNow() const {
    std::int64_t paid = 0;
    // Payments waiting offline count as paid here, so left() goes down for them too.
    for (const Part& part : m_parts)
        if (part.state != PartState::Due)
            paid += part.bill.due;
    return paid;
}

void SplitBill::setMode(Mode mode) {
    if (!editable() || mode == m_mode)
        return;
    m_mode = mode;
    recompute();
}

void SplitBill::setPeople(int people) {
    // Clamped before the comparison, so asking for 25 while at 20 people changes nothing.
    people = std::clamp(people, fewestPeople, mostPeople);
    if (!editable() || people == m_people)
        return;
    m_people = people;
    // Going from 4 people to 3 drops Guest 4 from each unit; going back to 4 adds that guest with
    // nothing chosen.
    for (Unit& unit : m_units)
        unit.people.resize(static_cast<std::size_t>(people), false);
    m_amountTexts.resize(static_cast<std::size_t>(people - 1));
    recompute();
}

void SplitBill::toggleUnit(int unit, int person) {
    if (!editable() || unit < 0 || unit >= static_cast<int>(m_units.size()) || person < 0 ||
        person >= m_people)
        return;
    std::vector<bool>& people = m_units[static_cast<std::size_t>(unit)].people;
    people[static_cast<std::size_t>(person)] = !people[static_cast<std::size_t>(person)];
    recompute();
}

void SplitBill::setAmount(int part, const QString& text) {
    if (!editable() || part < 0 || part >= static_cast<int>(m_amountTexts.size()) ||
        m_amountTexts[static_cast<std::size_t>(part)] == text)
        return;
    m_amountTexts[static_cast<std::size_t>(part)] = text;
    recompute();
}

// Every part comes out as Due, so this may run only while no part is paid; the setters check that
// through editable().
void SplitBill::recompute() {
    m_problem.clear();
    m_unassigned = 0;
    pricing::BillSplit split;
    // A refusal thrown in here leaves split empty, so there are then no parts, only a problem
    // text.
    try {
        switch (m_mode) {
        case Mode::Equally:
            split = pricing::splitEqually(m_order, m_people);
            break;
        case Mode::ByItems:
            split = pricing::splitByItems(m_order, m_people, sharesOf(m_units));
            break;
        case Mode::ByAmounts: {
            std::vector<std::int64_t> amounts;
            for (std::size_t i = 0; i < m_amountTexts.size(); ++i) {
                const std::optional<std::int64_t> cents = typedCents(m_amountTexts[i]);
                if (!cents)
                    throw std::invalid_argument("Enter an amount above 0 for " +
                                                personName(static_cast<int>(i)) + ".");
                amounts.push_back(*cents);
            }
            split = pricing::splitByAmounts(m_order, amounts);
            break;
        }
        }
    } catch (const std::invalid_argument& refusal) {
        m_problem = refusal.what();
    }
    m_parts.clear();
    for (pricing::BillPart& bill : split.parts)
        m_parts.push_back({.bill = std::move(bill), .state = PartState::Due, .method = {}});
    m_unassigned = split.unassigned;
    if (m_problem.empty() && balance() == 0)
        m_problem = "This order has nothing left to pay.";
    else if (m_problem.empty() && m_unassigned > 0)
        m_problem = "Give every item to someone: " + money(m_unassigned) + " is not given yet.";
    emit changed();
}

QCoro::Task<void> SplitBill::pay(int part) {
    if (m_busy || !m_prompts || !m_problem.empty() || part < 0 ||
        part >= static_cast<int>(m_parts.size()))
        co_return;
    const Part& chosen = m_parts[static_cast<std::size_t>(part)];
    if (chosen.state != PartState::Due || chosen.bill.due <= 0)
        co_return;
    // The object may be deleted while the coroutine waits; the QPointer is then null and no member
    // may be touched.
    QPointer<SplitBill> self(this);
    const std::int64_t due = chosen.bill.due;
    const Json sources = m_host.sources ? m_host.sources() : Json::object();
    RecordFormRequest collect{
        .title = QString::fromStdString("Collect " + money(due) + " from " + personName(part)),
        .fields = paymentFields(),
        .sources = sources,
        .submitLabel = QStringLiteral("Record payment")};
    const std::optional<Json> values = co_await m_prompts->editRecord(std::move(collect));
    // Another part's payment may have begun while the form was open, hence the second look at
    // m_busy and the state.
    if (!self || !values || m_busy ||
        m_parts[static_cast<std::size_t>(part)].state != PartState::Due)
        co_return;
    Json payment = record(*values);
    // Replaces whatever amount the form returned: the payment is for the part's due.
    payment["amount"] = numberJson(fromCents(due));
    const std::string method = methodName(sources, label(atPath(payment, "method")));
    Json data = {{"orderId", orderId()}, {"payments", Json::array({std::move(payment)})}};

    // Set before the wait, so that a second pay() returns at once and the setters leave m_parts
    // alone until the answer is in.
    m_busy = true;
    m_error.clear();
    emit changed();
    try {
        const Json result = co_await m_host.pay(std::move(data));
        if (!self)
            co_return;
        Part& paid = m_parts[static_cast<std::size_t>(part)];
        paid.state = atPath(result, "offline") == true ? PartState::Waiting : PartState::Paid;
        paid.method = method;
        // The part's state is already updated, so the last payment is the one that reports the
        // order settled. The prompts may have been taken away during the wait.
        if (m_prompts)
            m_prompts->notify(settled() ? QString::fromStdString("Order " + orderId() + " settled.")
                                        : QStringLiteral("Payment recorded."));
    } catch (const std::exception& failure) {
        if (!self)
            co_return;
        // The part stays Due, so it can be tried again.
        m_error = failureText(failure);
    }
    m_busy = false;
    emit changed();
}

std::optional<Json> findOrder(const Json& pageData, const std::string& orderId) {
    for (const Json& order : records(atPath(pageData, "orders")))
        if (label(atPath(order, "id")) == orderId)
            return order;
    return std::nullopt;
}

} // namespace brovana
