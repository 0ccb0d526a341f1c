// The assistant's rules without a window: the steps' order and stored
// values, the readiness display, the Chrome row, the test result card and
// the classification candidates.
#include "app/settings/onboarding/OnboardingRules.h"

#include "app/model/ActivitySegment.h"
#include "app/model/StudySession.h"
#include "app/settings/onboarding/OnboardingStep.h"
#include "tests/support/study/StoreFixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using S = OnboardingStep;

// A step's stored number is not its place in the flow: name is stored as 8 but stands second,
// studyModes as 9 but fourth. A row is therefore checked three ways, stored number to step, step
// to position and position back to step. Renumbering or moving a step fails here, before it can
// reopen the assistant at the wrong place for somebody with a stored value.
TEST(OnboardingSteps, openAtTheStoredStepOrAtWelcome)
{
    struct Case
    {
        qint64 stored;
        S opens;
        int position;
    };
    // The numbers 0 to 9 are in use, so 10 is the nearest unknown one above and -1 the nearest
    // below. An unknown number opens welcome; it is not clamped to the nearest step.
    const Case cases[] = {
        {0, S::welcome, 0},
        {8, S::name, 1},
        {1, S::privacy, 2},
        {9, S::studyModes, 3},
        {2, S::readiness, 4},
        {3, S::browsers, 5},
        {4, S::preferences, 6},
        {5, S::testSession, 7},
        {6, S::classification, 8},
        {7, S::complete, 9},
        {10, S::welcome, 0},
        {12, S::welcome, 0},
        {-1, S::welcome, 0},
        {std::numeric_limits<qint64>::min(), S::welcome, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(onboardingSteps::opening(c.stored), c.opens);
        EXPECT_EQ(onboardingSteps::flowIndex(c.opens), c.position);
        EXPECT_EQ(onboardingSteps::atFlowIndex(c.position), c.opens);
    }
    // Moving past either end holds there.
    EXPECT_EQ(onboardingSteps::atFlowIndex(10), S::complete);
    // Positions, unlike stored numbers, are clamped: -1 gives welcome and 10 gives complete, so a
    // caller may add or subtract one without testing for the ends first.
    EXPECT_EQ(onboardingSteps::atFlowIndex(-1), S::welcome);
    EXPECT_TRUE(onboardingSteps::badgeSymbol(S::welcome).isEmpty());
    EXPECT_EQ(onboardingSteps::badgeSymbol(S::browsers), u"puzzlepiece.extension"_s);
}

// The display is a function of the permission and the stored preference together. The preference
// changes the result for authorized: when it is on nothing is left to ask, when it is off the
// choice row is still offered. For notDetermined both values give the same display.
TEST(OnboardingReadiness, eachPermissionStateHasItsBadgeAndControls)
{
    using A = platform::NotificationAuthorizationState;
    using C = OnboardingReadinessControls;
    struct Case
    {
        A state;
        bool preference;
        QString title;
        QString symbol;
        OnboardingTone tone;
        C controls;
    };
    // Denied is listed with the preference on, because a stored wish must not hide that the
    // desktop blocks the messages.
    const Case cases[] = {
        {A::notDetermined, false, u"Notifications not enabled"_s, u"bell"_s, OnboardingTone::neutral,
            C::choiceRow},
        {A::notDetermined, true, u"Notifications not enabled"_s, u"bell"_s, OnboardingTone::neutral,
            C::choiceRow},
        {A::authorized, true, u"Completion notifications enabled"_s, u"bell.badge.checkmark"_s,
            OnboardingTone::success, C::nothing},
        {A::authorized, false, u"Notifications available"_s, u"bell.badge.checkmark"_s,
            OnboardingTone::success, C::choiceRow},
        {A::denied, true, u"Notifications blocked in the desktop's settings"_s, u"bell.slash"_s,
            OnboardingTone::warning, C::blocked},
        {A::unavailable, false, u"No notification service running"_s, u"bell.slash"_s,
            OnboardingTone::neutral, C::tryAgain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // The whole display is compared as one value, so a wrong title, symbol, tone or set of
        // controls fails alike. The trace shows the title, which the two notDetermined rows share.
        EXPECT_EQ(onboardingReadinessDisplay(c.state, c.preference),
            (OnboardingReadinessDisplay {c.title, c.symbol, c.tone, c.controls}));
    }
}

TEST(OnboardingChromeRow, followsInstallationRegistrationConnectionAndSession)
{
    using B = OnboardingBrowserState;
    using E = BrowserExtensionConnectionState;
    const auto running = std::optional(StudySessionStatus::running);
    const auto paused = std::optional(StudySessionStatus::paused);
    struct Case
    {
        OnboardingBrowserInputs inputs;
        B state;
    };
    // Read down, the rows give the order of decisions: the two setup flags, then the extension's
    // state, then the tracking pause, then the session. A connection problem with tracking paused
    // stays a problem, and a pause counts only once the extension is connected. A paused session
    // gives ready, since the paused state stands for paused tracking, with or without a session.
    const Case cases[] = {
        // Not installed or not registered wins over whatever the extension says.
        {{false, true, E::connected, false, std::nullopt}, B::setupRequired},
        {{true, false, E::connected, false, running}, B::setupRequired},
        {{true, true, E::notInstalled, false, std::nullopt}, B::setupRequired},
        {{true, true, E::extensionDisabled, false, std::nullopt}, B::setupRequired},
        {{true, true, E::installed, false, std::nullopt}, B::connecting},
        {{true, true, E::connecting, false, running}, B::connecting},
        {{true, true, E::permissionRequired, false, std::nullopt}, B::connectionProblem},
        {{true, true, E::unsupportedVersion, false, std::nullopt}, B::connectionProblem},
        {{true, true, E::connectionProblem, true, running}, B::connectionProblem},
        {{true, true, E::connected, false, std::nullopt}, B::ready},
        {{true, true, E::connected, false, paused}, B::ready},
        {{true, true, E::connected, false, running}, B::recording},
        {{true, true, E::connected, true, running}, B::paused},
        {{true, true, E::connected, true, std::nullopt}, B::paused},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The rows have no name, so a failure is traced by its index from 0; trace 8 is the
        // connection problem during paused tracking.
        SCOPED_TRACE(i);
        EXPECT_EQ(onboardingBrowserState(cases[i].inputs), cases[i].state);
    }
    struct Look
    {
        B state;
        QString title;
        QString symbol;
        OnboardingTone tone;
    };
    // Ready and recording share symbol and tone, as do setup required and connection problem, so
    // the title alone tells the members of each pair apart.
    const Look looks[] = {
        {B::setupRequired, u"Setup required"_s, u"exclamationmark.triangle.fill"_s, OnboardingTone::neutral},
        {B::connecting, u"Connecting"_s, u"arrow.triangle.2.circlepath"_s, OnboardingTone::neutral},
        {B::ready, u"Ready"_s, u"checkmark.circle.fill"_s, OnboardingTone::success},
        {B::recording, u"Recording"_s, u"checkmark.circle.fill"_s, OnboardingTone::success},
        {B::paused, u"Paused"_s, u"pause.circle.fill"_s, OnboardingTone::neutral},
        {B::connectionProblem, u"Connection problem"_s, u"exclamationmark.triangle.fill"_s,
            OnboardingTone::neutral},
    };
    for (const Look& l : looks) {
        const OnboardingBrowserRow row = onboardingBrowserRow(l.state);
        EXPECT_EQ(row.badgeTitle, l.title);
        EXPECT_EQ(row.badgeSymbol, l.symbol);
        EXPECT_EQ(row.tone, l.tone);
        EXPECT_FALSE(row.detail.isEmpty());
    }
}

// Coverage is recorded over timer time, rounded to a whole percent and capped at 100: 189.2 of 200
// is 94.6 and shows 95%, 188.9 of 200 is 94.45 and shows 94%. A timer of 0 shows "Unavailable", so
// nothing is divided by it.
TEST(OnboardingTestResult, coverageAndTheOneWarningAroundTheTolerance)
{
    using W = OnboardingTestWarning;
    struct Case
    {
        const char* what;
        double timer;
        double recorded;
        double uncovered;
        std::optional<double> ignored;
        QString coverage;
        W warning;
    };
    // At most one warning is given, and uncovered time is looked at first. The app's own warning
    // comes when the ignored time reaches the recorded time less the tolerance. With 60 recorded,
    // 58.75 ignored leaves 1.25 elsewhere and still warns, while 58.7 leaves 1.3 and does not.
    // With 1 second recorded that limit is below 0, so even an absent ignored time reaches it.
    const Case cases[] = {
        {"1.2 s uncovered is within the tolerance", 60, 58.8, 1.2, 0.0, u"98%"_s, W::none},
        {"1.3 s uncovered is beyond it", 60, 58.7, 1.3, 0.0, u"98%"_s, W::activityNotRecorded},
        {"unrecorded wins over the app itself", 60, 58.7, 1.3, 58.7, u"98%"_s, W::activityNotRecorded},
        {"more recorded than the timer is 100%", 60, 61.0, 0.0, 0.0, u"100%"_s, W::none},
        {"above a half rounds up", 200, 189.2, 10.8, 0.0, u"95%"_s, W::activityNotRecorded},
        {"under a half rounds down", 200, 188.9, 11.1, 0.0, u"94%"_s, W::activityNotRecorded},
        {"no timer time", 0, 0.0, 0.0, std::nullopt, u"Unavailable"_s, W::appItselfVisible},
        {"everything ignored", 60, 60.0, 0.0, 60.0, u"100%"_s, W::appItselfVisible},
        {"ignored up to recorded less the tolerance", 60, 60.0, 0.0, 58.75, u"100%"_s, W::appItselfVisible},
        {"more than the tolerance elsewhere", 60, 60.0, 0.0, 58.7, u"100%"_s, W::none},
        {"absent ignored counts as 0", 60, 1.0, 0.0, std::nullopt, u"2%"_s, W::appItselfVisible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionAccounting accounting;
        accounting.timerDuration = c.timer;
        accounting.recordedDuration = c.recorded;
        accounting.uncoveredDuration = c.uncovered;
        // The tolerance is the real constant and not a copy, so changing it breaks the rows placed
        // closely on either side of it.
        accounting.timingTolerance = onboardingResultTolerance;
        const OnboardingTestResult result = onboardingTestResult(accounting, c.timer, c.ignored);
        EXPECT_EQ(result.coverageText(), c.coverage);
        EXPECT_EQ(result.warning, c.warning);
        // The cap applies to the percentage only: 61 seconds recorded on a 60 second timer stay 61
        // here.
        EXPECT_DOUBLE_EQ(result.recorded, c.recorded);
    }
}

// A segment is a candidate when it is unclassified and lasts longer than 0 seconds. Six are added:
// the second has no length and the third is focused, which leaves four, one more than the usual
// limit.
TEST(OnboardingCandidates, unclassifiedSegmentsWithTimeInOrderAtMostThree)
{
    qmtest::StoreFixture store;
    const auto session = qmtest::addSession(store.context(), {.start = Date(800000000), .length = 60});
    qmtest::addSegment(
        session, {.from = 0, .to = 5, .classification = "unclassified", .applicationName = u"One"_s});
    qmtest::addSegment(
        session, {.from = 5, .to = 5, .classification = "unclassified", .applicationName = u"Empty"_s});
    qmtest::addSegment(
        session, {.from = 5, .to = 10, .classification = "focused", .applicationName = u"Set"_s});
    // The classification "someday" is not a known one, yet the segment is offered, so an unknown
    // stored word has to be read as unclassified.
    qmtest::addSegment(session,
        {.from = 10,
            .to = 20,
            .classification = "someday",
            .applicationName = u""_s,
            .hostname = u"example.org"_s});
    qmtest::addSegment(session,
        {.from = 20,
            .to = 30,
            .classification = "unclassified",
            .applicationName = u""_s,
            .hostname = u""_s});
    qmtest::addSegment(
        session, {.from = 30, .to = 40, .classification = "unclassified", .applicationName = u"Four"_s});

    const auto candidates = onboardingClassificationCandidates(*session);
    ASSERT_EQ(candidates.size(), 3u);
    QStringList labels;
    for (const auto& c : candidates)
        labels << onboardingCandidateLabel(*c);
    // The three labels take different ways through the label function: an application's name, a
    // host name and a general phrase.
    EXPECT_EQ(labels, (QStringList {u"One"_s, u"example.org"_s, u"Recorded activity"_s}));
    // With the limit raised to 10 the fourth candidate appears, which shows that the limit cut it
    // before and not the filter.
    EXPECT_EQ(onboardingClassificationCandidates(*session, 10).size(), 4u);
}

// The assistant's test session is started from this request, and the view's tests count on its
// subject and on its end after 60 seconds.
TEST(OnboardingTestRequest, isTheFixedOneMinuteMixedSession)
{
    const StartSessionRequest request = onboardingTestSessionRequest();
    EXPECT_EQ(request.subject, u"Vantorelle Setup"_s);
    EXPECT_EQ(request.goal, u"Verify local activity tracking"_s);
    EXPECT_EQ(request.timingMode, SessionTimingMode::timer);
    EXPECT_EQ(request.duration, 60.0);
    EXPECT_EQ(request.studyMode, StudySessionMode::mixedStudy);
    EXPECT_FALSE(request.originatingTemplateID);
}
