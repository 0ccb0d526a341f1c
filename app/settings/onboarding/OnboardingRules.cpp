/*
 * Turns platform, session and accounting values into what the setup assistant displays: badges,
 * texts, a result with at most one warning, and a short list of activities to classify. The
 * functions keep no state between calls, so each answer depends on the arguments alone. The
 * browser functions go through the settings row's own rules, so a change there shows up here too.
 * For the test session, the stored record is first accounted, and that accounting is then reduced
 * to a percentage and a warning.
 */
#include "app/settings/onboarding/OnboardingRules.h"

#include "app/accounting/FocusCalculator.h"
#include "app/model/ActivitySegment.h"
#include "app/model/StudySession.h"

#include <cmath>

using namespace Qt::StringLiterals;
using AuthState = platform::NotificationAuthorizationState;

// Only the authorized state looks at `notificationsEnabled`; in the others the system's answer
// alone decides the badge and its controls.
OnboardingReadinessDisplay onboardingReadinessDisplay(AuthState state, bool notificationsEnabled)
{
    using C = OnboardingReadinessControls;
    switch (state) {
    case AuthState::notDetermined:
        return {u"Notifications not enabled"_s, u"bell"_s, OnboardingTone::neutral, C::choiceRow};
    case AuthState::authorized:
        if (notificationsEnabled)
            return {u"Completion notifications enabled"_s, u"bell.badge.checkmark"_s, OnboardingTone::success,
                C::nothing};
        return {
            u"Notifications available"_s, u"bell.badge.checkmark"_s, OnboardingTone::success, C::choiceRow};
    case AuthState::denied:
        return {u"Notifications blocked in the desktop's settings"_s, u"bell.slash"_s,
            OnboardingTone::warning, C::blocked};
    case AuthState::unavailable:
        // No notification service answers on the bus: there is no permission
        // to ask for, only a service that may start later.
        return {u"No notification service running"_s, u"bell.slash"_s, OnboardingTone::neutral, C::tryAgain};
    }
    // Reached only by a value outside the enumerators; it yields an empty neutral badge with no
    // controls.
    return {};
}

// An absent session status compares unequal to running, so no session and a paused one both count
// as not recording.
OnboardingBrowserState onboardingBrowserState(const OnboardingBrowserInputs& inputs)
{
    // As the settings' row, where only a running session counts as recording.
    return browsersRow::state(inputs.chromeInstalled, inputs.hostRegistered, inputs.connection,
        inputs.browserTrackingPaused, inputs.activeSessionStatus == StudySessionStatus::running);
}

OnboardingBrowserRow onboardingBrowserRow(OnboardingBrowserState state)
{
    // The settings row's words and symbols; the assistant marks only a
    // working connection, the rest stays neutral.
    const auto row = browsersRow::presentation(state);
    return {row.title, row.systemImage,
        row.tone == BrowsersRowTone::success ? OnboardingTone::success : OnboardingTone::neutral,
        row.sentence};
}

StartSessionRequest onboardingTestSessionRequest()
{
    return StartSessionRequest {
        .subject = u"Vantorelle Setup"_s,
        .goal = u"Verify local activity tracking"_s,
        .timingMode = SessionTimingMode::timer,
        .duration = 60.0,
        .studyMode = StudySessionMode::mixedStudy,
        .originatingTemplateID = std::nullopt,
    };
}

QString OnboardingTestResult::coverageText() const
{
    return coveragePercent ? QString::number(*coveragePercent) + u'%' : u"Unavailable"_s;
}

// The percentage divides by the accounting's timer; `storedTimerDuration` is only passed through
// for display.
OnboardingTestResult onboardingTestResult(
    const SessionAccounting& accounting, double storedTimerDuration, std::optional<double> storedIgnored)
{
    OnboardingTestResult result;
    result.storedTimerDuration = storedTimerDuration;
    result.recorded = accounting.recordedDuration;
    // Without timer time the percentage stays unset, which avoids a division by zero and reads as
    // "Unavailable". With 59 recorded of 60 the result is 98; 61 of 60 is clamped to 100.
    if (accounting.timerDuration > 0.0) {
        const double percent
            = std::clamp(accounting.recordedDuration / accounting.timerDuration * 100.0, 0.0, 100.0);
        result.coveragePercent = int(std::round(percent)); // halves away from zero
    }
    // The order matters: uncovered time beyond the tolerance hides the second warning. That one
    // means nearly all recorded time was ignored: with tolerance 1.25, 60 recorded and 59 ignored
    // give 58.75 <= 59 and warn, while 50 ignored does not. Missing ignored time counts as 0.
    if (accounting.uncoveredDuration > accounting.timingTolerance)
        result.warning = OnboardingTestWarning::activityNotRecorded;
    else if (accounting.recordedDuration - accounting.timingTolerance <= storedIgnored.value_or(0.0))
        result.warning = OnboardingTestWarning::appItselfVisible;
    return result;
}

OnboardingTestResult onboardingTestResult(const StudySession& session)
{
    return onboardingTestResult(FocusCalculator::accounting(session, onboardingResultTolerance),
        session.timerDuration(), session.ignoredDurationStorage());
}

std::vector<std::shared_ptr<ActivitySegment>> onboardingClassificationCandidates(
    const StudySession& session, std::size_t limit)
{
    std::vector<std::shared_ptr<ActivitySegment>> candidates;
    for (const auto& segment : session.segments()) {
        // Tested before adding, so a limit of 0 gives an empty list.
        if (candidates.size() >= limit)
            break;
        if (segment->duration() > 0.0 && segment->classification() == ActivityClassification::unclassified)
            candidates.push_back(segment);
    }
    return candidates;
}

QString onboardingCandidateLabel(const ActivitySegment& segment)
{
    if (!segment.applicationName().isEmpty())
        return segment.applicationName();
    // The host name is optional and may also be empty; both cases fall through to the generic
    // label.
    if (segment.hostname() && !segment.hostname()->isEmpty())
        return *segment.hostname();
    return u"Recorded activity"_s;
}

QString onboardingLegendDescription(ActivityClassification classification)
{
    switch (classification) {
    case ActivityClassification::focused:
        return u"On task."_s;
    case ActivityClassification::distracting:
        return u"Off task."_s;
    case ActivityClassification::neutral:
        return u"Neither."_s;
    case ActivityClassification::unclassified:
        return u"Not decided yet."_s;
    case ActivityClassification::ignored:
        return {};
    }
    return {};
}
