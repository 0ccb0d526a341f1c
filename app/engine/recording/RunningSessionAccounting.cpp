/*
 * Keeps one accounting sample per segment and hands the list to FocusCalculator on each
 * recalculation. Change signals only queue positions; the samples are refreshed when totals are
 * next asked for. Segments are tracked by address, and position i means the same segment in the
 * session's list, the kept pointers, the samples and the index.
 */
#include "app/engine/recording/RunningSessionAccounting.h"

#include "app/accounting/FocusCalculator.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/model/ActivitySegment.h"
#include "app/model/StudySession.h"

// The full-read counter is left alone, so it counts across sessions.
void RunningSessionAccounting::reset()
{
    m_session = nullptr;
    m_segments.clear();
    m_samples.clear();
    m_index.clear();
    m_changed.clear();
    m_valid = false;
}

void RunningSessionAccounting::segmentChanged(const ActivitySegment* segment)
{
    // While invalid, the next recalculation reads everything anyway, so queuing positions would
    // gain nothing.
    if (!m_valid)
        return;
    const auto it = m_index.constFind(segment);
    // A segment written twice is queued twice; it is then merely sampled again with the same
    // result.
    if (it != m_index.constEnd())
        m_changed.push_back(*it);
    // A segment not kept yet is either new (picked up from the list) or
    // another session's.
}

void RunningSessionAccounting::readAll(const StudySession& session)
{
    ++m_fullReads;
    m_session = &session;
    const auto& segments = session.segments();
    m_segments.clear();
    m_samples.clear();
    m_index.clear();
    m_changed.clear();
    m_segments.reserve(segments.size());
    m_samples.reserve(segments.size());
    m_index.reserve(qsizetype(segments.size()));
    for (const auto& segment : segments) {
        // The index takes the size before the push, which is the position the segment is about to
        // get.
        m_index.insert(segment.get(), qsizetype(m_segments.size()));
        m_segments.push_back(segment.get());
        m_samples.push_back(SessionSnapshot::sampleOf(*segment));
    }
    m_valid = true;
}

void RunningSessionAccounting::bringUpToDate(const StudySession& session)
{
    const auto& segments = session.segments();
    // Compares addresses only. Kept A, B, C against a list A, C, B fails at the second entry and
    // forces a full read, while A, B, C, D keeps the samples and adds one.
    bool prefixHolds = m_valid && m_session == &session && segments.size() >= m_segments.size();
    for (std::size_t i = 0; prefixHolds && i < m_segments.size(); ++i)
        prefixHolds = segments[i].get() == m_segments[i];
    if (!prefixHolds) {
        readAll(session);
        return;
    }
    // Queued positions are valid in the session's list only because the prefix check above has
    // passed.
    for (const qsizetype i : m_changed)
        m_samples[std::size_t(i)] = SessionSnapshot::sampleOf(*segments[std::size_t(i)]);
    m_changed.clear();
    // Segments added since: appended to the list in insertion order.
    for (std::size_t i = m_segments.size(); i < segments.size(); ++i) {
        m_index.insert(segments[i].get(), qsizetype(i));
        m_segments.push_back(segments[i].get());
        m_samples.push_back(SessionSnapshot::sampleOf(*segments[i]));
    }
}

void RunningSessionAccounting::recalculateTotals(StudySession& session)
{
    bringUpToDate(session);
    FocusCalculator::recalculateTotals(session, m_samples);
}
