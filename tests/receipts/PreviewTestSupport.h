/*
 * Builds session and weekly receipt inputs from a few numbers, and bundles the fakes that a
 * preview is given. The inputs hang on fixed dates in June 2026, and the fake wall clock starts on
 * the evening of the same day as the default session, so results don't depend on the real time.
 */
#pragma once

#include "app/design/panels/FileChooser.h"
#include "app/platform/fakes/FakeFileSharing.h"
#include "app/platform/fakes/FakeMonotonicClock.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "app/receipts/preview/ReceiptPreviewServices.h"
#include "app/receipts/preview/ReceiptPreviewSource.h"
#include "app/receipts/preview/ReceiptShareRemovals.h"
#include "common/time/FakeWallClock.h"
#include "tests/support/TestSupport.h"
#include "tests/support/study/SessionFixtures.h"

#include <memory>

// What a receipt preview works with in the tests: defaults in memory, fake
// clocks, a save panel that answers when told, recorded sharing and a private
// temporary folder of the test's own.
namespace previewtest {

// 3 June 2026, 08:00 UTC, and the moment the previews are made.
inline const Date morning = qmtest::utc(2026, 6, 3, 8);
inline const Date evening = qmtest::utc(2026, 6, 3, 20);

// A finished v3 session: focused, then distracting time, covering its timer.
inline SessionReceiptInput finishedInput(double focused = 2400, double distracted = 600,
    const QString& subject = QStringLiteral("Biology"), Date start = morning)
{
    // With the defaults the timer is 2400 + 600 = 3000 s, so the session runs from 08:00 to 08:50,
    // with sample A until 08:40 and B after it. Each call makes a new id, so two inputs with equal
    // arguments are still different sessions.
    SessionReceiptInput in;
    in.id = QUuid::createUuid();
    in.subject = subject;
    in.goal = QStringLiteral("Chapter 3");
    in.startDate = start;
    in.timerDuration = focused + distracted;
    in.endDate = start.addingSeconds(in.timerDuration);
    in.status = StudySessionStatus::completed;
    in.calculationVersion = TrackingCalculationVersion::v3;
    in.samples.push_back(
        qmtest::sampleOf(start, focused, ActivityClassification::focused, QStringLiteral("A")));
    // Zero distracted time leaves a single sample instead of adding an empty one.
    if (distracted > 0) {
        in.samples.push_back(qmtest::sampleOf(start.addingSeconds(focused), distracted,
            ActivityClassification::distracting, QStringLiteral("B")));
    }
    return in;
}

// Each completed session counts as one fully focused hour: 3 gives 10800 s and a score of 100.
// Zero gives no active days and no score at all, which differs from a score of 0.
inline WeeklyReceiptInput week(std::int64_t completed)
{
    WeeklyReceiptInput w;
    w.weekStart = qmtest::utc(2026, 6, 1, 0);
    w.weekEnd = qmtest::utc(2026, 6, 8, 0);
    w.completedSessionCount = completed;
    w.activeStudyDays = completed > 0 ? 2 : 0;
    w.metrics.timerDuration = 3600.0 * double(completed);
    w.metrics.focusedDuration = w.metrics.timerDuration;
    w.metrics.focusScore = completed > 0 ? std::optional<double>(100.0) : std::nullopt;
    return w;
}

// Member order matters: removals is built from monotonic, so it must be declared after it, and is
// destroyed before it.
struct Services
{
    InMemoryUserDefaults defaults;
    FakeWallClock wall {evening};
    platform::FakeMonotonicClock monotonic;
    FakeFileChooser chooser;
    platform::FakeFileSharing sharing;
    qmtest::TemporaryFolder temp;
    std::unique_ptr<ReceiptShareRemovals> removals = std::make_unique<ReceiptShareRemovals>(monotonic);

    ReceiptPreviewServices services()
    {
        // The bundle receives addresses of members and owns none of them, so this object must
        // outlive whatever uses it.
        return ReceiptPreviewServices {.defaults = defaults,
            .wallClock = wall,
            .monotonicClock = monotonic,
            .fileChooser = &chooser,
            .sharing = &sharing,
            .removals = removals.get(),
            .temporaryFolder = temp.path()};
    }
    QString sharingRoot() const { return temp.filePath(QStringLiteral("Quellmarch/ReceiptSharing")); }
};

} // namespace previewtest
