/*
 * Implements the shared fixture for the page tests: a scripted server, a workspace loaded from it
 * and the screen on top. SetUp installs the server's answers and connects the client, open() loads
 * a workspace on one page, and showView() puts a window over that workspace, so they run in this
 * order and TearDown undoes them in reverse. The server answers from the fixture's own session,
 * db, connections and backupStatus, which a test may change between requests. FormRobot replaces
 * the person at the record forms with prepared answers.
 */
#include "pages_fixture.h"

#include "core/records.h"
#include "sync/offline_first_api.h"
#include "ui/theme.h"
#include "workspace/workspace_configuration.h"
#include "workspace_view/workspace_view.h"

#include <QCoreApplication>
#include <QUrl>
#include <algorithm>

namespace brovana::test {

namespace {

// Takes the request by value because a coroutine outlives the call that starts it; the copy lives
// in its frame. The robot is only pointed to and must outlive each form it fills.
QCoro::Task<std::optional<Json>> fill(FormRobot* robot, RecordFormRequest request) {
    robot->opened.push_back(request);
    std::vector<Json> attempts;
    // Without a plan there are no attempts, so the form counts as cancelled. It is still listed in
    // opened.
    if (!robot->plans.empty()) {
        attempts = std::move(robot->plans.front());
        robot->plans.pop_front();
    }
    for (const Json& attempt : attempts) {
        // Starts from the initial values again, so nothing carries over from a failed attempt. The
        // overlay works on top-level keys: a nested object in the attempt replaces the initial one
        // whole.
        Json values = record(request.initial);
        for (const auto& [key, value] : attempt.items())
            values[key] = value;
        // With no save step nothing can fail, so the first attempt is the answer and later ones go
        // unused.
        if (!request.onSave)
            co_return values;
        std::optional<std::string> failure;
        try {
            co_await request.onSave(values);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (!failure)
            co_return values;
        robot->errors.push_back(*failure);
    }
    co_return std::nullopt;
}

// Leaves out the query, so "/api/backup?x=1" is matched as "/api/backup".
std::string pathOf(const RecordedRequest& request) {
    return QUrl(QString::fromUtf8(request.target)).path().toStdString();
}

} // namespace

OpenForm FormRobot::opener() {
    // The lambda is not a coroutine itself: it hands the robot to fill() as an argument, so a
    // running form does not depend on the lambda's captures staying alive.
    return [this](RecordFormRequest request) { return fill(this, std::move(request)); };
}

Json PagesTest::outletData() {
    // Numbers appear as numbers, as strings and not at all, and one order has no status, to
    // exercise how pages read loose data. The dashboard tests depend on these exact values.
    return Json::parse(R"({
        "revision": 3,
        "settings": {"name": "Dosa Corner", "currency": "INR"},
        "orders": [
            {"id": "ord-1", "customerName": "Asha", "status": "Completed", "total": 250},
            {"id": "ord-2", "customerName": "Ravi", "status": "Cancelled", "total": 1000},
            {"id": "ord-3", "customerName": "Meena", "status": "Preparing", "total": "120.50"},
            {"id": "ord-4", "customerName": "Kiran", "status": "Voided", "total": 80},
            {"id": "ord-5", "customerName": "Walk-in", "total": 40}
        ],
        "inventory": [
            {"id": "inv-1", "name": "Rice", "quantity": 2, "minimum": 5},
            {"id": "inv-2", "name": "Ghee", "quantity": 9, "minimum": 4},
            {"id": "inv-3", "name": "Salt"},
            {"id": "inv-4", "name": "Dal", "quantity": "4", "minimum": "4"}
        ]})");
}

Json PagesTest::snapshot() {
    // The third user is a plain string, so a reader of the snapshot has to pass over it to arrive
    // at two accounts.
    return Json::parse(R"({"version": 1, "createdAt": "2026-12-01T00:00:00.000Z",
        "users": [{"id": "u1", "email": "admin@example.test"}, {"id": "u2"}, "broken"],
        "outlets": [{"id": "o1", "name": "Main Street"}], "sessions": [], "attempts": []})");
}

void PagesTest::SetUp() {
    session = signedInSession(
        "superadmin", Json::array({{{"id", "o1"}, {"name", "Main Street"}, {"status", "Active"}}}));
    // Captures the fixture, not copies of its data, so each answer reflects what the test has set
    // by then. The first matching branch wins.
    terminal.server.setHandler([this](const RecordedRequest& request) {
        const std::string path = pathOf(request);
        const bool post = request.method == "POST";
        if (path == "/api/session")
            return ScriptedResponse::json(200, session);
        if (path == "/api/restaurant")
            return ScriptedResponse::json(200, {{"db", db},
                                                {"users", Json::array()},
                                                {"user", session["user"]},
                                                {"outlets", session["outlets"]},
                                                {"outletId", "o1"}});
        if (path == "/api/integrations" && !post)
            return ScriptedResponse::json(200, connections);
        // Only POST gets here, as other methods were answered above. The action is a connection
        // and a verb, such as "ai.save".
        if (path == "/api/integrations") {
            const Json body = request.json();
            const std::string action = label(atPath(body, "action"));
            if (action == "gtm.accounts")
                return ScriptedResponse::json(
                    200, {{"accounts", Json::array({{{"sid", "li-1"}, {"name", "Brovana"}}})}});
            // A refused key returns before connections is touched, so the earlier state remains.
            if (action == "ai.save" && label(atPath(body, "key")) == "wrong")
                return ScriptedResponse::json(400, {{"error", "The provider refused this key."}});
            const std::string which = action.substr(0, action.find('.'));
            // Disconnecting replaces the entry, selecting adds an account to it, and any other
            // verb stores a fresh configured entry, which drops an account selected before.
            if (action.ends_with(".disconnect"))
                connections[which] = {{"configured", false}};
            else if (action.ends_with(".select"))
                connections[which]["accountSid"] = atPath(body, "accountSid");
            else
                connections[which] = {{"configured", true},
                                      {"provider", atPath(body, "provider")},
                                      {"model", atPath(body, "model")},
                                      {"verifiedAt", "2026-12-01T10:00:00.000Z"}};
            return ScriptedResponse::json(200, connections);
        }
        if (path == "/api/backup" && !post)
            return backupStatus == 200
                       ? ScriptedResponse::json(200, snapshot())
                       : ScriptedResponse::json(backupStatus, {{"error", "Backups are paused."}});
        // A restore is acknowledged whatever backupStatus says, and db stays as it was.
        if (path == "/api/backup")
            return ScriptedResponse::json(200, {{"ok", true}});
        if (path == "/api/gemini/assistant")
            return ScriptedResponse::json(
                200, {{"answer", "Sales look steady; reorder Rice, Salt and Dal."}});
        if (path == "/api/platform/maps")
            return ScriptedResponse::json(
                200, {{"leads", Json::array({{{"id", "map-1"}, {"name", "Udupi Grand"}},
                                             {{"id", "map-2"}, {"name", "Tandoor House"}}})}});
        return ScriptedResponse::json(404, {{"error", "Not found."}});
    });
    api = terminal.openApi();
    QCoro::waitFor(api->connectToAppServer());
}

void PagesTest::TearDown() {
    // The view was built over the workspace and the workspace over the client, so each goes before
    // what it refers to. The client settles before it is closed.
    view.reset();
    workspace.reset();
    QCoro::waitFor(api->settle());
    api->close();
}

void PagesTest::open(const std::string& pageId) {
    workspace = std::make_unique<NativeWorkspace>(WorkspaceServices{
        .api = *api,
        .session = std::make_shared<Json>(session),
        .preferences = terminal.preferences,
        .clock = terminal.clock,
        .configuration =
            [] {
                return readWorkspaceConfiguration(QStringLiteral(":/assets/workspace_config.json"));
            },
        .mutations = &api->mutationQueue(),
        .random = &api->random(),
        .startPage = pageId,
        .folders = &terminal.folders,
    });
    QCoro::waitFor(workspace->initialize());
    // A failed ASSERT here returns from open() only; the calling test goes on.
    ASSERT_TRUE(workspace->page());
    ASSERT_EQ(workspace->page()->id, pageId);
}

WorkspaceView& PagesTest::showView(QSize size) {
    view = std::make_unique<WorkspaceView>(
        *workspace, [] {}, QStringLiteral("http://127.0.0.1"));
    ui::applyTheme(view.get());
    view->resize(size);
    view->show();
    // Lets the first layout happen, so a test can read sizes at once. The fixture owns the view,
    // and the returned reference lasts until TearDown or the next call.
    QCoreApplication::processEvents();
    return *view;
}

std::vector<RecordedRequest> PagesTest::requestsFor(std::string_view path,
                                                    QByteArray method) const {
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& request : terminal.server.requests())
        if (pathOf(request) == path && request.method == method)
            found.push_back(request);
    return found;
}

} // namespace brovana::test
