/*
 * Builds the folders, preferences, secure storage and API facade a command works with, and
 * restores its session. A command awaits open, calls userId if it needs a signed-in user, works
 * through the facade and awaits finish at the end. The free functions at the bottom read secrets
 * and JSON input and shorten keys to fingerprints.
 */
#include "cli/commands/client_context.h"

#include "core/api_exception.h"
#include "core/records.h"
#include "offline/print_queue.h"
#include "platform/file_secure_storage.h"
#include "platform/secret_service_storage.h"
#include "platform/settings_preference_store.h"
#include "sync/offline_first_api.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <iostream>

namespace brovana::cli {

namespace {

std::unique_ptr<UserFolders> foldersFor(const GlobalOptions& global) {
    if (!global.dataDir)
        return std::make_unique<StandardUserFolders>();
    const QDir root(QString::fromStdString(*global.dataDir));
    return std::make_unique<StandardUserFolders>(root.filePath(QStringLiteral("documents")),
                                                 root.filePath(QStringLiteral("support")));
}

std::unique_ptr<PreferenceStore> preferencesFor(const GlobalOptions& global) {
    if (!global.dataDir)
        return std::make_unique<SettingsPreferenceStore>();
    const QDir root(QString::fromStdString(*global.dataDir));
    // Makes the folder for the settings file, along with missing parents, so the data directory
    // itself may be new.
    QDir().mkpath(root.filePath(QStringLiteral("config")));
    return std::make_unique<SettingsPreferenceStore>(
        root.filePath(QStringLiteral("config/Brovana.conf")));
}

// Takes the folders already chosen, so the storage file lands in the same support folder the
// facade is given.
std::unique_ptr<SecureStorage> secureStorageFor(const GlobalOptions& global,
                                                const UserFolders& folders) {
    if (!global.dataDir)
        return makePlatformSecureStorage(folders);
    QDir().mkpath(folders.applicationSupport());
    return std::make_unique<FileSecureStorage>(
        QDir(folders.applicationSupport()).filePath(QStringLiteral("secure-storage.json")));
}

} // namespace

// Members are initialised in the order the class declares them, not the order of this list.
// m_folders must stay declared ahead of m_secureStorage, whose initialiser dereferences it.
ClientContext::ClientContext(const GlobalOptions& global)
    : m_folders(foldersFor(global))
    , m_preferences(preferencesFor(global))
    , m_secureStorage(secureStorageFor(global, *m_folders))
    , m_server(global.server) {}

ClientContext::~ClientContext() {
    // m_api is still null if opening the facade threw. After finish this is a second call of
    // close.
    if (m_api)
        m_api->close();
}

// The options are taken by value, so the coroutine keeps its own copy across suspensions.
QCoro::Task<std::unique_ptr<ClientContext>> ClientContext::open(GlobalOptions global) {
    // Held on the heap, so the stores, clock and random source passed on below keep their
    // addresses when the context is returned.
    auto context = std::make_unique<ClientContext>(global);
    // Built apart from the co_await: GCC 12 mishandles aggregate temporaries inside one.
    const OfflineServices services{
        .preferences = *context->m_preferences,
        .secureStorage = *context->m_secureStorage,
        .folders = *context->m_folders,
        .clock = context->m_clock,
        .random = context->m_random,
        .defaultServer = context->m_server,
        .readsOutletsAgain = false,
    };
    context->m_api = co_await OfflineFirstApi::open(services);
    co_await context->m_api->connectToAppServer();
    std::optional<ApiException> failure;
    try {
        context->m_session = co_await context->m_api->getSession();
    } catch (const ApiException& error) {
        failure = error;
    }
    // Any other ApiException is dropped here and leaves the session empty: open still succeeds,
    // and userId throws later for commands that need a user. This lets commands run without a
    // sign-in.
    if (failure && failure->connectivityFailure())
        context->m_session = context->m_api->cachedSession();
    co_return context;
}

std::string ClientContext::userId() const {
    const Json user = record(m_session ? m_session->value("user", Json()) : Json());
    const std::string id = label(user.value("id", Json()));
    // Only the JSON value true counts as active; a missing field, 1 or "true" is refused. A
    // missing session ends here as well, since null then takes the place of the user.
    if (user.value("active", Json()) != Json(true) || id.empty())
        throw ApiException("Sign in first: brovanactl signin --email E --password-stdin");
    return id;
}

QCoro::Task<void> ClientContext::finish() {
    // Closing has to stay behind both waits, as the downloads and print jobs they wait for belong
    // to the facade.
    co_await m_api->settle();
    co_await m_api->printing().idle();
    m_api->close();
}

std::string readSecretLine(std::string_view what) {
    std::string line;
    // Fails only when the input ends before a character is read; an empty line is returned as "".
    if (!std::getline(std::cin, line))
        throw UsageError("Expected the " + std::string(what) + " on standard input");
    // getline removes the "\n" but leaves the "\r" of a Windows line ending.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

Json readJsonObject(const std::string& path) {
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            throw ApiException("Could not read " + path + ": " + file.errorString().toStdString());
        text = file.readAll().toStdString();
    }
    // With false as the last argument, bad syntax gives a discarded value rather than an
    // exception, so it shares the error below with documents that are not objects.
    Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        throw ApiException(path + " does not hold a JSON object.");
    return document;
}

std::string keyFingerprint(const std::string& key) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256)
            .toHex();
    // Keeps 16 of the 64 hex digits, which is 8 of the digest's 32 bytes.
    return "sha256:" + digest.left(16).toStdString();
}

} // namespace brovana::cli
