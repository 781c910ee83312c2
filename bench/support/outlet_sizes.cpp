/*
 * Turns a comma-separated environment variable into benchmark arguments, one for each accepted
 * size.
 */
#include "outlet_sizes.h"

#include <QByteArrayList>
#include <QtGlobal>
#include <vector>

namespace brovana::bench {

namespace {

std::vector<int> outletSizes() {
    std::vector<int> sizes;
    for (const QByteArray& size : qgetenv("BROVANA_BENCH_ORDERS").split(',')) {
        bool ok = false;
        const int orders = size.trimmed().toInt(&ok);
        // Other entries are dropped singly: "500,x,-1" leaves 500, and the defaults apply only
        // when nothing is left.
        if (ok && orders > 0)
            sizes.push_back(orders);
    }
    if (sizes.empty())
        sizes = {1000, 10000, 100000};
    return sizes;
}

} // namespace

void forEachOutletSize(benchmark::internal::Benchmark* benchmark) {
    for (const int orders : outletSizes())
        benchmark->Arg(orders);
}

} // namespace brovana::bench
