#include "app/accounting/AnalyticsSessionInput.h"

#include "app/accounting/AnalyticsEligibility.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/model/ActivitySegment.h"
#include "common/values/Uuid.h"

namespace {

// The one rule for what the analytics keep of a segment, whichever copy of
// its stored values it is read from.
template<typename Segment>
AnalyticsActivityInput activityOf(
    const Segment& segment, ActivityClassification classification, ActivitySourceType source)
{
    AnalyticsActivityInput input;
    input.startDate = segment.startDate;
    input.endDate = segment.endDate;
    input.duration = segment.duration;
    input.classification = classification;
    input.isInactive = segment.isInactive;
    input.source = source;
    input.applicationName = segment.applicationName;
    input.hostname = segment.hostname;
    if (source == ActivitySourceType::website)
        input.privateIdentity = segment.hostname.value_or(QStringLiteral("website"));
    else if (!segment.bundleIdentifier.isEmpty())
        input.privateIdentity = segment.bundleIdentifier;
    else
        input.privateIdentity = uuid::toText(segment.id);
    return input;
}

} // namespace

AnalyticsActivityInput AnalyticsActivityInput::fromSegment(const ActivitySegmentSnapshot& segment)
{
    return activityOf(segment, segment.classification(), segment.activitySource);
}

AnalyticsActivityInput AnalyticsActivityInput::fromFields(const ActivitySegmentFields& segment)
{
    return activityOf(segment, storedValue::classification(segment.classificationRawValue),
        storedValue::activitySource(segment.activitySourceRawValue));
}

AnalyticsSessionInput AnalyticsSessionInput::fromSnapshot(
    const SessionSnapshot& session, const std::vector<ActivitySegmentSnapshot>& segments)
{
    AnalyticsSessionInput input;
    input.id = session.id;
    input.subject = session.subject;
    input.startDate = session.startDate;
    input.endDate = session.endDate;
    input.status = session.status;
    input.timerDuration = session.timerDuration;
    input.passiveStudyDuration = session.storedTotals.passiveStudyDurationStorage.value_or(0.0);
    input.confirmedBreakDuration = session.storedTotals.confirmedBreakDurationStorage.value_or(0.0);
    input.confirmedIntervals = session.confirmedIntervals;
    input.activities.reserve(segments.size());
    for (const auto& segment : segments)
        input.activities.push_back(AnalyticsActivityInput::fromSegment(segment));
    input.calculationVersion = session.calculationVersion();
    input.hasValidTimingConfiguration
        = analytics::hasValidTimingConfiguration(session.timingMode, session.plannedDuration);
    return input;
}
