/*
 * Keeps the shown week, the snapshots behind it and the analytics of that week and the one before
 * in step. Loading reads both weeks afresh, while moving changes the week and lets the
 * recomputation fetch what is not held yet. Both paths end in recompute(), which first extends the
 * snapshots, then calculates the two weeks side by side, stores both results and only then
 * signals. The covered span must change together with the snapshots, since it decides what is read
 * next.
 */
#include "app/insights/WeeklyAnalyticsViewModel.h"

#include "app/insights/AnalyticsCalculator.h"
#include "app/insights/AnalyticsSessionSource.h"

#include <future>

// The week is computed from m_calendar because the parameter has been moved from by then; this
// relies on m_calendar being declared before m_week.
WeeklyAnalyticsViewModel::WeeklyAnalyticsViewModel(std::shared_ptr<AnalyticsSessionSource> source,
    Date referenceDate, AnalyticsCalendar calendar, const WallClockProviding& clock, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_calendar(std::move(calendar))
    , m_clock(clock)
    , m_week(AnalyticsWeek::containing(referenceDate, m_calendar))
{ }

WeeklyAnalyticsViewModel::~WeeklyAnalyticsViewModel() = default;

std::optional<WeeklyComparison> WeeklyAnalyticsViewModel::comparison() const
{
    if (!m_selected || !m_previous || m_previous->completedSessionCount <= 0)
        return std::nullopt;
    return WeeklyComparison::between(*m_selected, *m_previous);
}

bool WeeklyAnalyticsViewModel::canGoNext() const
{
    return m_week.start < AnalyticsWeek::containing(m_clock.now(), m_calendar).start;
}

AnalyticsWeek WeeklyAnalyticsViewModel::previousWeek() const
{
    // When the calendar cannot step back, the shown week stands in as its own predecessor.
    const Date reference = m_calendar.addingWeeks(m_week.start, -1).value_or(m_week.start);
    return AnalyticsWeek::containing(reference, m_calendar);
}

void WeeklyAnalyticsViewModel::load()
{
    const AnalyticsWeek before = previousWeek();
    const Date from = std::min(before.start, m_week.start);
    // A failed read leaves the old snapshots and their span untouched. A successful one narrows
    // the span to these two weeks, so weeks visited earlier are read again when needed.
    if (auto fresh = read(from, m_week.end)) {
        m_inputs = std::move(*fresh);
        m_covered = AnalyticsWeek {from, m_week.end};
    }
    recompute();
}

void WeeklyAnalyticsViewModel::moveWeek(int weeks)
{
    if (weeks >= 0 && !canGoNext())
        return;
    const Date reference = m_calendar.addingWeeks(m_week.start, weeks).value_or(m_week.start);
    const AnalyticsWeek target = AnalyticsWeek::containing(reference, m_calendar);
    if (target != m_week) {
        m_week = target;
        emit weekChanged();
    }
    recompute();
}

void WeeklyAnalyticsViewModel::recompute()
{
    const AnalyticsWeek before = previousWeek();
    // Must come before the thread starts, because it may replace or grow m_inputs, which the
    // thread reads without a lock.
    cover(std::min(before.start, m_week.start), m_week.end);

    const Date now = m_clock.now();
    // The two weeks only read the inputs, so the previous one is worked out
    // on a thread of its own meanwhile, with a time zone of its own: Qt's
    // zones may be shared between threads only as separate instances.
    const QTimeZone ownZone(m_calendar.timeZone().id());
    std::future<WeeklyAnalytics> previousWeekAnalytics;
    if (ownZone.isValid() && ownZone == m_calendar.timeZone()) {
        previousWeekAnalytics = std::async(std::launch::async,
            [this, before, now, calendar = AnalyticsCalendar(ownZone, m_calendar.firstWeekday())] {
                return AnalyticsCalculator::weeklyAnalytics(before, m_inputs, calendar, now);
            });
    }
    auto selected = AnalyticsCalculator::weeklyAnalytics(m_week, m_inputs, m_calendar, now);
    // get() waits for the thread, so nothing reads m_inputs in the background once this function
    // returns. Without a matching zone of its own, the previous week is calculated here instead.
    auto previous = previousWeekAnalytics.valid()
        ? previousWeekAnalytics.get()
        : AnalyticsCalculator::weeklyAnalytics(before, m_inputs, m_calendar, now);
    const bool selectedDiffers = m_selected != selected;
    const bool previousDiffers = m_previous != previous;
    // Both results are stored before either signal, so a slot that calls comparison() sees two
    // weeks from the same run.
    m_selected = std::move(selected);
    m_previous = std::move(previous);
    if (selectedDiffers)
        emit selectedChanged();
    if (previousDiffers)
        emit previousChanged();
}

void WeeklyAnalyticsViewModel::cover(Date from, Date before)
{
    if (m_covered && m_covered->start <= from && before <= m_covered->end)
        return;
    // Neighbouring weeks extend what is held; anything else replaces it.
    if (m_covered && from < m_covered->start && m_covered->start <= before && before <= m_covered->end) {
        // Holding [8, 22) and asked for [1, 15), this reads just [1, 8) and then covers [1, 22).
        // The earlier sessions go in front to keep the start order.
        if (auto earlier = read(from, m_covered->start)) {
            earlier->insert(earlier->end(), std::make_move_iterator(m_inputs.begin()),
                std::make_move_iterator(m_inputs.end()));
            m_inputs = std::move(*earlier);
            m_covered->start = from;
        }
        return;
    }
    if (m_covered && m_covered->start <= from && from <= m_covered->end && m_covered->end < before) {
        // The mirror case: holding [8, 22) and asked for [15, 29), it reads [22, 29). If that
        // fails, the span stays as it was and a later call tries the same gap again.
        if (auto later = read(m_covered->end, before)) {
            m_inputs.insert(m_inputs.end(), std::make_move_iterator(later->begin()),
                std::make_move_iterator(later->end()));
            m_covered->end = before;
        }
        return;
    }
    // Reached when nothing is held, when a gap separates the spans, or when the request reaches
    // past both ends of what is held.
    if (auto fresh = read(from, before)) {
        m_inputs = std::move(*fresh);
        m_covered = AnalyticsWeek {from, before};
    }
}

std::optional<std::vector<AnalyticsSessionInput>> WeeklyAnalyticsViewModel::read(Date from, Date before)
{
    // No source counts as a successful read of no sessions.
    if (!m_source)
        return std::vector<AnalyticsSessionInput>();
    auto sessions = m_source->sessionsStarting(from, before);
    if (!sessions)
        setLastError(QStringLiteral("Study history could not be read: ") + m_source->errorDescription());
    else
        setLastError(QString());
    return sessions;
}

void WeeklyAnalyticsViewModel::setLastError(const QString& text)
{
    if (m_lastError == text)
        return;
    m_lastError = text;
    emit lastErrorChanged();
}
