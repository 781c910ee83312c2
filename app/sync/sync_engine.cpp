/*
 * Sends pending outbox entries to the server and then refreshes each outlet's stored copy. The
 * timer and direct callers enter through syncNow, which shares one run among overlapping calls;
 * synchronise drives that run, and runOutlets pushes an outlet's entries before it pulls the
 * outlet. Results go to m_status, and m_failures sets how long the timer holds off. The engine may
 * be destroyed while a coroutine waits, which is what the QPointer checks after an await are for.
 */
#include "sync/sync_engine.h"

#include "api/answer_decoding.h"
#include "api/api_paths.h"
#include "api/commands.h"
#include "api/response_body.h"
#include "core/api_exception.h"
#include "core/records.h"
#include "offline/local_database.h"
#include "platform/clock.h"
#include "sync/acknowledgement_head.h"
#include "sync/outbox_payload.h"
#include "sync/outlet_request.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>

namespace brovana {

namespace {

Q_LOGGING_CATEGORY(logSync, "brovana.sync", QtWarningMsg)

constexpr const char* busyMessage = "The server is busy; offline changes will be retried.";
constexpr const char* signInAgainMessage = "Sign in online again to send offline changes.";
// Local records that a refused entry flags as rejected.
constexpr std::array<const char*, 2> flaggedCollections = {"orders", "payments"};

// The integer part of a revision, when it is a number.
std::optional<std::int64_t> integerPart(const Json& revision) {
    // A fraction is cut off, so 12.7 gives 12. No value makes pushEntries fetch the revision
    // before it sends the next entry.
    if (!revision.is_number())
        return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(revision.get<double>()));
}

// Whether a refusal says nothing about the entry itself, so that it is sent again later: no
// status (an answer that could not be read), a server error, a timeout, too many requests, a
// conflict other than a stale revision, or a session to renew.
bool triedAgainLater(std::optional<int> status) {
    // Every 409 counts as temporary here, so the caller has to single out a stale revision first.
    // 503 is sent again; 422 is not, and the entry is rejected.
    return !status || *status >= 500 || *status == 401 || *status == 408 || *status == 409 ||
           *status == 429;
}

// The server's identifier of what an accepted command created: result.orderId, else result.id.
std::string serverReference(const Json& answerResult) {
    const Json result = record(answerResult);
    // A null orderId falls through to id. With neither, the result is empty and no reference is
    // stored.
    for (const char* key : {"orderId", "id"}) {
        const auto it = result.find(key);
        if (it != result.end() && !it->is_null())
            return label(*it);
    }
    return {};
}

} // namespace

// What one push of one outlet carries from entry to entry. An empty revision means it must be
// fetched before the next send; identifiers grows as orders are accepted.
struct SyncEngine::PushState {
    std::optional<std::int64_t> revision;
    IdentifierMap identifiers;
    // The text of the newest workspace the server sent during this push, read and stored once
    // when the push ends, so that a long outbox does not decode and rewrite a large outlet once
    // per entry.
    std::optional<std::string> workspace;
};

SyncEngine::SyncEngine(LocalDatabase& database, RemoteRequest remote, const Clock& clock,
                       QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_remote(std::move(remote))
    , m_clock(clock)
    , m_status(new SyncStatusHolder(this)) {}

SyncEngine::~SyncEngine() = default;

void SyncEngine::start(CurrentOutlet currentOutlet) {
    // A second start replaces the timer instead of adding another. The first tick comes one
    // interval later, not at once.
    stop();
    m_currentOutlet = std::move(currentOutlet);
    m_timer = new QTimer(this);
    m_timer->setInterval(interval);
    connect(m_timer, &QTimer::timeout, this, &SyncEngine::onTimer);
    m_timer->start();
}

void SyncEngine::stop() {
    if (m_timer) {
        m_timer->stop();
        // deleteLater lets this be called while the timer's own signal is being handled. The null
        // pointer is what running() reads; a synchronisation under way is not cancelled.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

void SyncEngine::dispose() {
    stop();
    m_status->disconnect();
}

bool SyncEngine::running() const {
    return m_timer != nullptr;
}

void SyncEngine::onTimer() {
    QCoro::connect(tick(), this, [] {});
}

QCoro::Task<void> SyncEngine::tick() {
    // The wait applies to the timer alone: a direct call to syncNow goes ahead at any time.
    if (m_nextAttempt && m_clock.now() < *m_nextAttempt)
        co_return;
    QPointer<SyncEngine> self(this);
    std::optional<std::string> outletId;
    if (m_currentOutlet)
        outletId = m_currentOutlet();
    co_await syncNow(std::move(outletId));
    if (!self)
        co_return;
    // m_failures was brought up to date by the run just awaited, so the wait follows from the
    // latest count and starts when that run ended.
    if (m_failures > 0)
        m_nextAttempt = m_clock.now() + backoffFor(m_failures);
    else
        m_nextAttempt.reset();
}

bool SyncEngine::backingOff() const {
    return m_nextAttempt && m_clock.now() < *m_nextAttempt;
}

QCoro::Task<void> SyncEngine::syncNow(std::optional<std::string> outletId,
                                      std::optional<std::chrono::milliseconds> connectTimeout) {
    // A caller that arrives during a run joins it, and its own outlet and timeout are not used.
    // The local shared pointer keeps the run object alive after m_running is reset.
    std::shared_ptr<SyncRun> run = m_running;
    if (!run) {
        run = std::make_shared<SyncRun>();
        m_running = run;
        // Runs on by itself and finishes the run object when done.
        QCoro::connect(synchronise(run, std::move(outletId), connectTimeout), this, [] {});
    }
    // The run may have finished before this point without ever suspending. Its signal is then
    // already past, and waiting for it would never end.
    if (!run->done)
        co_await qCoro(run.get(), &SyncRun::finished);
    if (run->error)
        std::rethrow_exception(run->error);
}

QCoro::Task<void> SyncEngine::synchronise(std::shared_ptr<SyncRun> run,
                                          std::optional<std::string> outletId,
                                          std::optional<std::chrono::milliseconds> connectTimeout) {
    QPointer<SyncEngine> self(this);
    // Kept in a member for the whole run, since remote() copies it into each request.
    m_connectTimeout = connectTimeout;
    m_status->update({.syncing = true});
    bool completed = false;
    std::exception_ptr passOn;
    try {
        // ApiException and runtime_error end here as a status message, so syncNow returns normally
        // after them; callers learn of the failure from the status. Other exceptions are kept in
        // passOn and reach everyone who waits.
        co_await runOutlets(std::move(outletId), completed);
    } catch (const ApiException& failure) {
        if (self) {
            if (failure.connectivityFailure())
                m_status->update({.online = std::optional<bool>(false), .message = std::string()});
            else
                m_status->update({.message = failure.message()});
        }
    } catch (const std::runtime_error& failure) {
        qCWarning(logSync) << "synchronisation stopped:" << failure.what();
        if (self)
            m_status->update({.message = std::string(failure.what())});
    } catch (...) {
        passOn = std::current_exception();
    }
    if (self) {
        m_connectTimeout.reset();
        // A push that stopped or stalled without throwing also leaves completed false and counts
        // as a failure: 2 becomes 3, while a completed run sets 0.
        m_failures = completed ? 0 : m_failures + 1;
        // Also ends a wait left from earlier failures when a direct call succeeds.
        if (completed)
            m_nextAttempt.reset();
        m_status->update({.syncing = false});
        // Counting must not keep the run from being finished below, or its waiters would hang.
        try {
            co_await refreshCounts();
        } catch (const std::exception& failure) {
            qCWarning(logSync) << "could not count the outbox:" << failure.what();
        }
    }
    // Released before the signal, so that a waiter that calls syncNow again on resuming starts a
    // new run instead of joining this one.
    if (self && m_running == run)
        m_running.reset();
    // Done even when the engine is gone, and with done and error set before the signal, because
    // waiters read both as soon as they resume.
    run->done = true;
    run->error = passOn;
    emit run->finished();
}

// Outlets are taken in the order in which they first appear in the outbox, each once. The
// requested outlet comes last when it has nothing pending, so that it is still pulled. completed
// stays false on every early exit and exception.
QCoro::Task<void> SyncEngine::runOutlets(std::optional<std::string> outletId, bool& completed) {
    QPointer<SyncEngine> self(this);
    std::vector<std::string> outlets;
    for (const OutboxEntry& entry : co_await m_database.outbox(std::nullopt, "pending")) {
        if (std::find(outlets.begin(), outlets.end(), entry.outletId) == outlets.end())
            outlets.push_back(entry.outletId);
    }
    if (outletId && std::find(outlets.begin(), outlets.end(), *outletId) == outlets.end())
        outlets.push_back(*outletId);
    bool held = false;
    for (const std::string& outlet : outlets) {
        if (!self)
            co_return;
        const PushEnd end = co_await pushOutlet(outlet);
        // Stopped means the server is out of reach or asks for a later try, so the remaining
        // outlets are not tried either.
        if (end == PushEnd::Stopped)
            co_return;
        // An outlet held back by an entry the server keeps failing keeps its local copy and
        // lets the others go on; the synchronisation is not complete.
        if (end == PushEnd::Stalled) {
            held = true;
            continue;
        }
        co_await pull(outlet);
    }
    if (!self || held)
        co_return;
    completed = true;
    m_status->update({.online = std::optional<bool>(true),
                      .lastSync = std::optional<Instant>(m_clock.now()),
                      .message = std::string()});
}

QCoro::Task<bool> SyncEngine::push(std::string outletId) {
    // Stopped and Stalled both come back as false.
    co_return co_await pushOutlet(std::move(outletId)) == PushEnd::Done;
}

QCoro::Task<SyncEngine::PushEnd> SyncEngine::pushOutlet(std::string outletId) {
    QPointer<SyncEngine> self(this);
    PushState state;
    PushEnd end = PushEnd::Stopped;
    std::exception_ptr failure;
    try {
        end = co_await pushEntries(outletId, state);
    } catch (...) {
        failure = std::current_exception();
    }
    // Saved even when the push stopped or threw, because entries accepted before that are already
    // part of this workspace.
    if (self && state.workspace) {
        try {
            QCoro::Task<Json> parsing = parseAnswerText(std::move(*state.workspace));
            Json workspace = requireObject(co_await std::move(parsing));
            if (self)
                co_await m_database.saveWorkspace(outletId, std::move(workspace));
        } catch (...) {
            // The first failure is the one reported; an error in saving does not replace it.
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    // Comes after the workspace is saved, so that the server's copy is in place before the synced
    // local rows are cleared.
    if (self && end == PushEnd::Done)
        co_await m_database.clearSyncedLocalRows(outletId);
    co_return end;
}

QCoro::Task<std::string> SyncEngine::remote(std::string path, RequestOptions options) {
    // Replaces whatever timeout the options had; outside a run the member is empty.
    options.connectTimeout = m_connectTimeout;
    return m_remote(std::move(path), std::move(options));
}

QCoro::Task<void> SyncEngine::fetchRevision(std::string outletId, PushState& state) {
    std::string answer = co_await remote(restaurantPath, outletRequest(outletId));
    // The head is read before the text is moved into the state. The fallback of 0 guarantees that
    // a revision is set afterwards, which pushEntries relies on when it dereferences it.
    state.revision = integerPart(readAcknowledgementHead(answer).revision).value_or(0);
    state.workspace = std::move(answer);
}

QCoro::Task<SyncEngine::PushEnd> SyncEngine::pushEntries(std::string outletId, PushState& state) {
    QPointer<SyncEngine> self(this);
    const std::vector<OutboxEntry> entries = co_await m_database.outbox(outletId, "pending");
    if (entries.empty())
        co_return PushEnd::Done;
    // Starts with orders sent in earlier pushes, so that entries referring to them can name the
    // server's ids.
    state.identifiers = co_await identifierMap();

    for (const OutboxEntry& entry : entries) {
        if (!self)
            co_return PushEnd::Stopped;
        // Taken right before it is first sent, with its data as it stands then: a payment
        // joins the entry only until then.
        std::optional<PushClaim> claim;
        std::string answer;
        std::optional<AcknowledgementHead> acknowledgement;
        // The second attempt exists only for a stale revision. Sent with 41 and refused as
        // changed, the entry clears the revision, fetches say 42 and goes out again under the same
        // idempotency key.
        for (int attempt = 0; attempt < 2 && !acknowledgement; ++attempt) {
            // Fetched before the claim, so a failure here on the first attempt leaves the entry
            // unclaimed. The exception is not a refusal of the entry and leaves through
            // pushOutlet.
            if (!state.revision)
                co_await fetchRevision(outletId, state);
            if (!claim) {
                claim = co_await m_database.claimForPush(entry.seq);
                if (!claim)
                    break; // sent or set aside meanwhile by another program
            }
            const Json payload = outboxPayload(entry, claim->data, state.identifiers);
            RequestOptions options =
                outletRequest(outletId, commandBody(entry.command, Json(*state.revision), payload),
                              entry.idempotencyKey);
            // Kept outside the handler because C++ does not allow co_await inside a catch block,
            // and the handling below has to await.
            std::optional<ApiException> refusal;
            try {
                answer = co_await remote(restaurantPath, std::move(options));
                acknowledgement = readAcknowledgementHead(answer);
            } catch (const ApiException& error) {
                refusal = error;
            }
            if (!self)
                co_return PushEnd::Stopped;
            if (!refusal)
                break;
            const std::optional<int> status = refusal->statusCode();
            if (refusal->connectivityFailure()) {
                // The claim is given back only when the request certainly never left and this pass
                // took it. Otherwise the server may have the data, and the entry must keep it as
                // sent.
                if (refusal->requestUnsent() && claim->taken)
                    co_await m_database.releaseClaim(entry.seq);
                markOnline(false);
                co_return PushEnd::Stopped;
            }
            // 409 has other causes as well, so the server's wording decides; a change in that text
            // would turn this into an ordinary later retry.
            const bool staleRevision =
                status == 409 && refusal->message().find("workspace changed") != std::string::npos;
            if (staleRevision && attempt == 0) {
                state.revision.reset();
                continue;
            }
            // A second stale answer in a row passes both tests and ends in reject().
            if (!staleRevision && triedAgainLater(status)) {
                const std::int64_t attempts =
                    co_await m_database.markAttempt(entry.seq, refusal->message());
                if (self)
                    m_status->update(
                        {.message = std::string(status == 401 ? signInAgainMessage : busyMessage)});
                // Later entries of the outlet are not sent either way, which keeps their order.
                // Below the limit the whole synchronisation stops; from the limit on, only this
                // outlet is held back.
                co_return attempts >= stalledAfter ? PushEnd::Stalled : PushEnd::Stopped;
            }
            co_await reject(entry, refusal->message());
            break;
        }
        if (!self)
            co_return PushEnd::Stopped;
        if (!claim)
            continue;
        // A refusal also proves that the server answered, so this comes before the check for an
        // acceptance.
        markOnline(true);
        if (!acknowledgement)
            continue;

        const std::string reference = serverReference(acknowledgement->result);
        std::optional<std::string> serverRef;
        if (!reference.empty())
            serverRef = reference;
        co_await m_database.markSent(entry.seq, serverRef);
        // Entries later in this same push may refer to the order just created. If local "A" became
        // "57", their payloads name "57".
        if (entry.command == "order.create" && entry.localRef && !reference.empty())
            state.identifiers[*entry.localRef] = reference;
        // An answer without a workspace leaves the revision as it was; if that is out of date, the
        // next entry takes the retry above.
        if (acknowledgement->hasWorkspace) {
            state.revision = integerPart(acknowledgement->revision);
            state.workspace = std::move(answer);
        }
    }
    co_return PushEnd::Done;
}

QCoro::Task<void> SyncEngine::reject(const OutboxEntry& entry, std::string message) {
    co_await m_database.markRejected(entry.seq, message);
    if (!entry.localRef)
        co_return;
    // The reference alone does not tell which collection holds the row, so both are tried and a
    // missing row is skipped.
    for (const char* collection : flaggedCollections) {
        std::optional<Json> row =
            co_await m_database.localRow(entry.outletId, collection, *entry.localRef);
        if (!row)
            continue;
        (*row)["syncState"] = std::string("rejected");
        (*row)["syncError"] = message;
        co_await m_database.putLocal(entry.outletId, collection, *row);
    }
}

QCoro::Task<IdentifierMap> SyncEngine::identifierMap() {
    OrderReferences references = co_await m_database.sentOrderReferences();
    co_return IdentifierMap(references.begin(), references.end());
}

QCoro::Task<void> SyncEngine::pull(std::string outletId) {
    QPointer<SyncEngine> self(this);
    auto run = std::make_shared<SyncRun>();
    // A second pull of the same outlet finds the place taken and runs untracked, so it neither
    // removes the first one's entry nor signals its end.
    const bool tracked = m_pulls.try_emplace(outletId, run).second;
    std::exception_ptr failure;
    try {
        co_await pullOnce(outletId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (tracked) {
        if (self)
            m_pulls.erase(outletId);
        // Signalled after a failure too, so pullSettled always resumes; the error itself goes only
        // to the caller of pull().
        run->done = true;
        emit run->finished();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> SyncEngine::pullSettled(std::string outletId) {
    const auto running = m_pulls.find(outletId);
    if (running == m_pulls.end())
        co_return;
    // Copied because pull() erases the map entry before it emits the signal.
    const std::shared_ptr<SyncRun> run = running->second;
    if (!run->done)
        co_await qCoro(run.get(), &SyncRun::finished);
}

QCoro::Task<void> SyncEngine::pullOnce(std::string outletId) {
    QPointer<SyncEngine> self(this);
    const std::optional<std::int64_t> revision = co_await m_database.revision(outletId);
    if (!self)
        co_return;
    // With a stored revision only what is newer is asked for; without one, the whole outlet. The
    // answer has three forms: unchanged, a set of changes, or a full workspace.
    const std::string path = revision ? restaurantPathSince(*revision) : restaurantPath;
    std::string text = co_await remote(path, outletRequest(outletId));
    if (!self)
        co_return;
    QCoro::Task<Json> parsing = parseAnswerText(std::move(text));
    Json answer = requireObject(co_await std::move(parsing));
    if (!self)
        co_return;
    markOnline(true);
    // Only a boolean true counts; a missing key or another value goes on to the next forms.
    if (answer.value("unchanged", Json()) == Json(true)) {
        co_await m_database.touchOutlet(outletId);
    } else if (answer.contains("changes")) {
        // Changes that do not apply to the stored copy (another program saved it meanwhile):
        // the whole outlet, read again.
        if (!co_await m_database.applyServerChanges(outletId, std::move(answer))) {
            std::string whole = co_await remote(restaurantPath, outletRequest(outletId));
            if (!self)
                co_return;
            QCoro::Task<Json> parsingWhole = parseAnswerText(std::move(whole));
            Json workspace = requireObject(co_await std::move(parsingWhole));
            if (!self)
                co_return;
            co_await m_database.saveWorkspace(outletId, std::move(workspace));
        }
    } else {
        co_await m_database.saveWorkspace(outletId, std::move(answer));
    }
    if (self)
        co_await m_database.clearSyncedLocalRows(outletId);
}

QCoro::Task<void> SyncEngine::provision(Json session) {
    QPointer<SyncEngine> self(this);
    for (const Json& outlet : records(session.value("outlets", Json()))) {
        const auto id = outlet.find("id");
        if (id == outlet.end() || id->is_null())
            continue;
        bool offline = false;
        try {
            co_await pull(label(*id));
        } catch (const ApiException& failure) {
            // An outlet the server refuses is skipped and the rest are still pulled. A lost
            // connection ends the loop, since the others would fail in the same way.
            offline = failure.connectivityFailure();
        }
        if (!self)
            co_return;
        if (offline) {
            markOnline(false);
            co_return;
        }
    }
    co_await refreshCounts();
}

QCoro::Task<void> SyncEngine::refreshCounts() {
    QPointer<SyncEngine> self(this);
    // All three counts are read before the one update, so listeners do not see a half-refreshed
    // set.
    const int pending = static_cast<int>(co_await m_database.count("pending"));
    const int rejected = static_cast<int>(co_await m_database.count("rejected"));
    const int stalled = static_cast<int>(co_await m_database.countStalled(stalledAfter));
    if (self)
        m_status->update({.pending = pending, .rejected = rejected, .stalled = stalled});
}

void SyncEngine::markOnline(bool online) {
    // The empty message clears an earlier one, such as the busy notice.
    m_status->update({.online = std::optional<bool>(online), .message = std::string()});
}

} // namespace brovana
