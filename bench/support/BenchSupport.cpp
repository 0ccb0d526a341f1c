#include "bench/support/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace qmbench {

int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

void fail(const char* what, const QString& detail)
{
    if (detail.isEmpty())
        std::fprintf(stderr, "%s\n", what);
    else
        std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail));
    std::exit(1);
}

double millisecondsSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

} // namespace qmbench
