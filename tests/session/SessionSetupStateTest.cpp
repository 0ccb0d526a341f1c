/*
 * Checks the setup form's state as a plain value, with no widgets or engine involved. A test fills
 * in the fields, or has applyDuration, applyTemplate or prepareOnAppear fill them, then reads back
 * plannedDuration, canStart and startHint. Two conditions decide whether a session can start: a
 * subject that is more than blanks and, in timer mode, a readable length. The later tests cover
 * which fields a template or a fresh appearance overwrites and where focus lands afterwards.
 */
#include "app/session/SessionSetupState.h"

#include "app/templates/SessionTemplate.h"
#include "tests/templates/TemplateTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Choice = SessionSetupState::DurationChoice;
using Field = SessionSetupState::Field;

// The subject is filled in so that canStart depends on the minutes alone. The timing mode keeps
// its default, under which an unreadable length blocks the start.
SessionSetupState customState(const QString& minutes)
{
    SessionSetupState s;
    s.subject = QStringLiteral("Mathematics");
    s.durationChoice = Choice::custom;
    s.customMinutes = minutes;
    return s;
}

struct PlannedCase
{
    const char* minutes;
    // Empty means that the text must be refused; the same flag then gives the expected canStart.
    std::optional<double> seconds;
};

TEST(SessionSetupStateTest, CustomMinutesAreReadWholeAndBoundedToADay)
{
    // Minutes times 60 gives the seconds: "37.5" becomes 2250 and "1e1" is ten minutes, 600. The
    // upper bound of 1440 minutes is itself allowed, 1440.5 is not, and zero is too short. Blanks
    // around the number are refused, not trimmed, and a decimal comma is not read.
    const PlannedCase cases[] = {
        {"1440", 86400},
        {"30", 1800},
        {"0.5", 30},
        {"37.5", 2250},
        {"1e1", 600},
        {"+5", 300},
        {"1440.5", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"abc", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"", std::nullopt},
        {" 30", std::nullopt},
        {"30 ", std::nullopt},
        {"1,5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        const SessionSetupState s = customState(QString::fromLatin1(c.minutes));
        EXPECT_EQ(s.plannedDuration(), c.seconds) << c.minutes;
        EXPECT_EQ(s.canStart(), c.seconds.has_value()) << c.minutes;
        if (!c.seconds) {
            EXPECT_EQ(s.startHint(), QStringLiteral("Choose a valid duration to start.")) << c.minutes;
        }
    }
}

TEST(SessionSetupStateTest, FixedSegmentsGiveTheirSecondsWhateverTheCustomText)
{
    const std::pair<Choice, double> cases[] = {{Choice::fifteen, 900}, {Choice::twentyFive, 1500},
        {Choice::fortyFive, 2700}, {Choice::sixty, 3600}, {Choice::ninety, 5400}};
    for (const auto& [choice, seconds] : cases) {
        // The custom text is left unreadable on purpose, to show that a fixed segment does not
        // consult it.
        SessionSetupState s = customState(QStringLiteral("abc"));
        s.durationChoice = choice;
        EXPECT_EQ(s.plannedDuration(), seconds);
        EXPECT_TRUE(s.canStart());
    }
}

TEST(SessionSetupStateTest, OpenEndedHasNoPlannedLengthAndIgnoresTheCustomText)
{
    SessionSetupState s = customState(QStringLiteral("abc"));
    // Still in timer mode here, so "abc" blocks the start; the switch to open-ended below lifts
    // that without touching the text.
    EXPECT_FALSE(s.canStart());
    s.timingMode = SessionTimingMode::openEnded;
    EXPECT_EQ(s.plannedDuration(), std::nullopt);
    EXPECT_TRUE(s.canStart());
}

TEST(SessionSetupStateTest, ABlankSubjectCannotStart)
{
    for (const char* subject : {"", " ", "\n", " \t\r\n "}) {
        SessionSetupState s;
        s.subject = QString::fromLatin1(subject);
        // The remaining fields keep their defaults, which are enough to start once a subject is
        // there, as the last lines of this test show. The blank subject is therefore the sole
        // obstacle, and open-ended timing does not remove it.
        EXPECT_FALSE(s.canStart()) << subject;
        EXPECT_EQ(s.startHint(), QStringLiteral("Add a subject to start."));
        s.timingMode = SessionTimingMode::openEnded;
        EXPECT_FALSE(s.canStart());
    }
    SessionSetupState s;
    s.subject = QStringLiteral(" x ");
    EXPECT_TRUE(s.canStart());
}

struct ApplyCase
{
    double seconds;
    Choice choice;
    const char* minutes;
};

TEST(SessionSetupStateTest, ApplyDurationPicksTheExactSegmentAndAlwaysRewritesTheMinutes)
{
    // Only an exact match selects a segment. 1800 s has none, so it becomes custom "30". 1500.5 s
    // is 25.008 minutes: it rounds to "25.0" but stays custom, while 1500 gives plain "25". 100 s
    // is 1.67 minutes and shows as "1.7".
    const ApplyCase cases[] = {
        {1500, Choice::twentyFive, "25"},
        {900, Choice::fifteen, "15"},
        {5400, Choice::ninety, "90"},
        {1800, Choice::custom, "30"},
        {2250, Choice::custom, "37.5"},
        {100, Choice::custom, "1.7"},
        {86400, Choice::custom, "1440"},
        {1500.5, Choice::custom, "25.0"},
    };
    for (const auto& c : cases) {
        SessionSetupState s;
        // Set beforehand to show that applying a length leaves the timing mode alone.
        s.timingMode = SessionTimingMode::openEnded;
        s.applyDuration(c.seconds);
        EXPECT_EQ(s.durationChoice, c.choice) << c.seconds;
        EXPECT_EQ(s.customMinutes, QString::fromLatin1(c.minutes)) << c.seconds;
        EXPECT_EQ(s.timingMode, SessionTimingMode::openEnded);
    }
    // 100 s is shown as 1.7 minutes, which reads back as 102 s.
    SessionSetupState s = customState(QString());
    s.applyDuration(100);
    EXPECT_EQ(s.plannedDuration(), 102);
}

TEST(SessionSetupStateTest, ApplyingATemplateFillsEverythingAndMovesFocus)
{
    SessionTemplate t = templatetest::makeTemplate(QStringLiteral("Reading & notes"));
    t.subject = QStringLiteral("Biology");
    t.duration = 2700;
    t.setTimingMode(SessionTimingMode::openEnded);
    SessionSetupState s;
    s.subject = QStringLiteral("typed");
    s.goal = QStringLiteral("typed goal");
    // The template has no default goal, so the typed goal is cleared and focus goes to that gap.
    // Once the template brings a goal, further down, focus goes to the subject instead.
    s.applyTemplate(t);
    EXPECT_EQ(s.selectedTemplateID, t.id);
    EXPECT_EQ(s.selectedTemplateName, QStringLiteral("Reading & notes"));
    EXPECT_EQ(s.subject, QStringLiteral("Biology"));
    EXPECT_EQ(s.goal, QString());
    EXPECT_EQ(s.timingMode, SessionTimingMode::openEnded);
    // Behind the open end the stored length is ready for the timer.
    EXPECT_EQ(s.durationChoice, Choice::fortyFive);
    EXPECT_EQ(s.focusedField, Field::goal);

    t.defaultGoal = QStringLiteral("Chapter 4");
    t.timingModeStorage = QStringLiteral("timer");
    s.applyTemplate(t);
    EXPECT_EQ(s.timingMode, SessionTimingMode::timer);
    EXPECT_EQ(s.focusedField, Field::subject);
    // The stored spelling has to match exactly; this variant counts as timer, not as open-ended.
    t.timingModeStorage = QStringLiteral("Open_Ended");
    s.applyTemplate(t);
    EXPECT_EQ(s.timingMode, SessionTimingMode::timer);
}

TEST(SessionSetupStateTest, AppearingOverwritesTheFieldsButKeepsTheTemplate)
{
    SessionSetupState s;
    s.applyTemplate(templatetest::makeTemplate(QStringLiteral("Reading")));
    // Cleared so that a focus seen afterwards can only have been set by prepareOnAppear.
    s.focusedField.reset();
    s.subject = QStringLiteral("typed");
    s.prepareOnAppear(QString(), QString(), 1500, SessionTimingMode::timer);
    EXPECT_EQ(s.subject, QString());
    EXPECT_EQ(s.durationChoice, Choice::twentyFive);
    EXPECT_EQ(s.focusedField, Field::subject);
    EXPECT_EQ(s.selectedTemplateName, QStringLiteral("Reading"));

    s.focusedField.reset();
    s.prepareOnAppear(QStringLiteral(" "), QStringLiteral("Goal"), 5400, SessionTimingMode::openEnded);
    EXPECT_EQ(s.subject, QStringLiteral(" "));
    EXPECT_EQ(s.goal, QStringLiteral("Goal"));
    EXPECT_EQ(s.durationChoice, Choice::ninety);
    EXPECT_EQ(s.timingMode, SessionTimingMode::openEnded);
    // A subject of a blank is not empty: focus stays where it was.
    EXPECT_EQ(s.focusedField, std::nullopt);
}

TEST(SessionSetupStateTest, RecentSettingsNeedARememberedValue)
{
    // The test here is for an empty string, not a blank one: " " counts as a remembered subject
    // although canStart would refuse it.
    EXPECT_FALSE(hasRecentSettings(QString(), QString(), false));
    EXPECT_TRUE(hasRecentSettings(QString(), QString(), true));
    EXPECT_TRUE(hasRecentSettings(QStringLiteral(" "), QString(), false));
    EXPECT_TRUE(hasRecentSettings(QString(), QStringLiteral("Goal"), false));
}

TEST(SessionSetupStateTest, SegmentTitlesAndRawValues)
{
    QStringList titles;
    // The order of the cases is the order of the segments, so "25m" has index 1 and "Custom" index
    // 5.
    for (const Choice c : allCases<Choice>())
        titles << SessionSetupState::segmentTitle(c);
    EXPECT_EQ(titles, (QStringList {u"15m"_qs, u"25m"_qs, u"45m"_qs, u"60m"_qs, u"90m"_qs, u"Custom"_qs}));
    EXPECT_EQ(toRawValue(Choice::twentyFive), QStringLiteral("twentyFive"));
    EXPECT_EQ(fromRawValue<Choice>(u"custom"), Choice::custom);
}

} // namespace
