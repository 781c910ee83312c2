#pragma once

#include "core/json.h"
#include "platform/clock.h"
#include "platform/file_secure_storage.h"
#include "platform/secure_random.h"
#include "platform/settings_preference_store.h"
#include "platform/user_folders.h"
#include "sync/offline_first_api.h"
#include "workspace/native_workspace.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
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

// The files of one computer (documents, application support, preferences, secure storage) in a
// folder; several facades may be opened over it one after another, as the program is started
// again on the same computer.
class TerminalFiles {
public:
    explicit TerminalFiles(std::string server, QString root = {});
    const QString& root() const { return m_root; }
    // A facade over these files, connected to the server; null when it could not be opened.
    std::unique_ptr<OfflineFirstApi> open();
    WorkspaceServices workspaceServices(OfflineFirstApi& api, std::shared_ptr<Json> session);

private:
    QTemporaryDir m_dir;
    QString m_root;
    std::string m_server;
    StandardUserFolders m_folders;
    SettingsPreferenceStore m_preferences;
    FileSecureStorage m_secureStorage;
    SystemClock m_clock;
    OpenSslRandom m_random;
};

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
