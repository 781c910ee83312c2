// Offline order placement on a large outlet, and replay of a long outbox against the sandbox.
#include "api/api_paths.h"
#include "api/commands.h"
#include "core/records.h"
#include "offline/local_database.h"
#include "order_records.h"
#include "outlet_sizes.h"
#include "sync/offline_first_api.h"
#include "sync/outlet_request.h"
#include "temp_terminal.h"

#include <QCoro/QCoroTask>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <optional>

namespace brovana {
namespace {

Json largeOutlet(int orders) {
    Json db = {{"revision", 7},
               {"settings",
                {{"name", "Main Street"},
                 {"currency", "INR"},
                 {"taxRegime", "India GST"},
                 {"taxRate", 5}}},
               {"menu", Json::array({{{"id", "m1"}, {"name", "Paneer Tikka"}, {"price", 240}}})},
               {"orders", bench::orderRecords(orders)}};
    return {{"db", std::move(db)},
            {"user", {{"id", "u1"}, {"active", true}, {"name", "Cashier"}}},
            {"outletId", "o1"}};
}

// The acknowledgement of an order placed offline, or none.
QCoro::Task<std::optional<Json>> placed(OfflineFirstApi& api, Json body) {
    try {
        Json ack = co_await api.request(restaurantPath, outletRequest("o1", std::move(body)));
        if (ack.value("offline", Json()) == Json(true))
            co_return ack;
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

// One offline "order.create" through the facade on outlets of orders of about 1 KB
// (BROVANA_BENCH_ORDERS), from the request to its answer: a failed attempt to reach the server,
// the local estimate, local records, the outbox entry, the kitchen ticket and the answer. The
// outbox grows by one entry per iteration, as on a terminal left offline. Releasing the answer
// is the caller's business and is counted apart (release_ms).
void BM_OfflineOrderCreate(benchmark::State& state) {
    bench::TempTerminal terminal(
        "http://127.0.0.1:9"); // nothing listens there: every request fails to connect
    QCoro::waitFor(terminal.api->database().saveWorkspace(
        "o1", largeOutlet(static_cast<int>(state.range(0)))));
    const Json data = {{"draft", {{"items", Json::array({{{"productId", "m1"}, {"qty", 2}}})}}},
                       {"payments", Json::array({{{"method", "cash"}, {"amount", 504}}})}};
    std::chrono::duration<double, std::milli> released{0};
    for (auto _ : state) {
        std::optional<Json> ack =
            QCoro::waitFor(placed(*terminal.api, commandBody("order.create", std::nullopt, data)));
        state.PauseTiming();
        if (!ack)
            state.SkipWithError("the order was not placed offline");
        const auto start = std::chrono::steady_clock::now();
        ack.reset();
        released += std::chrono::steady_clock::now() - start;
        state.ResumeTiming();
    }
    state.counters["release_ms"] =
        benchmark::Counter(released.count(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OfflineOrderCreate)
    ->Apply(bench::forEachOutletSize)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

#ifdef BROVANA_SANDBOX_EXECUTABLE
QString startSandbox(QProcess& process, const QString& dataDir) {
    process.start(QStringLiteral(BROVANA_SANDBOX_EXECUTABLE),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dataDir,
                   QStringLiteral("--reset")});
    static const QRegularExpression ready(QStringLiteral("listening on http://[^\\s]+:(\\d+)"));
    QByteArray output;
    while (process.waitForReadyRead(30000)) {
        output += process.readAllStandardOutput();
        const auto match = ready.match(QString::fromUtf8(output));
        if (match.hasMatch())
            return QStringLiteral("http://127.0.0.1:") + match.captured(1);
    }
    return {};
}

QCoro::Task<bool> signIn(OfflineFirstApi& api) {
    try {
        co_await api.signIn("cashier@sandbox.test", "cashier-pass-1");
        co_await api.settle();
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

// Replays 1,000 queued "order.create" entries against the sandbox on loopback in one
// synchronisation, then pulls the outlet.
void BM_SyncQueuedOrders(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir sandboxData;
        QProcess sandbox;
        const QString origin = startSandbox(sandbox, sandboxData.path());
        if (origin.isEmpty()) {
            state.SkipWithError("the sandbox did not start");
            return;
        }
        bench::TempTerminal terminal(origin.toStdString());
        if (!QCoro::waitFor(signIn(*terminal.api))) {
            state.SkipWithError("sign-in failed");
            return;
        }
        const Json workspace = *QCoro::waitFor(terminal.api->database().loadWorkspace("out-main"));
        const Json product = records(atPath(workspace, "db.menu")).at(0);
        const Json draft = {{"items", Json::array({{{"productId", product["id"]}, {"qty", 1}}})}};
        for (int i = 1; i <= state.range(0); ++i) {
            const std::string local = "OFF-BNCH-" + std::to_string(i);
            QCoro::waitFor(terminal.api->database().enqueue(
                "order.create", {{"draft", draft}, {"offlineEstimate", true}, {"deviceId", "BNCH"}},
                newIdempotencyKey(terminal.random), local, "out-main", "2026-01-01T10:00:00.000Z"));
        }
        state.ResumeTiming();

        QCoro::waitFor(terminal.api->sync().syncNow("out-main"));

        state.PauseTiming();
        if (terminal.api->sync().current().pending != 0)
            state.SkipWithError(
                ("entries left: " + terminal.api->sync().current().message).c_str());
        sandbox.kill();
        sandbox.waitForFinished();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SyncQueuedOrders)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
#endif

} // namespace
} // namespace brovana
