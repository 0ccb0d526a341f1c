/*
 * Copies timeline activity into a stored segment through its setters. Writing an interval sets the
 * times and then hands over to the state writer, so both entry points store the activity fields
 * the same way. Neither creates a segment or saves it.
 */
#include "app/engine/recording/ActivitySegmentWriting.h"

#include "app/model/ActivitySegment.h"

#include <cmath>

namespace activitySegment {

void applyState(ActivitySegment* segment, const ActivityState& state)
{
    if (!segment)
        return;
    segment->setApplicationName(state.applicationName);
    segment->setBundleIdentifier(state.bundleIdentifier);
    segment->setClassification(state.classification);
    segment->setIsInactive(state.isInactive);
    segment->setActivitySource(state.activitySource);
    segment->setBrowserBundleIdentifier(state.browserBundleIdentifier);
    segment->setHostname(state.hostname);
    segment->setTabSessionIdentifier(state.tabSessionIdentifier);
    segment->setPdfIdentifier(state.pdfIdentifier);
    segment->setPdfDisplayLabelStorage(state.pdfDisplayLabel);
    segment->setPdfLabelSource(state.pdfLabelSource);
    segment->setBrowserFallbackReason(state.browserFallbackReason);
}

void applyInterval(ActivitySegment* segment, const FinalizedActivityInterval& interval)
{
    if (!segment)
        return;
    segment->setStartDate(interval.startDate);
    segment->setEndDate(interval.endDate);
    const double d = interval.duration;
    // The duration is taken from the interval and not derived from its dates. Not-a-number needs
    // its own test because comparing it with 0 is false; it would otherwise be stored.
    segment->setDuration(std::isnan(d) || d < 0 ? 0.0 : d);
    applyState(segment, interval.state);
}

} // namespace activitySegment
