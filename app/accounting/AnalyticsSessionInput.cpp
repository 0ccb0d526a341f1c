#include "app/accounting/AnalyticsSessionInput.h"

#include "app/accounting/AnalyticsEligibility.h"
#include "app/accounting/SessionSnapshot.h"
#include "common/values/Uuid.h"

AnalyticsActivityInput AnalyticsActivityInput::fromSegment(const ActivitySegmentSnapshot& segment)
{
    AnalyticsActivityInput input;
    const ActivitySegmentFields& f = segment.fields;
    input.startDate = f.startDate;
    input.endDate = f.endDate;
    input.duration = f.duration;
    input.classification = segment.classification();
    input.isInactive = f.isInactive;
    input.source = segment.activitySource();
    input.applicationName = f.applicationName;
    input.hostname = f.hostname;
    if (input.source == ActivitySourceType::website)
        input.privateIdentity = f.hostname.value_or(QStringLiteral("website"));
    else if (!f.bundleIdentifier.isEmpty())
        input.privateIdentity = f.bundleIdentifier;
    else
        input.privateIdentity = uuid::toText(f.id);
    return input;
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
    input.hasValidTimingConfiguration
        = analytics::hasValidTimingConfiguration(session.timingMode(), f.plannedDuration);
    return input;
}
