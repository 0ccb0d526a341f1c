#pragma once

#include "app/data/ExportSegment.h"
#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

class StudySession;
struct ActivitySegmentFields;

// One study session as an export file carries it: the record's values with
// the export's fallbacks, and the totals, score, longest focus block and
// interruptions of the session's one metrics record, so an export shows the
// numbers the receipts and the review show.
struct ExportSession
{
    QUuid id;
    QString subject;
    QString goal;
    QString notes;
    std::optional<double> plannedDuration;
    Date startDate;
    std::optional<Date> endDate;
    QString status;
    double timerDuration = 0;
    double focusedDuration = 0;
    double distractedDuration = 0;
    double neutralDuration = 0;
    double unclassifiedDuration = 0;
    double ignoredDuration = 0;
    double inactiveDuration = 0;
    QString studyMode;
    double passiveStudyDuration = 0;
    double confirmedBreakDuration = 0;
    QString timingMode;
    double totalConfirmedStudyDuration = 0;
    std::optional<double> focusScore;
    double longestFocusBlock = 0;
    std::int64_t meaningfulInterruptions = 0;
    // Earliest start first.
    std::vector<ExportSegment> segments;

    friend bool operator==(const ExportSession&, const ExportSession&) = default;

    // Main thread: reads the record, its segments and its no-input labels.
    static ExportSession fromSession(const StudySession& session, bool filenameLabelsEnabled);
    // The same from the values of the session's segments as the store's bulk
    // reader gives them (in the order of the session's list). With
    // `withSegments` false the segment list stays empty; the metrics still
    // come from every segment.
    static ExportSession fromValues(const StudySession& session,
        const std::vector<ActivitySegmentFields>& segments, bool filenameLabelsEnabled,
        bool withSegments = true);
};
