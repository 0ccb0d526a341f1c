/*
 * Plain value record for one segment of a BackupSession. Enumerated values stay as text, so
 * BackupValidation.cpp can judge them after reading.
 */
#pragma once

#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <optional>

// An activity segment as a backup file holds it.
struct BackupSegment
{
    QUuid id;
    Date startDate;
    Date endDate;
    // Stored beside the two dates; validation demands that it match their span within
    // endpointDurationTolerance.
    double duration = 0;
    QString applicationName;
    QString bundleIdentifier;
    QString classification;
    bool isInactive = false;
    std::optional<QString> activitySource;
    std::optional<QString> browserBundleIdentifier;
    std::optional<QString> hostname;
    std::optional<QUuid> tabSessionIdentifier;
    std::optional<QUuid> pdfIdentifier;
    std::optional<QString> pdfDisplayLabel;
    std::optional<QString> pdfLabelSource;
    std::optional<QString> browserFallbackReason;

    friend bool operator==(const BackupSegment&, const BackupSegment&) = default;
};
