/*
 * Opens the offline-first facade against a scripted server and gives tests a second way into the
 * same local database. The constructor connects once; after that pull fills the local store, send
 * issues commands, and outbox, scalar and tickets show what they left behind. Faults are injected
 * through a separate connection, opened on first use, so breakStep and heal act on the very file
 * the facade is using.
 */
#include "sync_fixture.h"

#include "api/commands.h"
#include "offline/db_encryption.h"
#include "offline/sqlite_connection.h"
#include "sync/outlet_request.h"

#include <QDir>

namespace brovana::test {

FacadeTest::FacadeTest() {
    api = QCoro::waitFor(OfflineFirstApi::open(OfflineServices{
        .preferences = preferences,
        .secureStorage = secureStorage,
        .folders = folders,
        .clock = clock,
        .random = random,
        .defaultServer = server.origin().toStdString(),
    }));
    QCoro::waitFor(api->connectToAppServer());
}

FacadeTest::~FacadeTest() {
    // The extra connection goes first, so that it no longer holds the database file when the
    // facade closes.
    m_otherConnection.reset();
    if (api)
        api->close();
}

Json FacadeTest::session() const {
    return {
        {"user",
         {{"id", "u1"}, {"active", true}, {"role", "cashier"}, {"email", "cashier@example.test"}}},
        {"outlets", Json::array({{{"id", "o1"}, {"name", "Main"}}})},
        {"expiresAt", epochMillis(clock.now()) + 3'600'000},
        {"needsSetup", false}};
}

void FacadeTest::pull(const std::string& outletId) {
    // The earlier state is put back after the pull, so a test that is offline stays offline for
    // its next step.
    const bool reachable = restaurant.reachable();
    restaurant.setReachable(true);
    run(api->sync().pull(outletId));
    restaurant.setReachable(reachable);
}

Outcome<Json> FacadeTest::send(const std::string& name, const Json& data,
                               const std::string& outletId, std::optional<std::string> key) {
    return outcomeOf(api->request(
        "/api/restaurant", outletRequest(outletId, commandBody(name, std::nullopt, data), key)));
}

std::vector<OutboxEntry> FacadeTest::outbox(const std::string& status) {
    return QCoro::waitFor(api->database().outbox(std::nullopt, status));
}

SqliteConnection& FacadeTest::otherConnection() {
    if (!m_otherConnection) {
        m_otherConnection = std::make_unique<SqliteConnection>(
            QDir(folders.applicationSupport()).filePath(LocalDatabase::fileName).toStdString());
        // The key comes from the secure storage the facade was given; at() throws if no key is
        // stored there yet.
        DbEncryption::applyKey(*m_otherConnection,
                               secureStorage.entries.at(DbEncryption::keyEntry));
    }
    return *m_otherConnection;
}

void FacadeTest::breakStep(const std::string& table, const std::string& event) {
    // The trigger's name is fixed, so a second breakStep needs heal() first. It is not a TEMP
    // trigger, as only the connection that made it would see that.
    otherConnection().exec("CREATE TRIGGER fault BEFORE " + event + " ON " + table +
                           " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
}

void FacadeTest::heal() {
    otherConnection().exec("DROP TRIGGER IF EXISTS fault");
}

long long FacadeTest::scalar(const std::string& sql) {
    return std::stoll(otherConnection().scalarText(sql));
}

QStringList FacadeTest::tickets() const {
    return QDir(folders.documents() + "/Selvaro/print-queue").entryList(QDir::Files);
}

Json FacadeTest::draft(int quantity) {
    return {{"items", Json::array({{{"productId", "m1"}, {"qty", quantity}}})},
            {"type", "Dine-in"}};
}

} // namespace brovana::test
