/*
 * Checks which stretches without input lead to a question, how that question is worded, and how an
 * edit of a study label is summed up. The text tests build their values directly and need no
 * store. The rule tests put a running session into a store fixture and hand the rule a start and
 * an end instant, each with a wall time and a monotonic reading, because the rule takes the length
 * of a run from the monotonic one.
 */
#include "app/engine/passivestudy/NoInputPromptRule.h"
#include "app/engine/passivestudy/StudyStateEdit.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/StudySession.h"
#include "tests/support/study/StoreFixture.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using State = ConfirmedStudyState;

// 2026-03-02 10:05:00 UTC.
const Date runStartWall = Date::fromUnixSeconds(1772445900);

// The gap becomes the distance between the two dates, so a negative gap gives a prompt that ends
// before it starts.
NoInputClassificationPrompt promptOfGap(double gap)
{
    return NoInputClassificationPrompt {QUuid::createUuid(), QUuid::createUuid(), runStartWall,
        runStartWall.addingSeconds(gap), std::nullopt};
}

// ---- the prompt's text -------------------------------------------------------

TEST(NoInputPromptMessageTest, CountsWholeMinutesBelowFortyFiveAndOffersToEndFromThere)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString minutes = QStringLiteral("You had no computer input for %1. What were you doing?");
    const QString longGap
        = QStringLiteral("No meaningful activity was recorded after 10:05. End the session there?");
    // Minutes are rounded to the nearest with halves going up, and never fall below 1: 89 / 60 is
    // 1.48 and gives 1, 90 / 60 is 1.5 and gives 2, 150 / 60 is 2.5 and gives 3. The other
    // question starts at 2700 seconds, judged before rounding, so 2699.9 still reads as 45
    // minutes.
    const struct
    {
        double gap;
        QString text;
    } cases[] = {
        {0, minutes.arg(u"1 minute")},
        {-30, minutes.arg(u"1 minute")},
        {nan, minutes.arg(u"1 minute")},
        {89, minutes.arg(u"1 minute")},
        {90, minutes.arg(u"2 minutes")},
        {149.9, minutes.arg(u"2 minutes")},
        {150, minutes.arg(u"3 minutes")},
        {300, minutes.arg(u"5 minutes")},
        {2699.9, minutes.arg(u"45 minutes")},
        {2700, longGap},
        {9000, longGap},
    };
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        const auto prompt = promptOfGap(c.gap);
        EXPECT_EQ(prompt.message(british, QTimeZone::utc()), c.text);
        // The offer to end the session and the long wording must change at the same gap, or the
        // buttons would not fit the question.
        EXPECT_EQ(prompt.offersEndingSession(), c.text == longGap);
    }
}

TEST(NoInputPromptMessageTest, WritesTheStartInTheLocalesShortTimeInTheGivenZone)
{
    // 3000 seconds is above the limit of 2700, so the wording that contains the start time is
    // used.
    const auto prompt = promptOfGap(3000);
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // 10:05 UTC is 11:05 in Berlin in March.
    EXPECT_EQ(prompt.message(QLocale(QLocale::German, QLocale::Germany), berlin),
        QStringLiteral("No meaningful activity was recorded after 11:05. End the session there?"));
    // The expected time is written by the same locale instead of being spelled out, because the
    // kind of space before AM depends on the locale data in use.
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(prompt.message(american, QTimeZone::utc()),
        QStringLiteral("No meaningful activity was recorded after ")
            + american.toString(QTime(10, 5), QLocale::ShortFormat)
            + QStringLiteral(". End the session there?"));
    // Makes sure that the locale really writes a 12-hour time, since the comparison above would
    // hold for any format.
    EXPECT_TRUE(american.toString(QTime(10, 5), QLocale::ShortFormat).contains(u"AM"));
}

// ---- the edit's summary ------------------------------------------------------

TEST(StudyStateEditSummaryTest, NamesTheLengthAndTheNewLabel)
{
    const Date start = Date::fromReferenceSeconds(1000);
    // 3900 seconds is one hour and 300 seconds, hence 1h 5m. A negative length counts as 0s, and a
    // missing new label means that the stretch goes back to having none.
    const struct
    {
        double length;
        std::optional<State> newState;
        QString text;
    } cases[] = {
        {300, std::nullopt, QStringLiteral("5m returned to Unconfirmed")},
        {300, State::confirmedBreak, QStringLiteral("5m marked as Break")},
        {3900, State::passiveStudy, QStringLiteral("1h 5m marked as Studying away from computer")},
        {-60, State::confirmedBreak, QStringLiteral("0s marked as Break")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const StudyStateEdit edit {QUuid::createUuid(), QUuid::createUuid(), start,
            start.addingSeconds(c.length), State::passiveStudy, c.newState};
        EXPECT_EQ(edit.summary(), c.text);
    }
}

// ---- when a run earns a prompt -------------------------------------------------

class NoInputPromptRuleTest : public ::testing::Test
{
protected:
    std::shared_ptr<StudySession> runningSession(
        StudySessionMode mode = StudySessionMode::mixedStudy, std::optional<int> version = 3)
    {
        auto session
            = store.addSession(qmtest::SessionSpec {.start = sessionStart, .calculationVersion = version});
        // Turns the fixture's session into one still in progress, with no end date. The timer
        // value of 1000 set below is what the expected timer values at the start of a run are
        // worked out from.
        session->setEndDate(std::nullopt);
        session->setStatus(StudySessionStatus::running);
        session->setStudyModeStorage(toRawValue(mode));
        session->setTimerDuration(1000);
        store.save();
        return session;
    }

    // A run from 100 s into the session, measured on the monotonic clock;
    // the wall clock at the end is deliberately off, as after a clock change.
    std::optional<NoInputClassificationPrompt> promptForRun(
        const StudySession& session, double gap, bool passive = false, double threshold = 300)
    {
        const TrackingInstant start {sessionStart.addingSeconds(100), 5000};
        // By the wall clock each run would last 99899 seconds and pass any threshold used here.
        // The refusals of short runs therefore show that only the monotonic difference, the gap,
        // is measured.
        const TrackingInstant end {sessionStart.addingSeconds(99999), 5000 + gap};
        return noInputPrompt::promptFor(session, passive, start, end, threshold);
    }

    qmtest::StoreFixture store;
    const Date sessionStart = Date::fromReferenceSeconds(800000000);
};

TEST_F(NoInputPromptRuleTest, ARunAsLongAsTheThresholdPromptsWithTheRunsTimes)
{
    const auto session = runningSession();
    // The threshold itself is enough: 299.9 is refused and 300 is accepted, and the same holds
    // around 600.
    EXPECT_FALSE(promptForRun(*session, 299.9));
    EXPECT_FALSE(promptForRun(*session, 599.9, false, 600));
    EXPECT_TRUE(promptForRun(*session, 600, false, 600));

    const auto prompt = promptForRun(*session, 300);
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->sessionID, session->id());
    EXPECT_FALSE(prompt->id.isNull());
    EXPECT_EQ(prompt->startDate, sessionStart.addingSeconds(100));
    // The end is the wall start plus the monotonic length, 100 + 300, and not the wall time handed
    // in with the end instant.
    EXPECT_EQ(prompt->endDate, sessionStart.addingSeconds(400));
    // The timer now less the length of the run: 1000 - 300 = 700. For the run of 1500 below this
    // would be -500 and is held at 0.
    EXPECT_EQ(prompt->timerDurationAtStartDate, 700.0);
    // Asking again about the same run makes a new prompt with its own id.
    EXPECT_NE(promptForRun(*session, 300)->id, prompt->id);

    // The timer value at the start is never negative.
    EXPECT_EQ(promptForRun(*session, 1500)->timerDurationAtStartDate, 0.0);
    // An offline-book session asks too.
    EXPECT_TRUE(promptForRun(*runningSession(StudySessionMode::offlineBookStudy), 300));
}

TEST_F(NoInputPromptRuleTest, NoPromptOutsideRunningMixedOrOfflineVersionThreeSessionsOrInPassiveStudy)
{
    // 3000 seconds is ten times the threshold, so in these cases the length can't be the reason
    // for the refusal.
    EXPECT_FALSE(promptForRun(*runningSession(StudySessionMode::computerBased), 3000));
    EXPECT_FALSE(promptForRun(*runningSession(StudySessionMode::mixedStudy, 2), 3000));
    EXPECT_FALSE(promptForRun(*runningSession(StudySessionMode::mixedStudy, std::nullopt), 3000));
    EXPECT_FALSE(promptForRun(*runningSession(), 3000, true));
    EXPECT_FALSE(promptForRun(*runningSession(), -1));
    // A comparison with NaN is false, so a length that isn't a number has to end in a refusal and
    // not slip past the threshold check.
    EXPECT_FALSE(promptForRun(*runningSession(), std::numeric_limits<double>::quiet_NaN()));

    auto paused = runningSession();
    // Only the status differs from a session that would get a prompt.
    paused->setStatus(StudySessionStatus::paused);
    EXPECT_FALSE(promptForRun(*paused, 3000));
}

TEST_F(NoInputPromptRuleTest, ARunAlreadyLabelledGetsNoPromptButASupersededLabelDoesNotCount)
{
    auto session = runningSession();
    // Ends where the run begins: no overlap.
    qmtest::addLabel(session, qmtest::LabelSpec {0, 100, State::confirmedBreak});
    // Lies wholly inside the run from 100 to 500, so it would block the prompt if it had not been
    // superseded.
    const auto superseded = qmtest::addLabel(session, qmtest::LabelSpec {150, 200, State::confirmedBreak});
    superseded->setSupersededAt(sessionStart.addingSeconds(300));
    store.save();
    EXPECT_TRUE(promptForRun(*session, 400));

    // Overlaps the run of 400 seconds, which ends at 500, by one second, and that is enough to
    // refuse. The run of 398 seconds ends at 498, before the label begins, and still gets its
    // prompt.
    qmtest::addLabel(session, qmtest::LabelSpec {499, 600, State::confirmedBreak});
    store.save();
    EXPECT_FALSE(promptForRun(*session, 400));
    EXPECT_TRUE(promptForRun(*session, 398));
}

} // namespace
