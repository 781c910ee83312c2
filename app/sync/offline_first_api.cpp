/*
 * Answers requests for an outlet's workspace from the server when it can be reached and from the
 * local database when it cannot. request() routes reads to readWorkspace(), quotes to quote(),
 * other commands to command(), and the remaining paths to serverOnly(). Queued changes are
 * synchronised before a read or command, and a command that cannot be sent is handed to
 * applyOffline(), which stores its effect and queues it. fromServer() turns a failed call into a
 * value, and fallBackOrThrow() decides whether the local copy may stand in. The facade can be
 * destroyed during an await, hence the many QPointer checks.
 */
#include "sync/offline_first_api.h"

#include "api/api_paths.h"
#include "api/commands.h"
#include "api/server_address.h"
#include "core/api_exception.h"
#include "core/records.h"
#include "offline/credential_cache.h"
#include "offline/db_encryption.h"
#include "offline/folder_printer.h"
#include "offline/local_database.h"
#include "offline/print_layouts.h"
#include "offline/print_queue.h"
#include "offline/sqlite_connection.h"
#include "offline/worker_lifetime.h"
#include "platform/secure_random.h"
#include "platform/user_folders.h"
#include "pricing/kitchen_ticket.h"
#include "pricing/local_commands.h"
#include "pricing/offline_quote.h"
#include "sync/identifier_map.h"
#include "sync/offline_mutation_queue.h"
#include "sync/order_printing.h"
#include "sync/outbox_payload.h"
#include "sync/outlet_request.h"
#include "sync/startup_notices.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QStorageInfo>
#include <cctype>
#include <functional>
#include <memory>
#include <stdexcept>

namespace brovana {

namespace {

Q_LOGGING_CATEGORY(logFacade, "brovana.sync.facade", QtWarningMsg)

namespace text {
constexpr const char* pageNeedsConnection =
    "This page needs an internet connection. POS, orders and the kitchen keep working offline.";
constexpr const char* outletNotSavedRead =
    "This outlet is not saved on this computer yet. Connect to the internet once to download it.";
constexpr const char* outletNotSaved = "This outlet is not saved on this computer yet.";
constexpr const char* changeNeedsConnection =
    "This change needs an internet connection. Try again when the terminal is online.";
constexpr const char* walletNeedsConnection = "Wallet payments need an internet connection.";
constexpr const char* noOfflineCredential =
    "No internet connection. Sign in online once on this computer to use it offline.";
constexpr const char* wrongPin = "Incorrect Quick PIN for offline sign-in.";
constexpr const char* wrongPassword = "Incorrect email or password for offline sign-in.";
constexpr const char* localCopyFailed =
    "The offline copy on this computer could not be read or written. Try again.";
constexpr const char* databaseInUse = "The offline database is in use by another program. Close "
                                      "other Brovana windows and try again.";
constexpr const char* diskFull =
    "The disk is full, so the offline database could not be opened. Free some space and try "
    "again.";
constexpr const char* databaseNotOpened =
    "The offline database could not be opened. It was left as it is; try again.";
} // namespace text

// While the terminal is known to be offline or the engine backs off, a read or command (and the
// synchronisation it waits for) waits at most this long for each request to reach the server,
// not for a full request timeout.
constexpr std::chrono::seconds offlineConnectTimeout{3};

bool isWorkspacePath(const std::string& path) {
    // The "?" is part of the prefix, so a longer path that merely begins alike does not match.
    return path == restaurantPath || path.starts_with(std::string(restaurantPath) + "?");
}

// Requests for an outlet's workspace that the local copy may answer.
bool isLocalCapable(const std::string& path, const RequestOptions& options) {
    // Requests carrying a kitchen, table or receipt token go to the server alone, as do those
    // without an outlet.
    return isWorkspacePath(path) && options.outletId && !options.kitchenToken &&
           !options.tableToken && !options.receiptToken;
}

// What the local database says when it fails is for the log, not for the person.
template <typename T> QCoro::Task<T> localFailureExplained(QCoro::Task<T> answering) {
    // Just these two failure types are reworded; an ApiException from inside passes through
    // unchanged, so refusals keep their own text and status.
    std::optional<std::string> localFailure;
    try {
        co_return co_await std::move(answering);
    } catch (const DatabaseError& failure) {
        localFailure = failure.what();
    } catch (const worker::Abandoned& failure) {
        localFailure = failure.what();
    }
    qCWarning(logFacade) << "the local copy failed:" << localFailure->c_str();
    throw ApiException(text::localCopyFailed);
}

bool isActiveUser(const Json& session) {
    const Json user = record(session.value("user", Json()));
    return user.value("active", Json()) == Json(true);
}

std::string trimmed(std::string_view value) {
    const auto first = value.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos)
        return {};
    const auto last = value.find_last_not_of(" \t\r\n\f\v");
    return std::string(value.substr(first, last - first + 1));
}

bool hasWalletPayment(const Json& data) {
    // A single wallet payment among several is enough to make the whole change need a connection.
    for (const Json& payment : records(data.value("payments", Json()))) {
        if (payment.value("method", Json()) == Json("wallet"))
            return true;
    }
    return false;
}

// The member when it is an object, else an empty object (a large workspace is not copied).
const Json& objectMember(const Json& value, const char* key) {
    // Static, so that the returned reference outlives the call; otherwise the reference points
    // into value, which the caller must keep alive.
    static const Json empty = Json::object();
    const auto member = value.find(key);
    return member != value.end() && member->is_object() ? *member : empty;
}

// A workspace answered from the local copy, `offline` true. Its members move into a new object
// sized for them all, as an ordered object that grows copies what it holds (the whole workspace
// among it).
Json markedOffline(Json workspace) {
    Json marked = Json::object();
    Json::object_t& members = marked.get_ref<Json::object_t&>();
    // One place more than the workspace has, for the `offline` member added below.
    members.reserve(workspace.size() + 1);
    for (auto& [key, value] : workspace.items())
        members.emplace_back(key, std::move(value));
    marked["offline"] = true;
    return marked;
}

// What an offline command does, decided from the stored workspace: the local change, its
// queued data and, for a new kitchen order, its ticket. data names orders already sent by the
// server's ids; callerData as the caller named them.
OfflineEffect offlineEffect(const std::string& name, const Json& data, const Json& callerData,
                            Instant at, const OfflineBasis& basis) {
    const Json& db = objectMember(basis.workspace, "db");
    const Json& user = objectMember(basis.workspace, "user");
    // Tried first under the server's ids. A result without orderId leads to the second try below,
    // made only when the caller's data differs.
    LocalChange change = applyOfflineCommand(name, data, db, basis.localNumber, at, user);
    // A push that stopped before saving the server's copy of an order it sent leaves the order
    // under its local number in the local copy until the next pull.
    if (!change.result.contains("orderId") && callerData != data)
        change = applyOfflineCommand(name, callerData, db, basis.localNumber, at, user);
    OfflineEffect effect;
    effect.result = std::move(change.result);
    effect.localRef = std::move(change.localRef);
    effect.queuedData = data;
    if (name == "order.create") {
        // Marks the queued order as priced here; the loop adds the total of its local record, 0
        // when that record has none.
        effect.queuedData["offlineEstimate"] = true;
        for (const auto& [collection, row] : change.records) {
            if (collection == "orders")
                effect.queuedData["expectedTotal"] = row.value("total", Json(0));
        }
        effect.queuedData["deviceId"] = basis.deviceId;
    }
    if (name == "order.pay")
        effect.paysOrder = label(data.value("orderId", Json()));
    if (change.kitchenOrder) {
        const std::string outletName = label(atPath(db, "settings.name"));
        // Built from the same order and outlet name in both its forms, so that the two agree.
        effect.ticket =
            KitchenTicketJob{label(change.kitchenOrder->value("id", Json())),
                             kitchenTicket(*change.kitchenOrder, outletName),
                             documentJson(kitchenTicketDocument(*change.kitchenOrder, outletName))};
    }
    effect.records = std::move(change.records);
    return effect;
}

// What the local estimate reads besides the outlet's settings: the dishes, combos and taxes.
RecordSelection pricingReads() {
    return {{"menu", "combos", "taxes"}, {}};
}

// What an offline command is decided on: the pricing of a new order, or the order it names.
RecordSelection commandReads(const std::string& name, const Json& data, const Json& callerData) {
    if (name == "order.create")
        return pricingReads();
    RecordSelection reads;
    // The local copy may hold the order under the caller's name or the server's, so both are asked
    // for. A command that names no order reads no records.
    for (const Json* named : {&data, &callerData}) {
        const Json& orderId = commandOrderId(*named);
        if (!orderId.is_null())
            reads.records.emplace_back("orders", label(orderId));
    }
    return reads;
}

// The acknowledgement of a change applied offline: `offline` and the result, and under "db" the
// stored copy's revision with only the records the change wrote, which "changedOnly" tells.
Json offlineAcknowledgement(OfflineApplied applied) {
    Json db = {{"revision", applied.revision}};
    for (auto& [collection, record] : applied.records) {
        // Creates the collection on its first record: two records of "orders" and one of "menu"
        // give db.orders with two rows and db.menu with one.
        Json& changed = db[collection];
        if (!changed.is_array())
            changed = Json::array();
        changed.push_back(std::move(record));
    }
    return {{"db", std::move(db)},
            {"offline", true},
            {"changedOnly", true},
            {"result", std::move(applied.result)}};
}

// Below this, a database cannot make its journal or shared-memory file, which SQLite reports as
// an I/O error rather than a full disk.
constexpr qint64 nearlyFullDisk = 1024 * 1024;

ApiException openFailure(const DatabaseError& failure, const QString& folder) {
    if (failure.busy())
        return ApiException(text::databaseInUse);
    const QStorageInfo disk(folder);
    if (failure.diskFull() || (disk.isValid() && disk.bytesAvailable() < nearlyFullDisk))
        return ApiException(text::diskFull);
    return ApiException(text::databaseNotOpened);
}

QString printFolder(const UserFolders& folders) {
    return QDir(folders.documents()).filePath(QStringLiteral("Selvaro/print-queue"));
}

} // namespace

QCoro::Task<std::unique_ptr<OfflineFirstApi>> OfflineFirstApi::open(OfflineServices services) {
    const QString path = QDir(services.folders.applicationSupport())
                             .filePath(QString::fromUtf8(LocalDatabase::fileName));
    std::optional<std::string> key;
    std::optional<std::string> keyFailure;
    try {
        key = co_await DbEncryption(services.secureStorage, services.random)
                  .obtainKey(path.toStdString());
    } catch (const SecureStorageError& failure) {
        qCWarning(logFacade) << "no database key:" << failure.what();
        // Start-up goes on without a key; the reason is kept for the notices below.
        keyFailure = failure.what();
    }
    // Without its key an encrypted database cannot be read: it is set aside, never deleted, so
    // that the terminal keeps selling.
    const bool lockedOut = keyFailure && DbEncryption::isEncrypted(path.toStdString());
    // The database shares the facade's clock, which outlives it.
    std::shared_ptr<const Clock> clock(&services.clock, [](const Clock*) {});
    std::unique_ptr<LocalDatabase> database;
    std::optional<ApiException> failure;
    try {
        // Also opens with no key, after secure storage failed. Whether an encrypted file blocked
        // the way was settled above, before this call could set it aside.
        database = co_await LocalDatabase::open(path, key, clock, services.readsOutletsAgain);
    } catch (const DatabaseError& error) {
        qCWarning(logFacade) << "could not open the local database:" << error.what();
        failure = openFailure(error, services.folders.applicationSupport());
    }
    if (failure)
        throw *failure;
    std::vector<std::string> notices;
    // At most one of these two notices is given. The storage failure is named as the cause of a
    // set-aside database just when the file was encrypted and its key was missing.
    if (database->setAside())
        notices.push_back(
            startup_notice::database(*database->setAside(), lockedOut ? keyFailure : std::nullopt));
    else if (keyFailure)
        notices.push_back(startup_notice::secureStorage(*keyFailure));
    const QString tickets = printFolder(services.folders);
    if (auto notice = startup_notice::printFolder(tickets))
        notices.push_back(std::move(*notice));
    auto printer = std::make_unique<FolderPrinter>(tickets, services.clock);
    auto api = std::make_unique<OfflineFirstApi>(services, std::move(database), std::move(printer));
    // Opened now, so that a damaged file is found and set aside before the first change.
    OfflineMutationQueue& mutations = api->mutationQueue();
    if (mutations.available() && mutations.setAside())
        notices.push_back(startup_notice::pendingChanges(*mutations.setAside()));
    api->m_startupNotices = std::move(notices);
    co_return api;
}

// The credential cache, the print queue and the sync engine are built on the database, so it has
// to exist before them and outlast them.
OfflineFirstApi::OfflineFirstApi(OfflineServices services, std::unique_ptr<LocalDatabase> database,
                                 std::unique_ptr<FolderPrinter> printer, QObject* parent)
    : TovikApi(services.preferences, services.secureStorage, services.clock,
               services.defaultServer.value_or(defaultServerAddress()), parent)
    , m_folders(services.folders)
    , m_clock(services.clock)
    , m_random(services.random)
    , m_database(std::move(database))
    , m_printer(std::move(printer))
    , m_credentials(std::make_unique<CredentialCache>(
          *m_database, 60000, std::chrono::seconds(2592000), m_random, m_clock))
    , m_printing(std::make_unique<PrintQueue>(*m_database, *m_printer))
    , m_mutations(std::make_unique<OfflineMutationQueue>(
          QDir(services.folders.applicationSupport())
              .filePath(QString::fromUtf8(pendingMutationFileName)),
          m_clock, m_random))
    , m_sync(new SyncEngine(
          *m_database,
          [this](std::string path, RequestOptions options) {
              // The engine sends through requestText() instead of request(), which itself may wait
              // for the engine before it answers.
              return requestText(std::move(path), std::move(options));
          },
          m_clock, this)) {}

OfflineFirstApi::~OfflineFirstApi() {
    close();
}

void OfflineFirstApi::close() {
    // The destructor calls this too, so a second call must do nothing.
    if (m_closed)
        return;
    m_closed = true;
    // The engine stops first because it works on the database closed next.
    m_sync->dispose();
    m_database->close();
    TovikApi::close();
}

QCoro::Task<Json> OfflineFirstApi::remoteRequest(std::string path, RequestOptions options) {
    // The qualified call bypasses the override, so neither the local copy nor the outbox takes
    // part.
    co_return co_await TovikApi::request(std::move(path), std::move(options));
}

bool OfflineFirstApi::allowsLocalCopy(const ApiException& failure) const {
    // Someone who signed in offline may have no session at the server, so its 401 is expected then
    // and does not end their work; in an online session it is thrown.
    return failure.connectivityFailure() || (failure.statusCode() == 401 && m_offlineSession);
}

void OfflineFirstApi::fallBackOrThrow(const ApiException& failure) {
    if (!allowsLocalCopy(failure))
        throw failure;
    // A 401 still proves that the server was reached, so the terminal is marked online then.
    m_sync->markOnline(!failure.connectivityFailure());
}

QCoro::Task<OfflineFirstApi::ServerAnswer> OfflineFirstApi::fromServer(QCoro::Task<Json> call) {
    QPointer<OfflineFirstApi> self(this);
    ServerAnswer answer;
    // The failure is returned as a value because callers go on to await the local database, which
    // a catch block does not permit.
    try {
        answer.value = co_await std::move(call);
    } catch (const ApiException& error) {
        answer.failure = error;
    }
    // A caller must not touch the facade after this, so its loss is thrown even when the call
    // succeeded.
    if (!self)
        throw answer.failure.value_or(ApiException::connectivity());
    // A failure leaves the online mark to the caller, which sorts refusals from lost connections.
    if (!answer.failure)
        m_sync->markOnline(true);
    co_return answer;
}

QCoro::Task<Json> OfflineFirstApi::request(std::string path, RequestOptions options) {
    if (!isLocalCapable(path, options))
        co_return co_await serverOnly(std::move(path), std::move(options));
    // The shared workspace is copied here for callers that want their own value; sharedRequest()
    // spares them the copy.
    if (!options.body)
        co_return Json(*co_await sharedRequest(std::move(path), std::move(options)));
    std::string outletId = *options.outletId;
    co_return co_await localFailureExplained(
        answerForOutlet(std::move(outletId), std::move(options)));
}

QCoro::Task<std::shared_ptr<const Json>> OfflineFirstApi::sharedRequest(std::string path,
                                                                        RequestOptions options) {
    // request() hands over only local-capable reads without a body, which do not take this branch,
    // so the two cannot call each other endlessly.
    if (!isLocalCapable(path, options) || options.body)
        co_return std::make_shared<const Json>(
            co_await request(std::move(path), std::move(options)));
    co_return co_await localFailureExplained(readWorkspace(*options.outletId));
}

QCoro::Task<std::shared_ptr<const Json>> OfflineFirstApi::storedWorkspace(std::string outletId) {
    co_return co_await localFailureExplained(m_database->sharedWorkspace(std::move(outletId)));
}

QCoro::Task<Json> OfflineFirstApi::serverOnly(std::string path, RequestOptions options) {
    ServerAnswer answer =
        co_await fromServer(TovikApi::request(std::move(path), std::move(options)));
    if (!answer.failure)
        co_return std::move(answer.value);
    // The server's own refusals keep their text and status; a lost connection is reworded, as the
    // local copy cannot answer this request.
    if (!answer.failure->connectivityFailure())
        throw *answer.failure;
    m_sync->markOnline(false);
    throw ApiException(text::pageNeedsConnection, std::nullopt, true);
}

QCoro::Task<Json> OfflineFirstApi::answerForOutlet(std::string outletId, RequestOptions options) {
    // Refers into options, a by-value parameter that lives in the coroutine's frame, so it stays
    // valid across the awaits below.
    const Json& body = *options.body;
    if (label(body.value("command", Json())) == "quote" &&
        body.value("command", Json()).is_string())
        co_return co_await quote(std::move(outletId), body);
    co_return co_await command(std::move(outletId), body, options.idempotencyKey,
                               options.mayHaveBeenSent);
}

std::optional<std::chrono::milliseconds> OfflineFirstApi::connectTimeoutNow() const {
    // An unknown online state is not taken as offline and keeps the usual timeout, unless the
    // engine is backing off.
    const bool offline = m_sync->current().online == std::optional<bool>(false);
    if (offline || m_sync->backingOff())
        return std::chrono::milliseconds(offlineConnectTimeout);
    return std::nullopt;
}

RequestOptions OfflineFirstApi::outletRequestNow(std::string outletId, std::optional<Json> body,
                                                 std::optional<std::string> key) const {
    RequestOptions options = outletRequest(std::move(outletId), std::move(body), std::move(key));
    // Worked out for each request, since the state may have changed since the previous one.
    options.connectTimeout = connectTimeoutNow();
    return options;
}

QCoro::Task<bool> OfflineFirstApi::hasPending(const std::string& outletId) {
    co_return !(co_await m_database->outbox(outletId, "pending")).empty();
}

QCoro::Task<std::shared_ptr<const Json>> OfflineFirstApi::readWorkspace(std::string outletId) {
    QPointer<OfflineFirstApi> self(this);
    // The download of this outlet after a sign-in stores what this read would download again.
    co_await m_sync->pullSettled(outletId);
    if (!self)
        throw ApiException::connectivity();
    // Local changes go up first, so that the copy read afterwards can already contain them.
    if (co_await hasPending(outletId))
        co_await m_sync->syncNow(outletId, connectTimeoutNow());
    if (!self)
        throw ApiException::connectivity();
    // Conditional first; a full read when the stored copy went away meanwhile.
    std::optional<ApiException> failure;
    // The first pass asks for what changed since the stored revision; the second sends no revision
    // and reads the whole outlet. It is reached when the first answer could not be turned into a
    // workspace. A failed request ends the loop, and the fallback below decides.
    for (const bool conditional : {true, false}) {
        std::optional<std::int64_t> stored;
        // With nobody signed in, stored stays empty and even the first pass is a full read.
        if (conditional && currentUserId())
            stored = co_await m_database->revisionReadBy(outletId, *currentUserId());
        if (!self)
            throw ApiException::connectivity();
        const std::string path =
            stored ? restaurantPathSince(*stored) : std::string(restaurantPath);
        ServerAnswer answer =
            co_await fromServer(TovikApi::request(path, outletRequestNow(outletId)));
        if (answer.failure) {
            failure = std::move(answer.failure);
            break;
        }
        if (stored && answer.value.contains("changes")) {
            // What changed since the stored copy; when it does not apply to that copy, the whole
            // outlet is read again.
            std::shared_ptr<const Json> workspace =
                co_await m_database->refreshWithChanges(outletId, std::move(answer.value));
            if (workspace)
                co_return workspace;
            if (!self)
                throw ApiException::connectivity();
            // Goes on to the full pass, as stored is set in the conditional pass alone.
            continue;
        }
        const bool unchanged = stored && answer.value.value("unchanged", Json()) == Json(true);
        std::optional<Json> envelope;
        // An empty envelope tells that the stored copy is still current, so nothing is passed to
        // replace it.
        if (!unchanged)
            envelope = std::move(answer.value);
        std::shared_ptr<const Json> workspace =
            co_await m_database->refreshWorkspace(outletId, std::move(envelope));
        if (workspace)
            co_return workspace;
    }
    // Both passes got an answer, yet neither left a copy to read. localFailureExplained() logs
    // this text and shows the person a general one.
    if (!failure)
        throw DatabaseError("The downloaded workspace could not be read back.", 1);
    fallBackOrThrow(*failure);
    std::shared_ptr<const Json> local = co_await m_database->sharedWorkspace(outletId);
    if (!local)
        throw ApiException(text::outletNotSavedRead, std::nullopt, true);
    // The stored value is shared and constant, so it is copied before being marked.
    co_return std::make_shared<const Json>(markedOffline(Json(*local)));
}

QCoro::Task<Json> OfflineFirstApi::quote(std::string outletId, Json body) {
    // Nothing queued is sent first, and the body is copied because the local estimate may still
    // need it.
    ServerAnswer answer =
        co_await fromServer(TovikApi::request(restaurantPath, outletRequestNow(outletId, body)));
    if (!answer.failure)
        co_return std::move(answer.value);
    fallBackOrThrow(*answer.failure);
    // Priced from the dishes, combos and taxes alone: the outlet's history is not read.
    const std::optional<Json> workspace =
        co_await m_database->selectedWorkspace(outletId, pricingReads());
    if (!workspace)
        throw ApiException(text::outletNotSaved);
    const Json draft = record(record(body.value("data", Json())).value("draft", Json()));
    try {
        co_return Json{{"quote", estimateQuote(objectMember(*workspace, "db"), draft)}};
    } catch (const std::invalid_argument& refusal) {
        // A draft the estimate refuses is reported as a 422 with its reason, not as a lost
        // connection.
        throw ApiException(refusal.what(), 422);
    }
}

QCoro::Task<Json> OfflineFirstApi::command(std::string outletId, Json body,
                                           std::optional<std::string> key, bool sentBefore) {
    QPointer<OfflineFirstApi> self(this);
    // Older changes of the outlet go first, so that this one does not reach the server ahead of
    // them.
    if (co_await hasPending(outletId))
        co_await m_sync->syncNow(outletId, connectTimeoutNow());
    if (!self)
        throw ApiException::connectivity();
    // Applied offline under this key before, by a caller that stopped before it learned the
    // outcome: the change has its one body for the key, or went with a queued order (a payment).
    std::optional<AppliedOfflineChange> earlier;
    if (key)
        earlier = co_await m_database->appliedOffline(*key);
    if (!self)
        throw ApiException::connectivity();
    const bool sendsEarlierEntry = earlier && earlier->entry && earlier->entry->status != "pending";
    // A change goes straight to the server when nothing waits before it and it was not applied
    // offline. One applied offline goes direct just when its own entry is no longer pending; one
    // that went with a queued order has no entry and takes the offline path.
    const bool direct = !co_await hasPending(outletId) && (!earlier || sendsEarlierEntry);
    // Local order numbers of orders sent meanwhile reach the server as its own ids, as they would
    // from the outbox, and name them in the local copy as on the server.
    const IdentifierMap sentOrders = co_await sentOrderIdentifiers();
    if (!self)
        throw ApiException::connectivity();
    Json data = replaceIdentifiers(record(body.value("data", Json())), sentOrders);
    // Whether the server may hold the change under its key already, with this data.
    bool mayHaveReachedServer = sentBefore;
    if (direct) {
        Json sent = body;
        // One key must carry one body, so the payload is rebuilt from the stored entry and not
        // from what the caller passed now.
        if (sendsEarlierEntry)
            sent["data"] = outboxPayload(*earlier->entry, earlier->entry->data, sentOrders);
        else if (!sentOrders.empty() && sent.contains("data"))
            sent["data"] = data;
        ServerAnswer answer = co_await fromServer(
            TovikApi::request(restaurantPath, outletRequestNow(outletId, std::move(sent), key)));
        if (!answer.failure) {
            // Saved before the ticket is made, and only when the answer holds a workspace.
            if (answer.value.value("db", Json()).is_object())
                co_await m_database->saveWorkspace(outletId, answer.value);
            // The server has already accepted the change here, so losing the facade skips the
            // ticket but still returns the acknowledgement.
            if (self)
                co_await OrderPrinting(*this).ticketForOnlineOrder(outletId, body, answer.value);
            co_return std::move(answer.value);
        }
        fallBackOrThrow(*answer.failure);
        // Stays false only if the caller had not sent the change and this request is known not to
        // have left. Otherwise applyOffline() also stores the data as sent, given a key.
        mayHaveReachedServer = mayHaveReachedServer || !answer.failure->requestUnsent();
    }
    co_return co_await applyOffline(std::move(outletId), std::move(body), std::move(data),
                                    std::move(key), mayHaveReachedServer);
}

QCoro::Task<IdentifierMap> OfflineFirstApi::sentOrderIdentifiers() {
    OrderReferences references = co_await m_database->sentOrderReferences();
    co_return IdentifierMap(references.begin(), references.end());
}

QCoro::Task<Json> OfflineFirstApi::applyOffline(std::string outletId, Json body, Json data,
                                                std::optional<std::string> key,
                                                bool mayHaveReachedServer) {
    QPointer<OfflineFirstApi> self(this);
    const std::string name = label(body.value("command", Json()));
    // The refusals from here to the wallet check come before anything is written, so a refused
    // command leaves the local copy and the queue as they were.
    if (!mayQueueOffline(name))
        throw ApiException(text::changeNeedsConnection, std::nullopt, true);
    if (!co_await m_database->revision(outletId))
        throw ApiException(text::outletNotSaved);
    if (!self)
        throw ApiException::connectivity();
    if (hasWalletPayment(data))
        throw ApiException(text::walletNeedsConnection, 422);

    // One instant serves both the recorded time and the decision, so the two cannot differ.
    const Instant at = m_clock.now();
    // The caller's key is kept, so that a later delivery is recognised as the same change. A key
    // made here is new to the server, which is why sentData needs a key from the caller.
    OfflineCommand command{
        .outletId = outletId,
        .command = name,
        .idempotencyKey = key ? *key : newIdempotencyKey(m_random),
        .recordedAt = isoUtcMillis(at),
        .newDeviceId = newDeviceId(),
        .takesOrderNumber = name == "order.create",
        .sentData = mayHaveReachedServer && key ? std::optional<Json>(data) : std::nullopt,
        .reads = commandReads(name, data, record(body.value("data", Json()))),
    };
    // Decided on the worker thread from the records the command reads: it uses only copies.
    DecideOffline decide = [name, data, callerData = record(body.value("data", Json())),
                            at](const OfflineBasis& basis) {
        return offlineEffect(name, data, callerData, at, basis);
    };
    std::optional<OfflineApplied> applied;
    try {
        QCoro::Task<std::optional<OfflineApplied>> applying =
            m_database->applyOffline(std::move(command), std::move(decide));
        applied = co_await applying;
    } catch (const std::invalid_argument& refusal) {
        // A command refused by the local rules is answered with a 422, like a refusal and not like
        // a missing connection.
        throw ApiException(refusal.what(), 422);
    }
    if (!applied)
        throw ApiException(text::outletNotSaved);
    if (!self)
        throw ApiException::connectivity();
    co_await m_printing->flushFolders();
    if (!self)
        throw ApiException::connectivity();
    co_await m_sync->refreshCounts();

    // A payment's order that the local copy holds under neither name (sent, and the server's
    // copy with it not saved yet) is named as the payment names it: so the server holds it.
    Json& result = applied->result;
    if (name == "order.pay" && result.is_object() && !result.contains("orderId") &&
        data.contains("orderId"))
        result["orderId"] = data["orderId"];
    co_return offlineAcknowledgement(std::move(*applied));
}

std::string OfflineFirstApi::newDeviceId() {
    std::string id = m_random.hex(2);
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : id)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

QCoro::Task<std::string> OfflineFirstApi::deviceId() {
    co_return co_await m_database->deviceId(newDeviceId());
}

QCoro::Task<Json> OfflineFirstApi::getSession() {
    ServerAnswer answer = co_await fromServer(TovikApi::getSession());
    if (answer.failure) {
        if (!answer.failure->connectivityFailure())
            throw *answer.failure;
        m_sync->markOnline(false);
        // Without a connection, the session of an offline sign-in is still answered; with none
        // held, the failure goes to the caller.
        if (m_offlineSession)
            co_return *m_offlineSession;
        throw *answer.failure;
    }
    // The server has answered, so its session replaces an offline one, even if the user is not
    // active.
    m_offlineSession.reset();
    if (isActiveUser(answer.value)) {
        co_await m_database->setMeta(meta_keys::lastEmail,
                                     label(atPath(answer.value, "user.email")));
        // Not awaited, so the session is returned while the outlets still download; settle() is
        // how to wait for them.
        QCoro::connect(provisionInBackground(answer.value), this, [] {});
    }
    co_return std::move(answer.value);
}

QCoro::Task<Json> OfflineFirstApi::signIn(std::string email, std::string password) {
    return signInWithSecret(std::move(email), std::move(password), "password");
}

QCoro::Task<Json> OfflineFirstApi::signInWithPin(std::string email, std::string pin) {
    return signInWithSecret(std::move(email), std::move(pin), "pin");
}

QCoro::Task<Json> OfflineFirstApi::signInWithSecret(std::string email, std::string secret,
                                                    std::string kind) {
    // Named apart from the co_await: GCC 12 destroys a conditional's temporary task twice.
    QCoro::Task<Json> call =
        kind == "pin" ? TovikApi::signInWithPin(email, secret) : TovikApi::signIn(email, secret);
    ServerAnswer answer = co_await fromServer(std::move(call));
    if (answer.failure) {
        // A refusal is final here: a password the server turned down is not tried against the
        // stored credentials.
        if (!answer.failure->connectivityFailure())
            throw *answer.failure;
        co_return co_await signInOffline(std::move(email), std::move(secret), std::move(kind));
    }
    co_await signedIn(answer.value, std::move(email), std::move(secret), std::move(kind));
    co_return std::move(answer.value);
}

// Runs after fromServer has marked the terminal online.
QCoro::Task<void> OfflineFirstApi::signedIn(Json answer, std::string email, std::string secret,
                                            std::string kind) {
    m_offlineSession.reset();
    // Nothing is remembered for an inactive user, so no offline sign-in is set up by this answer.
    if (!isActiveUser(answer))
        co_return;
    co_await m_credentials->remember(email, kind, secret, answer);
    co_await m_database->setMeta(meta_keys::lastEmail, trimmed(email));
    QCoro::connect(provisionInBackground(answer), this, [] {});
}

QCoro::Task<Json> OfflineFirstApi::signInOffline(std::string email, std::string secret,
                                                 std::string kind) {
    m_sync->markOnline(false);
    // Asked first to tell an account never used here from a wrong secret, which gets a 401 and its
    // own text.
    if (!co_await m_credentials->knows(email))
        throw ApiException(text::noOfflineCredential, std::nullopt, true);
    std::optional<Json> session = co_await m_credentials->verify(email, kind, secret);
    if (!session)
        throw ApiException(kind == "pin" ? text::wrongPin : text::wrongPassword, 401);
    (*session)["offline"] = true;
    // Keeping the session is what lets allowsLocalCopy() accept a 401 and getSession() answer
    // without a connection.
    m_offlineSession = *session;
    co_return *session;
}

QCoro::Task<void> OfflineFirstApi::signOut() {
    // Cleared before the server is asked, so an offline session ends even when the request fails.
    m_offlineSession.reset();
    try {
        co_await TovikApi::signOut();
    } catch (const ApiException& failure) {
        // An unreachable server does not make the sign-out fail; other API failures do.
        if (!failure.connectivityFailure())
            throw;
    }
}

QCoro::Task<void> OfflineFirstApi::provisionInBackground(Json session) {
    QPointer<OfflineFirstApi> self(this);
    // Overlapping downloads share one SyncRun and a count. With two running, the first to end
    // lowers it from 2 to 1 and the second to 0, and just the second emits finished().
    if (!m_background)
        m_background = std::make_shared<SyncRun>();
    std::shared_ptr<SyncRun> background = m_background;
    ++m_backgroundTasks;
    try {
        co_await m_sync->provision(std::move(session));
    } catch (const std::exception& failure) {
        // Logged and dropped, as the sign-in itself has succeeded and nobody awaits this task.
        qCInfo(logFacade) << "outlet download after sign-in stopped:" << failure.what();
    }
    // self is tested before the count, a member of the facade. m_background is cleared before the
    // signal, so a download started by a listener opens a new run, while the local pointer keeps
    // this one alive.
    if (self && --m_backgroundTasks == 0) {
        m_background.reset();
        background->done = true;
        emit background->finished();
    }
}

QCoro::Task<void> OfflineFirstApi::settle() {
    std::shared_ptr<SyncRun> background = m_background;
    // A finished run will not emit again, so waiting on it would never end. Without a run this
    // returns at once.
    if (background && !background->done)
        co_await qCoro(background.get(), &SyncRun::finished);
}

} // namespace brovana
