#pragma once

#include "core/json.h"
#include "core/time.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTimer;

namespace brovana {

class Clock;
class TovikApi;

// What a live display shows: the endpoint it polls, its title and, for a paired kitchen device,
// the device's kitchen token.
struct LiveDisplayTarget {
    std::string path;
    QString title;
    std::optional<std::string> kitchenToken;
};

enum class DisplayMode { Kitchen, QueueBoard, CustomerDisplay };

// The order at the counter as a customer display shows it: "Order <id> · <status>", one line per
// item ("3 × Jeera Rice" beside its amount) and the total; what is paid and the balance once
// something is paid.
struct CustomerOrderSummary {
    struct Line {
        std::string item;
        std::string amount;
    };
    std::string heading;
    std::vector<Line> lines;
    std::string total;
    std::optional<std::string> paid;
    std::optional<std::string> balance;
};

// A self-refreshing screen for devices that are not signed in, without widgets: a paired
// kitchen device that advances tickets, a guest queue board or a customer display. It polls its
// path at once and then every 10 seconds; only one poll runs at a time. A failed poll keeps the
// last good payload and shows the failure's message until a poll succeeds.
class LiveNativeDisplay final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds refreshInterval{10};

    LiveNativeDisplay(TovikApi& api, const Clock& clock, LiveDisplayTarget target,
                      QObject* parent = nullptr);
    ~LiveNativeDisplay() override;

    // With a kitchen token a kitchen display; else a queue board when the payload has
    // "waitlist", else a customer display.
    static DisplayMode modeFor(bool hasKitchenToken, const Json& payload);
    // "Preparing" after "New", "Ready" after "Preparing", "Completed" after "Ready"; none else.
    static std::optional<std::string> nextKitchenStatus(std::string_view status);

    // Refreshes now and starts the 10-second timer; stop ends it.
    void start();
    void stop();
    // Polls the path. While a poll runs no second one starts: a refresh asked for meanwhile runs
    // once after it, and a timer tick is skipped.
    QCoro::Task<void> refresh();
    // One firing of the timer: a refresh unless one is running.
    void tick();
    // Moves the kitchen ticket with this id to its next status on the server, then refreshes.
    // Nothing is sent for a status without a next one, or while another advance runs.
    QCoro::Task<void> advance(std::string orderId);

    DisplayMode mode() const;
    const LiveDisplayTarget& target() const { return m_target; }
    const Json& payload() const { return m_payload; }
    const std::string& error() const { return m_error; }
    bool refreshing() const { return m_refreshing; }
    bool advancing() const { return m_advancing; }
    // When the payload on screen was received; none before the first good poll.
    const std::optional<Instant>& lastRefreshed() const { return m_lastRefreshed; }
    bool timerActive() const;

    // settings → name of what the mode reads (the kitchen reads the payload's "db").
    std::string restaurantName() const;
    // Kitchen: the orders of "db", in payload order.
    Json tickets() const;
    // Queue board: the tokens of the waitlist entries in this status ("Notified" are being
    // served, "Waiting" are up next), in payload order.
    std::vector<std::string> queueTokens(std::string_view status) const;
    // Customer display: the payload's "currentOrder" (none when it is not a record), amounts in
    // settings → currency ("INR" when absent); and the payload's "message".
    std::optional<CustomerOrderSummary> customerOrder() const;
    std::string customerMessage() const;

signals:
    void changed();

private:
    const Json& data() const;

    TovikApi& m_api;
    const Clock& m_clock;
    LiveDisplayTarget m_target;
    QTimer* m_timer;
    Json m_payload = Json::object();
    std::string m_error;
    std::optional<Instant> m_lastRefreshed;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    bool m_advancing = false;
};

} // namespace brovana
