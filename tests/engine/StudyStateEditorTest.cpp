/*
 * Checks how stored segments without input and the labels laid over them become runs and periods,
 * and how relabelling a range replaces labels while leaving the recorded segments alone. A test
 * lays segments and labels into a session, saves, calls the editor and compares the outcome. Many
 * then read the session again through a second context, so that they judge what was stored and not
 * the objects in memory; an edit therefore has to be saved before that reading. Refusals are also
 * checked for leaving no pending changes, which works because the context was saved just before.
 */
#include "app/engine/passivestudy/SessionStudyStateEditor.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/StudySession.h"
#include "tests/support/study/StoreFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using qmtest::LabelSpec;
using qmtest::SegmentSpec;
using qmtest::SessionSpec;
using Error = SessionStudyStateEditError;
using State = ConfirmedStudyState;
using Source = ConfirmedStudyStateSource;
namespace Editor = SessionStudyStateEditor;

// The session starts at the reference date, so offsets are the stored seconds.
constexpr Date sessionStart(0.0);

Date at(double offset)
{
    return sessionStart.addingSeconds(offset);
}

// Passing nullopt as the source stores a segment without one, which is different from leaving the
// argument out.
SegmentSpec inactive(double from, double to, std::optional<QString> source = QStringLiteral("application"))
{
    return SegmentSpec {.from = from,
        .to = to,
        .classification = "unclassified",
        .inactive = true,
        .source = std::move(source)};
}

SegmentSpec active(double from, double to)
{
    return SegmentSpec {.from = from,
        .to = to,
        .classification = "focused",
        .inactive = false,
        .source = QStringLiteral("application")};
}

// The session's rows, active or not, earliest start first (then active first).
std::vector<ConfirmedNoInputIntervalFields> rowsOf(const StudySession& session)
{
    // Copies of the field values are collected, so sorting them does not disturb the session's own
    // rows.
    std::vector<ConfirmedNoInputIntervalFields> out;
    for (const auto& row : session.confirmedNoInputIntervals())
        out.push_back(row->fields());
    // The tie matters after an edit: a superseded row and its first remainder start at the same
    // moment, and the live one then comes first. Two rows alike in both respects compare as equal,
    // as std::sort requires.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.startDate != b.startDate)
            return a.startDate < b.startDate;
        return !a.supersededAt && b.supersededAt;
    });
    return out;
}

std::vector<ConfirmedNoInputIntervalFields> activeRowsOf(const StudySession& session)
{
    auto rows = rowsOf(session);
    // Erasing keeps the order from rowsOf(), so tests can address the live rows by index from the
    // earliest on.
    std::erase_if(rows, [](const auto& r) { return r.supersededAt.has_value(); });
    return rows;
}

class StudyStateEditorTest : public ::testing::Test
{
protected:
    // Version 3 is the default because the editor accepts edits of such sessions; nullopt makes a
    // session that has no version stored.
    std::shared_ptr<StudySession> addSession(double length = 3600.0, std::optional<int> version = 3)
    {
        return store.addSession(
            SessionSpec {.start = sessionStart, .length = length, .calculationVersion = version});
    }

    // The session as a fresh context on the file reads it.
    std::shared_ptr<StudySession> reread(const QUuid& id)
    {
        // The context is kept in a member so that it outlives this call while the test reads the
        // session. The next call replaces it, so finish with one reading before asking for
        // another.
        m_reader = store.open();
        return m_reader->session(id);
    }

    qmtest::StoreFixture store;
    // An hour after the default session ends, so a row stamped with it cannot be confused with a
    // time inside the session.
    const Date now = at(7200);

private:
    std::unique_ptr<ModelContext> m_reader;
};

// ---- runs ------------------------------------------------------------------

TEST_F(StudyStateEditorTest, NeighbouringSegmentsFormOneRunUpToAGapOfOneAndAQuarterSeconds)
{
    struct Case
    {
        double secondStart;
        std::vector<std::pair<double, double>> runs;
    };
    // The first segment ends at 300, so the gaps are 1.0, 1.25 and 1.3 seconds. The limit of 1.25
    // still joins, and the joined run spans the gap from 0 to 420; at 1.3 there are two runs.
    const Case cases[] = {
        {301.0, {{0, 420}}},
        {301.25, {{0, 420}}},
        {301.3, {{0, 300}, {301.3, 420}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondStart);
        auto session = addSession();
        // Stored out of order: the runs follow the start dates.
        qmtest::addSegment(session, inactive(c.secondStart, 420));
        const auto first = qmtest::addSegment(session, inactive(0, 300));
        store.save();

        const auto runs = Editor::noInputRuns(*reread(session->id()));
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].start, at(c.runs[i].first));
            EXPECT_EQ(runs[i].end, at(c.runs[i].second));
        }
        // A run takes its identifier from its earliest segment, here the one that was added
        // second.
        EXPECT_EQ(runs[0].id, first->id());
    }
}

TEST_F(StudyStateEditorTest, OnlyInactiveNonSystemSegmentsLongerThanZeroAreNoInputTime)
{
    auto session = addSession();
    qmtest::addSegment(session, active(0, 100));
    qmtest::addSegment(session, inactive(100, 200, QStringLiteral("system")));
    // Start and end are equal, so this segment has no length and must not open a run of its own.
    auto empty = inactive(200, 200);
    qmtest::addSegment(session, empty);
    // A missing or unknown source counts as the application.
    qmtest::addSegment(session, inactive(300, 400, std::nullopt));
    qmtest::addSegment(session, inactive(500, 600, QStringLiteral("telepathy")));
    // Inside a longer one: the run keeps its end.
    qmtest::addSegment(session, inactive(520, 550));
    store.save();

    const auto runs = Editor::noInputRuns(*reread(session->id()));
    // Three segments are left after the filter. The gap of 100 seconds between 400 and 500 splits
    // them into two runs, and the one from 520 to 550 disappears inside the second.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].start, at(300));
    EXPECT_EQ(runs[0].end, at(400));
    EXPECT_EQ(runs[1].start, at(500));
    EXPECT_EQ(runs[1].end, at(600));

    // These ranges touch active time, system time, and system time plus the segment without
    // length. None of them meets a run, so each is refused although it lies well within the
    // session.
    for (const auto& [from, to] : {std::pair {0.0, 100.0}, {100.0, 200.0}, {150.0, 250.0}}) {
        const auto result = Editor::apply(
            session, at(from), at(to), State::confirmedBreak, Source::replayEdit, store.context(), now);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), Error::notANoInputPeriod);
    }
    EXPECT_FALSE(store.context().hasChanges());
}

// ---- periods ---------------------------------------------------------------

TEST_F(StudyStateEditorTest, ALabelInsideARunCutsItIntoThreePeriods)
{
    auto session = addSession();
    qmtest::addSegment(session, inactive(0, 1800));
    const auto label = qmtest::addLabel(session, LabelSpec {600, 1200, State::confirmedBreak});
    store.save();

    const auto periods = Editor::noInputPeriods(*reread(session->id()));
    // The fields are start, end, state, source and label identifier; the last three are empty
    // where nobody has confirmed anything. The spec above names no source, and returnPrompt is
    // what such a label is stored with.
    const std::vector<NoInputPeriod> expected {
        {at(0), at(600), {}, {}, {}},
        {at(600), at(1200), State::confirmedBreak, Source::returnPrompt, label->id()},
        {at(1200), at(1800), {}, {}, {}},
    };
    EXPECT_EQ(periods, expected);
    ASSERT_EQ(periods.size(), 3u);
    EXPECT_EQ(periods[0].id(), QStringLiteral("0.0-600.0"));
    EXPECT_EQ(periods[2].id(), QStringLiteral("1200.0-1800.0"));
}

TEST_F(StudyStateEditorTest, ARoundingRemainderBesideALabelIsNoUnconfirmedPeriod)
{
    auto session = addSession();
    qmtest::addSegment(session, inactive(0, 600));
    qmtest::addSegment(session, inactive(1000, 1600));
    // Labelled whole, but for a rounding step at one end or the other.
    const auto first
        = qmtest::addLabel(session, LabelSpec {0, std::nextafter(600.0, 0.0), State::passiveStudy});
    const auto second
        = qmtest::addLabel(session, LabelSpec {std::nextafter(1000.0, 2000.0), 1600, State::confirmedBreak});
    store.save();

    const auto periods = Editor::noInputPeriods(*reread(session->id()));
    // The labelled periods reach the ends of their runs, 600 and 1000, instead of the slightly
    // shifted ends of the labels, and no third or fourth period appears.
    const std::vector<NoInputPeriod> expected {
        {at(0), at(600), State::passiveStudy, Source::returnPrompt, first->id()},
        {at(1000), at(1600), State::confirmedBreak, Source::returnPrompt, second->id()},
    };
    EXPECT_EQ(periods, expected);
}

TEST_F(StudyStateEditorTest, APeriodsIdWritesEachEndInItsShortestRoundTripForm)
{
    // Whole numbers keep their ".0" and very large ones switch to an exponent. The ends are joined
    // by a hyphen that may also be a minus sign, as in the last row, so an identifier cannot
    // simply be split at its hyphens.
    const struct
    {
        double start, end;
        const char* id;
    } cases[] = {
        {0, 300, "0.0-300.0"},
        {0.1, 300.25, "0.1-300.25"},
        {787000000.125, 787000301.3, "787000000.125-787000301.3"},
        {-12.5, 1e16, "-12.5-1e+16"},
    };
    for (const auto& c : cases) {
        const NoInputPeriod period {Date(c.start), Date(c.end), {}, {}, {}};
        EXPECT_EQ(period.id(), QString::fromLatin1(c.id));
    }
}

TEST_F(StudyStateEditorTest, LabelsAreClippedToTheRunsAndLabelsBetweenRunsGiveNoPeriod)
{
    auto session = addSession();
    qmtest::addSegment(session, inactive(100, 200));
    qmtest::addSegment(session, inactive(1000, 1100));
    // Starts 50 seconds before the first run and ends in its middle, so it counts from 100 to 150
    // and leaves 150 to 200 unconfirmed.
    const auto wide = qmtest::addLabel(session, LabelSpec {50, 150, State::passiveStudy});
    // Lies wholly between the runs, where no missing input was recorded, and so leaves no trace in
    // the periods.
    qmtest::addLabel(session, LabelSpec {400, 800, State::confirmedBreak});
    store.save();

    const auto periods = Editor::noInputPeriods(*reread(session->id()));
    const std::vector<NoInputPeriod> expected {
        {at(100), at(150), State::passiveStudy, Source::returnPrompt, wide->id()},
        {at(150), at(200), {}, {}, {}},
        {at(1000), at(1100), {}, {}, {}},
    };
    EXPECT_EQ(periods, expected);
}

// ---- ranges ----------------------------------------------------------------

TEST_F(StudyStateEditorTest, RangesAreClampedToTheSessionOrRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The clamped ends are read for ranges that are accepted; rows with an error leave them at
    // zero.
    struct Case
    {
        double from;
        double to;
        std::optional<Error> error;
        double clampedFrom = 0;
        double clampedTo = 0;
    };
    // Order and finiteness are judged on the range as given, so an infinite end is refused as
    // empty while 9000 is cut to 3600. What remains after clamping must have a length: -100 to 0
    // only touches the start and 3600 to 4000 only the end, so both count as outside.
    const Case cases[] = {
        {100, 100, Error::emptyRange},
        {200, 100, Error::emptyRange},
        {nan, 100, Error::emptyRange},
        {100, std::numeric_limits<double>::infinity(), Error::emptyRange},
        {-500, -100, Error::rangeOutsideSession},
        {-100, 0, Error::rangeOutsideSession},
        {3600, 4000, Error::rangeOutsideSession},
        {-100, 100, std::nullopt, 0, 100},
        {3000, 9000, std::nullopt, 3000, 3600},
    };
    auto session = addSession();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        const auto range = Editor::validatedRange(*session, at(c.from), at(c.to));
        if (c.error) {
            ASSERT_FALSE(range);
            EXPECT_EQ(range.error(), *c.error);
        } else {
            ASSERT_TRUE(range);
            EXPECT_EQ(range->start, at(c.clampedFrom));
            EXPECT_EQ(range->end, at(c.clampedTo));
        }
    }
}

TEST_F(StudyStateEditorTest, ARunningSessionReachesToTheEndOfItsLastSegment)
{
    auto session = addSession();
    // Without an end date the session reaches as far as its segments do. It has none yet, so even
    // its first ten seconds lie outside.
    session->setEndDate(std::nullopt);
    EXPECT_EQ(Editor::validatedRange(*session, at(0), at(10)).error(), Error::rangeOutsideSession);

    qmtest::addSegment(session, active(0, 250));
    qmtest::addSegment(session, inactive(250, 400));
    // The later of the two segments ends at 400, so the range to 1000 is cut there, although that
    // segment is an inactive one.
    const auto range = Editor::validatedRange(*session, at(300), at(1000));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->end, at(400));
}

// ---- relabelling -----------------------------------------------------------

TEST_F(StudyStateEditorTest, RelabellingTheMiddleOfALabelSupersedesItAndKeepsItsUntouchedParts)
{
    auto session = addSession();
    qmtest::addSegment(session, inactive(0, 1800));
    const auto old = qmtest::addLabel(session, LabelSpec {0, 1800, State::confirmedBreak});
    // Taken before the edit, as the value the remainders are expected to carry over.
    const Date oldCreatedAt = old->createdAt();
    store.save();

    const auto result = Editor::apply(
        session, at(600), at(1200), State::passiveStudy, Source::replayEdit, store.context(), now);
    ASSERT_TRUE(result);
    store.save();

    const auto stored = reread(session->id());
    const auto rows = rowsOf(*stored);
    // The old row stays as history beside three new ones: the part before, the relabelled middle
    // and the part after. The old row and the first part both start at 0, and the live one sorts
    // first, so the old row is at index 1.
    ASSERT_EQ(rows.size(), 4u);
    // The old row: superseded, its times and label as they were.
    EXPECT_EQ(rows[1].id, old->id());
    EXPECT_EQ(rows[1].supersededAt, now);
    EXPECT_EQ(rows[1].startDate, at(0));
    EXPECT_EQ(rows[1].endDate, at(1800));
    EXPECT_EQ(rows[1].stateRawValue, QStringLiteral("confirmedBreak"));

    const auto live = activeRowsOf(*stored);
    ASSERT_EQ(live.size(), 3u);
    struct Expected
    {
        double from, to;
        const char16_t* state;
        const char16_t* source;
        Date createdAt;
    };
    // Cutting a label does not make it a new decision: the outer parts keep the source and
    // creation date of the old row. The middle part alone carries the new source and the time of
    // the edit.
    const Expected expected[] = {
        {0, 600, u"confirmedBreak", u"returnPrompt", oldCreatedAt},
        {600, 1200, u"passiveStudy", u"replayEdit", now},
        {1200, 1800, u"confirmedBreak", u"returnPrompt", oldCreatedAt},
    };
    for (std::size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(live[i].startDate, at(expected[i].from));
        EXPECT_EQ(live[i].endDate, at(expected[i].to));
        EXPECT_EQ(live[i].stateRawValue, QString::fromUtf16(expected[i].state));
        EXPECT_EQ(live[i].sourceRawValue, QString::fromUtf16(expected[i].source));
        EXPECT_EQ(live[i].createdAt, expected[i].createdAt);
        // Even the parts that keep their label are new rows with their own identifiers, so the old
        // identifier still means the superseded row.
        EXPECT_NE(live[i].id, old->id());
    }

    // The returned labels and the stored totals follow.
    ASSERT_EQ(result->size(), 3u);
    EXPECT_EQ((*result)[1].state, State::passiveStudy);
    // The middle gives 600 seconds of passive study, and the two outer parts of 600 each give 1200
    // of break.
    EXPECT_EQ(stored->passiveStudyDurationStorage(), 600.0);
    EXPECT_EQ(stored->confirmedBreakDurationStorage(), 1200.0);
}

TEST_F(StudyStateEditorTest, ReturningARangeToUnconfirmedLeavesOnlyTheRemainders)
{
    auto session = addSession();
    qmtest::addSegment(session, inactive(0, 1800));
    qmtest::addLabel(session, LabelSpec {0, 1800, State::confirmedBreak});
    store.save();

    // A missing state takes the confirmation away: the label is cut as in a relabelling, but
    // nothing is put in the middle.
    ASSERT_TRUE(
        Editor::apply(session, at(600), at(1200), std::nullopt, Source::replayEdit, store.context(), now));
    store.save();

    const auto stored = reread(session->id());
    const auto live = activeRowsOf(*stored);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].endDate, at(600));
    EXPECT_EQ(live[1].startDate, at(1200));
    // The superseded original is still there next to the two remainders, so clearing a range keeps
    // its history too.
    EXPECT_EQ(rowsOf(*stored).size(), 3u);
    EXPECT_EQ(stored->confirmedBreakDurationStorage(), 1200.0);
}

TEST_F(StudyStateEditorTest, ARangeUnderOneSecondAfterClampingSplitsButAddsNoRow)
{
    auto session = addSession();
    qmtest::addSegment(session, inactive(0, 3600));
    qmtest::addLabel(session, LabelSpec {3000, 3600, State::passiveStudy});
    store.save();

    // Clamping to the session's end turns this into 3599.5 to 3600. Measured before clamping it
    // would be more than 400 seconds long, so the minimum length applies to what is left.
    ASSERT_TRUE(Editor::apply(
        session, at(3599.5), at(4000), State::confirmedBreak, Source::replayEdit, store.context(), now));
    const auto live = activeRowsOf(*session);
    // The old label gives up its last half second and no row takes it over, so that half second
    // ends up unconfirmed.
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].startDate, at(3000));
    EXPECT_EQ(live[0].endDate, at(3599.5));
    EXPECT_EQ(live[0].stateRawValue, QStringLiteral("passiveStudy"));
    EXPECT_EQ(rowsOf(*session).size(), 2u);
}

TEST_F(StudyStateEditorTest, RecordedComputerActivityIsNeverRewritten)
{
    auto session = addSession();
    qmtest::addSegment(session, active(0, 600));
    qmtest::addSegment(session, inactive(600, 900));
    qmtest::addSegment(session, active(900, 1500));
    store.save();
    // Values are copied before the edit, since comparing with the live segments afterwards would
    // also compare any change with itself.
    std::vector<ActivitySegmentFields> before;
    for (const auto& s : session->segments())
        before.push_back(s->fields());

    // The label spans the whole range; the accounting applies it only to the
    // inactive part.
    ASSERT_TRUE(Editor::apply(
        session, at(0), at(1500), State::passiveStudy, Source::replayEdit, store.context(), now));
    store.save();

    const auto stored = reread(session->id());
    std::vector<ActivitySegmentFields> after;
    for (const auto& s : stored->segments())
        after.push_back(s->fields());
    const auto byStart = [](const auto& a, const auto& b) { return a.startDate < b.startDate; };
    std::sort(before.begin(), before.end(), byStart);
    std::sort(after.begin(), after.end(), byStart);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The link to the session is taken out of the comparison, because the stored segments were
        // read through a second context. The other fields must match exactly.
        after[i].session = before[i].session;
        EXPECT_EQ(after[i], before[i]);
    }
    const auto live = activeRowsOf(*stored);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].startDate, at(0));
    EXPECT_EQ(live[0].endDate, at(1500));
    // The label covers 1500 seconds, yet only the 300 without input become passive study. The two
    // active stretches of 600 still add up to 1200 focused seconds.
    EXPECT_EQ(stored->passiveStudyDurationStorage(), 300.0);
    EXPECT_EQ(stored->focusedDuration(), 1200.0);
}

TEST_F(StudyStateEditorTest, RefusalsChangeNothingAndCarryTheirSentences)
{
    struct Case
    {
        std::optional<int> version;
        double from, to;
        Error error;
        const char* sentence;
    };
    // The version rows ask for 600 to 900, a range that would be fine in a version 3 session, so
    // the version alone causes the refusal. Version 7 shows that newer ones are refused as well as
    // older ones. A null sentence means the text is already checked by an earlier row.
    const Case cases[] = {
        {3, 0, 600, Error::notANoInputPeriod,
            "Vantorelle only relabels time when this computer recorded no keyboard or mouse input. Recorded "
            "computer activity is never rewritten."},
        {3, 700, 700, Error::emptyRange, "Select a range longer than zero seconds."},
        {3, 4000, 5000, Error::rangeOutsideSession, "That time range falls outside this session."},
        {2, 600, 900, Error::unsupportedCalculationVersion,
            "This session was recorded before confirmed off-computer study existed, so Vantorelle keeps its "
            "original totals rather than reinterpreting them."},
        {std::nullopt, 600, 900, Error::unsupportedCalculationVersion, nullptr},
        {7, 600, 900, Error::unsupportedCalculationVersion, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.error));
        auto session = addSession(3600, c.version);
        qmtest::addSegment(session, active(0, 600));
        qmtest::addSegment(session, inactive(600, 900));
        // Overlaps the ranges that lie in the session, so an edit that began its work before
        // checking would have a row to supersede and would show up as a pending change.
        qmtest::addLabel(session, LabelSpec {0, 1000, State::confirmedBreak});
        store.save();

        const auto result = Editor::apply(
            session, at(c.from), at(c.to), State::passiveStudy, Source::replayEdit, store.context(), now);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        if (c.sentence) {
            EXPECT_EQ(description(c.error), QString::fromUtf8(c.sentence));
        }
        EXPECT_FALSE(store.context().hasChanges());
    }
    // No row above leads to this error, so just its text is checked.
    EXPECT_EQ(description(Error::sessionUnavailable), QStringLiteral("This session is no longer available."));
}

TEST_F(StudyStateEditorTest, UnrecognisedStoredLabelsAreWrittenBackAsTheirFallBacks)
{
    auto session = addSession();
    qmtest::addSegment(session, inactive(0, 600));
    const auto odd = qmtest::addLabel(session, LabelSpec {0, 600});
    // Raw values can hold text that the enumerations do not know, which is how such a label is
    // brought into the store here.
    odd->setStateRawValue(QStringLiteral("napping"));
    odd->setSourceRawValue(QStringLiteral("dream"));
    store.save();

    // Clearing the middle forces the odd label to be written again as two remainders, 0 to 200 and
    // 400 to 600. An unknown state comes back as confirmedBreak and an unknown source as
    // replayEdit, so the unreadable text stays behind in the superseded row.
    ASSERT_TRUE(
        Editor::apply(session, at(200), at(400), std::nullopt, Source::replayEdit, store.context(), now));
    for (const auto& row : activeRowsOf(*session)) {
        EXPECT_EQ(row.stateRawValue, QStringLiteral("confirmedBreak"));
        EXPECT_EQ(row.sourceRawValue, QStringLiteral("replayEdit"));
    }
}

// ---- passive-study rows ------------------------------------------------------

TEST_F(StudyStateEditorTest, APassiveStudyRowOpensOnlyOutsideActiveLabelsOfVersionThreeSessions)
{
    auto session = addSession();
    qmtest::addLabel(session, LabelSpec {100, 200, State::confirmedBreak});
    const auto superseded = qmtest::addLabel(session, LabelSpec {300, 400, State::confirmedBreak});
    superseded->setSupersededAt(at(500));
    store.save();

    // A label holds its own start, so 100 is refused just like 150 in its middle. Its end is free,
    // which is why 200 is accepted below.
    EXPECT_FALSE(Editor::makeInterval(session, {at(100), 5}, Source::sessionControl, store.context()));
    EXPECT_FALSE(Editor::makeInterval(session, {at(150), 5}, Source::sessionControl, store.context()));
    EXPECT_FALSE(store.context().hasChanges());

    // 350 lies inside the superseded label, which no longer blocks anything.
    for (const double offset : {200.0, 350.0}) {
        const auto row = Editor::makeInterval(session, {at(offset), 5}, Source::sessionMode, store.context());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->startDate(), at(offset));
        // The row opens with no length; its end equals its start until something extends it.
        EXPECT_EQ(row->endDate(), at(offset));
        EXPECT_EQ(row->createdAt(), at(offset));
        EXPECT_EQ(row->stateRawValue(), QStringLiteral("passiveStudy"));
        EXPECT_EQ(row->sourceRawValue(), QStringLiteral("sessionMode"));
        EXPECT_EQ(row->session(), session);
    }
    store.save();
    // Two labels and the two rows just opened; the refused attempts left nothing in the store.
    EXPECT_EQ(reread(session->id())->confirmedNoInputIntervals().size(), 4u);

    // There is no label in this session, so the version by itself is the reason for the refusal.
    auto older = addSession(3600, 2);
    EXPECT_FALSE(Editor::makeInterval(older, {at(10), 5}, Source::sessionControl, store.context()));
}

} // namespace
