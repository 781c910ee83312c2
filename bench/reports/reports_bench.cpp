// Every report of the catalogue over one large outlet workspace: 100,000 orders with lines,
// taxes and payments, and 5,000 stock movements. Run with --benchmark_filter=... to pick.
#include "reports/restaurant_report.h"
#include "workspace_generator.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace brovana;

namespace {

const Json& workspace() {
    // Read back from its text, as a workspace arrives from the server or the local store. The
    // generated tree is gone before the text is read: freed after it, it would leave hundreds of
    // thousands of free fragments between the records, which no running client has.
    static const Json db = [] {
        const std::string text = bench::generateWorkspace({}).dump();
        return Json::parse(text);
    }();
    return db;
}

constexpr std::chrono::year_month_day monthFrom{std::chrono::year{2025}, std::chrono::February,
                                                std::chrono::day{1}};
constexpr std::chrono::year_month_day monthUntil{std::chrono::year{2025}, std::chrono::February,
                                                 std::chrono::day{28}};

Json report(std::string_view id, bool oneMonth) {
    const Json& db = workspace();
    return oneMonth ? restaurantReport(db, id, monthFrom, monthUntil) : restaurantReport(db, id);
}

void runReport(benchmark::State& state, std::string_view id, bool oneMonth) {
    // Untimed runs first: otherwise the first report to need more memory than the ones before
    // it would also pay for the pages the system hands out, whichever report it is. The second
    // run finds the allocator's caches filled as they are in a program that runs reports.
    report(id, oneMonth);
    report(id, oneMonth);
    std::size_t rows = 0;
    std::chrono::duration<double, std::milli> released{0};
    for (auto _ : state) {
        std::optional<Json> result = report(id, oneMonth);
        rows = result->size();
        benchmark::DoNotOptimize(result);
        // The caller keeps the rows to show them; freeing them is counted apart (release_ms).
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        result.reset();
        released += std::chrono::steady_clock::now() - start;
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["release_ms"] =
        benchmark::Counter(released.count(), benchmark::Counter::kAvgIterations);
}

// Every report in turn, each result freed before the next one runs.
void wholeCatalogue(benchmark::State& state) {
    const Json& db = workspace();
    for (auto _ : state)
        for (const auto id : reportIds())
            benchmark::DoNotOptimize(restaurantReport(db, id));
}

} // namespace

int main(int argc, char** argv) {
    // A fixed zone with a half-hour offset, as at a restaurant in India.
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    workspace();
    for (const auto id : reportIds()) {
        benchmark::RegisterBenchmark(("report/" + std::string(id)).c_str(), runReport, id, false)
            ->Unit(benchmark::kMillisecond);
    }
    for (const char* id : {"invoice-detail", "sales-by-day", "opening-closing-stock"})
        benchmark::RegisterBenchmark((std::string("report-one-month/") + id).c_str(), runReport,
                                     std::string_view(id), true)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("catalogue/all-reports", wholeCatalogue)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
