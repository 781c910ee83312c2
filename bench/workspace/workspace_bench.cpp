// The workspace of a busy outlet against a real sandbox seeded with 10,000 extra orders: page
// switches, sign-in to the first page, brovanactl workspace and the peak memory of a terminal
// that visited ten pages.
#include "api/api_paths.h"
#include "api/commands.h"
#include "bench_terminal.h"
#include "core/records.h"
#include "offline/local_database.h"
#include "sync/outlet_request.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QProcess>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace brovana::bench {
namespace {

constexpr int seedOrders = 10000;
constexpr const char* ownerEmail = "owner@sandbox.test";
constexpr const char* ownerPassword = "owner-pass-1";
// The pages a person switches between most: Dashboard, Orders, Cancelled Orders.
constexpr std::array<const char*, 3> switchedPages = {"orders", "cancelled-orders", "overview"};

SeededSandbox& sandbox() {
    static SeededSandbox seeded(seedOrders);
    return seeded;
}

// The owner on a terminal of their own (its files in `root` when given): the program started,
// then signed in with the workspace on its first page.
struct OwnerWorkspace {
    explicit OwnerWorkspace(const std::string& server, const QString& root = {})
        : terminal(server, root) {}
    ~OwnerWorkspace() { close(); }

    // Empty, or what failed.
    std::string signInAndOpen() {
        const std::optional<Json> signedIn = signIn(*terminal.api, ownerEmail, ownerPassword);
        if (!signedIn)
            return "sign-in failed";
        session = std::make_shared<Json>(*signedIn);
        workspace = std::make_unique<NativeWorkspace>(workspaceServices(terminal, session));
        workspace->start();
        if (!waitForPageRows(*workspace))
            return "the first page did not load: " + workspace->error();
        return {};
    }
    // Closes the workspace once the outlet downloads started by the sign-in are done.
    void close() {
        workspace.reset();
        QCoro::waitFor(terminal.api->settle());
    }

    TempTerminal terminal;
    std::shared_ptr<Json> session;
    std::unique_ptr<NativeWorkspace> workspace;
};

// A cashier on another terminal who rings up orders on the server.
class OtherTerminal {
public:
    explicit OtherTerminal(const std::string& server)
        : m_terminal(server) {
        m_signedIn = signIn(*m_terminal.api, "cashier@sandbox.test", "cashier-pass-1").has_value();
        if (m_signedIn)
            QCoro::waitFor(m_terminal.api->settle());
    }

    // Places one order of the first menu item on the server; false when it was refused.
    bool placeOrder() {
        if (!m_signedIn)
            return false;
        if (m_product.is_null()) {
            const auto workspace =
                QCoro::waitFor(m_terminal.api->database().loadWorkspace(std::string(benchOutlet)));
            if (!workspace)
                return false;
            const Json menu = records(atPath(*workspace, "db.menu"));
            if (menu.empty())
                return false;
            m_product = menu.at(0).value("id", Json());
        }
        const Json data = {
            {"draft", {{"items", Json::array({{{"productId", m_product}, {"qty", 1}}})}}}};
        return QCoro::waitFor(
            placing(*m_terminal.api, commandBody("order.create", std::nullopt, data)));
    }

private:
    static QCoro::Task<bool> placing(OfflineFirstApi& api, Json body) {
        try {
            co_await api.remoteRequest(restaurantPath, outletRequest(benchOutlet, std::move(body)));
            co_return true;
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "order refused: %s\n", failure.what());
            co_return false;
        }
    }

    TempTerminal m_terminal;
    bool m_signedIn = false;
    Json m_product;
};

// From the click on another page to the controller's change that holds that page's rows; with
// newOrders, another terminal places one order on the server before each switch.
void switchPages(benchmark::State& state, bool newOrders) {
    if (sandbox().origin().isEmpty())
        return state.SkipWithError("the sandbox did not start");
    OwnerWorkspace owner(sandbox().origin().toStdString());
    if (const std::string failure = owner.signInAndOpen(); !failure.empty())
        return state.SkipWithError(failure.c_str());
    QCoro::waitFor(owner.terminal.api->settle());
    std::optional<OtherTerminal> cashier;
    if (newOrders)
        cashier.emplace(sandbox().origin().toStdString());
    std::size_t next = 0;
    for (auto _ : state) {
        if (cashier) {
            state.PauseTiming();
            if (!cashier->placeOrder())
                return state.SkipWithError("the other terminal could not place an order");
            state.ResumeTiming();
        }
        if (!openPage(*owner.workspace, switchedPages[next++ % switchedPages.size()]))
            return state.SkipWithError("a page did not load");
    }
}

// The outlet's revision on the server stays the same.
void BM_PageSwitchUnchanged(benchmark::State& state) {
    switchPages(state, false);
}
BENCHMARK(BM_PageSwitchUnchanged)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

void BM_PageSwitchAfterNewOrder(benchmark::State& state) {
    switchPages(state, true);
}
BENCHMARK(BM_PageSwitchAfterNewOrder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// From pressing "Sign in" (the program already started) to the first page's rows. Arg 0: a
// computer that never held the outlet; 1: the outlet stored on this computer and unchanged on
// the server; 2: stored, and another terminal placed an order since (the first start of a day).
void BM_SignInToFirstPage(benchmark::State& state) {
    if (sandbox().origin().isEmpty())
        return state.SkipWithError("the sandbox did not start");
    const std::string server = sandbox().origin().toStdString();
    const bool stored = state.range(0) >= 1;
    const bool changedSince = state.range(0) == 2;
    QTemporaryDir computer;
    if (stored) {
        OwnerWorkspace first(server, computer.path());
        if (const std::string failure = first.signInAndOpen(); !failure.empty())
            return state.SkipWithError(failure.c_str());
    }
    std::optional<OtherTerminal> cashier;
    if (changedSince)
        cashier.emplace(server);
    for (auto _ : state) {
        state.PauseTiming();
        if (cashier && !cashier->placeOrder())
            return state.SkipWithError("the other terminal could not place an order");
        std::optional<QTemporaryDir> fresh;
        if (!stored)
            fresh.emplace();
        std::optional<OwnerWorkspace> owner;
        owner.emplace(server, stored ? computer.path() : fresh->path());
        state.ResumeTiming();

        if (const std::string failure = owner->signInAndOpen(); !failure.empty())
            return state.SkipWithError(failure.c_str());

        state.PauseTiming();
        owner.reset();
        fresh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SignInToFirstPage)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

int runCtl(const QString& dataDir, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess ctl;
    ctl.setStandardOutputFile(QProcess::nullDevice());
    ctl.start(siblingProgram("brovanactl", "BROVANACTL"),
              QStringList{QStringLiteral("--data-dir"), dataDir, QStringLiteral("--server"),
                          sandbox().origin()} +
                  arguments);
    ctl.write(input);
    ctl.closeWriteChannel();
    ctl.waitForFinished(600000);
    return ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1;
}

// `brovanactl workspace --outlet out-main` of a signed-in owner, the outlet stored from before:
// start, read, print, exit.
void BM_CtlWorkspace(benchmark::State& state) {
    if (sandbox().origin().isEmpty())
        return state.SkipWithError("the sandbox did not start");
    QTemporaryDir dataDir;
    const QStringList signInArguments = {QStringLiteral("signin"), QStringLiteral("--email"),
                                         QString::fromUtf8(ownerEmail),
                                         QStringLiteral("--password-stdin")};
    if (runCtl(dataDir.path(), signInArguments, QByteArray(ownerPassword) + "\n") != 0)
        return state.SkipWithError("brovanactl signin failed");
    const QStringList workspace = {QStringLiteral("workspace"), QStringLiteral("--outlet"),
                                   QString::fromUtf8(benchOutlet)};
    for (auto _ : state) {
        if (runCtl(dataDir.path(), workspace) != 0)
            return state.SkipWithError("brovanactl workspace failed");
    }
}
BENCHMARK(BM_CtlWorkspace)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The peak resident memory of a terminal (this program in a fresh process, controller without
// widgets) that signed in and visited ten restaurant pages of the seeded outlet: peak_rss_mib.
void BM_PeakMemoryTenPages(benchmark::State& state) {
    if (sandbox().origin().isEmpty())
        return state.SkipWithError("the sandbox did not start");
    double peak = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--ten-pages"), sandbox().origin()});
        child.waitForFinished(600000);
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        bool ok = false;
        peak = lines.isEmpty() ? 0 : lines.last().toDouble(&ok);
        if (child.exitCode() != 0 || !ok)
            return state.SkipWithError("the ten-page run failed");
    }
    state.counters["peak_rss_mib"] = peak;
}
BENCHMARK(BM_PeakMemoryTenPages)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int visitTenPages(const QString& origin) {
    OwnerWorkspace owner(origin.toStdString());
    if (const std::string failure = owner.signInAndOpen(); !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    QCoro::waitFor(owner.terminal.api->settle());
    int visited = 0;
    std::vector<std::string> ids;
    for (const NativePage& page : owner.workspace->pages()) {
        if (page.source == "restaurant" && page.id != owner.workspace->page()->id)
            ids.push_back(page.id);
    }
    for (const std::string& id : ids) {
        if (visited == 10)
            break;
        if (openPage(*owner.workspace, id))
            ++visited;
    }
    if (visited < 10)
        return 1;
    std::printf("%.1f\n", peakResidentMiB());
    return 0;
}

} // namespace brovana::bench
