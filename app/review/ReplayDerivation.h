#pragma once

#include "app/accounting/ProgramNaming.h"
#include "app/accounting/ReplayDisplaySegment.h"
#include "app/accounting/SessionAccounting.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/session/SessionBreakdown.h"

#include <QHash>
#include <QString>
#include <QUuid>
#include <vector>

class StudySession;

// Everything the session review shows of one session, derived once from the
// stored records whenever the session or its children change and shared by
// all sections; painting never computes. Plain data.
struct ReplayDerivation
{
    SessionSnapshot snapshot;
    // Copies of the segments in the order the session lists them.
    std::vector<ActivitySegmentSnapshot> segments;
    SessionAccounting accounting;
    SessionBreakdown breakdown {SessionAccounting {}};
    // One display state text per segment, same order as `segments`.
    std::vector<QString> states;
    // Positions in `segments` of those with a positive duration, earliest start first.
    std::vector<int> sortedSegments;
    // The grouped rows whose total is above zero, in the builder's order.
    std::vector<ReplayDisplaySegment> groupedRows;
    QHash<QUuid, int> indexByID;

    // A program recorded under several identifiers (its window's, its
    // desktop entry's) is one program under the name `naming` gives it now.
    static ReplayDerivation of(const StudySession& session, const ProgramNaming& naming = {});
    // Same, from copies (what the benchmarks and the pure tests use).
    static ReplayDerivation of(SessionSnapshot snapshot, std::vector<ActivitySegmentSnapshot> segments,
        const ProgramNaming& naming = {});

    // The state text of the segment with this id, or its fallback when the
    // session has no such segment (the empty text without a segment).
    QString stateText(const QUuid& segmentID) const;
    QString stateText(const ActivitySegmentSnapshot& segment) const;
    const ActivitySegmentSnapshot* segment(const QUuid& segmentID) const;
};

// The display states of a session's segments, one per segment in the given
// order: the texts of the effective classes the calculation gave the
// segment's time (one text, or "Mixed: " and the sorted texts), else the
// segment's own fallback. Every segment falls back under an unknown version.
std::vector<QString> replayResolvedStates(
    const SessionSnapshot& session, const std::vector<ActivitySegmentSnapshot>& segments);
