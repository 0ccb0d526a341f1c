/*
 * Runs the accounting against sessions saved in a store file, from writing the segments through
 * recalculation to reading the result back. writeSession() saves a 100 s session with stale totals
 * and returns its id; the tests then open a context of their own and look the session up by that
 * id. They check that new totals are written in a fixed order and survive a save, that snapshots
 * copy the stored values, that an unknown version changes nothing, and that the whole-store
 * recalculation agrees with recalculating one session at a time.
 */
#include "app/accounting/AnalyticsEligibility.h"
#include "app/accounting/AnalyticsSessionInput.h"
#include "app/accounting/FocusCalculator.h"
#include "app/accounting/ReceiptMetrics.h"
#include "app/accounting/ReplaySegmentPresentationBuilder.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "common/values/Uuid.h"
#include "tests/support/study/StoreFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qmtest::SegmentSpec;

// A completed session of 100 s written through a real store file.
class StoredSessionAccountingTest : public ::testing::Test
{
protected:
    // Gives another context on the same store with each call, so a test that reopens reads what
    // save() wrote and not objects still held in memory.
    std::unique_ptr<ModelContext> open() { return m_store.open(); }

    // Returns the id and not the session, because the context it was written through is destroyed
    // at the end of this function. The saved totals are wrong on purpose, so a correct value later
    // on can only come from a recalculation.
    QUuid writeSession(std::optional<int> version, const std::vector<SegmentSpec>& segments,
        std::optional<std::pair<double, double>> passiveStudy = std::nullopt)
    {
        auto context = open();
        qmtest::SessionSpec spec;
        spec.start = Date(0);
        spec.length = 100;
        spec.subject = QStringLiteral("Statistics");
        spec.calculationVersion = version;
        auto session = qmtest::addSession(*context, spec);
        // Stale totals that every recalculation must replace.
        session->setFocusedDuration(-1);
        session->setDistractedDuration(-1);
        session->setNeutralDuration(-1);
        session->setInactiveDuration(-1);
        session->setFocusScore(12.5);
        for (SegmentSpec segment : segments) {
            segment.applicationName = QStringLiteral("Notes");
            segment.bundleIdentifier = QStringLiteral("com.apple.Notes");
            qmtest::addSegment(session, segment);
        }
        if (passiveStudy)
            qmtest::addLabel(session, {passiveStudy->first, passiveStudy->second});
        // EXPECT and not ASSERT, as a fatal assertion returns without a value and does not compile
        // in a function that must return one.
        EXPECT_TRUE(context->save()) << context->lastErrorDescription().toStdString();
        return session->id();
    }

    qmtest::StoreFixture m_store {QStringLiteral("accounting.store")};
};

} // namespace

TEST_F(StoredSessionAccountingTest, RecalculatedTotalsReachTheStoreInOrder)
{
    // 0-50 focused, 40-60 a website inside it (distracting), 60-80 without
    // input of which 65-75 is confirmed passive study, 80-90 a segment with an
    // unknown class and no source, 90-100 uncovered.
    const QUuid id = writeSession(3,
        {{0, 50, "focused"}, {40, 60, "distracting", false, QStringLiteral("website")},
            {60, 80, "focused", true}, {80, 90, "sleepy"}},
        std::pair {65.0, 75.0});

    {
        auto context = open();
        auto session = context->session(id);
        ASSERT_TRUE(session);
        std::vector<std::string> written;
        // Connected after the load and before the recalculation, so the list holds just the
        // property changes made by the next call.
        QObject::connect(context.get(), &ModelContext::recordChanged,
            [&](PersistentModel*, const char* property) { written.emplace_back(property); });
        FocusCalculator::recalculateTotals(*session);
        EXPECT_EQ(written,
            (std::vector<std::string> {"focusedDuration", "distractedDuration", "neutralDuration",
                "unclassifiedDurationStorage", "ignoredDurationStorage", "inactiveDuration",
                "passiveStudyDurationStorage", "confirmedBreakDurationStorage",
                "systemExcludedDurationStorage", "focusScore"}));
        // Must happen before the block ends: the context goes away there, and unsaved totals with
        // it.
        ASSERT_TRUE(context->save()) << context->lastErrorDescription().toStdString();
    }

    auto context = open();
    auto session = context->session(id);
    ASSERT_TRUE(session);
    // The website starting at 40 takes over from the segment that runs to 50, so focused time is
    // 0-40 and distracted time 40-60. Of the 20 s without input, 65-75 is passive study and the
    // other 10 s stay inactive; 80-90 is unclassified.
    EXPECT_EQ(session->focusedDuration(), 40);
    EXPECT_EQ(session->distractedDuration(), 20);
    EXPECT_EQ(session->neutralDuration(), 0);
    EXPECT_EQ(session->unclassifiedDurationStorage(), 10.0);
    EXPECT_EQ(session->ignoredDurationStorage(), 0.0);
    EXPECT_EQ(session->inactiveDuration(), 10);
    EXPECT_EQ(session->passiveStudyDurationStorage(), 10.0);
    EXPECT_EQ(session->confirmedBreakDurationStorage(), 0.0);
    EXPECT_EQ(session->systemExcludedDurationStorage(), 0.0);
    ASSERT_TRUE(session->focusScore().has_value());
    // Focused plus distracted time is the base, 40 / (40 + 20); passive, inactive and unclassified
    // time stay out of it.
    EXPECT_DOUBLE_EQ(*session->focusScore(), 40.0 / 60.0 * 100.0);
    // Timer and version are the engine's; the accounting never writes them.
    EXPECT_EQ(session->timerDuration(), 100);
    EXPECT_EQ(session->calculationVersionStorage(), 3);

    const auto metrics = ReceiptMetrics::forSession(*session);
    // 40 focused + 20 distracted + 10 inactive + 10 passive + 10 unclassified = 90 s, which leaves
    // 10 of the timer's 100 s uncovered.
    EXPECT_EQ(metrics.recordedDuration, 90);
    EXPECT_EQ(metrics.uncoveredDuration, 10);
    EXPECT_EQ(metrics.longestFocusBlock, 40);
    EXPECT_EQ(metrics.meaningfulInterruptions, 1);
    const auto accounting = FocusCalculator::accounting(*session, FocusCalculator::timingTolerance);
    EXPECT_EQ(accounting.calculationVersion, TrackingCalculationVersion(TrackingCalculationVersion::v3));
    EXPECT_FALSE(accounting.hasValidTiming()); // 10 s uncovered
    EXPECT_FALSE(analytics::isIncludedInAnalytics(*session, Date(1000)));

    const auto input = AnalyticsSessionInput::fromSession(*session);
    EXPECT_EQ(input.activities.size(), 4u);
    ASSERT_EQ(input.confirmedIntervals.size(), 1u);
    EXPECT_EQ(input.passiveStudyDuration, 10);

    const auto rows = ReplaySegmentPresentationBuilder::build(session->segments());
    // No neighbours merge: the second segment overlaps the first, the third is inactive, and the
    // fourth has another class.
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_TRUE(rows[0].rawSegments[0].sessionId.has_value());
    EXPECT_EQ(*rows[0].rawSegments[0].sessionId, id);
}

// A snapshot holds the record's stored values as they are, so a field the
// record gains reaches every snapshot without further copying code.
TEST_F(StoredSessionAccountingTest, SnapshotsHoldEveryStoredValueAndNoLinkIntoTheStore)
{
    const QUuid id = writeSession(3,
        {{0, 50, "focused"}, {50, 60, "Distracting", false, QStringLiteral("website")},
            {60, 80, "focused", true}});
    auto context = open();
    auto session = context->session(id);
    ASSERT_TRUE(session);
    // These values are set in memory and not saved; the snapshot is taken from the live record, so
    // it must show them too.
    session->setGoal(QStringLiteral("Chapter 4"));
    session->setNotesStorage(QStringLiteral("Exercises 1 to 9"));
    session->setStudyModeStorage(QStringLiteral("mixedStudy"));
    session->setPassiveStudyDurationStorage(4.5);

    const SessionSnapshot snapshot = SessionSnapshot::fromSession(*session);
    EXPECT_TRUE(snapshot.fields == session->fields());
    EXPECT_EQ(snapshot.status(), StudySessionStatus::completed);
    EXPECT_EQ(snapshot.timingMode(), SessionTimingMode::timer);
    EXPECT_EQ(snapshot.storedTotals().passiveStudyDurationStorage, 4.5);
    EXPECT_EQ(snapshot.storedTotals().focusScore, 12.5);
    EXPECT_EQ(snapshot.samples.size(), 3u);

    ASSERT_EQ(session->segments().size(), 3u);
    for (const auto& segment : session->segments()) {
        const auto copy = ActivitySegmentSnapshot::fromSegment(*segment);
        // The link to the session is cleared in a copy of the stored fields, which makes it the
        // one permitted difference; the other fields have to be equal.
        ActivitySegmentFields expected = segment->fields();
        expected.session = {};
        EXPECT_TRUE(copy.fields == expected);
        // Only the owner's identifier travels, never the session object.
        EXPECT_TRUE(copy.fields.session.isEmpty());
        EXPECT_EQ(copy.sessionId, id);
        EXPECT_EQ(copy.classification(), segment->classification());
        EXPECT_EQ(copy.activitySource(), segment->activitySource());
        EXPECT_EQ(copy.sample(), SessionSnapshot::sampleOf(*segment));
    }
}

TEST_F(StoredSessionAccountingTest, UnknownVersionKeepsWhatWasSaved)
{
    const QUuid id = writeSession(7, {{0, 100, "focused"}});
    auto context = open();
    auto session = context->session(id);
    ASSERT_TRUE(session);
    FocusCalculator::recalculateTotals(*session);
    // Nothing was staged, so a later save would leave the old totals in the file.
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(session->focusedDuration(), -1);
    const auto metrics = ReceiptMetrics::forSession(*session);
    EXPECT_EQ(metrics.focusedDuration, 0); // the stored -1, sanitised
    EXPECT_EQ(metrics.focusScore, 12.5);
    EXPECT_TRUE(metrics.calculationVersions.isEmpty());
    EXPECT_FALSE(FocusCalculator::accounting(*session, 1.25).calculationVersion.has_value());
}

TEST_F(StoredSessionAccountingTest, CompleteSessionCountsForAnalytics)
{
    const QUuid id = writeSession(std::nullopt, {{0, 100, "focused"}});
    auto context = open();
    auto session = context->session(id);
    ASSERT_TRUE(session);
    // The one focused segment covers the 100 s in full, and the absent version is read as v1, so
    // the session passes. The status change below is enough to exclude it, even without a save.
    EXPECT_TRUE(analytics::isIncludedInAnalytics(*session, Date(100)));
    session->setStatus(StudySessionStatus::interrupted);
    EXPECT_FALSE(analytics::isIncludedInAnalytics(*session, Date(100)));
}

// The whole-store recalculation writes what recalculating each session on its
// own writes: for every version, for equal starts whose order decides the
// sweep, with labels, and with segment edits staged before it runs.
TEST_F(StoredSessionAccountingTest, WholeStoreRecalculationMatchesEachSessionOnItsOwn)
{
    // Two pairs have equal start and end but different classes. Which one counts depends on their
    // order, so both ways of recalculating must order them alike. The label at 62-70 cuts into the
    // 60-80 segment, and 95-100 stays uncovered.
    const std::vector<SegmentSpec> crowded {{0, 50, "focused"}, {0, 50, "distracting", false},
        {40, 60, "neutral", false, QStringLiteral("website")},
        {40, 60, "focused", false, QStringLiteral("website")}, {60, 80, "focused", true}, {80, 95, "sleepy"}};
    std::vector<QUuid> ids;
    // The position in ids matters below: ids[0] is the v1 session that gets the staged edits, and
    // ids[4] is the one with the unknown version 7.
    for (std::optional<int> version : {std::optional<int>(1), std::optional<int>(2), std::optional<int>(3),
             std::optional<int>(), std::optional<int>(7)})
        ids.push_back(writeSession(version, crowded, std::pair {62.0, 70.0}));
    ids.push_back(writeSession(3, {}));

    auto totalsOf = [](const StudySession& session) {
        const auto& f = session.fields();
        return std::vector<std::optional<double>> {f.focusedDuration, f.distractedDuration, f.neutralDuration,
            f.unclassifiedDurationStorage, f.inactiveDuration, f.ignoredDurationStorage, f.focusScore,
            f.passiveStudyDurationStorage, f.confirmedBreakDurationStorage, f.systemExcludedDurationStorage};
    };
    for (bool stageEdits : {false, true}) {
        SCOPED_TRACE(stageEdits);
        // Opens its own context and does not save, so both ways start from the same stale totals
        // in the file, and edits staged in one run do not reach the next.
        auto recalculate = [&](bool wholeStore) {
            auto context = open();
            const auto sessions = context->fetchSessions();
            if (stageEdits) {
                // The first session's website becomes distracting, unsaved.
                for (const auto& segment : context->session(ids[0])->segments()) {
                    // Picks the two website segments, the ones given a source. Their new class is
                    // not in the file yet, so a whole-store run that read its segments from there
                    // would give other totals than the loop over loaded sessions.
                    if (segment->hostname() || segment->activitySourceRawValue())
                        segment->setClassificationRawValue(QStringLiteral("distracting"));
                }
            }
            if (wholeStore)
                EXPECT_TRUE(FocusCalculator::recalculateAllTotals(*context));
            else {
                for (const auto& session : *sessions)
                    FocusCalculator::recalculateTotals(*session);
            }
            // Collected in the order of ids, not in fetch order, so the two results line up entry
            // by entry.
            std::vector<std::vector<std::optional<double>>> totals;
            for (const auto& id : ids)
                totals.push_back(totalsOf(*context->session(id)));
            // The unknown version keeps what was saved.
            EXPECT_FALSE(context->session(ids[4])->hasChanges());
            return totals;
        };
        const auto eachOnItsOwn = recalculate(false);
        EXPECT_EQ(recalculate(true), eachOnItsOwn);
        // Two runs that both did nothing would also agree; checking the first session's focused
        // total against -1 rules that out.
        EXPECT_NE(eachOnItsOwn[0][0], -1.0); // recalculated, not the stale value
    }
}
