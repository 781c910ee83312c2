#include "sync/offline_first_api.h"

#include "api/commands.h"
#include "api/server_address.h"
#include "core/api_exception.h"
#include "core/records.h"
#include "offline/credential_cache.h"
#include "offline/db_encryption.h"
#include "offline/folder_printer.h"
#include "offline/local_database.h"
#include "offline/print_queue.h"
#include "platform/secure_random.h"
#include "platform/user_folders.h"
#include "pricing/kitchen_ticket.h"
#include "pricing/local_commands.h"
#include "pricing/offline_quote.h"
#include "sync/offline_mutation_queue.h"
#include "sync/outlet_request.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <cctype>
#include <functional>
#include <memory>
#include <stdexcept>

namespace brovana {

namespace {

Q_LOGGING_CATEGORY(logFacade, "brovana.sync.facade", QtWarningMsg)

constexpr const char* restaurantPath = "/api/restaurant";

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
} // namespace text

bool isWorkspacePath(const std::string& path) {
    return path == restaurantPath || path.starts_with(std::string(restaurantPath) + "?");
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
    for (const Json& payment : records(data.value("payments", Json()))) {
        if (payment.value("method", Json()) == Json("wallet"))
            return true;
    }
    return false;
}

// The member when it is an object, else an empty object (a large workspace is not copied).
const Json& objectMember(const Json& value, const char* key) {
    static const Json empty = Json::object();
    const auto member = value.find(key);
    return member != value.end() && member->is_object() ? *member : empty;
}

// A workspace answered from the local copy: `offline` true, and the command's result when there
// is one. Its members move into a new object sized for them all, as an ordered object that grows
// copies what it holds (the whole workspace among it).
Json markedOffline(Json workspace, std::optional<Json> result = std::nullopt) {
    Json marked = Json::object();
    Json::object_t& members = marked.get_ref<Json::object_t&>();
    members.reserve(workspace.size() + 2);
    for (auto& [key, value] : workspace.items())
        members.emplace_back(key, std::move(value));
    marked["offline"] = true;
    if (result)
        marked["result"] = std::move(*result);
    return marked;
}

// What an offline command takes from the local workspace.
struct OfflineReading {
    LocalChange change;
    std::string outletName;
};

QString printFolder(const UserFolders& folders) {
    return QDir(folders.documents()).filePath(QStringLiteral("Selvaro/print-queue"));
}

} // namespace

QCoro::Task<std::unique_ptr<OfflineFirstApi>> OfflineFirstApi::open(OfflineServices services) {
    std::optional<std::string> key;
    try {
        key = co_await DbEncryption(services.secureStorage, services.random).obtainKey();
    } catch (const std::exception&) {
        qCWarning(logFacade) << "no database key; opening the local database without one";
    }
    const QString path = QDir(services.folders.applicationSupport())
                             .filePath(QString::fromUtf8(LocalDatabase::fileName));
    // The database shares the facade's clock, which outlives it.
    std::shared_ptr<const Clock> clock(&services.clock, [](const Clock*) {});
    std::unique_ptr<LocalDatabase> database = co_await LocalDatabase::open(path, key, clock);
    auto printer = std::make_unique<FolderPrinter>(printFolder(services.folders), services.clock);
    co_return std::make_unique<OfflineFirstApi>(services, std::move(database), std::move(printer));
}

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
              return requestText(std::move(path), std::move(options));
          },
          m_clock, this)) {}

OfflineFirstApi::~OfflineFirstApi() {
    close();
}

void OfflineFirstApi::close() {
    if (m_closed)
        return;
    m_closed = true;
    m_sync->dispose();
    m_database->close();
    TovikApi::close();
}

QCoro::Task<Json> OfflineFirstApi::remoteRequest(std::string path, RequestOptions options) {
    co_return co_await TovikApi::request(std::move(path), std::move(options));
}

bool OfflineFirstApi::allowsLocalCopy(const ApiException& failure) const {
    return failure.connectivityFailure() || (failure.statusCode() == 401 && m_offlineSession);
}

void OfflineFirstApi::markAfterFallback(const ApiException& failure) {
    m_sync->markOnline(!failure.connectivityFailure());
}

QCoro::Task<Json> OfflineFirstApi::request(std::string path, RequestOptions options) {
    const bool localCapable = isWorkspacePath(path) && options.outletId && !options.kitchenToken &&
                              !options.tableToken && !options.receiptToken;
    if (!localCapable) {
        QPointer<OfflineFirstApi> self(this);
        std::optional<ApiException> failure;
        Json answer;
        try {
            answer = co_await TovikApi::request(std::move(path), std::move(options));
        } catch (const ApiException& error) {
            failure = error;
        }
        if (!self)
            throw failure.value_or(ApiException::connectivity());
        if (!failure) {
            m_sync->markOnline(true);
            co_return answer;
        }
        if (!failure->connectivityFailure())
            throw *failure;
        m_sync->markOnline(false);
        throw ApiException(text::pageNeedsConnection, std::nullopt, true);
    }
    if (!options.body)
        co_return co_await readWorkspace(*options.outletId);
    const Json& body = *options.body;
    if (label(body.value("command", Json())) == "quote" &&
        body.value("command", Json()).is_string())
        co_return co_await quote(*options.outletId, body);
    co_return co_await command(*options.outletId, body, options.idempotencyKey);
}

QCoro::Task<bool> OfflineFirstApi::hasPending(const std::string& outletId) {
    co_return !(co_await m_database->outbox(outletId, "pending")).empty();
}

QCoro::Task<Json> OfflineFirstApi::readWorkspace(std::string outletId) {
    QPointer<OfflineFirstApi> self(this);
    if (co_await hasPending(outletId))
        co_await m_sync->syncNow(outletId);
    if (!self)
        throw ApiException::connectivity();
    std::optional<ApiException> failure;
    Json answer;
    try {
        answer = co_await TovikApi::request(restaurantPath, outletRequest(outletId));
    } catch (const ApiException& error) {
        failure = error;
    }
    if (!self)
        throw failure.value_or(ApiException::connectivity());
    if (!failure) {
        m_sync->markOnline(true);
        co_await m_database->saveWorkspace(outletId, answer);
        co_await m_database->clearSyncedLocalRows(outletId);
        std::optional<Json> merged = co_await m_database->loadWorkspace(outletId);
        if (merged)
            co_return std::move(*merged);
        co_return answer;
    }
    if (!allowsLocalCopy(*failure))
        throw *failure;
    markAfterFallback(*failure);
    std::optional<Json> local = co_await m_database->loadWorkspace(outletId);
    if (!local)
        throw ApiException(text::outletNotSavedRead, std::nullopt, true);
    co_return markedOffline(std::move(*local));
}

QCoro::Task<Json> OfflineFirstApi::quote(std::string outletId, Json body) {
    QPointer<OfflineFirstApi> self(this);
    std::optional<ApiException> failure;
    Json answer;
    try {
        answer = co_await TovikApi::request(restaurantPath, outletRequest(outletId, body));
    } catch (const ApiException& error) {
        failure = error;
    }
    if (!self)
        throw failure.value_or(ApiException::connectivity());
    if (!failure) {
        m_sync->markOnline(true);
        co_return answer;
    }
    if (!allowsLocalCopy(*failure))
        throw *failure;
    markAfterFallback(*failure);
    const std::optional<Json> local = co_await m_database->loadWorkspace(outletId);
    if (!local)
        throw ApiException(text::outletNotSaved);
    const Json data = record(body.value("data", Json()));
    try {
        co_return Json{{"quote", estimateQuote(record(local->value("db", Json())),
                                               record(data.value("draft", Json())))}};
    } catch (const std::invalid_argument& refusal) {
        throw ApiException(refusal.what(), 422);
    }
}

QCoro::Task<Json> OfflineFirstApi::command(std::string outletId, Json body,
                                           std::optional<std::string> key) {
    QPointer<OfflineFirstApi> self(this);
    if (co_await hasPending(outletId))
        co_await m_sync->syncNow(outletId);
    if (!self)
        throw ApiException::connectivity();
    if (!co_await hasPending(outletId)) {
        std::optional<ApiException> failure;
        Json answer;
        try {
            answer = co_await TovikApi::request(restaurantPath, outletRequest(outletId, body, key));
        } catch (const ApiException& error) {
            failure = error;
        }
        if (!self)
            throw failure.value_or(ApiException::connectivity());
        if (!failure) {
            m_sync->markOnline(true);
            if (answer.value("db", Json()).is_object())
                co_await m_database->saveWorkspace(outletId, answer);
            co_return answer;
        }
        if (!allowsLocalCopy(*failure))
            throw *failure;
        markAfterFallback(*failure);
    }
    co_return co_await applyOffline(std::move(outletId), std::move(body), std::move(key));
}

QCoro::Task<Json> OfflineFirstApi::applyOffline(std::string outletId, Json body,
                                                std::optional<std::string> key) {
    QPointer<OfflineFirstApi> self(this);
    const std::string name = label(body.value("command", Json()));
    if (!mayQueueOffline(name))
        throw ApiException(text::changeNeedsConnection, std::nullopt, true);
    // Only a stored outlet draws a local order number.
    QCoro::Task<std::optional<std::int64_t>> stored = m_database->revision(outletId);
    if (!co_await stored)
        throw ApiException(text::outletNotSaved);
    const Json data = record(body.value("data", Json()));
    if (hasWalletPayment(data))
        throw ApiException(text::walletNeedsConnection, 422);

    const Instant at = m_clock.now();
    std::string localNumber;
    if (name == "order.create")
        localNumber = co_await nextLocalOrderNumber();
    // The local workspace is read where the database holds it, not copied.
    auto reading = std::make_shared<OfflineReading>();
    std::function<void(const Json&)> apply = [reading, name, data, localNumber,
                                              at](const Json& workspace) {
        const Json& db = objectMember(workspace, "db");
        reading->change =
            applyOfflineCommand(name, data, db, localNumber, at, objectMember(workspace, "user"));
        reading->outletName = label(atPath(db, "settings.name"));
    };
    try {
        QCoro::Task<bool> applied = m_database->readWorkspace(outletId, std::move(apply));
        if (!co_await applied)
            throw ApiException(text::outletNotSaved);
    } catch (const std::invalid_argument& refusal) {
        throw ApiException(refusal.what(), 422);
    }
    const LocalChange& change = reading->change;

    Json queued = data;
    if (name == "order.create") {
        queued["offlineEstimate"] = true;
        for (const auto& [collection, row] : change.records) {
            if (collection == "orders")
                queued["expectedTotal"] = row.value("total", Json(0));
        }
        queued["deviceId"] = co_await deviceId();
    }

    bool merged = false;
    if (name == "order.pay") {
        const std::string orderId = label(data.value("orderId", Json()));
        for (const OutboxEntry& entry : co_await m_database->outbox(outletId, "pending")) {
            if (entry.command != "order.create" || entry.localRef != orderId)
                continue;
            Json entryData = record(entry.data);
            Json payments = entryData.value("payments", Json()).is_array() ? entryData["payments"]
                                                                           : Json::array();
            const Json added = data.value("payments", Json());
            if (added.is_array()) {
                for (const Json& payment : added)
                    payments.push_back(payment);
            }
            entryData["payments"] = payments;
            co_await m_database->replaceOutboxData(entry.seq, entryData);
            merged = true;
            break;
        }
    }
    if (!merged) {
        const std::string entryKey = key ? *key : newIdempotencyKey(m_random);
        co_await m_database->enqueue(name, queued, entryKey, change.localRef, outletId,
                                     isoUtcMillis(at));
    }

    for (const auto& [collection, row] : change.records)
        co_await m_database->putLocal(outletId, collection, row);

    if (change.kitchenOrder) {
        co_await m_printing->submit(kitchenTicket(*change.kitchenOrder, reading->outletName),
                                    label(change.kitchenOrder->value("id", Json())), outletId);
    }
    if (!self)
        throw ApiException::connectivity();
    co_await m_sync->refreshCounts();

    // The change is queued already: an outlet gone meanwhile (only another connection to the
    // file can remove one) fails the request as any failure after queueing does.
    std::optional<Json> acknowledgement = co_await m_database->loadWorkspace(outletId);
    if (!acknowledgement)
        throw ApiException(text::outletNotSaved);
    co_return markedOffline(std::move(*acknowledgement), change.result);
}

QCoro::Task<std::string> OfflineFirstApi::deviceId() {
    const std::optional<std::string> stored = co_await m_database->meta(meta_keys::deviceId);
    if (stored && !stored->empty())
        co_return *stored;
    std::string id = m_random.hex(2);
    for (char& c : id)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    co_await m_database->setMeta(meta_keys::deviceId, id);
    co_return id;
}

QCoro::Task<std::string> OfflineFirstApi::nextLocalOrderNumber() {
    const std::optional<std::string> stored = co_await m_database->meta(meta_keys::nextLocalOrder);
    std::int64_t next = 1;
    if (stored) {
        try {
            next = std::stoll(*stored);
        } catch (const std::exception&) {
            next = 1;
        }
    }
    co_await m_database->setMeta(meta_keys::nextLocalOrder, std::to_string(next + 1));
    co_return "OFF-" + co_await deviceId() + "-" + std::to_string(next);
}

QCoro::Task<Json> OfflineFirstApi::getSession() {
    QPointer<OfflineFirstApi> self(this);
    std::optional<ApiException> failure;
    Json answer;
    try {
        answer = co_await TovikApi::getSession();
    } catch (const ApiException& error) {
        failure = error;
    }
    if (!self)
        throw failure.value_or(ApiException::connectivity());
    if (failure) {
        if (!failure->connectivityFailure())
            throw *failure;
        m_sync->markOnline(false);
        if (m_offlineSession)
            co_return *m_offlineSession;
        throw *failure;
    }
    m_sync->markOnline(true);
    m_offlineSession.reset();
    if (isActiveUser(answer)) {
        co_await m_database->setMeta(meta_keys::lastEmail, label(atPath(answer, "user.email")));
        QCoro::connect(provisionInBackground(answer), this, [] {});
    }
    co_return answer;
}

QCoro::Task<Json> OfflineFirstApi::signIn(std::string email, std::string password) {
    return signInWithSecret(std::move(email), std::move(password), "password");
}

QCoro::Task<Json> OfflineFirstApi::signInWithPin(std::string email, std::string pin) {
    return signInWithSecret(std::move(email), std::move(pin), "pin");
}

QCoro::Task<Json> OfflineFirstApi::signInWithSecret(std::string email, std::string secret,
                                                    std::string kind) {
    QPointer<OfflineFirstApi> self(this);
    std::optional<ApiException> failure;
    Json answer;
    try {
        if (kind == "pin")
            answer = co_await TovikApi::signInWithPin(email, secret);
        else
            answer = co_await TovikApi::signIn(email, secret);
    } catch (const ApiException& error) {
        failure = error;
    }
    if (!self)
        throw failure.value_or(ApiException::connectivity());
    if (failure) {
        if (!failure->connectivityFailure())
            throw *failure;
        co_return co_await signInOffline(std::move(email), std::move(secret), std::move(kind));
    }
    co_await signedIn(answer, std::move(email), std::move(secret), std::move(kind));
    co_return answer;
}

QCoro::Task<void> OfflineFirstApi::signedIn(Json answer, std::string email, std::string secret,
                                            std::string kind) {
    m_sync->markOnline(true);
    m_offlineSession.reset();
    if (!isActiveUser(answer))
        co_return;
    co_await m_credentials->remember(email, kind, secret, answer);
    co_await m_database->setMeta(meta_keys::lastEmail, trimmed(email));
    QCoro::connect(provisionInBackground(answer), this, [] {});
}

QCoro::Task<Json> OfflineFirstApi::signInOffline(std::string email, std::string secret,
                                                 std::string kind) {
    m_sync->markOnline(false);
    if (!co_await m_credentials->knows(email))
        throw ApiException(text::noOfflineCredential, std::nullopt, true);
    std::optional<Json> session = co_await m_credentials->verify(email, kind, secret);
    if (!session)
        throw ApiException(kind == "pin" ? text::wrongPin : text::wrongPassword, 401);
    (*session)["offline"] = true;
    m_offlineSession = *session;
    co_return *session;
}

QCoro::Task<void> OfflineFirstApi::signOut() {
    m_offlineSession.reset();
    try {
        co_await TovikApi::signOut();
    } catch (const ApiException& failure) {
        if (!failure.connectivityFailure())
            throw;
    }
}

QCoro::Task<void> OfflineFirstApi::provisionInBackground(Json session) {
    QPointer<OfflineFirstApi> self(this);
    if (!m_background)
        m_background = std::make_shared<SyncRun>();
    std::shared_ptr<SyncRun> background = m_background;
    ++m_backgroundTasks;
    try {
        co_await m_sync->provision(std::move(session));
    } catch (const std::exception& failure) {
        qCInfo(logFacade) << "outlet download after sign-in stopped:" << failure.what();
    }
    if (self && --m_backgroundTasks == 0) {
        m_background.reset();
        background->done = true;
        emit background->finished();
    }
}

QCoro::Task<void> OfflineFirstApi::settle() {
    std::shared_ptr<SyncRun> background = m_background;
    if (background && !background->done)
        co_await qCoro(background.get(), &SyncRun::finished);
}

} // namespace brovana
