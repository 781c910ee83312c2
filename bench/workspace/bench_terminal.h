#pragma once

#include "core/json.h"
#include "sync/offline_first_api.h"
#include "temp_terminal.h"
#include "workspace/native_workspace.h"

#include <QProcess>
#include <QString>
#include <memory>
#include <optional>
#include <string>

namespace brovana::bench {

inline constexpr const char* benchOutlet = "out-main";

// A brovana-sandbox process on loopback seeded with extra orders, beside this program (or named
// by BROVANA_SANDBOX); stopped when destroyed.
class SeededSandbox {
public:
    explicit SeededSandbox(int seedOrders);
    ~SeededSandbox();
    // Empty when the server did not come up.
    const QString& origin() const { return m_origin; }

private:
    QTemporaryDir m_data;
    QProcess m_process;
    QString m_origin;
};

// A program beside this one (or the path in the environment variable), as brovanactl and the
// sandbox are built next to the benchmarks.
QString siblingProgram(const char* name, const char* environmentOverride);

// What the workspace of the terminal's signed-in user is built from.
WorkspaceServices workspaceServices(TempTerminal& terminal, std::shared_ptr<Json> session);

// Signs in and answers the session, or none after a failure.
std::optional<Json> signIn(OfflineFirstApi& api, const std::string& email,
                           const std::string& password);

// The shipped workspace configuration document.
Json workspaceConfiguration();

// How long a page may take on a busy machine before a run counts as failed.
inline constexpr int pageTimeoutMs = 300000;

// Runs the event loop until the workspace has settled on its current page: not loading and
// holding the page's data (its collection's rows for a record page). False after timeoutMs or
// when the load failed.
bool waitForPageRows(NativeWorkspace& workspace, int timeoutMs = pageTimeoutMs);

// Opens the page with this id and waits for its rows; false when the user has no such page or
// it did not settle.
bool openPage(NativeWorkspace& workspace, const std::string& pageId);

// The peak resident memory of this process so far, in MiB (VmHWM).
double peakResidentMiB();

} // namespace brovana::bench
