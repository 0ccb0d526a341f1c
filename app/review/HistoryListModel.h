#pragma once
// Qt's configuration before the standard headers, so that moc can read them
// when a QObject header includes this one first.
#include "app/accounting/ReceiptMetrics.h"
#include "app/insights/AnalyticsCalendar.h"
#include "common/RawText.h"
#include "common/values/Date.h"

#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class StudySession;
class WallClockProviding;

// One day group of the history list; never empty.
struct HistoryDateSection
{
    enum class Kind { today = 0, yesterday = 1, thisWeek = 2, earlier = 3 };

    Kind kind = Kind::today;
    std::vector<std::shared_ptr<StudySession>> sessions;

    // The section's identifier: its kind's raw value.
    int id() const { return static_cast<int>(kind); }
    // 0 ... 3, else no kind.
    static std::optional<Kind> kindFromRawValue(int rawValue);
    static QString title(Kind kind);
};

// The history list's state and what follows from it: which stored sessions
// are listed (date range, status, subject, search), in which of four orders,
// under which day heading, which subjects the subject menu offers, what the
// listed sessions add up to, and the selection. Every derivation reads the
// clock and the calendar anew and keeps nothing; figures of a session are
// its metrics as the review computes them, from the metrics source (which
// the screen backs with a cache, so that a keystroke does not run the
// calculation again). QtCore only; main thread (it reads the records).
class HistoryListModel
{
public:
    enum class DateFilter { all, today, week, month };
    enum class StatusFilter { all, completed, interrupted, active };
    enum class SortOrder { newest, oldest, longest, focus };
    using SessionList = std::vector<std::shared_ptr<StudySession>>;
    using MetricsSource = std::function<ReceiptMetrics(const StudySession&)>;

    static inline const QString allSubjects = QStringLiteral("All subjects");
    // A session that starts later than this after now is not listed at all.
    static constexpr double visibleWindow = 300.0;
    // Below this much focused plus distracted time no score is shown.
    static constexpr double scoredMinimum = 60.0;

    HistoryListModel(const WallClockProviding& clock, std::function<AnalyticsCalendar()> calendar,
        QLocale locale = QLocale());

    // ---- inputs and state ------------------------------------------------------
    const SessionList& sessions() const { return m_sessions; }
    // Replaces the list without reconciling (see reconcileSelection).
    void setSessions(SessionList sessions) { m_sessions = std::move(sessions); }
    // Where a session's metrics come from; ReceiptMetrics::forSession
    // unless set.
    void setMetricsSource(MetricsSource source) { m_metricsOf = std::move(source); }
    ReceiptMetrics metricsOf(const StudySession& session) const;

    QString searchText;
    DateFilter dateFilter = DateFilter::all;
    QString subjectFilter = allSubjects;
    StatusFilter statusFilter = StatusFilter::all;
    SortOrder sortOrder = SortOrder::newest;
    bool isSelecting = false;
    QSet<QUuid> selectedIDs;

    // ---- derivations -----------------------------------------------------------
    // Trimmed of white space at both ends; "Untitled" when nothing is left.
    static QString displaySubject(const QString& subject);
    // "All subjects", then the display subjects of the visible sessions,
    // each once, in the localized standard order.
    QStringList subjectOptions() const;
    SessionList filteredSessions() const;
    std::vector<HistoryDateSection> dateSections() const { return dateSections(filteredSessions()); }
    // The sections of an already filtered list (one evaluation shared by
    // the screen's parts).
    std::vector<HistoryDateSection> dateSections(const SessionList& filtered) const;
    ReceiptMetrics filteredMetrics() const { return metrics(filteredSessions()); }
    // The sessions' metrics combined.
    ReceiptMetrics metrics(const SessionList& sessions) const;
    // The sessions of the whole list that are selected, in list order.
    SessionList selectedSessions() const;
    bool hasActiveFilters() const;
    // "Last 7 days · Biology · Completed", or "Filter".
    QString filterSummary() const;
    // The abbreviated days of the earliest and latest selected session.
    QString selectedDateRangeText() const;
    // "Delete Selected" and the Delete key: something selected and nothing
    // of it running or paused.
    bool canDeleteSelection() const;

    // ---- operations --------------------------------------------------------------
    void clearFilters();
    void exitSelectionMode();
    void toggleSelection(const QUuid& id);
    // The matching sessions become the selection.
    void selectAllMatching();
    // After the list's identifiers changed: the selection keeps only
    // sessions still listed, and a subject no longer offered falls back to
    // all subjects.
    void reconcileSelection();

    // The calendar and clock in use (for texts that name days).
    AnalyticsCalendar calendar() const { return m_calendar(); }
    Date now() const;
    const QLocale& locale() const { return m_locale; }

private:
    bool isVisible(const StudySession& session, Date now) const;

    const WallClockProviding& m_clock;
    std::function<AnalyticsCalendar()> m_calendar;
    QLocale m_locale;
    SessionList m_sessions;
    MetricsSource m_metricsOf;
};

template<> struct RawValueTraits<HistoryListModel::DateFilter>
{
    using E = HistoryListModel::DateFilter;
    static constexpr std::array cases {E::all, E::today, E::week, E::month};
    static constexpr std::array<std::string_view, 4> rawValues {
        "All dates", "Today", "Last 7 days", "Last 30 days"};
};

template<> struct RawValueTraits<HistoryListModel::StatusFilter>
{
    using E = HistoryListModel::StatusFilter;
    static constexpr std::array cases {E::all, E::completed, E::interrupted, E::active};
    static constexpr std::array<std::string_view, 4> rawValues {
        "All statuses", "Completed", "Interrupted", "Active"};
};

template<> struct RawValueTraits<HistoryListModel::SortOrder>
{
    using E = HistoryListModel::SortOrder;
    static constexpr std::array cases {E::newest, E::oldest, E::longest, E::focus};
    static constexpr std::array<std::string_view, 4> rawValues {
        "Newest first", "Oldest first", "Longest duration", "Highest focus"};
};
