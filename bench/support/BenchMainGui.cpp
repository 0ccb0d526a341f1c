// The main() of benchmark programs that draw (qm_add_benchmark with GUI):
// text and images need a QGuiApplication, on the offscreen platform unless
// told otherwise. Linked as an object, so it is taken before the plain main
// in qm_bench_support.
#include "bench/support/BenchSupport.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return qmbench::runBenchmarks(argc, argv);
}
