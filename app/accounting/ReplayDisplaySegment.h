#pragma once

#include "app/accounting/SessionSnapshot.h"
#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

// One row of the session review's grouped activity: neighbouring segments
// that describe the same activity, merged. The row holds copies of its
// segments; the review finds the stored records again by their ids.
struct ReplayDisplaySegment
{
    QUuid id; // the first (earliest-starting) segment's id
    std::vector<ActivitySegmentSnapshot> rawSegments; // in start order, never empty
    std::vector<ReplayDisplaySegment> children; // the builder leaves this empty
    std::vector<ActivitySegmentSnapshot> directSegments; // the same segments as rawSegments

    friend bool operator==(const ReplayDisplaySegment&, const ReplayDisplaySegment&) = default;

    Date startDate() const; // earliest start of the raw segments
    Date endDate() const; // latest end of the raw segments
    // Sum of the raw segments' durations, each sanitised first.
    double totalDuration() const;
    // The source label of the first raw segment.
    QString displayTitle() const;
    // The segment whose icon the row shows.
    const ActivitySegmentSnapshot& representativeSegment() const;
    // The row's classification; absent when its raw value names none.
    std::optional<ActivityClassification> dominantClassification() const;
    // "Unconfirmed" for time without input, else the classification's label.
    QString classificationSummary() const;
};
