/*
 * Gives asynchronous access to a LocalStore that lives on a single worker thread. Each operation
 * packs its arguments into a lambda, and run() queues it there and hands back a task with the
 * result. As there is one thread, operations run one at a time in the order they were called,
 * which the release of replaced layers and the closing both rely on. open() creates the store on
 * that thread and close() deletes it there.
 */
#include "offline/local_database.h"

#include "offline/local_store.h"
#include "offline/sqlite_connection.h"
#include "offline/worker_call.h"
#include "platform/clock.h"
#include "platform/thread_handover.h"

namespace brovana {

// The store pointer is read when the operation is called, not when it runs. It stays valid while
// the work waits in the queue, because close() queues the deletion behind it. After close() the
// pointer is null, and the work throws in place of touching the store; the caller meets that error
// through the task.
template <typename Work> auto LocalDatabase::run(Work work) {
    return worker::runOn(&m_worker, m_lifetime,
                         [store = m_store.get(), work = std::move(work)]() mutable {
                             if (!store)
                                 throw DatabaseError("The local database is closed.", 21);
                             return work(*store);
                         });
}

LocalDatabase::LocalDatabase(std::shared_ptr<const Clock> clock)
    : m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>()) {
    // A second thread would let two operations use the connection at once and would break the
    // first-in, first-out order that the rest of this class counts on.
    m_worker.setMaxThreadCount(1);
    // A negative timeout keeps the idle thread alive, so the connection is opened, used and closed
    // on the same thread.
    m_worker.setExpiryTimeout(-1);
}

QCoro::Task<std::unique_ptr<LocalDatabase>> LocalDatabase::open(QString path,
                                                                std::optional<std::string> key,
                                                                std::shared_ptr<const Clock> clock,
                                                                bool keepDecodedLayers) {
    std::unique_ptr<LocalDatabase> database(new LocalDatabase(std::move(clock)));
    const Instant now = database->m_clock->now();
    // Handed over as a raw pointer: a future's result must be copyable. The work is a named
    // object because GCC 12 destroys a lambda temporary inside co_await twice.
    auto work = [file = path.toStdString(), key = std::move(key), now, keepDecodedLayers] {
        // The unique_ptr owns the store until the last step, so it is freed if setting the option
        // throws. After release() the raw pointer is the only handle, and open() must take it over
        // as soon as the task answers.
        std::unique_ptr<LocalStore> store = LocalStore::open(file, key, now);
        store->keepDecodedLayers(keepDecodedLayers);
        return store.release();
    };
    // If opening throws, the co_await below rethrows and database is destroyed with no store in
    // it; close() copes with that, since deleting a null pointer does nothing.
    QCoro::Task<LocalStore*> opening =
        worker::runOn(&database->m_worker, database->m_lifetime, std::move(work));
    LocalStore* store = co_await opening;
    database->m_store.reset(store);
    // Both values are copied here, before anyone else holds the database and can queue work. They
    // can later be read without a trip to the worker thread.
    database->m_encrypted = store->encrypted();
    database->m_setAside = store->setAside();
    co_return database;
}

// The queue must be drained while the members still exist: queued tasks hold this and the raw
// store pointer.
LocalDatabase::~LocalDatabase() {
    close();
}

// Can be called again: release() leaves m_store null, so a second call, such as the destructor's
// after an explicit close, only queues the deletion of a null pointer.
void LocalDatabase::close() {
    // The connection is closed on the worker thread, after every queued operation. (Waiting on
    // the future instead could run the deletion here, beside an operation still running.)
    LocalStore* store = m_store.release();
    handover::send(this);
    handover::unobserved([&] {
        m_worker.start([this, store] {
            handover::receive(this);
            delete store;
        });
    });
    // Blocks the calling thread until all queued work is done, so a long queue makes closing slow.
    // Work on the worker thread must not call this, as it would wait for itself.
    m_worker.waitForDone();
}

// Parameters are taken by value and moved into the lambda here and in the methods below: the work
// may run after the caller's own strings are gone.
QCoro::Task<std::optional<Json>> LocalDatabase::loadWorkspace(std::string outletId) {
    return run(
        [outletId = std::move(outletId)](LocalStore& s) { return s.loadWorkspace(outletId); });
}

// Shares one document with the caller instead of copying it across threads; it is const, so the
// caller can only read it.
QCoro::Task<std::shared_ptr<const Json>> LocalDatabase::sharedWorkspace(std::string outletId) {
    return run(
        [outletId = std::move(outletId)](LocalStore& s) { return s.sharedWorkspace(outletId); });
}

QCoro::Task<std::optional<Json>> LocalDatabase::selectedWorkspace(std::string outletId,
                                                                  RecordSelection selection) {
    return run([outletId = std::move(outletId), selection = std::move(selection)](LocalStore& s) {
        return s.selectedWorkspace(outletId, selection);
    });
}

QCoro::Task<std::shared_ptr<const Json>>
LocalDatabase::refreshWorkspace(std::string outletId, std::optional<Json> envelope) {
    // Without an envelope there is no save that could replace a layer, so no release is queued for
    // a mere read.
    const bool saves = envelope.has_value();
    // The refresh has to be queued before the release, so the task is kept in a variable and
    // returned last. Returning run() directly would leave no place to queue the release behind it.
    QCoro::Task<std::shared_ptr<const Json>> refreshing =
        run([outletId = std::move(outletId), envelope = std::move(envelope),
             now = m_clock->now()](LocalStore& s) mutable {
            return s.refreshWorkspace(outletId, std::move(envelope), now);
        });
    if (saves)
        releaseReplacedLayerLater();
    return refreshing;
}

QCoro::Task<std::shared_ptr<const Json>> LocalDatabase::refreshWithChanges(std::string outletId,
                                                                           Json answer) {
    // The clock is read on the calling thread, when the method is called. A change queued at
    // 12:00:00 behind three seconds of other work is still stamped 12:00:00.
    QCoro::Task<std::shared_ptr<const Json>> refreshing =
        run([outletId = std::move(outletId), answer = std::move(answer), now = m_clock->now()](
                LocalStore& s) { return s.refreshWithChanges(outletId, answer, now); });
    releaseReplacedLayerLater();
    return refreshing;
}

QCoro::Task<bool> LocalDatabase::applyServerChanges(std::string outletId, Json answer) {
    QCoro::Task<bool> applying =
        run([outletId = std::move(outletId), answer = std::move(answer), now = m_clock->now()](
                LocalStore& s) { return s.applyServerChanges(outletId, answer, now); });
    releaseReplacedLayerLater();
    return applying;
}

void LocalDatabase::releaseReplacedLayerLater() {
    // Queued behind the save on the one worker thread, so that the caller has its answer first.
    handover::send(this);
    handover::unobserved([&] {
        // Goes straight to the pool and not through run(), since nobody waits for an answer. For
        // the same reason a closed database is skipped quietly here, where run() would throw.
        m_worker.start([this, store = m_store.get()] {
            handover::receive(this);
            if (store)
                store->releaseReplacedLayer();
        });
    });
}

QCoro::Task<void> LocalDatabase::saveWorkspace(std::string outletId, Json envelope) {
    // The lambda is mutable so that the envelope can be moved on into the store; otherwise the
    // captured document would be const and have to be copied.
    QCoro::Task<void> saving =
        run([outletId = std::move(outletId), envelope = std::move(envelope), now = m_clock->now()](
                LocalStore& s) mutable { s.saveWorkspace(outletId, std::move(envelope), now); });
    releaseReplacedLayerLater();
    return saving;
}

QCoro::Task<std::optional<std::int64_t>> LocalDatabase::revision(std::string outletId) {
    return run([outletId = std::move(outletId)](LocalStore& s) { return s.revision(outletId); });
}

QCoro::Task<std::optional<std::int64_t>> LocalDatabase::revisionReadBy(std::string outletId,
                                                                       std::string userId) {
    return run([outletId = std::move(outletId), userId = std::move(userId)](LocalStore& s) {
        return s.revisionReadBy(outletId, userId);
    });
}

QCoro::Task<void> LocalDatabase::touchOutlet(std::string outletId) {
    return run([outletId = std::move(outletId), now = m_clock->now()](LocalStore& s) {
        s.touchOutlet(outletId, now);
    });
}

QCoro::Task<void> LocalDatabase::putLocal(std::string outletId, std::string collection,
                                          Json record) {
    return run([outletId = std::move(outletId), collection = std::move(collection),
                record = std::move(record), now = m_clock->now()](LocalStore& s) {
        s.putLocal(outletId, collection, record, now);
    });
}

QCoro::Task<std::optional<Json>> LocalDatabase::localRow(std::string outletId,
                                                         std::string collection, std::string id) {
    return run(
        [outletId = std::move(outletId), collection = std::move(collection),
         id = std::move(id)](LocalStore& s) { return s.localRow(outletId, collection, id); });
}

QCoro::Task<void> LocalDatabase::clearSyncedLocalRows(std::string outletId) {
    return run(
        [outletId = std::move(outletId)](LocalStore& s) { s.clearSyncedLocalRows(outletId); });
}

QCoro::Task<void> LocalDatabase::enqueue(std::string command, Json data, std::string idempotencyKey,
                                         std::optional<std::string> localRef, std::string outletId,
                                         std::string recordedAt) {
    // Two times travel with an entry: recordedAt is the caller's and is passed on untouched, while
    // now is this clock's reading at the time of the call.
    return run([command = std::move(command), data = std::move(data),
                key = std::move(idempotencyKey), localRef = std::move(localRef),
                outletId = std::move(outletId), recordedAt = std::move(recordedAt),
                now = m_clock->now()](LocalStore& s) {
        s.enqueue(command, data, key, localRef, outletId, recordedAt, now);
    });
}

QCoro::Task<std::vector<OutboxEntry>> LocalDatabase::outbox(std::optional<std::string> outletId,
                                                            std::string status) {
    return run([outletId = std::move(outletId), status = std::move(status)](LocalStore& s) {
        return s.outbox(outletId, status);
    });
}

// Reads wait their turn like writes. A count called after enqueue() runs after it, even if the
// task of enqueue() has not been awaited yet.
QCoro::Task<std::int64_t> LocalDatabase::count(std::string status) {
    return run([status = std::move(status)](LocalStore& s) { return s.count(status); });
}

QCoro::Task<void> LocalDatabase::replaceOutboxData(std::int64_t seq, Json data) {
    return run([seq, data = std::move(data)](LocalStore& s) { s.replaceOutboxData(seq, data); });
}

QCoro::Task<std::int64_t> LocalDatabase::countStalled(std::int64_t attempts) {
    return run([attempts](LocalStore& s) { return s.countStalled(attempts); });
}

QCoro::Task<std::int64_t> LocalDatabase::markAttempt(std::int64_t seq, std::string error) {
    return run(
        [seq, error = std::move(error)](LocalStore& s) { return s.markAttempt(seq, error); });
}

QCoro::Task<void> LocalDatabase::markSent(std::int64_t seq, std::optional<std::string> serverRef) {
    // An absent serverRef reaches the store as nullopt, distinct from an empty string.
    return run(
        [seq, serverRef = std::move(serverRef)](LocalStore& s) { s.markSent(seq, serverRef); });
}

QCoro::Task<void> LocalDatabase::markRejected(std::int64_t seq, std::string error) {
    return run([seq, error = std::move(error)](LocalStore& s) { s.markRejected(seq, error); });
}

QCoro::Task<void> LocalDatabase::dismiss(std::int64_t seq) {
    return run([seq](LocalStore& s) { s.dismiss(seq); });
}

QCoro::Task<OrderReferences> LocalDatabase::sentOrderReferences() {
    return run([](LocalStore& s) { return s.sentOrderReferences(); });
}

QCoro::Task<std::optional<OfflineApplied>> LocalDatabase::applyOffline(OfflineCommand command,
                                                                       DecideOffline decide) {
    // decide is handed to the store on the worker thread, so whatever it refers to must be usable
    // there and live until the task ends. It must not wait for another operation of this database:
    // that one would be queued behind this work on the same thread, and neither would finish.
    return run([command = std::move(command), decide = std::move(decide), now = m_clock->now()](
                   LocalStore& s) { return s.applyOffline(command, decide, now); });
}

QCoro::Task<std::optional<AppliedOfflineChange>>
LocalDatabase::appliedOffline(std::string idempotencyKey) {
    return run([key = std::move(idempotencyKey)](LocalStore& s) { return s.appliedOffline(key); });
}

QCoro::Task<std::optional<PushClaim>> LocalDatabase::claimForPush(std::int64_t seq) {
    // Two claims for the same entry cannot overlap: the second runs once the first is through and
    // sees what it left in the store.
    return run([seq, now = m_clock->now()](LocalStore& s) { return s.claimForPush(seq, now); });
}

QCoro::Task<void> LocalDatabase::releaseClaim(std::int64_t seq) {
    return run([seq](LocalStore& s) { s.releaseClaim(seq); });
}

QCoro::Task<std::string> LocalDatabase::deviceId(std::string newDeviceId) {
    return run(
        [newDeviceId = std::move(newDeviceId)](LocalStore& s) { return s.deviceId(newDeviceId); });
}

QCoro::Task<std::optional<std::string>> LocalDatabase::meta(std::string key) {
    return run([key = std::move(key)](LocalStore& s) { return s.meta(key); });
}

QCoro::Task<void> LocalDatabase::setMeta(std::string key, std::string value) {
    return run(
        [key = std::move(key), value = std::move(value)](LocalStore& s) { s.setMeta(key, value); });
}

QCoro::Task<void> LocalDatabase::addPrintJob(PrintJob job) {
    return run(
        [job = std::move(job), now = m_clock->now()](LocalStore& s) { s.addPrintJob(job, now); });
}

QCoro::Task<std::vector<PrintJob>> LocalDatabase::unprintedJobs() {
    return run([](LocalStore& s) { return s.unprintedJobs(); });
}

QCoro::Task<std::optional<PrintJob>> LocalDatabase::printJob(std::string jobId) {
    return run([jobId = std::move(jobId)](LocalStore& s) { return s.printJob(jobId); });
}

QCoro::Task<void> LocalDatabase::markPrinted(std::string jobId) {
    return run([jobId = std::move(jobId), now = m_clock->now()](LocalStore& s) {
        s.markPrinted(jobId, now);
    });
}

QCoro::Task<void> LocalDatabase::markSending(std::string jobId) {
    return run([jobId = std::move(jobId), now = m_clock->now()](LocalStore& s) {
        s.markSending(jobId, now);
    });
}

QCoro::Task<void> LocalDatabase::markPrintFailed(std::string jobId, std::string error,
                                                 bool mayHaveReachedPrinter) {
    // The flag is the caller's judgement and is passed on as given; nothing here derives it from
    // the error text.
    return run([jobId = std::move(jobId), error = std::move(error), mayHaveReachedPrinter](
                   LocalStore& s) { s.markPrintFailed(jobId, error, mayHaveReachedPrinter); });
}

QCoro::Task<void> LocalDatabase::assignPrinter(std::string jobId, std::string printer) {
    return run([jobId = std::move(jobId), printer = std::move(printer)](LocalStore& s) {
        s.assignPrinter(jobId, printer);
    });
}

QCoro::Task<void> LocalDatabase::putCredential(StoredCredential credential) {
    return run(
        [credential = std::move(credential)](LocalStore& s) { s.putCredential(credential); });
}

QCoro::Task<std::optional<StoredCredential>> LocalDatabase::credential(std::string email,
                                                                       std::string kind) {
    return run([email = std::move(email), kind = std::move(kind)](LocalStore& s) {
        return s.credential(email, kind);
    });
}

QCoro::Task<bool> LocalDatabase::knowsEmail(std::string email) {
    // Only a yes or no crosses back to the caller, not the stored credential.
    return run([email = std::move(email)](LocalStore& s) { return s.knowsEmail(email); });
}

} // namespace brovana
