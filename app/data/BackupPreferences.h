#pragma once

#include <QString>
#include <cstdint>

class PreferencesStore;

// The fourteen settings a backup carries, as the file writes them.
struct BackupPreferences
{
    QString appearance;
    double defaultDuration = 0;
    double inactivityThreshold = 0;
    std::int64_t longSleep = 0;
    bool notificationsEnabled = false;
    bool notificationsIncludeSubject = false;
    bool browserTrackingEnabled = false;
    bool hostnameTrackingEnabled = false;
    bool localPDFDetectionEnabled = false;
    bool manualPDFLabelsEnabled = false;
    bool rememberSubject = false;
    bool rememberGoal = false;
    bool rememberDuration = false;
    std::int64_t onboardingCompletedVersion = 0;

    BackupPreferences() = default;
    // The current values of the preferences object (main thread).
    explicit BackupPreferences(const PreferencesStore& preferences);

    friend bool operator==(const BackupPreferences&, const BackupPreferences&) = default;
};
