#include "app/settings/onboarding/OnboardingRules.h"

#include "app/accounting/FocusCalculator.h"
#include "app/model/ActivitySegment.h"
#include "app/model/StudySession.h"

#include <cmath>

using namespace Qt::StringLiterals;
using AuthState = platform::NotificationAuthorizationState;
using Connection = BrowserExtensionConnectionState;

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
        return {u"Notifications blocked in System Settings"_s, u"bell.slash"_s, OnboardingTone::warning,
            C::blocked};
    case AuthState::unavailable:
        return {u"Permission unavailable"_s, u"bell.slash"_s, OnboardingTone::neutral, C::tryAgain};
    }
    return {};
}

OnboardingBrowserState onboardingBrowserState(const OnboardingBrowserInputs& inputs)
{
    using S = OnboardingBrowserState;
    if (!inputs.chromeInstalled || !inputs.hostRegistered)
        return S::setupRequired;
    switch (inputs.connection) {
    case Connection::notInstalled:
    case Connection::extensionDisabled:
        return S::setupRequired;
    case Connection::installed:
    case Connection::connecting:
        return S::connecting;
    case Connection::permissionRequired:
    case Connection::unsupportedVersion:
    case Connection::connectionProblem:
        return S::connectionProblem;
    case Connection::connected:
        if (inputs.browserTrackingPaused)
            return S::paused;
        if (inputs.activeSessionStatus == StudySessionStatus::running)
            return S::recording;
        return S::ready;
    }
    return S::setupRequired;
}

OnboardingBrowserRow onboardingBrowserRow(OnboardingBrowserState state)
{
    using S = OnboardingBrowserState;
    switch (state) {
    case S::setupRequired:
        return {u"Setup required"_s, u"exclamationmark.triangle.fill"_s, OnboardingTone::neutral,
            u"Install or enable the Vantorelle Chrome extension."_s};
    case S::connecting:
        return {u"Connecting"_s, u"arrow.triangle.2.circlepath"_s, OnboardingTone::neutral,
            u"Checking the connection to Vantorelle."_s};
    case S::ready:
        return {u"Ready"_s, u"checkmark.circle.fill"_s, OnboardingTone::success,
            u"Chrome is connected. Start a Vantorelle session to begin tracking."_s};
    case S::recording:
        return {u"Recording"_s, u"checkmark.circle.fill"_s, OnboardingTone::success,
            u"Website domains are being recorded for the active session."_s};
    case S::paused:
        return {u"Paused"_s, u"pause.circle.fill"_s, OnboardingTone::neutral,
            u"Browser tracking is paused for this session."_s};
    case S::connectionProblem:
        return {u"Connection problem"_s, u"exclamationmark.triangle.fill"_s, OnboardingTone::neutral,
            u"Vantorelle could not communicate with the Chrome extension."_s};
    }
    return {};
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

OnboardingTestResult onboardingTestResult(
    const SessionAccounting& accounting, double storedTimerDuration, std::optional<double> storedIgnored)
{
    OnboardingTestResult result;
    result.storedTimerDuration = storedTimerDuration;
    result.recorded = accounting.recordedDuration;
    if (accounting.timerDuration > 0.0) {
        const double percent
            = std::clamp(accounting.recordedDuration / accounting.timerDuration * 100.0, 0.0, 100.0);
        result.coveragePercent = int(std::round(percent)); // halves away from zero
    }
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
