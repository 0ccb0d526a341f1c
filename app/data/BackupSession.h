#pragma once

#include "app/data/BackupConfirmedInterval.h"
#include "app/data/BackupPDFIdentity.h"
#include "app/data/BackupSegment.h"
#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

// A study session with its records as a backup file holds it. The children
// are nested, so they carry no link back; the totals are not part of it.
struct BackupSession
{
    QUuid id;
    QString subject;
    QString goal;
    QString notes;
    double plannedDuration = 0;
    Date startDate;
    std::optional<Date> endDate;
    QString status;
    double timerDuration = 0;
    std::optional<std::int64_t> calculationVersion;
    std::optional<QString> studyMode;
    std::optional<std::int64_t> schemaVersion;
    std::optional<QString> timingMode;
    // Absent only when read from a file that left the key out.
    std::optional<std::vector<BackupConfirmedInterval>> confirmedNoInputIntervals;
    std::vector<BackupSegment> segments;
    std::vector<BackupPDFIdentity> localPDFIdentities;

    friend bool operator==(const BackupSession&, const BackupSession&) = default;
};
