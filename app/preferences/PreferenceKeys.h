/*
 * Fixes the texts under which the app's settings are saved, as compile-time constants that readers
 * and writers share. PreferencesStore reads and writes its settings by these keys, and its
 * resetAll walks the array at the end to remove them. A new setting therefore needs both a
 * constant and an entry in that array, with the array's size raised to match. Too many entries for
 * the size fail to compile, while too few leave an empty key at the end.
 */
#pragma once

#include <QLatin1StringView>
#include <array>

// The user-defaults keys of the preferences store.
namespace preferenceKeys {

// The text in braces is what is saved, and it need not match the constant's name:
// rememberLastDuration is saved as "session.rememberDuration". Renaming a constant changes nothing
// on disk, but a changed text makes a value saved earlier read as missing, so the setting falls
// back to its default.
inline constexpr QLatin1StringView launchAtLogin {"general.launchAtLogin"};
inline constexpr QLatin1StringView startHidden {"general.startHidden"};
inline constexpr QLatin1StringView appearance {"general.appearance"};
inline constexpr QLatin1StringView defaultDuration {"session.defaultDuration"};
inline constexpr QLatin1StringView rememberLastDuration {"session.rememberDuration"};
inline constexpr QLatin1StringView defaultSubject {"session.defaultSubject"};
inline constexpr QLatin1StringView rememberLastSubject {"session.rememberSubject"};
inline constexpr QLatin1StringView defaultGoal {"session.defaultGoal"};
inline constexpr QLatin1StringView rememberLastGoal {"session.rememberGoal"};
inline constexpr QLatin1StringView defaultStudyMode {"session.defaultStudyMode"};
inline constexpr QLatin1StringView lastTimingMode {"session.lastTimingMode"};
inline constexpr QLatin1StringView hasSeenPassiveStudyIntroduction {"session.passiveStudyIntroductionSeen"};
inline constexpr QLatin1StringView globalHotkeyEnabled {"shortcuts.globalHotkeyEnabled"};
// One key binding is split over this key and the modifiers key: setGlobalHotkey writes both, and
// the constructor validates them as a pair.
inline constexpr QLatin1StringView globalHotkeyKeyCode {"shortcuts.globalHotkeyKeyCode"};
inline constexpr QLatin1StringView globalHotkeyModifiers {"shortcuts.globalHotkeyModifiers"};
inline constexpr QLatin1StringView passiveStudyPromptThreshold {"tracking.passiveStudyPromptThreshold"};
inline constexpr QLatin1StringView inactivityThreshold {"tracking.inactivityThreshold"};
// Holds a number of seconds, which the constructor turns back into one of the long-sleep choices.
inline constexpr QLatin1StringView longSleep {"tracking.longSleep"};
inline constexpr QLatin1StringView notificationsEnabled {"notifications.enabled"};
inline constexpr QLatin1StringView notificationsIncludeSubject {"notifications.includeSubject"};
inline constexpr QLatin1StringView browserTrackingEnabled {"tracking.browser.enabled"};
inline constexpr QLatin1StringView hostnameTrackingEnabled {"tracking.hostname.enabled"};
inline constexpr QLatin1StringView localPDFDetectionEnabled {"tracking.pdf.enabled"};
inline constexpr QLatin1StringView manualPDFLabelsEnabled {"tracking.pdf.manualLabels"};
inline constexpr QLatin1StringView pauseAllBrowserTracking {"tracking.browser.paused"};
inline constexpr QLatin1StringView onboardingCompletedVersion {"onboarding.completedVersion"};
inline constexpr QLatin1StringView onboardingLastStep {"onboarding.lastStep"};
inline constexpr QLatin1StringView firstName {"personalisation.firstName"};
inline constexpr QLatin1StringView dailyStudyGoalMinutes {"personalisation.dailyStudyGoalMinutes"};
inline constexpr QLatin1StringView sessionCelebrationsEnabled {"personalisation.sessionCelebrations"};
// No property stands behind this key or the next one: shouldCelebrate and acknowledgeDailyGoal
// work on the defaults directly, so a reset clears them only by removing the keys.
inline constexpr QLatin1StringView celebratedSessionIDs {"personalisation.celebratedSessionIDs"};
inline constexpr QLatin1StringView dailyGoalAcknowledgement {"personalisation.dailyGoalAcknowledgement"};
inline constexpr QLatin1StringView insightsAIPhrasingEnabled {"insights.aiPhrasingEnabled"};
inline constexpr QLatin1StringView insightsAIProviderIdentifier {"insights.aiProviderIdentifier"};

// Folders remembered across launches, outside the preferences the store
// owns: where the save and open panels last chose a file, and the folder of
// the last export that "Last Export" opens, which a reset forgets with the
// history it came from.
inline constexpr QLatin1StringView lastChosenFolder {"files.lastFolder"};
// Neither folder key is in the array below, so PreferencesStore::resetAll leaves both in place.
inline constexpr QLatin1StringView lastExportFolder {"settings.lastExportFolder"};

// Every key the store owns, in the order resetAll removes them.
inline constexpr std::array<QLatin1StringView, 34> all {
    launchAtLogin,
    startHidden,
    appearance,
    defaultDuration,
    rememberLastDuration,
    defaultSubject,
    rememberLastSubject,
    defaultGoal,
    rememberLastGoal,
    inactivityThreshold,
    defaultStudyMode,
    lastTimingMode,
    passiveStudyPromptThreshold,
    hasSeenPassiveStudyIntroduction,
    globalHotkeyEnabled,
    globalHotkeyKeyCode,
    globalHotkeyModifiers,
    longSleep,
    notificationsEnabled,
    notificationsIncludeSubject,
    browserTrackingEnabled,
    hostnameTrackingEnabled,
    localPDFDetectionEnabled,
    manualPDFLabelsEnabled,
    pauseAllBrowserTracking,
    onboardingCompletedVersion,
    onboardingLastStep,
    firstName,
    dailyStudyGoalMinutes,
    sessionCelebrationsEnabled,
    celebratedSessionIDs,
    dailyGoalAcknowledgement,
    insightsAIPhrasingEnabled,
    insightsAIProviderIdentifier,
};

} // namespace preferenceKeys
