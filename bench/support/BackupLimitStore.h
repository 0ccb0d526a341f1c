#pragma once

#include <QString>

// The store at the backup's segment limit: the reference store is four
// times past it, so the backup benchmarks read this one as well.
//
// Layout (version 1):
//   sessions   5,000, the reference store's start times (three a day from
//              Monday 4 January 2021, Europe/Berlin).
//   segments   250,000: 50 per session, the reference store's activity shape
//              (stretches of 20 s on average, classes in turn, every tenth
//              without input, websites inside every tenth with input).
//   labels     two confirmed no-input labels a session (10,000).
//   sessions'  completed one-hour timer sessions of calculation version 3
//   data       and record schema version 2, every fiftieth interrupted;
//              totals as the accounting computes them.
//   randomness seed 7042 + session number; identifiers derived from it.
// Built on first use into the benchmark data folder as
// "backup-limit-v<layout>-schema<store schema>.store" and kept.
namespace backupLimitStore {

inline constexpr int layoutVersion = 1;
inline constexpr int sessionCount = 5000;
inline constexpr int segmentsPerSession = 50;

} // namespace backupLimitStore

namespace qmbench {

// The cached file, built when missing; ends the program when it cannot be built.
const QString& backupLimitStorePath();

// Copies the store into `folder`; the copy's path, empty on failure.
QString copyBackupLimitStoreInto(const QString& folder);

} // namespace qmbench
