#pragma once

#include "app/accounting/ProgramNaming.h"
#include "app/accounting/ReplayDisplaySegment.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/model/StudyRecordEnums.h"

#include <QString>
#include <memory>
#include <vector>

class ActivitySegment;

// Builds the review's grouped rows from a session's segments.
namespace ReplaySegmentPresentationBuilder {

// Neighbours with the same grouping key merge when the gap between them is
// from 0 up to this many seconds; overlapping neighbours never merge.
inline constexpr double mergeGap = 1.25;

// The rows of one session's segments, given in any order, in time order.
// Segments without a positive duration appear in no row. A program's
// identifiers are one program as `naming` tells them.
std::vector<ReplayDisplaySegment> build(
    std::vector<ActivitySegmentSnapshot> segments, const ProgramNaming& naming = {});

// The same over stored segments (main thread).
std::vector<ReplayDisplaySegment> build(const std::vector<std::shared_ptr<ActivitySegment>>& segments);

// The label of one segment: the host name of a website, the label of a local
// PDF ("Local PDF" without one), else the application's name.
QString sourceLabel(const ActivitySegmentSnapshot& segment);

// "Focused", "Distracted", "Neutral", "Unclassified", "Ignored".
QString classificationLabel(ActivityClassification classification);

} // namespace ReplaySegmentPresentationBuilder
