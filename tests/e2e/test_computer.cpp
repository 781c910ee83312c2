/*
 * Opens a connected facade on a test computer and signs a user in, waiting for each asynchronous
 * step before it starts the next.
 */
#include "test_computer.h"

#include "support/task_outcome.h"

#include <QCoro/QCoroTask>

namespace brovana::test {

std::unique_ptr<OfflineFirstApi> TestComputer::openTerminal(const std::string& server) {
    std::unique_ptr<OfflineFirstApi> api = QCoro::waitFor(OfflineFirstApi::open(OfflineServices{
        .preferences = preferences,
        .secureStorage = secureStorage,
        .folders = folders,
        .clock = clock,
        .random = random,
        .defaultServer = server,
    }));
    // The facade goes back to the caller only once the connection attempt has ended.
    QCoro::waitFor(api->connectToAppServer());
    return api;
}

Json signInSettled(OfflineFirstApi& api, const std::string& email, const std::string& password) {
    Json session = valueOf(api.signIn(email, password));
    run(api.settle());
    return session;
}

} // namespace brovana::test
