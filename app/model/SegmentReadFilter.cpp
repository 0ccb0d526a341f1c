/*
 * Tests a segment's values against the filter and names the stored fields that test reads; a
 * condition added to matches() needs its field in fieldNames() too.
 */
#include "app/model/SegmentReadFilter.h"

#include "app/model/ActivitySegment.h"

bool SegmentReadFilter::matches(const ActivitySegmentFields& segment) const
{
    if (withInputOnly && segment.isInactive)
        return false;
    return !classification || storedValue::classification(segment.classificationRawValue) == *classification;
}

QStringList SegmentReadFilter::fieldNames() const
{
    QStringList names;
    if (withInputOnly)
        names << QStringLiteral("isInactive");
    if (classification)
        names << QStringLiteral("classificationRawValue");
    return names;
}
