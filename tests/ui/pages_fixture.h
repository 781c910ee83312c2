#pragma once

#include "core/json.h"
#include "records/forms/record_form.h"
#include "server_fixture.h"
#include "sync/offline_first_api.h"
#include "workspace/native_workspace.h"
#include "workspace_view/workspace_view.h"

#include <QCoro/QCoroTask>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brovana::test {

// Fills the record forms a controller opens, as a person would: each opened form takes the next
// plan, a list of attempts; each attempt is the form's initial values overlaid with the attempt's,
// and runs the form's save step. A failed save keeps the form open for the next attempt; the form
// answers the first saved values, or none (cancelled) when the attempts run out.
struct FormRobot {
    std::deque<std::vector<Json>> plans;
    std::vector<RecordFormRequest> opened;
    // The texts of failed save steps, in order.
    std::vector<std::string> errors;

    OpenForm opener();
};

// A company server on loopback for a signed-in superadmin with one outlet: the session, the
// outlet's workspace, the connections (with a seeded answer per action), the backup snapshot and
// restore, the assistant and the listing search. A workspace over the offline-first client, and
// optionally the workspace screen over it.
class PagesTest : public ::testing::Test {
public:
    // The outlet's data: five orders of every kind of status and four stock items, three low.
    static Json outletData();
    // A version-1 snapshot with one outlet and two account records.
    static Json snapshot();

protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the workspace on a page and waits for its load.
    void open(const std::string& pageId);
    // The workspace screen, shown at the given size, on the current page.
    WorkspaceView& showView(QSize size);
    // Requests the server received for a path and method.
    std::vector<RecordedRequest> requestsFor(std::string_view path, QByteArray method) const;

    Terminal terminal;
    std::unique_ptr<OfflineFirstApi> api;
    std::unique_ptr<NativeWorkspace> workspace;
    std::unique_ptr<WorkspaceView> view;
    Json session;
    Json db = outletData();
    Json connections = {{"ai", {{"configured", false}}}, {"gtm", {{"configured", false}}}};
    int backupStatus = 200;
};

} // namespace brovana::test
