#pragma once

#include <QString>
#include <chrono>

// Small helpers every benchmark program may use. The programs' main() is in
// this library too (BenchMain.cpp): it creates the QCoreApplication that
// timers, event loops and Qt's file and SQL classes expect. A benchmark that
// draws is added with GUI and gets BenchMainGui.cpp's QGuiApplication instead.
namespace qmbench {

// Runs the benchmarks the command line selects, once the program's Qt
// application object exists; the exit status of the program.
int runBenchmarks(int argc, char** argv);

// Ends the program with a message: for set-up that a benchmark cannot do without.
[[noreturn]] void fail(const char* what, const QString& detail = QString());

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point from);

// CPU time of the calling thread, in seconds.
double threadCpuSeconds();
// The process's resident memory now, and the most it has held, in MB;
// -1 when it cannot be read.
double residentMegabytes();
double peakResidentMegabytes();

} // namespace qmbench
