#pragma once

#include <benchmark/benchmark.h>

namespace brovana::bench {

// Adds one run per outlet size, in orders: the sizes listed in BROVANA_BENCH_ORDERS
// ("1000,10000,100000" when unset or unreadable).
void forEachOutletSize(benchmark::internal::Benchmark* benchmark);

} // namespace brovana::bench
