#pragma once

#include "app/accounting/SessionAccounting.h"
#include "app/browser/BrowserExtensionStatus.h"
#include "app/engine/lifecycle/StartSessionRequest.h"
#include "app/model/StudyRecordEnums.h"
#include "app/platform/interfaces/NotificationPosting.h"
#include "app/settings/BrowsersSettingsRow.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class ActivitySegment;
class StudySession;

// The tones the assistant's badges take (a subset of the design kit's).
enum class OnboardingTone { neutral, success, warning };

// ---- the readiness step -------------------------------------------------------

// What sits under the readiness badge.
enum class OnboardingReadinessControls { choiceRow, nothing, blocked, tryAgain };

struct OnboardingReadinessDisplay
{
    QString badgeTitle;
    QString badgeSymbol;
    OnboardingTone tone = OnboardingTone::neutral;
    OnboardingReadinessControls controls = OnboardingReadinessControls::nothing;

    friend bool operator==(const OnboardingReadinessDisplay&, const OnboardingReadinessDisplay&) = default;
};

OnboardingReadinessDisplay onboardingReadinessDisplay(
    platform::NotificationAuthorizationState state, bool notificationsEnabled);

// ---- the browsers step ----------------------------------------------------------

// The Chrome row's state: worked out on every redraw, never stored.
// The settings' Browsers row's states: the assistant shows the same row.
using OnboardingBrowserState = BrowsersRowState;

struct OnboardingBrowserInputs
{
    bool chromeInstalled = false;
    bool hostRegistered = false;
    BrowserExtensionConnectionState connection = BrowserExtensionConnectionState::notInstalled;
    bool browserTrackingPaused = false;
    // The active session's status; none without an active session.
    std::optional<StudySessionStatus> activeSessionStatus;
};

OnboardingBrowserState onboardingBrowserState(const OnboardingBrowserInputs& inputs);

struct OnboardingBrowserRow
{
    QString badgeTitle;
    QString badgeSymbol;
    OnboardingTone tone = OnboardingTone::neutral;
    QString detail;
};

OnboardingBrowserRow onboardingBrowserRow(OnboardingBrowserState state);

// ---- the test session -------------------------------------------------------------

// The session the assistant starts: "Vantorelle Setup", a 60-second timer,
// mixed study, no template.
StartSessionRequest onboardingTestSessionRequest();

// The tolerance the result card reads the accounting with.
inline constexpr double onboardingResultTolerance = 1.25;

enum class OnboardingTestWarning { none, activityNotRecorded, appItselfVisible };

struct OnboardingTestResult
{
    // The session's stored timer value.
    double storedTimerDuration = 0.0;
    // Recorded over the timer, as a whole percentage; none without timer time.
    std::optional<int> coveragePercent;
    double recorded = 0.0;
    OnboardingTestWarning warning = OnboardingTestWarning::none;

    // "98%", or "Unavailable".
    QString coverageText() const;

    friend bool operator==(const OnboardingTestResult&, const OnboardingTestResult&) = default;
};

OnboardingTestResult onboardingTestResult(
    const SessionAccounting& accounting, double storedTimerDuration, std::optional<double> storedIgnored);
// The same for a finished stored session, accounted with the card's tolerance.
OnboardingTestResult onboardingTestResult(const StudySession& session);

// ---- the classification step ---------------------------------------------------------

inline constexpr std::size_t onboardingCandidateLimit = 3;

// The session's segments longer than 0 whose classification is unclassified
// (an unknown stored value counts), in the relationship's order, at most `limit`.
std::vector<std::shared_ptr<ActivitySegment>> onboardingClassificationCandidates(
    const StudySession& session, std::size_t limit = onboardingCandidateLimit);
// The application name, else the host name, else "Recorded activity".
QString onboardingCandidateLabel(const ActivitySegment& segment);
// The legend's description of a classification ("On task.", …); empty for ignored.
QString onboardingLegendDescription(ActivityClassification classification);
