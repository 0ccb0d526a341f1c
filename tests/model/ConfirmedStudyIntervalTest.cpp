/*
 * Tests how a list of labelled study and break intervals is turned into a clean timeline, and how
 * a session builds such a list from its stored rows. The table-driven cases feed intervals to the
 * normalizing function and compare ids, states and times in output order. Two further tests cover
 * which source survives a join and which stored rows are left out.
 */
#include "app/model/ConfirmedStudyInterval.h"

#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/StudySession.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr auto P = ConfirmedStudyState::passiveStudy;
constexpr auto B = ConfirmedStudyState::confirmedBreak;

QUuid idFor(int n)
{
    // Gives the same id for the same number, so an expected row can name the input it came from.
    // Numbers start at 1, since 0 would produce the null id.
    return QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Times are seconds after a common origin.
ConfirmedStudyInterval label(int n, ConfirmedStudyState state, double start, double end,
    ConfirmedStudyStateSource source = ConfirmedStudyStateSource::returnPrompt)
{
    // Infinity and NaN stay what they are when 1000 is added, so the non-finite cases reach the
    // code unchanged.
    return {idFor(n), Date(1000 + start), Date(1000 + end), state, source};
}

struct Expected
{
    int id;
    ConfirmedStudyState state;
    double start;
    double end;
};

struct NormalizeCase
{
    // Becomes part of the test name, so it must be unique and consist of letters, digits or
    // underscores.
    const char* name;
    std::vector<ConfirmedStudyInterval> given;
    std::vector<Expected> expected;
};

class Normalize : public testing::TestWithParam<NormalizeCase>
{ };

TEST_P(Normalize, Case)
{
    const auto& c = GetParam();
    const auto result = ConfirmedStudyInterval::normalized(c.given);
    // Ends the test on a length mismatch, because the loop indexes both lists with the same
    // counter.
    ASSERT_EQ(result.size(), c.expected.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
        EXPECT_EQ(result[i].id, idFor(c.expected[i].id)) << i;
        EXPECT_EQ(result[i].state, c.expected[i].state) << i;
        EXPECT_DOUBLE_EQ(result[i].startDate.secondsSinceReferenceDate(), 1000 + c.expected[i].start) << i;
        EXPECT_DOUBLE_EQ(result[i].endDate.secondsSinceReferenceDate(), 1000 + c.expected[i].end) << i;
    }
}

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// The join tolerance lies between the two gap cases: 0.005 seconds is bridged, 0.02 is not. A
// later start cuts the running interval, and its remainder is not restored: 0 to 100 with 10 to 20
// inside ends at 10, and 20 to 100 is lost. With equal starts the later input replaces the
// earlier, even if shorter. That replacement is not joined to its neighbour, so 0 to 30 and 30 to
// 60 stay separate despite sharing a state. NaN needs its own check, since ordered comparisons
// with it are false.
INSTANTIATE_TEST_SUITE_P(ConfirmedStudyInterval, Normalize,
    testing::Values(NormalizeCase {"empty", {}, {}},
        NormalizeCase {"onlyEmptyOrReversed", {label(1, P, 10, 10), label(2, B, 20, 5)}, {}},
        NormalizeCase {
            "nonFinite", {label(1, P, 0, inf), label(2, P, nan, 5), label(3, B, 1, 2)}, {{3, B, 1, 2}}},
        NormalizeCase {
            "sortsByStart", {label(1, B, 50, 60), label(2, P, 0, 10)}, {{2, P, 0, 10}, {1, B, 50, 60}}},
        NormalizeCase {
            "joinsWithinTolerance", {label(1, P, 0, 60), label(2, P, 60.005, 120)}, {{1, P, 0, 120}}},
        NormalizeCase {
            "gapTooWide", {label(1, P, 0, 60), label(2, P, 60.02, 120)}, {{1, P, 0, 60}, {2, P, 60.02, 120}}},
        NormalizeCase {"differentStatesTouch", {label(1, P, 0, 60), label(2, B, 60, 120)},
            {{1, P, 0, 60}, {2, B, 60, 120}}},
        NormalizeCase {"insideCutsAndDropsRest", {label(1, B, 0, 100), label(2, P, 10, 20)},
            {{1, B, 0, 10}, {2, P, 10, 20}}},
        NormalizeCase {
            "overlapCuts", {label(1, B, 0, 50), label(2, P, 30, 80)}, {{1, B, 0, 30}, {2, P, 30, 80}}},
        NormalizeCase {"overlapSameStateJoins", {label(1, P, 0, 50), label(2, P, 30, 80)}, {{1, P, 0, 80}}},
        NormalizeCase {"sameStartLaterWins", {label(1, B, 0, 50), label(2, P, 0, 20)}, {{2, P, 0, 20}}},
        NormalizeCase {"sameStartAppendsWithoutJoin",
            {label(1, P, 0, 30), label(2, B, 30, 50), label(3, P, 30, 60)}, {{1, P, 0, 30}, {3, P, 30, 60}}},
        NormalizeCase {"sameStartCutsPrevious",
            {label(1, B, 0, 40), label(2, P, 20, 30), label(3, B, 20, 25)}, {{1, B, 0, 20}, {3, B, 20, 25}}}),
    [](const testing::TestParamInfo<NormalizeCase>& info) { return std::string(info.param.name); });

TEST(ConfirmedStudyInterval, JoinKeepsEarlierSource)
{
    const auto result
        = ConfirmedStudyInterval::normalized({label(1, P, 0, 60, ConfirmedStudyStateSource::sessionControl),
            label(2, P, 60, 90, ConfirmedStudyStateSource::replayEdit)});
    // The intervals touch at 60 and share a state, so they merge although their sources differ.
    // The merged one keeps id and source of the first.
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].source, ConfirmedStudyStateSource::sessionControl);
    EXPECT_EQ(result[0].id, idFor(1));
}

TEST(ConfirmedStudyInterval, SessionListSkipsSupersededAndBadRows)
{
    auto session = std::make_shared<StudySession>();
    auto add = [&](int n, const char* state, double start, double end, std::optional<Date> superseded = {}) {
        auto row = std::make_shared<ConfirmedNoInputInterval>();
        row->setId(idFor(n));
        row->setStateRawValue(QString::fromLatin1(state));
        row->setSourceRawValue(QStringLiteral("unknownSource"));
        row->setStartDate(Date(start));
        row->setEndDate(Date(end));
        row->setSupersededAt(superseded);
        // Attaches the row to the session, which must still list it after the local pointer is
        // gone.
        row->setSession(session);
    };
    add(1, "passiveStudy", 0, 30);
    // Touches row 1 and has the same state, so if it were not skipped, the result would show a
    // longer first interval or an extra one.
    add(2, "passiveStudy", 30, 60, Date(70)); // superseded
    add(3, "somethingElse", 60, 90);
    add(4, "passiveStudy", 95, 95); // empty
    add(5, "passiveStudy", inf, 100);
    // Confirms that all five rows are attached, so the shorter list below comes from filtering and
    // not from rows that never arrived.
    ASSERT_EQ(session->confirmedNoInputIntervals().size(), 5u);

    const auto list = session->confirmedStudyIntervals();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0],
        (ConfirmedStudyInterval {idFor(1), Date(0), Date(30), P, ConfirmedStudyStateSource::replayEdit}));
    // An unknown state is read as a break and an unknown source as a replay edit, so such a row is
    // kept. The extra parentheses stop the macro from splitting the braces at their commas.
    EXPECT_EQ(list[1],
        (ConfirmedStudyInterval {idFor(3), Date(60), Date(90), B, ConfirmedStudyStateSource::replayEdit}));
}

} // namespace
