#pragma once

#include "app/accounting/AnalyticsSessionInput.h"
#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/AnalyticsModels.h"
#include "app/insights/AnalyticsWeek.h"
#include "app/insights/WeeklyComparison.h"
#include "common/time/WallClockProviding.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class AnalyticsSessionSource;

// The Insights page's state: which week is shown, the analytics of that week
// and of the week before, and the session snapshots they come from. Only the
// sessions that start in the weeks shown are read from the source; a load
// drops them and reads again. Main thread.
//
// Published: `selected`, `previous` and `week`, each with a change signal.
// `comparison` follows `selected` and `previous`; `canGoNext` follows `week`
// and the clock.
class WeeklyAnalyticsViewModel : public QObject
{
    Q_OBJECT

public:
    // Shows the week containing `referenceDate`; computes and reads nothing
    // yet. `clock` says which week is the current one and must outlive the
    // view model.
    WeeklyAnalyticsViewModel(std::shared_ptr<AnalyticsSessionSource> source, Date referenceDate,
        AnalyticsCalendar calendar, const WallClockProviding& clock, QObject* parent = nullptr);
    ~WeeklyAnalyticsViewModel() override;

    // Absent until the first load; afterwards always present, also for a
    // week without sessions.
    const std::optional<WeeklyAnalytics>& selected() const { return m_selected; }
    const std::optional<WeeklyAnalytics>& previous() const { return m_previous; }
    const AnalyticsWeek& week() const { return m_week; }
    const AnalyticsCalendar& calendar() const { return m_calendar; }
    // The snapshots held: every session that starts in the weeks read so far.
    const std::vector<AnalyticsSessionInput>& inputs() const { return m_inputs; }

    // The shown week against the previous one, when the previous week has a
    // counted session.
    std::optional<WeeklyComparison> comparison() const;
    // Whether the shown week starts before the week that contains now.
    bool canGoNext() const;

    // Empty, or "Study history could not be read: " and the reason when the
    // last read of the source failed (what was read before stays shown).
    const QString& lastError() const { return m_lastError; }

    // The stored sessions changed (or are needed for the first time): drops
    // the snapshots, reads the shown and the previous week, and recomputes.
    void load();
    // Moves by whole weeks: back without limit, forward only while a later
    // week may be chosen. Reads the sessions of weeks not read yet.
    void moveWeek(int weeks);
    // Computes the shown and the previous week again from the snapshots.
    void recompute();

signals:
    void selectedChanged();
    void previousChanged();
    void weekChanged();
    void lastErrorChanged();

private:
    AnalyticsWeek previousWeek() const;
    // Makes the snapshots cover [from, before), reading only what is missing.
    void cover(Date from, Date before);
    std::optional<std::vector<AnalyticsSessionInput>> read(Date from, Date before);
    void setLastError(const QString& text);

    std::shared_ptr<AnalyticsSessionSource> m_source;
    AnalyticsCalendar m_calendar;
    const WallClockProviding& m_clock;
    AnalyticsWeek m_week;
    std::optional<WeeklyAnalytics> m_selected;
    std::optional<WeeklyAnalytics> m_previous;
    std::vector<AnalyticsSessionInput> m_inputs;
    // The start span whose sessions m_inputs holds; none before the first read.
    std::optional<AnalyticsWeek> m_covered;
    QString m_lastError;
};
