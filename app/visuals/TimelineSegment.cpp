/*
 * Copies a stored segment's fields into a plain value, replacing only the application name by its
 * display form.
 */
#include "app/visuals/TimelineSegment.h"

#include "app/model/SleepActivity.h"

TimelineSegment TimelineSegment::of(const ActivitySegmentFields& fields)
{
    // Initialised by position, so this order must follow the member order of TimelineSegment.
    return TimelineSegment {fields.id, fields.startDate, fields.endDate, fields.duration,
        sleepActivity::displayedApplicationName(fields.bundleIdentifier, fields.applicationName),
        fields.classificationRawValue, fields.isInactive, fields.activitySourceRawValue};
}
