#pragma once

#include "app/review/HistorySessionMetrics.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

// Brings History's kept figures up to date while History is not shown, so
// that its first page after a restore, or the first launch of a build whose
// calculation differs, reads kept figures instead of working out every
// session at once. It works in slices on the main thread, one between
// events (each well under a frame), from the newest session on, and stops
// once every finished session is known. Started again after a delay when
// the list may have changed (a save or rollback) and a few seconds after
// launch. Main thread.
class HistoryMetricsWarmUp final : public QObject
{
    Q_OBJECT

public:
    using SessionList = HistorySessionMetrics::SessionList;

    // `sessions` gives the list History would show, newest first.
    HistoryMetricsWarmUp(std::weak_ptr<HistorySessionMetrics> metrics, std::function<SessionList()> sessions,
        QObject* parent = nullptr);

    // Starts again from the newest session after `delay`; a warm-up under
    // way stops until then.
    void schedule(std::chrono::milliseconds delay);
    // A warm-up is scheduled or under way.
    bool isActive() const { return m_timer.isActive(); }

    static constexpr std::chrono::milliseconds launchDelay {3000};
    static constexpr std::chrono::milliseconds changeDelay {1000};
    // The work of one slice.
    static constexpr std::chrono::milliseconds sliceBudget {4};

signals:
    // Every finished session of the list is known.
    void finished();

private:
    void slice();

    std::weak_ptr<HistorySessionMetrics> m_metrics;
    std::function<SessionList()> m_sessionSource;
    // The list of the run under way (none between runs: it holds records).
    SessionList m_sessions;
    bool m_started = false;
    std::size_t m_next = 0;
    QTimer m_timer;
};
