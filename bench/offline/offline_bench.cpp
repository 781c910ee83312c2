// Local database, credential derivation and offline quote figures. Run from a Release build:
//   build/bin/offline_bench --benchmark_filter=Workspace
#include "offline/credential_cache.h"
#include "offline/local_database.h"
#include "order_records.h"
#include "platform/clock.h"
#include "pricing/offline_quote.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <string>

namespace brovana {
namespace {

constexpr const char* benchKey = "4b1d2a9c0e7f6b5a4b1d2a9c0e7f6b5a4b1d2a9c0e7f6b5a4b1d2a9c0e7f6b5a";

// Builds the document the workspace benchmarks store. Its outletId stays "outlet-1" whatever id a
// save is given, and its revision is the same for every size, so only the number of orders varies.
Json envelope(int orders) {
    return {{"outletId", "outlet-1"},
            {"db",
             {{"revision", 12345},
              {"settings", {{"currency", "INR"}}},
              {"orders", bench::orderRecords(orders)}}}};
}

// A database in a temporary directory of its own, so no benchmark call sees another's records. The
// order of the members matters: db is declared last and destroyed first, before QTemporaryDir
// removes the directory its file is in.
struct Store {
    QTemporaryDir dir;
    std::unique_ptr<LocalDatabase> db = QCoro::waitFor(
        LocalDatabase::open(dir.filePath(QStringLiteral("bench.db")), std::string(benchKey)));
};

// Times saves of an outlet of state.range(0) orders: of one outlet already stored, as every pull
// does, or each of a new outlet, with no record text of an earlier save to reuse. The caller
// hands its envelope over, as the sync engine does with a pulled answer: the copy is not timed.
void timeSaves(benchmark::State& state, bool newOutletEachTime) {
    Store store;
    const Json data = envelope(static_cast<int>(state.range(0)));
    // Stores outlet-0 ahead of the loop, so that the first timed save already finds it there, like
    // the later ones.
    if (!newOutletEachTime)
        QCoro::waitFor(store.db->saveWorkspace("outlet-0", data));
    int saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The save takes its argument by move, so each iteration needs a fresh copy of the data.
        Json handedOver = data;
        std::string outletId = "outlet-";
        // New outlets get outlet-1, outlet-2 and so on; otherwise every save goes to outlet-0.
        outletId += std::to_string(newOutletEachTime ? ++saved : 0);
        state.ResumeTiming();
        QCoro::waitFor(store.db->saveWorkspace(std::move(outletId), std::move(handedOver)));
    }
    // The serialized length of record 0 alone, not an average over the orders.
    state.counters["bytes/record"] = static_cast<double>(bench::orderRecord(0).dump().size());
}

void BM_SaveWorkspace(benchmark::State& state) {
    timeSaves(state, false);
}
// Real time decides how many iterations run, and CPU time is taken for the whole process, so work
// done on other threads while waitFor waits is counted too.
BENCHMARK(BM_SaveWorkspace)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_SaveNewWorkspace(benchmark::State& state) {
    timeSaves(state, true);
}
BENCHMARK(BM_SaveNewWorkspace)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The single save stays outside the loop. Each iteration times a load and also the freeing of the
// loaded document, which goes out of scope before the next one.
void BM_LoadWorkspace(benchmark::State& state) {
    Store store;
    QCoro::waitFor(store.db->saveWorkspace("outlet-1", envelope(static_cast<int>(state.range(0)))));
    for (auto _ : state) {
        std::optional<Json> loaded = QCoro::waitFor(store.db->loadWorkspace("outlet-1"));
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_LoadWorkspace)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Shared by the two derivation benchmarks below, so that both work on the same input.
const std::array<std::uint8_t, 16> salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_CredentialDerivation(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CredentialCache::pbkdf2("correct horse", salt, CredentialCache::defaultIterations));
}
BENCHMARK(BM_CredentialDerivation)->Unit(benchmark::kMillisecond);

// The baseline for BM_CredentialDerivation: OpenSSL called directly with the same secret, salt and
// iteration count. The 32 bytes asked for are exactly one SHA-256 block, so the iterations are run
// through once.
void BM_BareOpenSslPbkdf2(benchmark::State& state) {
    std::array<unsigned char, 32> out{};
    const std::string secret = "correct horse";
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(),
                          static_cast<int>(salt.size()), CredentialCache::defaultIterations,
                          EVP_sha256(), static_cast<int>(out.size()), out.data());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BareOpenSslPbkdf2)->Unit(benchmark::kMillisecond);

// prefix followed by n. (Written out: GCC 12 warns falsely about "text" + std::to_string(n).)
std::string numbered(std::string prefix, int n) {
    prefix += std::to_string(n);
    return prefix;
}

// Menu and draft are built before the loop, so only the estimate is timed.
void BM_EstimateQuote(benchmark::State& state) {
    Json menu = Json::array();
    for (int i = 0; i < 200; ++i)
        menu.push_back(
            {{"id", numbered("p", i)},
             {"name", numbered("Dish ", i)},
             {"price", 99.5 + i},
             {"taxIds", {"t1"}},
             {"addonGroups", {{{"options", {{{"id", numbered("a", i)}, {"price", 15}}}}}}}});
    const Json db = {
        {"revision", 7},
        {"settings",
         {{"taxRegime", "India GST"}, {"taxRate", 5}, {"service", 5}, {"roundBills", true}}},
        {"menu", menu}};
    Json items = Json::array();
    // Picks every third product, up to p147 of the 200 on the menu, with quantities cycling
    // through 1, 2 and 3. The add-on is one its own product offers: i = 4 gives p12, quantity 2
    // and a12.
    for (int i = 0; i < 50; ++i)
        items.push_back({{"productId", numbered("p", i * 3)},
                         {"qty", 1 + i % 3},
                         {"addonIds", {numbered("a", i * 3)}}});
    const Json draft = {{"items", items}, {"discount", 10}};
    for (auto _ : state)
        benchmark::DoNotOptimize(estimateQuote(db, draft));
}
BENCHMARK(BM_EstimateQuote)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace brovana
