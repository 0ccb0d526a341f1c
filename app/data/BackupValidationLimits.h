#pragma once

#include "common/values/Date.h"

#include <cstdint>

// What a backup file may contain and how far its times may stray. Every
// caller uses the one shared instance; the validator takes the limits as a
// parameter so that tests can pass others.
struct BackupValidationLimits
{
    std::int64_t maximumSessions = 10000;
    std::int64_t maximumSegments = 250000;
    std::int64_t maximumSegmentsPerSession = 50000;
    std::int64_t maximumConfirmations = 100000;
    std::int64_t maximumConfirmationsPerSession = 25000;
    std::int64_t maximumPDFIdentities = 100000;
    std::int64_t maximumPDFIdentitiesPerSession = 10000;
    std::int64_t maximumApplicationRules = 10000;
    std::int64_t maximumWebsiteRules = 100000;
    std::int64_t maximumTotalRecords = 500000;
    std::int64_t maximumAppVersionBytes = 256;
    std::int64_t maximumSubjectBytes = 16384;
    std::int64_t maximumGoalBytes = 65536;
    std::int64_t maximumNotesBytes = 524288;
    std::int64_t maximumApplicationNameBytes = 4096;
    std::int64_t maximumIdentifierBytes = 4096;
    std::int64_t maximumPDFLabelBytes = 16384;
    // 1900-01-01 and 2200-01-01, 00:00:00 UTC, both inclusive.
    Date earliestDate = Date::fromUnixSeconds(-2208988800.0);
    Date latestDate = Date::fromUnixSeconds(7258118400.0);
    double maximumPlannedDuration = 86400;
    double maximumSessionDuration = 31622400;
    double endpointDurationTolerance = 1.25;
    double intervalTolerance = 0.01;

    static const BackupValidationLimits& defaultLimits()
    {
        static const BackupValidationLimits limits;
        return limits;
    }
};

// The read cap every caller of the backup reader passes: 128 MiB.
inline constexpr std::int64_t backupReadCap = 134217728;
