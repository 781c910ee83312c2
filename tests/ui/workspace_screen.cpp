/*
 * Brings a complete workspace screen up against a scripted server, so that tests can start on a
 * page of their choice and move between pages. Starting builds the layers from the bottom: server
 * answers, API, workspace, then the view, and only then is loading begun. Tearing down goes the
 * opposite way, since each layer refers to the one below it.
 */
#include "workspace_screen.h"

#include "sync/offline_first_api.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"
#include "workspace/workspace_configuration.h"
#include "workspace_view/workspace_view.h"

namespace brovana::test {

// Called by the test itself, not by SetUp, because the data and the start page differ. A failed
// assertion ends only this method, so the caller has to check for failure if it must not go on.
void WorkspaceScreenFixture::start(const Json& envelopeDb, const std::string& startPage) {
    const Json session = signedInSession(
        "restaurant_admin",
        Json::array({{{"id", "o1"}, {"name", "Main Street"}, {"status", "Active"}},
                     {{"id", "o2"}, {"name", "Harbour Front"}, {"status", "Active"}}}));
    const Json envelope = {{"db", envelopeDb},
                           {"users", Json::array()},
                           {"user", session["user"]},
                           {"outlets", session["outlets"]},
                           {"outletId", "o1"}};
    // The answers are captured by value because the server keeps using the handler after this
    // method has returned. Targets are compared by prefix, so a query string makes no difference.
    terminal.server.setHandler([session, envelope](const RecordedRequest& request) {
        if (request.target.startsWith("/api/session"))
            return ScriptedResponse::json(200, session);
        if (request.target.startsWith("/api/restaurant"))
            return ScriptedResponse::json(200, envelope);
        return ScriptedResponse::json(200, Json::object());
    });
    api = terminal.openApi();
    QCoro::waitFor(api->connectToAppServer());
    sessionRecord = std::make_shared<Json>(session);
    workspace = std::make_unique<NativeWorkspace>(WorkspaceServices{
        *api, sessionRecord, terminal.preferences, terminal.clock,
        [] { return readWorkspaceConfiguration(QStringLiteral(":/assets/workspace_config.json")); },
        &api->mutationQueue(), &api->random(), nullptr, startPage, &terminal.folders});
    // The view exists before loading starts, so it sees the workspace change from loading to
    // loaded.
    view = std::make_unique<WorkspaceView>(
        *workspace, [this] { ++signOuts; }, QStringLiteral("http://127.0.0.1"));
    ui::applyTheme(view.get());
    view->resize(1280, 720);
    view->show();
    workspace->start();
    ASSERT_TRUE(eventually([&] { return !workspace->loading(); }));
    ASSERT_TRUE(workspace->page().has_value());
    ASSERT_EQ(workspace->page()->id, startPage);
}

void WorkspaceScreenFixture::TearDown() {
    view.reset();
    workspace.reset();
    // A test that never called start() has no API to close.
    if (api) {
        QCoro::waitFor(api->settle());
        api->close();
    }
}

// Defined here because the header only declares WorkspaceView, and turning its pointer into a
// QWidget pointer needs the full class.
QWidget* WorkspaceScreenFixture::viewWidget() const {
    return view.get();
}

// An id that no page has starts no navigation, and the comparison at the end then fails unless
// that page was already open.
void WorkspaceScreenFixture::navigateTo(const std::string& id) {
    for (const NativePage& p : workspace->pages())
        if (p.id == id)
            workspace->navigate(p);
    ASSERT_TRUE(eventually([&] { return !workspace->loading(); }));
    ASSERT_EQ(workspace->page()->id, id);
}

} // namespace brovana::test
