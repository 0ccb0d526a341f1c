// The main() of every benchmark program (linked through qm_bench_support).
#include "bench/support/BenchSupport.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return qmbench::runBenchmarks(argc, argv);
}
