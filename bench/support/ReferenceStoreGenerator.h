#pragma once

#include "bench/support/ActivityGenerator.h"
#include "common/values/Date.h"

#include <QString>
#include <QTimeZone>
#include <QUuid>
#include <cstdint>

// The reference store: the one "large store" that every benchmark measuring
// the store at size reads, so that figures in notes measure the same data.
// This header and its source are its generator: it is written once through
// the model's own context and kept in the build folder (ReferenceStore.h).
//
// Layout (version 1):
//   sessions        5,000, three a day at 08:00, 13:00 and 19:00 Europe/Berlin,
//                   from Monday 4 January 2021 to Monday 28 July 2025 (the
//                   last day has two); session n starts on day n / 3.
//   segments        1,000,000: 200 per session, except the first 800 sessions
//                   (199 each) and the long session (1,000).
//   long session    number 2,501, Monday 17 April 2023 at 19:00, about three
//                   hours: 1,000 segments of 12 s on average.
//   segment shape   ActivityGenerator's: application stretches tiling the
//                   session, lengths 0.5 s plus an exponential draw of mean
//                   19.5 s (about one hour a session); classes cycle focused,
//                   focused, distracting, neutral, unclassified; every tenth
//                   stretch without input, every thirtieth asleep (system
//                   source); a distracting website (three hosts) inside every
//                   tenth stretch with input; segments in time order.
//   labels          two confirmed no-input labels a session (10,000), over
//                   stretches without input, alternately break and passive study.
//   sessions' data  subjects Biology, Chemistry, History, Maths, Physics in
//                   turn; timer sessions planned for one hour (the long one
//                   three), timer duration and end from the activity's span;
//                   completed, except every fiftieth (n % 50 == 7) interrupted;
//                   study mode computer-based; record schema version 2;
//                   calculation version 3; stored totals as the accounting
//                   computes them.
//   randomness      seed 42: session n's activity uses seed 42 + n; every
//                   identifier is derived from the seed, so a rebuilt store
//                   holds the same rows.
//   "now"           Sunday 23 April 2023, 21:00 Europe/Berlin: late in a
//                   complete week in the middle of the history.
namespace referenceStore {

// Raise with any change of the layout above.
inline constexpr int layoutVersion = 1;
inline constexpr std::uint64_t seed = 42;
inline constexpr int sessionCount = 5000;
inline constexpr int segmentCount = 1000000;
inline constexpr int sessionsPerDay = 3;
inline constexpr int startHours[sessionsPerDay] = {8, 13, 19};
inline constexpr int shortSessionCount = 800;
inline constexpr int segmentsPerSession = 200;
inline constexpr int longSessionIndex = 2501;
inline constexpr int longSessionSegments = 1000;
inline constexpr int labelsPerSession = 2;
inline constexpr double averageDraw = 19.5;
inline constexpr double longSessionAverageDraw = 11.5;
inline constexpr double plannedDuration = 3600.0;
inline constexpr double longSessionPlannedDuration = 3 * 3600.0;

QTimeZone timeZone();
// Midnight starting Monday 4 January 2021 in Europe/Berlin.
Date firstDay();
// Midnight starting day `day` (0 is the first day).
Date dayStart(int day);
Date sessionStart(int index);
QUuid sessionId(int index);
int segmentCountOf(int index);
qmbench::ActivityShape shapeOf(int index);
// Sunday 23 April 2023, 21:00 Europe/Berlin.
Date now();

} // namespace referenceStore

namespace qmbench {

// Writes the whole reference store into a new file at `path`; ends the
// program with a message when the store cannot be written.
void writeReferenceStore(const QString& path);

} // namespace qmbench
