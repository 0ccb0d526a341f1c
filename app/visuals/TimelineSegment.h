#pragma once

#include "app/model/ActivitySegment.h"
#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <optional>

// What the attention timeline reads of one stored activity segment: its
// stored values as they are (raw texts unparsed), copied so that the
// timeline's pieces can be computed from plain data.
struct TimelineSegment
{
    QUuid id;
    Date startDate;
    Date endDate;
    double duration = 0.0;
    QString applicationName;
    QString classificationRawValue;
    bool isInactive = false;
    std::optional<QString> activitySourceRawValue;

    static TimelineSegment of(const ActivitySegmentFields& fields);
    static TimelineSegment of(const ActivitySegment& segment) { return of(segment.fields()); }

    friend bool operator==(const TimelineSegment&, const TimelineSegment&) = default;
};
