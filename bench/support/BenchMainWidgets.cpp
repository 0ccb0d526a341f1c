// The main() of benchmark programs that build widgets: a QApplication, on the
// offscreen platform unless told otherwise. Linked as an object, like the
// drawing main, so it is taken before the plain main in qm_bench_support.
#include "bench/support/BenchSupport.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return qmbench::runBenchmarks(argc, argv);
}
