/*
 * Builds one complete backup document in memory, with a single session that holds one segment, one
 * interval and one identity, plus one rule of each kind and the preferences. Each call returns a
 * fresh value, so a test can change its copy without touching another's. The fixed identifiers let
 * a test name the record it altered.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// A small valid backup document as JSON, for tests that break one thing in it.
namespace backuptest {

// Distinct in the last digit only, so that no two records share an identifier.
inline constexpr const char* sessionID = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A01";
inline constexpr const char* segmentID = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A02";
inline constexpr const char* intervalID = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A03";
inline constexpr const char* identityID = "6A1D0C52-2F0B-4B8E-9B1E-0D6C5D3E7A04";

inline nlohmann::json validDocument()
{
    using nlohmann::json;
    // The duration matches the dates: 10:00 to 10:10 is 600 seconds. Change them together, or a
    // test may break more than it means to.
    json segment
        = {{"id", segmentID}, {"startDate", "2026-01-01T10:00:00Z"}, {"endDate", "2026-01-01T10:10:00Z"},
            {"duration", 600.0}, {"applicationName", "Notes"}, {"bundleIdentifier", "com.apple.Notes"},
            {"classification", "focused"}, {"isInactive", false}, {"activitySource", "application"}};
    // Starts exactly where the segment ends, so the two touch without overlapping, and is created
    // a minute after its own end.
    json interval
        = {{"id", intervalID}, {"startDate", "2026-01-01T10:10:00Z"}, {"endDate", "2026-01-01T10:20:00Z"},
            {"state", "passiveStudy"}, {"source", "returnPrompt"}, {"createdAt", "2026-01-01T10:21:00Z"}};
    json identity = {{"id", identityID}, {"browserBundleIdentifier", "com.google.Chrome"},
        {"classification", "focused"}, {"createdAt", "2026-01-01T10:05:00Z"}};
    // 10:00 to 10:30 is 1800 seconds, the same as the planned and timer durations, and both
    // children lie inside it.
    json session = {{"id", sessionID}, {"subject", "Biology"}, {"goal", "Cells"}, {"notes", ""},
        {"plannedDuration", 1800.0}, {"startDate", "2026-01-01T10:00:00Z"},
        {"endDate", "2026-01-01T10:30:00Z"}, {"status", "completed"}, {"timerDuration", 1800.0},
        {"timingMode", "timer"}, {"confirmedNoInputIntervals", json::array({interval})},
        {"segments", json::array({segment})}, {"localPDFIdentities", json::array({identity})}};
    json preferences = {{"appearance", "system"}, {"defaultDuration", 1500.0}, {"inactivityThreshold", 90.0},
        {"longSleep", 600}, {"notificationsEnabled", true}, {"notificationsIncludeSubject", false},
        {"browserTrackingEnabled", true}, {"hostnameTrackingEnabled", true},
        {"localPDFDetectionEnabled", true}, {"manualPDFLabelsEnabled", false}, {"rememberSubject", true},
        {"rememberGoal", false}, {"rememberDuration", true}, {"onboardingCompletedVersion", 1}};
    // json::array is spelled out because a bare list of pairs would become an object. In the rule
    // lists the extra braces make one object inside the array.
    return {{"formatVersion", 2}, {"appVersion", "2.1 (214)"}, {"createdAt", "2026-01-02T08:00:00Z"},
        {"sessions", json::array({session})},
        {"applicationRules",
            json::array({{{"bundleIdentifier", "com.apple.Notes"}, {"applicationName", "Notes"},
                {"classification", "focused"}, {"updatedAt", "2026-01-01T09:00:00Z"}}})},
        {"websiteRules",
            json::array({{{"hostname", "example.org"}, {"classification", "distracting"},
                {"updatedAt", "2026-01-01T09:00:00Z"}}})},
        {"preferences", preferences}};
}

} // namespace backuptest
