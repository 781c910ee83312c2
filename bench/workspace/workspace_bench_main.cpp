// The benchmarks run inside a Qt application; "--ten-pages ORIGIN" is the child run that
// BM_PeakMemoryTenPages measures in a process of its own.
#include <QCoreApplication>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstring>

namespace brovana::bench {
int visitTenPages(const QString& origin);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--ten-pages") == 0)
        return brovana::bench::visitTenPages(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
