// The attention timeline's pieces and texts, worked from sessions small
// enough to check by hand, under a fixed locale and time zone.
#include "app/visuals/AttentionTimeline.h"

#include "app/visuals/CurrentActivityDetail.h"
#include "common/values/Uuid.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using RC = ReceiptEffectiveClassification;
using V = TrackingCalculationVersion;

// 2026-03-02 14:00:00 UTC, 15:00 in Berlin: 794152800 s after 2001.
const Date t0 = qmtest::utc(2026, 3, 2, 14);
// Ordered comparisons with NaN are false, so a value carrying it fails a test such as "greater
// than zero", and a plain less-than cannot place it in a sort. The tests of recorded segments and
// of sorting below feed it in.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Pads n with zeros to twelve decimal digits, so idOf(7) ends in 000000000007. Equal numbers give
// equal identifiers, which lets an expectation name a segment by its number.
QUuid idOf(int n)
{
    return QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

// Start and length are seconds relative to t0, and a negative start lies before it. The stored
// duration is set equal to the length; a test that needs the two to differ overwrites the field
// afterwards.
TimelineSegment segment(int n, double start, double length, const char* classification = "focused",
    bool inactive = false, std::optional<QString> source = std::nullopt, const char* name = "Safari")
{
    return TimelineSegment {idOf(n), t0.addingSeconds(start), t0.addingSeconds(start + length), length,
        QString::fromLatin1(name), QString::fromLatin1(classification), inactive, std::move(source)};
}

// Leaves the version and the timer unset, so AttentionTimeline::pieces takes the segments as they
// were recorded.
AttentionTimelineInput recorded(std::vector<TimelineSegment> segments)
{
    AttentionTimelineInput input;
    input.segments = std::move(segments);
    return input;
}

// Sets the version and the timer together, the pair that makes AttentionTimeline::pieces
// calculate. The session starts at t0; its end is left as it is, and a test that needs a bounded
// session sets it itself.
AttentionTimelineInput calculated(V version, double timer, std::vector<TimelineSegment> segments,
    std::vector<ConfirmedStudyInterval> labels = {})
{
    AttentionTimelineInput input;
    input.segments = std::move(segments);
    input.calculationVersion = version;
    input.timerDuration = timer;
    input.sessionStart = t0;
    input.confirmedIntervals = std::move(labels);
    return input;
}

// The identifier is new on each call, so no expectation may depend on it.
ConfirmedStudyInterval label(double start, double end, ConfirmedStudyState state)
{
    return ConfirmedStudyInterval {QUuid::createUuid(), t0.addingSeconds(start), t0.addingSeconds(end), state,
        ConfirmedStudyStateSource::returnPrompt};
}

// Where a piece lies and what it is, in seconds after t0.
struct Placed
{
    double start;
    double end;
    RC classification;
    // The number to pass to idOf, or nullopt for a piece that should belong to no segment.
    std::optional<int> segment;
    // Offset and fraction are shares of the whole track, not seconds: on a track from 60 to 250 s,
    // a piece from 100 to 200 s has offset 40/190 and fraction 100/190.
    double offset;
    double fraction;
};

// Checks count, then each piece in order. The ASSERT leaves this function before the loop when the
// counts differ, so the loop cannot index past the end of the expected list.
void expectPieces(const std::vector<TimelinePiece>& pieces, const std::vector<Placed>& expected)
{
    ASSERT_EQ(pieces.size(), expected.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "piece " << i);
        const auto& p = pieces[i];
        const auto& e = expected[i];
        EXPECT_DOUBLE_EQ(p.startDate.secondsSince(t0), e.start);
        EXPECT_DOUBLE_EQ(p.endDate.secondsSince(t0), e.end);
        EXPECT_EQ(p.classification, e.classification);
        EXPECT_EQ(p.segmentID, e.segment ? std::optional<QUuid>(idOf(*e.segment)) : std::nullopt);
        // Shares are quotients such as 140/190, where the order of subtraction and division may
        // change the last bits, so they are compared within a tolerance instead of exactly.
        EXPECT_NEAR(p.offset, e.offset, 1e-12);
        EXPECT_NEAR(p.fraction, e.fraction, 1e-12);
    }
}

} // namespace

// With no segments both ways must agree: no pieces, a range that is absent rather than zero long,
// and a summary that is a fixed sentence instead of a total of 0s.
TEST(AttentionTimelinePieces, NoSegmentsGiveNothingToDraw)
{
    for (const auto& input : {recorded({}), calculated(V::v3, 600, {})}) {
        const auto pieces = AttentionTimeline::pieces(input);
        EXPECT_TRUE(pieces.empty());
        EXPECT_FALSE(AttentionTimeline::timeRange(pieces).has_value());
        EXPECT_EQ(
            AttentionTimeline::accessibilitySummary(pieces), "Attention timeline. No recorded activity.");
    }
}

TEST(AttentionTimelinePieces, OneFocusedSegmentFillsTheTrack)
{
    const auto pieces = AttentionTimeline::pieces(recorded({segment(1, 0, 90)}));
    ASSERT_EQ(pieces.size(), 1u);
    // The identifier is the segment's text without braces, a bar, and the start in seconds since
    // the reference date. A whole number of seconds keeps its ".0".
    EXPECT_EQ(pieces[0].id, "00000000-0000-4000-8000-000000000001|794152800.0");
    EXPECT_EQ(pieces[0].segmentID, idOf(1));
    EXPECT_EQ(pieces[0].offset, 0.0);
    EXPECT_EQ(pieces[0].fraction, 1.0);
    EXPECT_EQ(pieces[0].applicationName, "Safari");
    EXPECT_EQ(
        AttentionTimeline::accessibilitySummary(pieces), "Attention timeline, total 1m 30s. Focused 1m 30s.");
    const auto range = AttentionTimeline::timeRange(pieces);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, t0);
    EXPECT_EQ(range->second, t0.addingSeconds(90));
}

// 794152800.25 is exact in binary, while 0.1 is not; both must come out with the fewest digits
// that read back as the same double. The stored duration stays 10 throughout, since the identifier
// takes only the segment and the start.
TEST(AttentionTimelinePieces, TheIdentifierWritesTheStartInShortestRoundTripForm)
{
    auto s = segment(7, 0, 10);
    s.startDate = Date(794152800.25);
    s.endDate = Date(794152810.5);
    EXPECT_EQ(
        AttentionTimeline::pieces(recorded({s}))[0].id, "00000000-0000-4000-8000-000000000007|794152800.25");
    s.startDate = Date(0.1);
    s.endDate = Date(5);
    EXPECT_EQ(AttentionTimeline::pieces(recorded({s}))[0].id, "00000000-0000-4000-8000-000000000007|0.1");
}

// Every row expects two pieces, so the count alone cannot tell which way was taken. The edges do:
// as recorded, the first piece ends at 100 s and the second starts at 50 s, while calculated
// pieces must not cross.
TEST(AttentionTimelinePieces, OnlyAVersionTogetherWithATimerCalculates)
{
    // Overlapping segments: the calculation resolves the overlap, as recorded
    // keeps both.
    const std::vector<TimelineSegment> overlapping {segment(1, 0, 100), segment(2, 50, 100, "distracting")};
    struct Case
    {
        const char* what;
        std::optional<V> version;
        std::optional<double> timer;
        std::size_t pieces;
    };
    const Case cases[] = {
        {"both", V::v2, 1000.0, 2},
        {"version only", V::v2, std::nullopt, 2},
        {"timer only", std::nullopt, 1000.0, 2},
        {"neither", std::nullopt, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AttentionTimelineInput input = recorded(overlapping);
        input.calculationVersion = c.version;
        input.timerDuration = c.timer;
        const auto pieces = AttentionTimeline::pieces(input);
        ASSERT_EQ(pieces.size(), c.pieces);
        // Asks whether the two optionals are present, not what they hold; a timer of 0 would count
        // as given here.
        const bool calculatedWay = c.version && c.timer;
        // As recorded the second piece starts inside the first; calculated,
        // the two never overlap.
        if (calculatedWay) {
            EXPECT_LE(pieces[0].endDate, pieces[1].startDate);
        } else {
            EXPECT_GT(pieces[0].endDate, pieces[1].startDate);
        }
    }
}

// The first four segments each break one condition: stored duration zero, end equal to start,
// duration not a number, end not a number. Numbers 5, 6 and 7 remain, and the track is measured
// from them alone, so it starts at 60 s and not at 0.
TEST(AttentionTimelinePieces, AsRecordedKeepsPositiveSegmentsWithTheirStoredDuration)
{
    auto zeroDuration = segment(1, 0, 30);
    zeroDuration.duration = 0;
    auto noLength = segment(2, 30, 0);
    noLength.duration = 5;
    auto notANumberDuration = segment(3, 40, 10);
    notANumberDuration.duration = notANumber;
    auto notANumberEnd = segment(4, 50, 10);
    notANumberEnd.endDate = Date(notANumber);
    auto longerStored = segment(5, 60, 40, "neutral");
    longerStored.duration = 300; // measured on the monotonic clock across a suspend
    // The inactive flag outranks the stored class: this segment says "focused" yet becomes an
    // inactive piece, which the summary calls Unconfirmed.
    auto inactive = segment(6, 100, 100, "focused", true);
    // A class text that is not known is kept as unclassified activity; the segment is not dropped.
    auto unknownClass = segment(7, 200, 50, "somethingNew");
    const auto pieces = AttentionTimeline::pieces(recorded(
        {zeroDuration, noLength, notANumberDuration, notANumberEnd, longerStored, inactive, unknownClass}));
    // The track runs from 60 to 250 s.
    expectPieces(pieces,
        {{60, 100, RC::neutral, 5, 0.0, 40.0 / 190}, {100, 200, RC::inactive, 6, 40.0 / 190, 100.0 / 190},
            {200, 250, RC::unclassified, 7, 140.0 / 190, 50.0 / 190}});
    // Two measures live side by side in a piece. Its width comes from the dates, 40 s of 190,
    // while the duration and the summary use the stored 300 s. The total is therefore 300 + 100 +
    // 50 = 450 s, or 7m 30s, on a track of 190 s.
    EXPECT_EQ(pieces[0].duration, 300.0);
    EXPECT_EQ(AttentionTimeline::accessibilitySummary(pieces),
        "Attention timeline, total 7m 30s. Neutral 5m, Unclassified 50s, Unconfirmed 1m 40s.");
}

// Segment 2 starts first and moves to the front; 1, 3 and 4 all start at 60 s and stay in the
// order given. The track ends at the latest end, 120 s, and not at the end of the last piece, 70
// s, so an offset of 60 s is one half.
TEST(AttentionTimelinePieces, AsRecordedOverlapsStayInStartOrderAndEqualStartsKeepTheirOrder)
{
    const auto pieces = AttentionTimeline::pieces(recorded({segment(1, 60, 60, "distracting"),
        segment(2, 0, 100), segment(3, 60, 20, "neutral"), segment(4, 60, 10, "ignored")}));
    expectPieces(pieces,
        {{0, 100, RC::focused, 2, 0.0, 100.0 / 120}, {60, 120, RC::distracting, 1, 0.5, 0.5},
            {60, 80, RC::neutral, 3, 0.5, 20.0 / 120}, {60, 70, RC::ignored, 4, 0.5, 10.0 / 120}});
}

// Segment 3 lies inside segment 1, so 650 s of stored durations cover only 600 s of clock time.
// Which of the two wins the shared 50 s is not pinned down here; the test holds only that pieces
// do not cross and that the timer limits their sum.
TEST(AttentionTimelinePieces, CalculatedWayResolvesOverlapsAndCutsAtTheTimer)
{
    // 600 s recorded, a 400 s timer: the pieces end where the accounted time
    // reaches 400 s, and so does the track.
    for (const V version : {V::v2, V::v3}) {
        SCOPED_TRACE(version.rawValue());
        const auto pieces = AttentionTimeline::pieces(calculated(version, 400,
            {segment(1, 0, 300), segment(2, 300, 300, "distracting"), segment(3, 100, 50, "neutral")}));
        for (std::size_t i = 1; i < pieces.size(); ++i)
            EXPECT_LE(pieces[i - 1].endDate, pieces[i].startDate);
        const auto range = AttentionTimeline::timeRange(pieces);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->first, t0);
        double accounted = 0;
        for (const auto& p : pieces)
            accounted += p.duration;
        // The durations must add up to the timer exactly, which shows that the shared time is
        // counted once and that the last piece is shortened instead of being dropped or kept
        // whole.
        EXPECT_DOUBLE_EQ(accounted, 400.0);
        EXPECT_EQ(range->second, pieces.back().endDate);
        EXPECT_LT(range->second.secondsSince(t0), 600.0);
        EXPECT_DOUBLE_EQ(pieces.back().offset + pieces.back().fraction, 1.0);
    }
}

// Segment 1 covers 0 to 100 s and segment 2 covers 50 to 150 s. Both must survive as pieces, with
// the second starting no earlier than the first ends; the exact edges are left open.
TEST(AttentionTimelinePieces, VersionOneMakesTheStretchesFollowEachOther)
{
    const auto pieces = AttentionTimeline::pieces(
        calculated(V::v1, 1000, {segment(1, 0, 100), segment(2, 50, 100, "distracting")}));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_LE(pieces[0].endDate, pieces[1].startDate);
}

// The label from 90 to 150 s falls inside the inactive segment from 60 to 180 s and cuts it in
// three: 60 to 90, 90 to 150 and 150 to 180. The two inactive rests add up to the summary's 1m
// Unconfirmed. The timer of 1000 s is longer than the session and cuts nothing.
TEST(AttentionTimelinePieces, VersionThreeSplitsStudyingAwayOutOfInactiveTime)
{
    const auto pieces = AttentionTimeline::pieces(
        calculated(V::v3, 1000, {segment(1, 0, 60), segment(2, 60, 120, "focused", true)},
            {label(90, 150, ConfirmedStudyState::passiveStudy)}));
    expectPieces(pieces,
        {{0, 60, RC::focused, 1, 0.0, 60.0 / 180}, {60, 90, RC::inactive, 2, 60.0 / 180, 30.0 / 180},
            {90, 150, RC::passiveStudy, 2, 90.0 / 180, 60.0 / 180},
            {150, 180, RC::inactive, 2, 150.0 / 180, 30.0 / 180}});
    // Cut from one segment: the same segment, each its own identity.
    EXPECT_NE(pieces[1].id, pieces[2].id);
    // All three pieces share the segment part of the identifier, so only the start after the bar
    // keeps them apart.
    EXPECT_NE(pieces[2].id, pieces[3].id);
    EXPECT_TRUE(pieces[2].id.startsWith(uuid::toText(idOf(2)) + u'|'));
    EXPECT_EQ(pieces[2].classificationTitle(), "Studying Away from Computer");
    EXPECT_EQ(AttentionTimeline::accessibilitySummary(pieces),
        "Attention timeline, total 3m. Focused 1m, Studying Away from Computer 1m, Unconfirmed 1m.");
}

// The source "system" sets the first inactive segment apart from ordinary unconfirmed time. The
// break label covers the second from end to end, so that segment becomes one piece with no
// inactive rest on either side.
TEST(AttentionTimelinePieces, VersionThreeMarksTheSystemsSleepAndBreaks)
{
    const auto pieces = AttentionTimeline::pieces(calculated(V::v3, 1000,
        {segment(1, 0, 60, "ignored", true, QStringLiteral("system"), "Sleep"),
            segment(2, 60, 60, "focused", true)},
        {label(60, 120, ConfirmedStudyState::confirmedBreak)}));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].classification, RC::systemExcluded);
    EXPECT_EQ(pieces[1].classification, RC::confirmedBreak);
}

TEST(AttentionTimelinePieces, StoredSegmentsOfTheSleepingMachineShowItsNewName)
{
    // Sleep segments of older stores hold "Mac asleep"; the timeline names
    // every segment of the sleep bundle identifier by today's name.
    struct Case
    {
        const char* bundle;
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"com.apple.system.sleep", "Mac asleep", "Computer asleep"},
        {"com.apple.system.sleep", "Computer asleep", "Computer asleep"},
        {"com.apple.Safari", "Safari", "Safari"},
    };
    for (const auto& c : cases) {
        ActivitySegmentFields fields;
        fields.id = idOf(1);
        fields.startDate = t0;
        fields.endDate = t0.addingSeconds(60);
        fields.duration = 60;
        fields.applicationName = QString::fromLatin1(c.stored);
        fields.bundleIdentifier = QString::fromLatin1(c.bundle);
        fields.classificationRawValue = QStringLiteral("ignored");
        // The segment helper above has no bundle identifier to give, so these segments are built
        // from stored fields through TimelineSegment::of.
        const auto pieces = AttentionTimeline::pieces(recorded({TimelineSegment::of(fields)}));
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0].applicationName, c.shown) << c.bundle;
        // The tooltip wraps the name in the Unicode characters for a left-to-right isolate and its
        // end, so a name in a right-to-left script cannot reorder the text after it.
        EXPECT_TRUE(pieces[0]
                        .tooltip(QLocale(QStringLiteral("en_US")), QTimeZone::utc())
                        .startsWith(QChar(0x2066) + QString::fromLatin1(c.shown) + QChar(0x2069)
                            + QStringLiteral(" · ")))
            << c.bundle;
    }
}

// Segment 1 runs from -300 to -200 s and ends before the session starts; segment 2 lies inside the
// session but has no length. Input that is not empty may thus still give no pieces.
TEST(AttentionTimelinePieces, CalculatedWayOutsideTheSessionWindowGivesNothing)
{
    auto input = calculated(V::v3, 1000, {segment(1, -300, 100), segment(2, 50, 0)});
    input.sessionEnd = t0.addingSeconds(600);
    EXPECT_TRUE(AttentionTimeline::pieces(input).empty());
}

// The name is looked up by identifier, and the first match wins, so "Mail" is never shown. The
// class and the start belong to the stretch itself, which keeps the second piece distracting and
// its identifier distinct.
TEST(AttentionTimelinePieces, TwoSegmentsSharingAnIdentifierTakeTheFirstOnesName)
{
    auto second = segment(1, 60, 60, "distracting", false, std::nullopt, "Mail");
    const auto pieces = AttentionTimeline::pieces(recorded({segment(1, 0, 60), second}));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].applicationName, "Safari");
    EXPECT_EQ(pieces[1].applicationName, "Safari");
    EXPECT_EQ(pieces[1].classification, RC::distracting);
    EXPECT_NE(pieces[0].id, pieces[1].id);
}

TEST(AttentionTimelinePieces, SegmentsAreFoundByTheExactTextOfTheirIdentifier)
{
    auto lettered = segment(3, 30, 10, "focused", false, std::nullopt, "Lettered");
    lettered.id = QUuid(QStringLiteral("{ABCDEF00-0000-4000-8000-0000000000FF}"));
    const std::vector<TimelineSegment> segments {segment(1, 0, 10, "focused", false, std::nullopt, "First"),
        segment(2, 10, 10, "focused", false, std::nullopt, "Second"),
        segment(1, 20, 10, "focused", false, std::nullopt, "Repeated"), lettered};
    const AttentionTimeline::SegmentLookup lookup(segments);
    // One text per segment in the order given, the repeated one included, so an index into
    // identifiers() is also an index into the segments.
    ASSERT_EQ(lookup.identifiers().size(), 4u);
    EXPECT_EQ(lookup.identifiers()[1], "00000000-0000-4000-8000-000000000002");
    // The texts handed out, and equal texts held elsewhere, find the same
    // segment; a repeated identifier stands for its first segment.
    for (std::size_t i = 0; i < 3; ++i) {
        const QString shared = lookup.identifiers()[i];
        // Going through UTF-8 builds a string with its own buffer, whereas the copy above shares
        // the one handed out. Both must find the same segment, so comparing buffers may serve as a
        // shortcut but cannot be the only test.
        const QString separate = QString::fromUtf8(lookup.identifiers()[i].toUtf8());
        ASSERT_TRUE(lookup.find(shared));
        EXPECT_EQ(lookup.find(shared)->applicationName, i == 1 ? "Second" : "First");
        EXPECT_EQ(lookup.find(separate), lookup.find(shared));
    }
    // A part of a handed-out text is not that text.
    EXPECT_FALSE(lookup.find(lookup.identifiers()[0].left(35)));
    // Only the upper-case text names a segment.
    ASSERT_TRUE(lookup.find(QStringLiteral("ABCDEF00-0000-4000-8000-0000000000FF")));
    EXPECT_EQ(
        lookup.find(QStringLiteral("ABCDEF00-0000-4000-8000-0000000000FF"))->applicationName, "Lettered");
    // QUuid would read the lower-case and the braced form as the same values as their listed
    // counterparts; the lookup compares text and must refuse both.
    EXPECT_FALSE(lookup.find(QStringLiteral("abcdef00-0000-4000-8000-0000000000ff")));
    EXPECT_FALSE(lookup.find(QStringLiteral("{00000000-0000-4000-8000-000000000002}")));
    EXPECT_FALSE(lookup.find(QStringLiteral("00000000-0000-4000-8000-000000000009")));
    EXPECT_FALSE(lookup.find(QString()));
}

TEST(AttentionTimelinePieces, AStretchWithoutASegmentIsRecordedActivity)
{
    const TrackingActivityContribution c {QStringLiteral("not-a-segment"), t0.addingSeconds(30),
        t0.addingSeconds(90), 60, RC::neutral, ActivitySourceType::application};
    // The last three arguments are the track's start, its length and its end, in seconds. The
    // piece begins at 30/60 = 0.5 and would be 60/60 wide; only the 0.5 left on the track remains.
    // The end date is not cut with it.
    const auto piece = AttentionTimeline::piece(
        c, nullptr, t0.secondsSinceReferenceDate(), 60, t0.secondsSinceReferenceDate() + 60);
    EXPECT_FALSE(piece.segmentID);
    EXPECT_EQ(piece.applicationName, "Recorded activity");
    EXPECT_EQ(piece.id, "not-a-segment|794152830.0");
    // It starts halfway and would run past the track's end: cut there.
    EXPECT_DOUBLE_EQ(piece.offset, 0.5);
    EXPECT_DOUBLE_EQ(piece.fraction, 0.5);
    EXPECT_EQ(piece.endDate, t0.addingSeconds(90));

    // Before the track's start: drawn from the leading edge, its width still
    // measured from its own start.
    const TrackingActivityContribution early {QStringLiteral("x"), t0.addingSeconds(-30),
        t0.addingSeconds(-10), 20, RC::focused, ActivitySourceType::application};
    const auto before = AttentionTimeline::piece(
        early, nullptr, t0.secondsSinceReferenceDate(), 60, t0.secondsSinceReferenceDate() + 60);
    EXPECT_EQ(before.offset, 0.0);
    // The offset would be -30/60 and is raised to 0, yet the width stays 20 s of 60. The part
    // before the start is not subtracted from it.
    EXPECT_DOUBLE_EQ(before.fraction, 20.0 / 60);
    // One running past the end is cut there, and one beyond it has no width.
    const TrackingActivityContribution late {QStringLiteral("y"), t0.addingSeconds(70), t0.addingSeconds(80),
        10, RC::focused, ActivitySourceType::application};
    const auto after = AttentionTimeline::piece(
        late, nullptr, t0.secondsSinceReferenceDate(), 60, t0.secondsSinceReferenceDate() + 60);
    // It would start at 70/60, beyond the track, which leaves no room; the width stops at 0 and
    // does not turn negative.
    EXPECT_EQ(after.fraction, 0.0);
}

// Starts of 1 come first as b, d, then starts of 5 as a, c, both in the order given. NaN needs a
// rule of its own, since a plain less-than would make it equivalent to every start and break the
// ordering a standard sort requires.
TEST(AttentionTimelinePieces, ContributionsSortStablyWithUnknownStartsLast)
{
    const auto at = [](const char* id, double start) {
        return TrackingActivityContribution {QString::fromLatin1(id), Date(start), Date(start + 1), 1,
            RC::focused, ActivitySourceType::application};
    };
    std::vector<TrackingActivityContribution> list {
        at("a", 5), at("nan", notANumber), at("b", 1), at("c", 5), at("d", 1)};
    AttentionTimeline::sortContributions(list);
    QStringList order;
    for (const auto& c : list)
        order << c.stableIdentifier;
    EXPECT_EQ(order, (QStringList {"b", "d", "a", "c", "nan"}));
}

// Nine classes of 60 s and the extra 30 s make 570 s, or 9m 30s. Had the -500 been added, both the
// total and the Distracted entry would shrink. The order follows the titles, not the enumeration:
// "Studying" precedes "System" because t comes before y.
TEST(AttentionTimelineTexts, SummaryAddsUpEachClassAndListsClassesInCodePointOrder)
{
    std::vector<TimelinePiece> pieces;
    double start = 0;
    for (const RC c : allReceiptEffectiveClassifications) {
        TimelinePiece p;
        p.classification = c;
        p.duration = 60;
        p.startDate = t0.addingSeconds(start);
        start += 60;
        pieces.push_back(p);
    }
    // A second focused piece adds to the first; a negative one counts as 0.
    TimelinePiece more;
    more.classification = RC::focused;
    more.duration = 30;
    pieces.push_back(more);
    TimelinePiece negative;
    negative.classification = RC::distracting;
    negative.duration = -500;
    pieces.push_back(negative);
    EXPECT_EQ(AttentionTimeline::accessibilitySummary(pieces),
        "Attention timeline, total 9m 30s. Break 1m, Distracted 1m, Focused 1m 30s, Ignored 1m, Neutral 1m, "
        "Studying Away from Computer 1m, System-excluded 1m, Unclassified 1m, Unconfirmed 1m.");
}

// 3725 s is 1h 2m 5s, and the seconds are left out once there are hours. The order has to come
// from the list of titles, because a QHash has none to offer.
TEST(AttentionTimelineTexts, DurationPhrasesKeepTheOrderGivenAndReadMissingAsZero)
{
    const QHash<QString, double> seconds {{QStringLiteral("Focused"), 3725}, {QStringLiteral("Break"), 42}};
    EXPECT_EQ(AttentionTimeline::durationPhrases({"Focused", "Break", "Neutral"}, seconds),
        (QStringList {"Focused 1h 2m", "Break 42s", "Neutral 0s"}));
}

// The table is written out by hand and not tied to the list of classes, so a new class is checked
// here only once it has a row.
TEST(AttentionTimelineTexts, ClassTitles)
{
    const std::pair<RC, const char*> titles[] = {{RC::focused, "Focused"}, {RC::distracting, "Distracted"},
        {RC::neutral, "Neutral"}, {RC::unclassified, "Unclassified"}, {RC::ignored, "Ignored"},
        {RC::inactive, "Unconfirmed"}, {RC::passiveStudy, "Studying Away from Computer"},
        {RC::confirmedBreak, "Break"}, {RC::systemExcluded, "System-excluded"}};
    for (const auto& [c, title] : titles)
        EXPECT_EQ(TimelinePiece::classificationTitle(c), title);
}

// The tooltip gives the time with seconds and the spoken label without. The locale changes only
// the form of the time: class names and durations read the same under de_DE. 14:05:09 UTC is 23:05
// in Tokyo, nine hours ahead.
TEST(AttentionTimelineTexts, TooltipAndSpokenLabelFollowTheLocaleAndZone)
{
    TimelinePiece p;
    p.applicationName = QStringLiteral("Preview");
    p.classification = RC::distracting;
    p.startDate = t0.addingSeconds(309); // 15:05:09 in Berlin
    p.duration = 303;
    const QTimeZone berlin = qmtest::zone("Europe/Berlin");
    EXPECT_EQ(p.tooltip(QLocale(QStringLiteral("en_US")), berlin),
        "\u2066Preview\u2069 · Distracted · 3:05:09 PM · 5m 3s");
    EXPECT_EQ(p.accessibilityLabel(QLocale(QStringLiteral("en_US")), berlin),
        "Distracted, 5m 3s, starting 3:05 PM");
    EXPECT_EQ(p.tooltip(QLocale(QStringLiteral("de_DE")), berlin),
        "\u2066Preview\u2069 · Distracted · 15:05:09 · 5m 3s");
    EXPECT_EQ(p.accessibilityLabel(QLocale(QStringLiteral("de_DE")), qmtest::zone("Asia/Tokyo")),
        "Distracted, 5m 3s, starting 23:05");
}

// The order is host name, then PDF label, then the private notice. Presence decides, not content:
// an empty host name still beats a PDF label, and the private flag matters only when both are
// absent.
TEST(CurrentActivityDetail, FirstMatchingRowWins)
{
    using K = CurrentActivityDetail::Kind;
    const std::optional<QString> none;
    const QString host = QStringLiteral("example.org");
    const QString pdf = QStringLiteral("Lecture 4.pdf");
    struct Case
    {
        std::optional<QString> hostname;
        std::optional<QString> pdfLabel;
        bool isPrivate;
        CurrentActivityDetail expected;
    };
    const Case cases[] = {
        {host, pdf, true, {K::hostname, host}},
        {host, none, false, {K::hostname, host}},
        {QString(), pdf, false, {K::hostname, QString()}},
        {none, pdf, true, {K::pdfLabel, pdf}},
        {none, QString(), false, {K::pdfLabel, QString()}},
        {none, none, true, {K::privateNotice, QStringLiteral("Private browser activity — Not inspected")}},
        {none, none, false, {K::none, QString()}},
    };
    for (const auto& c : cases) {
        // An absent value is written as "-", so a failing row with an absent host name can be told
        // from one where it is present but empty.
        SCOPED_TRACE(
            (c.hostname.value_or(QStringLiteral("-")) + u'/' + c.pdfLabel.value_or(QStringLiteral("-")))
                .toStdString());
        EXPECT_EQ(CurrentActivityDetail::choose(c.hostname, c.pdfLabel, c.isPrivate), c.expected);
    }
}
