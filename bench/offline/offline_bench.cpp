// Local database, credential derivation and offline quote figures. Run from a Release build:
//   build/bin/offline_bench --benchmark_filter=Workspace
#include "offline/credential_cache.h"
#include "offline/local_database.h"
#include "platform/clock.h"
#include "pricing/offline_quote.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <string>

namespace brovana {
namespace {

constexpr const char* benchKey = "4b1d2a9c0e7f6b5a4b1d2a9c0e7f6b5a4b1d2a9c0e7f6b5a4b1d2a9c0e7f6b5a";

// An order record of about 1 KB, like the ones a busy outlet accumulates.
Json order(int i) {
    Json items = Json::array();
    for (int line = 0; line < 3; ++line)
        items.push_back({{"id", std::to_string(line)},
                         {"name", "Paneer Tikka Masala " + std::to_string(line)},
                         {"qty", 2},
                         {"price", 245.5},
                         {"taxIds", {"gst-5"}},
                         {"notes", "less spicy"},
                         {"net", 491.0},
                         {"taxAmount", 24.55},
                         {"total", 515.55}});
    return {
        {"id", "ORD-" + std::to_string(100000 + i)},
        {"invoiceId", "INV-2026-" + std::to_string(i)},
        {"type", "Dine-in"},
        {"table", "T" + std::to_string(i % 40)},
        {"customerName", "Walk-in guest"},
        {"phone", "+91 98765 43210"},
        {"items", std::move(items)},
        {"subtotal", 1473.0},
        {"discountAmount", 0.0},
        {"taxAmount", 73.65},
        {"serviceAmount", 0.0},
        {"total", 1546.65},
        {"status", "Completed"},
        {"payment", "Paid"},
        {"createdAt", "2026-01-01T12:34:56.789Z"},
        {"createdBy", "user-7f3a"},
        {"createdByName", "Asha Raman"},
        {"events",
         {{{"at", "2026-01-01T12:34:56.789Z"}, {"status", "Created"}, {"actorName", "Asha Raman"}},
          {{"at", "2026-01-01T12:49:02.114Z"},
           {"status", "Completed"},
           {"actorName", "Asha Raman"}}}}};
}

Json envelope(int orders) {
    Json list = Json::array();
    for (int i = 0; i < orders; ++i)
        list.push_back(order(i));
    return {{"outletId", "outlet-1"},
            {"db", {{"revision", 12345}, {"settings", {{"currency", "INR"}}}, {"orders", list}}}};
}

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<LocalDatabase> db = QCoro::waitFor(
        LocalDatabase::open(dir.filePath(QStringLiteral("bench.db")), std::string(benchKey)));
};

void BM_SaveWorkspace(benchmark::State& state) {
    Store store;
    const Json data = envelope(static_cast<int>(state.range(0)));
    state.counters["bytes/record"] = static_cast<double>(order(0).dump().size());
    for (auto _ : state)
        QCoro::waitFor(store.db->saveWorkspace("outlet-1", data));
}
BENCHMARK(BM_SaveWorkspace)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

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

const std::array<std::uint8_t, 16> salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_CredentialDerivation(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CredentialCache::pbkdf2("correct horse", salt, CredentialCache::defaultIterations));
}
BENCHMARK(BM_CredentialDerivation)->Unit(benchmark::kMillisecond);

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

void BM_EstimateQuote(benchmark::State& state) {
    Json menu = Json::array();
    for (int i = 0; i < 200; ++i)
        menu.push_back(
            {{"id", "p" + std::to_string(i)},
             {"name", "Dish " + std::to_string(i)},
             {"price", 99.5 + i},
             {"taxIds", {"t1"}},
             {"addonGroups", {{{"options", {{{"id", "a" + std::to_string(i)}, {"price", 15}}}}}}}});
    const Json db = {
        {"revision", 7},
        {"settings",
         {{"taxRegime", "India GST"}, {"taxRate", 5}, {"service", 5}, {"roundBills", true}}},
        {"menu", menu}};
    Json items = Json::array();
    for (int i = 0; i < 50; ++i)
        items.push_back({{"productId", "p" + std::to_string(i * 3)},
                         {"qty", 1 + i % 3},
                         {"addonIds", {"a" + std::to_string(i * 3)}}});
    const Json draft = {{"items", items}, {"discount", 10}};
    for (auto _ : state)
        benchmark::DoNotOptimize(estimateQuote(db, draft));
}
BENCHMARK(BM_EstimateQuote)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace brovana

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
