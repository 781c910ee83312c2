/*
 * Sets up what the workspace tests run against: a scripted server, a signed-in client and an
 * in-memory recovery that keeps only a count of changes for each outlet. The constructor installs
 * the server's handler before it connects and signs in, because signing in already needs an
 * answer. The handler reads the fixture's variables at each request, so a test changes the
 * server's behaviour by assigning them. makeWorkspace gives a workspace with the in-memory
 * recovery and leaves initializing it to the test, while openSending uses the real change file and
 * returns after initialization.
 */
#include "workspace_fixture.h"

#include "core/api_exception.h"
#include "core/records.h"
#include "workspace/workspace_configuration.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QUrl>
#include <algorithm>

namespace brovana::test {

QCoro::Task<std::vector<QueuedMutation>> MemoryChangeRecovery::entries(std::string outletId) {
    if (failCounting)
        throw ApiException("The pending changes could not be read.");
    // Only a count is stored, so the entries are made up on each call: a count of 2 for out-bar
    // gives out-bar-0 and out-bar-1. The numbers are positions, not lasting identities, and start
    // at 0 again after a change is acknowledged.
    std::vector<QueuedMutation> list(pending[outletId]);
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].signature = outletId + "-" + std::to_string(i);
        list[i].outletId = outletId;
    }
    co_return list;
}

QCoro::Task<int> MemoryChangeRecovery::replay(std::set<std::string> allowedOutlets) {
    // Recorded even when nothing is waiting, so a test can check which outlets were allowed.
    replays.push_back(allowedOutlets);
    int sent = 0;
    // Each count is read and set to 0 in one step, so a second replay sends nothing. With 2
    // changes for out-main and 1 for out-bar, allowing only out-main returns 2 and leaves the 1.
    for (const auto& outlet : allowedOutlets)
        sent += std::exchange(pending[outlet], 0);
    co_return sent;
}

QCoro::Task<void> MemoryChangeRecovery::acknowledge(std::string signature) {
    // The last hyphen is the separator, because outlet ids contain hyphens too: "out-main-0" has
    // to give "out-main", not "out". The number is ignored, and one change is taken off the
    // outlet's count.
    const std::string outletId = signature.substr(0, signature.rfind('-'));
    // Keeps the count from going below zero when the same change is acknowledged twice.
    if (pending[outletId] == 0)
        throw ApiException("This change is no longer available.");
    --pending[outletId];
    co_return;
}

Json WorkspaceTest::cashierSession() {
    return Json::parse(R"({
        "user": {"id": "u-cashier", "active": true, "role": "cashier",
                 "permissions": ["pos", "orders", "kitchen", "dispatch"],
                 "email": "cashier@example.test", "name": "Casey"},
        "outlets": [{"id": "out-main", "name": "Main", "status": "Active"},
                    {"id": "out-bar", "name": "Bar", "status": "Active"},
                    {"id": "out-old", "name": "Old", "status": "Archived"}],
        "expiresAt": 1893456000000,
        "needsSetup": false})");
}

WorkspaceTest::WorkspaceTest()
    : changes(QDir(folders.applicationSupport()).filePath("pending.db"), clock, random) {
    const Json start = cashierSession();
    // The user and outlets are kept apart from the session text, so a test can change what the
    // server reports after the sign-in.
    serverUser = start["user"];
    serverOutlets = start["outlets"];
    server.setHandler([this](const RecordedRequest& request) {
        const QString path = QUrl(QString::fromUtf8(request.target)).path();
        if (path == "/api/session") {
            // The method is not looked at, so every request to this path gets the same answer,
            // built from the current user and outlets.
            Json answer = cashierSession();
            answer["user"] = serverUser;
            answer["outlets"] = serverOutlets;
            return ScriptedResponse::json(200, answer)
                .header("Set-Cookie", "tovik-session=s1; Path=/");
        }
        if (path == "/api/restaurant") {
            // Checked before the method, so loads and commands both lose their connection.
            if (dropRestaurant)
                return ScriptedResponse::dropConnection();
            const std::string outlet = request.header("X-Outlet-Id").toStdString();
            if (request.method == "POST") {
                // A refusal status wins over commandAnswer, and commandAnswer wins over the normal
                // answer below.
                if (commandStatus != 200)
                    return ScriptedResponse::json(commandStatus, {{"error", commandError}});
                if (commandAnswer)
                    return ScriptedResponse::json(200, *commandAnswer);
                Json answer = envelope(outlet);
                answer["result"] = {{"id", "r-1"}};
                // Always 8, one above the 7 that envelope() gives. The server does not count on,
                // so a load after a command brings 7 again.
                answer["db"]["revision"] = 8;
                return ScriptedResponse::json(200, answer);
            }
            ScriptedResponse response =
                restaurantStatus == 200
                    ? ScriptedResponse::json(200, envelope(outlet))
                    : ScriptedResponse::json(restaurantStatus, {{"error", "Access denied."}});
            // Commands have returned by now, so only loads are held.
            if (holdRestaurant)
                response.heldUntilRelease();
            return response;
        }
        if (path == "/api/support")
            return ScriptedResponse::json(200, {{"tickets", Json::array()}});
        return ScriptedResponse::json(404, {{"error", "Not found."}});
    });
    api = std::make_unique<TovikApi>(preferences, secureStorage, clock,
                                     server.origin().toStdString());
    QCoro::waitFor(api->connectToAppServer());
    // The workspaces share this object, so a test sees what they change in it, such as an
    // expiresAt set to 0 when access is withdrawn.
    session = std::make_shared<Json>(QCoro::waitFor(api->signIn("cashier@example.test", "pw")));
}

Json WorkspaceTest::envelope(const std::string& outletId) const {
    // The order id contains the outlet, as in "o-out-main", so a test can tell which outlet's data
    // it sees. The user and outlets are the server's current ones, so a changed role reaches the
    // client with the next load.
    return {{"db",
             {{"revision", 7},
              {"settings", {{"currency", "USD"}}},
              {"orders", Json::array({{{"id", "o-" + outletId}, {"total", 12.5}}})},
              {"paymentTypes", Json::array({{{"id", "cash"}, {"name", "Cash"}},
                                            {{"id", "card"}, {"name", "Card"}}})},
              {"inventory", Json::array({{{"id", "i1"}, {"name", "Rice"}, {"quantity", 5}},
                                         {{"id", "i2"}, {"quantity", 2}, {"archived", true}}})}}},
            {"users", Json::array({{{"id", "u-cashier"}, {"name", "Casey"}}})},
            {"user", serverUser},
            {"outlets", serverOutlets},
            {"outletId", outletId}};
}

WorkspaceServices WorkspaceTest::services(std::optional<std::string> startPage) {
    // Recovery, mutations and random are not set here; each caller adds the ones its kind of
    // workspace needs.
    return WorkspaceServices{
        .api = *api,
        .session = session,
        .preferences = preferences,
        .clock = clock,
        .configuration =
            [] { return readWorkspaceConfiguration(QStringLiteral(BROVANA_WORKSPACE_CONFIG)); },
        .startPage = std::move(startPage),
    };
}

std::unique_ptr<NativeWorkspace>
WorkspaceTest::makeWorkspace(std::optional<std::string> startPage) {
    WorkspaceServices with = services(std::move(startPage));
    // Points at a member of the fixture, so the workspace must not outlive the test object.
    with.recovery = &recovery;
    return std::make_unique<NativeWorkspace>(std::move(with));
}

std::unique_ptr<NativeWorkspace> WorkspaceTest::openSending(std::string startPage) {
    WorkspaceServices with = services(std::move(startPage));
    with.mutations = &changes;
    with.random = &random;
    auto workspace = std::make_unique<NativeWorkspace>(std::move(with));
    // Waiting here means the first page's data can be read as soon as the workspace is returned.
    QCoro::waitFor(workspace->initialize());
    return workspace;
}

std::vector<RecordedRequest> WorkspaceTest::posts(std::string_view path) const {
    std::vector<RecordedRequest> found;
    // Matches the path without its query and keeps the order of arrival, so the first element is
    // the earliest POST. The results are copies and stay valid when more requests come in.
    for (const auto& request : server.requests())
        if (request.method == "POST" &&
            QUrl(QString::fromUtf8(request.target)).path().toStdString() == path)
            found.push_back(request);
    return found;
}

int WorkspaceTest::requestsFor(std::string_view path) const {
    // Counts every method, so subtracting the number of posts() for the same path gives the number
    // of loads.
    return static_cast<int>(std::ranges::count_if(server.requests(), [path](const auto& request) {
        return QUrl(QString::fromUtf8(request.target)).path().toStdString() == path;
    }));
}

const NativePage& WorkspaceTest::pageOf(const NativeWorkspace& workspace,
                                        std::string_view id) const {
    const auto& pages = workspace.pages();
    const auto it = std::ranges::find(pages, id, &NativePage::id);
    // Throwing ends the test with the missing id in the message, where dereferencing end() would
    // be undefined. The returned reference points into the workspace's own list and is valid only
    // as long as that list is.
    if (it == pages.end())
        throw std::runtime_error("page not open to this user: " + std::string(id));
    return *it;
}

} // namespace brovana::test
