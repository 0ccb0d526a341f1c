#include "app/review/HistoryMetricsWarmUp.h"

HistoryMetricsWarmUp::HistoryMetricsWarmUp(
    std::weak_ptr<HistorySessionMetrics> metrics, std::function<SessionList()> sessions, QObject* parent)
    : QObject(parent)
    , m_metrics(std::move(metrics))
    , m_sessionSource(std::move(sessions))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HistoryMetricsWarmUp::slice);
}

void HistoryMetricsWarmUp::schedule(std::chrono::milliseconds delay)
{
    // The list is fetched again when the run starts: it may have changed.
    m_sessions.clear();
    m_started = false;
    m_next = 0;
    m_timer.start(delay);
}

void HistoryMetricsWarmUp::slice()
{
    const auto metrics = m_metrics.lock();
    if (!metrics)
        return;
    if (!m_started) {
        m_sessions = m_sessionSource ? m_sessionSource() : SessionList {};
        m_started = true;
        m_next = 0;
    }
    m_next = metrics->warmUp(m_sessions, m_next, sliceBudget);
    if (m_next < m_sessions.size()) {
        // The next slice once the events waiting now are handled.
        m_timer.start(0);
        return;
    }
    m_sessions.clear();
    m_started = false;
    emit finished();
}
