/*
 * Polls one server path for a wall screen and turns the JSON answer into the texts a view draws. A
 * timer or a caller starts refresh(), which stores the answer in m_payload and emits changed();
 * the reading methods then pick their values out of that payload through data(), and the mode is
 * worked out from it on each call. advance() sends a kitchen ticket's next status and refreshes
 * afterwards. Both coroutines can outlive the object while a request is under way, so after a
 * request they look at a QPointer before touching members.
 */
#include "pos/live_display.h"

#include "api/commands.h"
#include "api/tovik_api.h"
#include "core/api_exception.h"
#include "core/money.h"
#include "core/records.h"
#include "platform/clock.h"

#include <QPointer>
#include <QTimer>

namespace brovana {

LiveNativeDisplay::LiveNativeDisplay(TovikApi& api, const Clock& clock, LiveDisplayTarget target,
                                     QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_target(std::move(target))
    , m_timer(new QTimer(this)) {
    m_timer->setInterval(refreshInterval);
    connect(m_timer, &QTimer::timeout, this, &LiveNativeDisplay::tick);
}

LiveNativeDisplay::~LiveNativeDisplay() = default;

DisplayMode LiveNativeDisplay::modeFor(bool hasKitchenToken, const Json& payload) {
    if (hasKitchenToken)
        return DisplayMode::Kitchen;
    return payload.is_object() && payload.contains("waitlist") ? DisplayMode::QueueBoard
                                                               : DisplayMode::CustomerDisplay;
}

std::optional<std::string> LiveNativeDisplay::nextKitchenStatus(std::string_view status) {
    if (status == "New")
        return "Preparing";
    if (status == "Preparing")
        return "Ready";
    if (status == "Ready")
        return "Completed";
    return std::nullopt;
}

void LiveNativeDisplay::start() {
    m_timer->start();
    QCoro::connect(refresh(), this, [] {});
}

void LiveNativeDisplay::stop() {
    m_timer->stop();
}

bool LiveNativeDisplay::timerActive() const {
    return m_timer->isActive();
}

void LiveNativeDisplay::tick() {
    // Calling refresh() during a poll would queue another one, so a slow server would be polled
    // back to back; the tick is dropped instead.
    if (!m_refreshing)
        QCoro::connect(refresh(), this, [] {});
}

QCoro::Task<void> LiveNativeDisplay::refresh() {
    // The running loop below reads this flag after its answer; several calls during one poll set
    // the same flag and lead to one more round.
    if (m_refreshing) {
        m_refreshAgain = true;
        co_return;
    }
    QPointer<LiveNativeDisplay> self(this);
    do {
        // Cleared before the request goes out, so that a call made while it is under way is seen
        // at the end of the loop.
        m_refreshAgain = false;
        m_refreshing = true;
        emit changed();
        RequestOptions options;
        options.kitchenToken = m_target.kitchenToken;
        try {
            Json answer = co_await m_api.request(m_target.path, std::move(options));
            if (!self)
                co_return;
            m_payload = std::move(answer);
            m_error.clear();
            m_lastRefreshed = m_clock.now();
        } catch (const ApiException& failure) {
            if (!self)
                co_return;
            m_error = failure.message();
        }
        m_refreshing = false;
        emit changed();
    } while (m_refreshAgain);
}

QCoro::Task<void> LiveNativeDisplay::advance(std::string orderId) {
    if (m_advancing || !m_target.kitchenToken)
        co_return;
    std::optional<std::string> next;
    // The next status is derived from the last payload received. An id that is not in it leaves
    // next empty, and nothing is sent.
    for (const Json& ticket : tickets())
        if (label(ticket.value("id", Json())) == orderId)
            next = nextKitchenStatus(label(ticket.value("status", Json())));
    if (!next)
        co_return;
    QPointer<LiveNativeDisplay> self(this);
    m_advancing = true;
    emit changed();
    RequestOptions options;
    options.kitchenToken = m_target.kitchenToken;
    // The current time in microseconds serves as the key, so two advances get different keys as
    // long as the clock has moved on between them.
    options.idempotencyKey = std::to_string(epochMicros(m_clock.now()));
    const Json revision = data().value("revision", Json());
    options.body =
        commandBody("order.status", revision.is_null() ? std::nullopt : std::optional(revision),
                    {{"orderId", orderId}, {"status", *next}});
    bool sent = false;
    try {
        co_await m_api.request(m_target.path, std::move(options));
        sent = true;
    } catch (const ApiException& failure) {
        if (self)
            m_error = failure.message();
    }
    if (!self)
        co_return;
    m_advancing = false;
    emit changed();
    // If a poll is already running, this just flags another round, so the new status is still
    // fetched after it. A failed command skips the refresh, as a good poll would clear its
    // message.
    if (sent)
        co_await refresh();
}

DisplayMode LiveNativeDisplay::mode() const {
    return modeFor(m_target.kitchenToken.has_value(), m_payload);
}

const Json& LiveNativeDisplay::data() const {
    static const Json none = Json::object();
    // Kitchen payloads keep their records under "db"; without a record there, an empty object
    // stands in, static because a reference to it is returned.
    if (mode() != DisplayMode::Kitchen)
        return m_payload;
    const auto db = m_payload.find("db");
    return db != m_payload.end() && db->is_object() ? *db : none;
}

std::string LiveNativeDisplay::restaurantName() const {
    return label(atPath(data(), "settings.name"));
}

Json LiveNativeDisplay::tickets() const {
    return records(data().value("orders", Json()));
}

std::vector<std::string> LiveNativeDisplay::queueTokens(std::string_view status) const {
    std::vector<std::string> tokens;
    for (const Json& entry : records(data().value("waitlist", Json())))
        if (label(entry.value("status", Json())) == status)
            tokens.push_back(label(entry.value("token", Json())));
    return tokens;
}

std::optional<CustomerOrderSummary> LiveNativeDisplay::customerOrder() const {
    const Json& order = data().value("currentOrder", Json());
    if (!order.is_object())
        return std::nullopt;
    std::string currency = label(atPath(data(), "settings.currency"));
    if (currency.empty())
        currency = "INR";
    const auto money = [&](const Json& amount) { return formatMoney(currency, number(amount)); };
    CustomerOrderSummary summary;
    summary.heading = "Order " + label(order.value("orderId", Json()));
    if (const std::string status = label(order.value("status", Json())); !status.empty())
        summary.heading += " · " + status;
    for (const Json& item : records(order.value("items", Json()))) {
        // A line's own total wins over price times quantity: 3 at 120 without a total gives 360,
        // with a total of 300 it shows 300.
        const Json& qty = item.value("qty", Json());
        const double amount = item.contains("total")
                                  ? number(item["total"])
                                  : number(item.value("price", Json())) * number(qty);
        summary.lines.push_back({label(qty) + " × " + label(item.value("name", Json())),
                                 formatMoney(currency, amount)});
    }
    const Json& total = order.value("total", Json());
    summary.total = money(total);
    if (const double paid = number(order.value("paidAmount", Json())); paid > 0) {
        summary.paid = formatMoney(currency, paid);
        // Subtracting in cents keeps binary fractions out of the balance: 10.10 less 4.20 becomes
        // 1010 - 420 = 590, which is 5.90.
        summary.balance = formatMoney(currency, fromCents(toCents(number(total)) - toCents(paid)));
    }
    return summary;
}

std::string LiveNativeDisplay::customerMessage() const {
    return label(data().value("message", Json()));
}

} // namespace brovana
