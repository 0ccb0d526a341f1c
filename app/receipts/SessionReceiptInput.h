#pragma once

#include "app/accounting/ReceiptActivitySample.h"
#include "app/accounting/TrackingCalculationVersion.h"
#include "app/model/ConfirmedStudyInterval.h"
#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

class StudySession;

// A copy of one stored session, taken on the main thread, that receipts are
// built from. Subject and goal are as stored, not yet normalised.
struct SessionReceiptInput
{
    QUuid id;
    QString subject;
    QString goal;
    Date startDate;
    std::optional<Date> endDate;
    StudySessionStatus status = StudySessionStatus::interrupted;
    double timerDuration = 0.0;
    // One per activity segment, in the order the session lists them.
    std::vector<ReceiptActivitySample> samples;
    // Absent for a newer or unsupported calculation method.
    std::optional<TrackingCalculationVersion> calculationVersion;
    // The session's active no-input labels, normalised.
    std::vector<ConfirmedStudyInterval> confirmedIntervals;

    friend bool operator==(const SessionReceiptInput&, const SessionReceiptInput&) = default;

    // Main thread: reads the stored session and each of its segments.
    static SessionReceiptInput fromSession(const StudySession& session);
};
