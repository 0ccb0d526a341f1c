#include "app/visuals/TimelineSegment.h"

TimelineSegment TimelineSegment::of(const ActivitySegmentFields& fields)
{
    return TimelineSegment {fields.id, fields.startDate, fields.endDate, fields.duration,
        fields.applicationName, fields.classificationRawValue, fields.isInactive,
        fields.activitySourceRawValue};
}
