// What every screen hands the timeline for a stored session, read back from
// a real store file.
#include "app/model/ActivitySegment.h"
#include "app/model/StudySession.h"
#include "app/visuals/AttentionTimeline.h"
#include "tests/support/TestSupport.h"
#include "tests/support/study/StoreFixture.h"

#include <gtest/gtest.h>

namespace {

const Date start = qmtest::utc(2026, 3, 2, 14);

// The one stored session, read through a fresh context that lives as long
// as the session is used (its children load on first access).
struct Reopened
{
    // Declared before the session because members are destroyed in reverse order, so the session
    // pointer is released while its context still exists.
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<StudySession> session;
};

// Leaves session null when the store can't be opened, the fetch fails, or the store holds anything
// other than exactly one session. Callers must check session before dereferencing it.
Reopened reopened(const qmtest::StoreFixture& store)
{
    Reopened r;
    r.context = store.open();
    if (!r.context)
        return r;
    const auto sessions = r.context->fetchSessions();
    if (sessions && sessions->size() == 1)
        r.session = sessions->front();
    return r;
}

} // namespace

TEST(AttentionTimelineInput, AStoredSessionGivesItsSegmentsVersionTimerAndLabels)
{
    qmtest::StoreFixture store;
    qmtest::SessionSpec spec;
    spec.start = start;
    spec.length = 600;
    spec.calculationVersion = 3;
    auto session = store.addSession(spec);
    // The three segments cover the 600 seconds end to end, so any extra piece later comes from the
    // label and not from a gap.
    qmtest::addSegment(session, {0, 200, "focused"});
    qmtest::addSegment(session, {200, 500, "neutral", true});
    qmtest::addSegment(session, {500, 600, "distracting", false, QStringLiteral("website")});
    qmtest::addLabel(session, {250, 400, ConfirmedStudyState::passiveStudy});
    // The session is read back through a separate context, so it has to be saved first.
    store.save();

    const auto stored = reopened(store);
    ASSERT_TRUE(stored.session);
    const auto input = AttentionTimelineInput::of(*stored.session);
    // Stops the test here on a wrong count, since the checks below index into the segments.
    ASSERT_EQ(input.segments.size(), 3u);
    EXPECT_EQ(input.segments[1].classificationRawValue, "neutral");
    EXPECT_TRUE(input.segments[1].isInactive);
    EXPECT_EQ(input.segments[2].activitySourceRawValue, QStringLiteral("website"));
    EXPECT_EQ(input.calculationVersion, TrackingCalculationVersion(TrackingCalculationVersion::v3));
    EXPECT_EQ(input.timerDuration, 600.0);
    EXPECT_EQ(input.sessionStart, start);
    EXPECT_EQ(input.sessionEnd, start.addingSeconds(600));
    ASSERT_EQ(input.confirmedIntervals.size(), 1u);

    // The label turns part of the time without input into studying away.
    const auto pieces = AttentionTimeline::pieces(input);
    // The label at 250 to 400 falls inside the 200 to 500 segment and splits it in three: 0-200,
    // 200-250, 250-400, 400-500, 500-600. Index 2 is the labelled part, which still carries the ID
    // of the segment it was cut from.
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[2].classification, ReceiptEffectiveClassification::passiveStudy);
    EXPECT_EQ(pieces[2].segmentID, input.segments[1].id);
}

TEST(AttentionTimelineInput, StoredVersionsResolveAsTheAccountingReadsThem)
{
    // A missing version counts as v1, a known number maps to its own version, and an unknown one
    // such as 7 gives no version instead of falling back.
    const std::pair<std::optional<int>, std::optional<TrackingCalculationVersion>> cases[] = {
        {std::nullopt, TrackingCalculationVersion::v1},
        {2, TrackingCalculationVersion::v2},
        {7, std::nullopt},
    };
    for (const auto& [storedVersion, expected] : cases) {
        // Names the failing case in the output, with -1 standing for a missing version.
        SCOPED_TRACE(storedVersion.value_or(-1));
        // Each case needs its own store, because reopened() yields a session only when there is
        // exactly one.
        qmtest::StoreFixture store;
        qmtest::SessionSpec spec;
        spec.start = start;
        spec.calculationVersion = storedVersion;
        auto session = store.addSession(spec);
        qmtest::addSegment(session, {0, 60});
        store.save();
        const auto stored = reopened(store);
        ASSERT_TRUE(stored.session);
        const auto input = AttentionTimelineInput::of(*stored.session);
        EXPECT_EQ(input.calculationVersion, expected);
        // The spec sets no length here, so this relies on its default. The 60-second segment does
        // not shorten the timer.
        EXPECT_EQ(input.timerDuration, 3600.0);
    }
}
