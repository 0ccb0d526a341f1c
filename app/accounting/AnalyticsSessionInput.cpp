/*
 * Flattens sessions and their segments into plain value records. Both segment entry points lead to
 * activityOf(), which picks the shown name and the grouping key; they differ in where the class
 * and source come from and in whether a naming is applied. fromSnapshot() copies the session's own
 * fields and converts the segments handed to it one by one, keeping their order.
 */
#include "app/accounting/AnalyticsSessionInput.h"

#include "app/accounting/AnalyticsEligibility.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/model/ActivitySegment.h"
#include "common/values/Uuid.h"

namespace {

// The one rule for what the analytics keep of a segment's stored values,
// whether a snapshot holds them or a bulk read produced them.
AnalyticsActivityInput activityOf(const ActivitySegmentFields& segment, ActivityClassification classification,
    ActivitySourceType source, const ProgramNaming& naming = {})
{
    AnalyticsActivityInput input;
    input.startDate = segment.startDate;
    input.endDate = segment.endDate;
    input.duration = segment.duration;
    input.classification = classification;
    input.isInactive = segment.isInactive;
    input.source = source;
    // Only an application is renamed; a website segment keeps its recorded name, whatever the
    // naming answers for its bundle identifier.
    input.applicationName = source == ActivitySourceType::application
        ? naming.shownName(segment.bundleIdentifier, segment.applicationName)
        : segment.applicationName;
    input.hostname = segment.hostname;
    // The source is tested before the bundle identifier, so a website segment that also carries
    // one is still keyed by host.
    if (source == ActivitySourceType::website)
        input.privateIdentity = segment.hostname.value_or(QStringLiteral("website"));
    else if (!segment.bundleIdentifier.isEmpty())
        input.privateIdentity = naming.programOf(segment.bundleIdentifier);
    else
        input.privateIdentity = uuid::toText(segment.id);
    return input;
}

} // namespace

AnalyticsActivityInput AnalyticsActivityInput::fromSegment(const ActivitySegmentSnapshot& segment)
{
    // With the default naming, recorded names stay and each bundle identifier is its own key.
    return activityOf(segment.fields, segment.classification(), segment.activitySource());
}

AnalyticsActivityInput AnalyticsActivityInput::fromFields(
    const ActivitySegmentFields& segment, const ProgramNaming& naming)
{
    // Raw stored values are decoded here, since the bare fields lack the snapshot's accessors.
    return activityOf(segment, storedValue::classification(segment.classificationRawValue),
        storedValue::activitySource(segment.activitySourceRawValue), naming);
}

AnalyticsSessionInput AnalyticsSessionInput::fromSnapshot(
    const SessionSnapshot& session, const std::vector<ActivitySegmentSnapshot>& segments)
{
    AnalyticsSessionInput input;
    const StudySessionFields& f = session.fields;
    input.id = f.id;
    input.subject = f.subject;
    input.startDate = f.startDate;
    input.endDate = f.endDate;
    input.status = session.status();
    input.timerDuration = f.timerDuration;
    input.passiveStudyDuration = f.passiveStudyDurationStorage.value_or(0.0);
    input.confirmedBreakDuration = f.confirmedBreakDurationStorage.value_or(0.0);
    input.confirmedIntervals = session.confirmedIntervals;
    input.activities.reserve(segments.size());
    for (const auto& segment : segments)
        input.activities.push_back(AnalyticsActivityInput::fromSegment(segment));
    input.calculationVersion = session.calculationVersion();
    // Settled now because the input carries neither the timing mode nor the planned duration, so
    // it could not be worked out from the input later.
    input.hasValidTimingConfiguration
        = analytics::hasValidTimingConfiguration(session.timingMode(), f.plannedDuration);
    return input;
}
