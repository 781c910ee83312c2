/*
 * Provides the set-up steps of workspace benchmarks: starting a seeded server process, signing in,
 * and bringing a workspace to a loaded page. Asynchronous work is turned into blocking calls,
 * either by waiting for a coroutine or by running a local event loop. Failures come back as an
 * empty origin, no value, false or 0, so callers must check the result before going on.
 */
#include "bench_terminal.h"

#include "core/records.h"
#include "workspace/workspace_configuration.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

namespace brovana::bench {

QString siblingProgram(const char* name, const char* environmentOverride) {
    const QByteArray chosen = qgetenv(environmentOverride);
    if (!chosen.isEmpty())
        return QString::fromLocal8Bit(chosen);
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromUtf8(name));
}

// Port 0 lets the system choose a free port, which is then read from the process's output. The
// output is accumulated because the line may arrive in pieces. The 600,000 ms limit applies to
// each wait for output, not to the whole start; if a wait fails first, m_origin stays empty.
SeededSandbox::SeededSandbox(int seedOrders) {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(siblingProgram("brovana-sandbox", "BROVANA_SANDBOX"),
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                     m_data.path(), QStringLiteral("--reset"), QStringLiteral("--seed-orders"),
                     QString::number(seedOrders)});
    static const QRegularExpression ready(QStringLiteral("listening on http://[^\\s]+:(\\d+)"));
    QByteArray output;
    while (m_process.waitForReadyRead(600000)) {
        output += m_process.readAll();
        const auto match = ready.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_origin = QStringLiteral("http://127.0.0.1:") + match.captured(1);
            return;
        }
    }
}

// Waits for the exit so that the process is gone before m_data, destroyed after m_process, removes
// its folder.
SeededSandbox::~SeededSandbox() {
    m_process.kill();
    m_process.waitForFinished();
}

// The result holds pointers obtained from terminal.api, so the terminal must outlive whatever uses
// it.
WorkspaceServices workspaceServices(TempTerminal& terminal, std::shared_ptr<Json> session) {
    return WorkspaceServices{*terminal.api,
                             std::move(session),
                             terminal.preferences,
                             terminal.clock,
                             [] { return workspaceConfiguration(); },
                             &terminal.api->mutationQueue(),
                             &terminal.api->random()};
}

namespace {

// Email and password are taken by value so that the coroutine frame owns them while it is
// suspended.
QCoro::Task<std::optional<Json>> signingIn(OfflineFirstApi& api, std::string email,
                                           std::string password) {
    try {
        co_return co_await api.signIn(email, password);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// A page without a collection needs just a non-empty response; otherwise the collection must be
// present in the page data.
bool hasPageRows(const NativeWorkspace& workspace) {
    if (workspace.loading() || !workspace.page() || workspace.pageResponse().empty())
        return false;
    const std::string& collection = workspace.page()->collection;
    return collection.empty() || workspace.pageData().contains(collection);
}

} // namespace

std::optional<Json> signIn(OfflineFirstApi& api, const std::string& email,
                           const std::string& password) {
    return QCoro::waitFor(signingIn(api, email, password));
}

Json workspaceConfiguration() {
    // Read once, on the first call; later calls return copies of the same document.
    static const Json configuration =
        readWorkspaceConfiguration(QStringLiteral(BROVANA_WORKSPACE_CONFIG));
    return configuration;
}

bool waitForPageRows(NativeWorkspace& workspace, int timeoutMs) {
    // Checked before waiting, since a page that is already settled may emit no further change to
    // end the loop.
    if (hasPageRows(workspace))
        return true;
    QEventLoop loop;
    bool settled = false;
    const auto check = [&] {
        if (hasPageRows(workspace) || (!workspace.loading() && !workspace.error().empty())) {
            settled = hasPageRows(workspace);
            loop.quit();
        }
    };
    // With loop as the context object, the connection ends with it, so the lambda cannot run after
    // its captured locals are gone. A failed load also quits the loop, leaving settled false.
    QObject::connect(&workspace, &NativeWorkspace::changed, &loop, check);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return settled;
}

bool openPage(NativeWorkspace& workspace, const std::string& pageId) {
    const auto& pages = workspace.pages();
    const auto page = std::ranges::find(pages, pageId, &NativePage::id);
    if (page == pages.end())
        return false;
    // The page's load waits for the server or the database worker before it shows rows.
    workspace.navigate(*page);
    return waitForPageRows(workspace);
}

double peakResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The value is in kB, so 524288 becomes 512 MiB; the result is 0 when the file or the entry is
    // missing.
    static const QRegularExpression peak(QStringLiteral("VmHWM:\\s+(\\d+) kB"));
    const auto match = peak.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}

} // namespace brovana::bench
