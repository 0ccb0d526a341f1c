#pragma once

#include "app/accounting/ReceiptActivitySample.h"

#include <QHash>
#include <vector>

class ActivitySegment;
class StudySession;

// The accounting inputs of the active session, kept in memory between ticks.
// The running session's totals are recomputed every second all day; copying
// each of its (thousands of) segment records into samples every time would
// cost more than the calculation. This keeps one sample per segment, in the
// order the session's segment list gives them, and re-reads only the
// segments whose stored fields were written since the last recalculation.
// The figures are exactly those FocusCalculator computes from the stored
// session.
//
// It is told of every segment write (the context's change signal) and of
// rollbacks; a segment list that no longer starts with the kept segments
// (one removed, reordered or reloaded) is read again in full.
class RunningSessionAccounting
{
public:
    // Forgets everything (the session ended or another one started).
    void reset();
    // A stored field of this segment was written.
    void segmentChanged(const ActivitySegment* segment);
    // Any segment may have changed (the context rolled back).
    void invalidate() { m_valid = false; }

    // Rewrites the session's stored totals and score from its activity, as
    // FocusCalculator::recalculateTotals does.
    void recalculateTotals(StudySession& session);

    // How often the samples were read again in full (for tests).
    int fullReadCount() const { return m_fullReads; }

private:
    void bringUpToDate(const StudySession& session);
    void readAll(const StudySession& session);

    const StudySession* m_session = nullptr;
    std::vector<const ActivitySegment*> m_segments;
    std::vector<ReceiptActivitySample> m_samples;
    QHash<const ActivitySegment*, qsizetype> m_index;
    // Positions written since the last recalculation.
    std::vector<qsizetype> m_changed;
    bool m_valid = false;
    int m_fullReads = 0;
};
