#pragma once

#include "api/request_options.h"
#include "core/json.h"
#include "sync/identifier_map.h"
#include "sync/sync_status.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QTimer;

namespace brovana {

class Clock;
class LocalDatabase;
struct OutboxEntry;

// The API client's plain server request, which never answers from local data. It hands back the
// text of the answer: an acknowledgement carries the whole workspace, which a push reads only
// when it stores it.
using RemoteRequest =
    std::function<QCoro::Task<std::string>(std::string path, RequestOptions options)>;
// The outlet the signed-in user works in, if any.
using CurrentOutlet = std::function<std::optional<std::string>()>;

// One synchronisation; everyone who asks while it runs waits for this one.
class SyncRun final : public QObject {
    Q_OBJECT
public:
    bool done = false;
    std::exception_ptr error;

signals:
    void finished();
};

// Brings the terminal and the server back together: pushes the outbox in order with each
// entry's idempotency key, rewrites local order numbers to the server's, marks refused entries
// rejected, and pulls each outlet again. Runs every 20 seconds with back-off after failures, on
// demand, and before the facade answers an outlet with pending entries. One run at a time.
class SyncEngine final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds interval{20};
    // Failed attempts after which an entry no longer holds back the outlets after its own.
    static constexpr int stalledAfter = 5;

    SyncEngine(LocalDatabase& database, RemoteRequest remote, const Clock& clock,
               QObject* parent = nullptr);
    ~SyncEngine() override;

    void start(CurrentOutlet currentOutlet);
    void stop();
    void dispose();
    bool running() const;

    // Starts a synchronisation unless one runs, and waits for the one that runs. Connectivity and
    // server failures end in the status, not in an exception. With a connect timeout, a request
    // of the run that cannot reach the server within it fails then (a command waiting for the
    // run while the terminal is offline does not wait for a full request timeout).
    QCoro::Task<void>
    syncNow(std::optional<std::string> outletId = std::nullopt,
            std::optional<std::chrono::milliseconds> connectTimeout = std::nullopt);
    // What the timer does every 20 seconds: nothing while backing off, else syncNow.
    QCoro::Task<void> tick();

    QCoro::Task<bool> push(std::string outletId);
    QCoro::Task<void> pull(std::string outletId);
    // Waits for a pull of this outlet that runs now (the download after a sign-in), so that a
    // read behind it finds the outlet stored; returns at once when none runs.
    QCoro::Task<void> pullSettled(std::string outletId);
    QCoro::Task<void> provision(Json session);
    QCoro::Task<void> refreshCounts();
    void markOnline(bool online);

    SyncStatusHolder& status() { return *m_status; }
    const SyncStatus& current() const { return m_status->value(); }
    int failures() const { return m_failures; }
    std::optional<Instant> nextAttempt() const { return m_nextAttempt; }
    // Whether the timer waits after failures now.
    bool backingOff() const;

private:
    // The state of one push of one outlet.
    struct PushState;
    // How a push of one outlet ended: its queue worked through; stopped, so that the whole
    // synchronisation stops; or held back by an entry the server keeps failing, so that only
    // this outlet waits.
    enum class PushEnd { Done, Stopped, Stalled };

    QCoro::Task<void> synchronise(std::shared_ptr<SyncRun> run, std::optional<std::string> outletId,
                                  std::optional<std::chrono::milliseconds> connectTimeout);
    QCoro::Task<void> runOutlets(std::optional<std::string> outletId, bool& completed);
    QCoro::Task<PushEnd> pushOutlet(std::string outletId);
    QCoro::Task<PushEnd> pushEntries(std::string outletId, PushState& state);
    QCoro::Task<void> fetchRevision(std::string outletId, PushState& state);
    QCoro::Task<void> pullOnce(std::string outletId);
    // The plain server request with the running synchronisation's connect timeout.
    QCoro::Task<std::string> remote(std::string path, RequestOptions options);
    QCoro::Task<void> reject(const OutboxEntry& entry, std::string message);
    QCoro::Task<IdentifierMap> identifierMap();
    void onTimer();

    LocalDatabase& m_database;
    RemoteRequest m_remote;
    const Clock& m_clock;
    SyncStatusHolder* m_status;
    QTimer* m_timer = nullptr;
    CurrentOutlet m_currentOutlet;
    std::shared_ptr<SyncRun> m_running;
    // The pulls running now, by outlet.
    std::map<std::string, std::shared_ptr<SyncRun>> m_pulls;
    std::optional<std::chrono::milliseconds> m_connectTimeout;
    int m_failures = 0;
    std::optional<Instant> m_nextAttempt;
};

} // namespace brovana
