#include "core/records.h"
#include "sandbox_process.h"
#include "support/fake_platform.h"
#include "support/task_outcome.h"
#include "sync/offline_first_api.h"
#include "test_computer.h"
#include "workspace/native_workspace.h"
#include "workspace/workspace_configuration.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

// How the first page of a workspace came up: whether its data was shown while the server was
// still being asked, and what it settled on.
struct FirstPage {
    bool shownWhileLoading = false;
    bool settled = false;
    Json settledResponse;
};

// Signs the owner in on a computer (its folders and storages) and opens the workspace.
FirstPage signInAndOpen(const std::string& server, TestComputer& computer) {
    std::unique_ptr<OfflineFirstApi> api = computer.openTerminal(server);
    auto session =
        std::make_shared<Json>(valueOf(api->signIn("owner@sandbox.test", "owner-pass-1")));
    FirstPage first;
    {
        NativeWorkspace workspace(WorkspaceServices{
            *api, session, computer.preferences, computer.clock,
            [] { return readWorkspaceConfiguration(QStringLiteral(BROVANA_WORKSPACE_CONFIG)); },
            &api->mutationQueue(), &api->random()});
        QEventLoop loop;
        QObject::connect(&workspace, &NativeWorkspace::changed, &loop, [&] {
            if (workspace.pageResponse().empty())
                return;
            if (workspace.loading()) {
                first.shownWhileLoading = true;
                return;
            }
            first.settled = workspace.error().empty();
            first.settledResponse = workspace.pageResponse();
            loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        workspace.start();
        loop.exec();
    }
    run(api->settle());
    api->close();
    return first;
}

// Signed in again on a computer that holds the outlet, the owner sees the stored copy at once
// and then the server's answer, which is the same outlet.
TEST(WorkspaceStart, StoredCopyIsShownFirstOnTheNextSignIn) {
    QTemporaryDir sandboxData;
    SandboxProcess sandbox(sandboxData.path());
    ASSERT_TRUE(sandbox.start(true));
    TestComputer computer;

    const FirstPage first = signInAndOpen(sandbox.origin().toStdString(), computer);
    ASSERT_TRUE(first.settled);
    const FirstPage again = signInAndOpen(sandbox.origin().toStdString(), computer);
    EXPECT_TRUE(again.shownWhileLoading);
    ASSERT_TRUE(again.settled);
    EXPECT_EQ(atPath(again.settledResponse, "outletId"), "out-main");
    EXPECT_EQ(atPath(again.settledResponse, "db.revision"),
              atPath(first.settledResponse, "db.revision"));
}

} // namespace
} // namespace brovana::test
