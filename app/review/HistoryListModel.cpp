/*
 * Filters, sorts, groups and totals a list of study sessions, and keeps a selection over it by
 * identifier. filteredSessions applies the filter fields and the sort order; its result then feeds
 * dateSections, metrics and selectAllMatching, so one evaluation can serve several of them. The
 * selection is resolved against the whole list, not the filtered one, so selected sessions may be
 * hidden by a filter. Results are worked out on each call from the public fields, the session
 * list, the clock and the calendar. After setSessions, reconcileSelection has to be called to drop
 * identifiers and a subject filter that no longer apply.
 */
#include "app/review/HistoryListModel.h"

#include "app/accounting/TrackingCalculationService.h"
#include "app/format/DateStyle.h"
#include "app/insights/LocalizedStandardOrder.h"
#include "app/model/StudySession.h"
#include "app/session/SessionBreakdown.h"
#include "common/time/WallClockProviding.h"
#include "common/values/TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

double seconds(Date d)
{
    return d.secondsSinceReferenceDate();
}

// The active filter asks isActive instead of comparing one status, so it follows whatever that
// function counts as active.
bool statusPasses(HistoryListModel::StatusFilter filter, StudySessionStatus status)
{
    switch (filter) {
    case HistoryListModel::StatusFilter::all:
        return true;
    case HistoryListModel::StatusFilter::completed:
        return status == StudySessionStatus::completed;
    case HistoryListModel::StatusFilter::interrupted:
        return status == StudySessionStatus::interrupted;
    case HistoryListModel::StatusFilter::active:
        return isActive(status);
    }
    return false;
}

// A timer duration that is no number sorts as none at all, so that the
// order stays a strict weak order.
double sortableDuration(double timerDuration)
{
    // A NaN compared directly would look equal to both 10 and 20 although those two differ, which
    // breaks the ordering std::stable_sort needs. Minus infinity puts such sessions last under the
    // longest-first order.
    return std::isnan(timerDuration) ? -std::numeric_limits<double>::infinity() : timerDuration;
}

// The score a session is ordered by under "Highest focus": its score, only
// when at least a minute of scored time lies behind it.
std::optional<double> orderingScore(const StudySession& session, const ReceiptMetrics& metrics)
{
    const SessionBreakdown breakdown(
        metrics, TrackingCalculationVersion::resolve(session.calculationVersionStorage()));
    // The minimum is inclusive: 60 seconds of scored time qualifies, 59.9 does not. A breakdown
    // that has no score gives none here either, however long it is.
    if (breakdown.scoredDuration() >= HistoryListModel::scoredMinimum && breakdown.focusScore())
        return breakdown.focusScore();
    return std::nullopt;
}

} // namespace

std::optional<HistoryDateSection::Kind> HistoryDateSection::kindFromRawValue(int rawValue)
{
    // The check has to come before the cast, since 3 is the highest kind: -1 and 4 both give
    // nothing.
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<Kind>(rawValue);
}

QString HistoryDateSection::title(Kind kind)
{
    switch (kind) {
    case Kind::today:
        return QStringLiteral("Today");
    case Kind::yesterday:
        return QStringLiteral("Yesterday");
    case Kind::thisWeek:
        return QStringLiteral("This week");
    case Kind::earlier:
        return QStringLiteral("Earlier");
    }
    return {};
}

// The clock is held by reference and must outlive the model. The calendar function is called anew
// for each use, so a changed calendar takes effect without rebuilding the model; it must not be
// empty, as calling an empty std::function throws.
HistoryListModel::HistoryListModel(
    const WallClockProviding& clock, std::function<AnalyticsCalendar()> calendar, QLocale locale)
    : m_clock(clock)
    , m_calendar(std::move(calendar))
    , m_locale(std::move(locale))
{ }

Date HistoryListModel::now() const
{
    return m_clock.now();
}

bool HistoryListModel::isVisible(const StudySession& session, Date now) const
{
    // With a window of 300 seconds, a start 300 seconds ahead is still listed and one 301 seconds
    // ahead is not. A NaN start fails the comparison and is hidden, which also keeps NaN out of
    // the start comparisons in filteredSessions.
    return seconds(session.startDate()) <= seconds(now) + visibleWindow;
}

QString HistoryListModel::displaySubject(const QString& subject)
{
    const QString trimmed = subject.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Untitled") : trimmed;
}

QStringList HistoryListModel::subjectOptions() const
{
    QStringList subjects;
    QSet<QString> seen;
    const Date current = now();
    for (const auto& session : m_sessions) {
        // isVisible lets a start of minus infinity through, so finiteness is tested separately.
        if (!session->startDate().isFinite() || !isVisible(*session, current))
            continue;
        // Duplicates are judged on the display form, so "Biology" and " Biology " yield one entry.
        QString subject = displaySubject(session->subject());
        if (seen.contains(subject))
            continue;
        seen.insert(subject);
        subjects.push_back(std::move(subject));
    }
    const LocalizedStandardOrder order(m_locale);
    std::stable_sort(subjects.begin(), subjects.end(), [&](const QString& a, const QString& b) {
        const int c = order.compare(a, b);
        // Texts the collation finds equal still come in one fixed order.
        return c != 0 ? c < 0 : a < b;
    });
    // Added after sorting so that it stays first whatever the collation says.
    subjects.prepend(allSubjects);
    return subjects;
}

HistoryListModel::SessionList HistoryListModel::filteredSessions() const
{
    // Stays empty when no date filter is set or the calendar cannot give a day, and then no
    // session is dropped by date.
    std::optional<Date> cutoff;
    if (dateFilter != DateFilter::all) {
        const AnalyticsCalendar cal = calendar();
        if (const auto today = cal.startOfDay(now())) {
            switch (dateFilter) {
            case DateFilter::today:
                cutoff = today;
                break;
            case DateFilter::week:
                // Today counts as one of the seven days: on the 10th the cutoff is the start of
                // the 4th.
                cutoff = cal.addingDays(*today, -6);
                break;
            case DateFilter::month:
                // Thirty days with today included: on the 30th the cutoff is the start of the 1st.
                cutoff = cal.addingDays(*today, -29);
                break;
            case DateFilter::all:
                break;
            }
        }
    }
    const bool anySubject = subjectFilter == allSubjects;
    const Date current = now();
    SessionList matching;
    matching.reserve(m_sessions.size());
    for (const auto& session : m_sessions) {
        const StudySession& s = *session;
        if (!isVisible(s, current))
            continue;
        // A match in either the subject or the goal is enough. The stored subject is searched, not
        // its display form.
        if (!searchText.isEmpty() && !s.subject().contains(searchText, Qt::CaseInsensitive)
            && !s.goal().contains(searchText, Qt::CaseInsensitive))
            continue;
        // There is no upper bound here: at 23:58 a session starting at 00:01 still passes the
        // "today" filter, because isVisible allows it.
        if (cutoff && !(seconds(s.startDate()) >= seconds(*cutoff)))
            continue;
        // Compared in display form, because that is what subjectOptions offers as filter values.
        if (!anySubject && displaySubject(s.subject()) != subjectFilter)
            continue;
        if (!statusPasses(statusFilter, s.status()))
            continue;
        matching.push_back(session);
    }

    // Strictly later, so equal starts count as ties and the stable sorts leave them in list order.
    // It also breaks ties in the duration and focus orders.
    const auto laterStart = [](const StudySession& a, const StudySession& b) {
        return seconds(a.startDate()) > seconds(b.startDate());
    };
    switch (sortOrder) {
    case SortOrder::newest:
        std::stable_sort(matching.begin(), matching.end(),
            [&](const auto& a, const auto& b) { return laterStart(*a, *b); });
        break;
    case SortOrder::oldest:
        std::stable_sort(matching.begin(), matching.end(),
            [](const auto& a, const auto& b) { return seconds(a->startDate()) < seconds(b->startDate()); });
        break;
    case SortOrder::longest:
        std::stable_sort(matching.begin(), matching.end(), [&](const auto& a, const auto& b) {
            const double da = sortableDuration(a->timerDuration());
            const double db = sortableDuration(b->timerDuration());
            return da != db ? da > db : laterStart(*a, *b);
        });
        break;
    case SortOrder::focus: {
        // Scores are worked out once per session before sorting, since the comparator runs many
        // times and metrics can be costly. The raw pointer keys stay valid because the list holds
        // shared pointers to the sessions.
        std::unordered_map<const StudySession*, double> scores;
        scores.reserve(matching.size());
        for (const auto& session : matching) {
            if (const auto score = orderingScore(*session, metricsOf(*session)))
                scores.emplace(session.get(), *score);
        }
        const auto scoreOf = [&](const StudySession* s) {
            const auto it = scores.find(s);
            // A missing score becomes -1, which sorts below a real score of 0; unscored sessions
            // are then ordered among themselves by later start.
            return it == scores.end() ? -1.0 : it->second;
        };
        std::stable_sort(matching.begin(), matching.end(), [&](const auto& a, const auto& b) {
            const double sa = scoreOf(a.get());
            const double sb = scoreOf(b.get());
            return sa != sb ? sa > sb : laterStart(*a, *b);
        });
        break;
    }
    }
    return matching;
}

// Spreads the sessions over four fixed groups, keeping their incoming order within each. The list
// is expected to be sorted by the current sortOrder already.
std::vector<HistoryDateSection> HistoryListModel::dateSections(const SessionList& filtered) const
{
    using Kind = HistoryDateSection::Kind;
    const AnalyticsCalendar cal = calendar();
    const Date current = now();
    // Days are compared as ranges of moments, which is the calendar's day
    // of a moment without converting every start to a local date.
    const Date today = cal.startOfDay(current).value_or(current);
    // Without a next day, today has no upper end.
    const Date tomorrow = cal.addingDays(today, 1).value_or(Date(std::numeric_limits<double>::infinity()));
    // Falling back to today makes yesterday's range empty, so nothing lands in it.
    const Date yesterday = cal.addingDays(today, -1).value_or(today);
    const Date week = [&] {
        if (const auto interval = cal.weekInterval(now()))
            return interval->start;
        return today;
    }();

    // Indexed by the kind's raw value, so the enum values must remain 0 to 3 without gaps.
    std::array<HistoryDateSection, 4> groups;
    for (int k = 0; k < 4; ++k)
        groups[static_cast<std::size_t>(k)].kind = static_cast<Kind>(k);
    for (const auto& session : filtered) {
        const double start = seconds(session->startDate());
        // The tests run from the narrowest range out. With a week starting Monday and today a
        // Thursday, Wednesday is yesterday, Monday and Tuesday are this week, and Sunday is
        // earlier. On a Monday, Sunday still becomes yesterday because that test precedes the
        // week's. A start just past midnight tomorrow falls through to this week.
        Kind kind = Kind::earlier;
        if (start >= seconds(today) && start < seconds(tomorrow))
            kind = Kind::today;
        else if (start >= seconds(yesterday) && start < seconds(today))
            kind = Kind::yesterday;
        else if (start >= seconds(week))
            kind = Kind::thisWeek;
        groups[static_cast<std::size_t>(kind)].sessions.push_back(session);
    }
    std::vector<HistoryDateSection> sections;
    for (auto& group : groups) {
        if (!group.sessions.empty())
            sections.push_back(std::move(group));
    }
    // Groups are built latest first, so oldest-first turns the sections around; the sessions
    // inside already ascend. Under the duration and focus orders the days stay latest first and
    // the sort applies within each section.
    if (sortOrder == SortOrder::oldest)
        std::reverse(sections.begin(), sections.end());
    return sections;
}

ReceiptMetrics HistoryListModel::metricsOf(const StudySession& session) const
{
    return m_metricsOf ? m_metricsOf(session) : ReceiptMetrics::forSession(session);
}

ReceiptMetrics HistoryListModel::metrics(const SessionList& sessions) const
{
    std::vector<ReceiptMetrics> each;
    each.reserve(sessions.size());
    for (const auto& session : sessions)
        each.push_back(metricsOf(*session));
    return TrackingCalculationService::aggregateBreakdown(each);
}

HistoryListModel::SessionList HistoryListModel::selectedSessions() const
{
    SessionList selected;
    if (selectedIDs.isEmpty())
        return selected;
    // Walking the list instead of the set gives list order, as a QSet has none, and skips
    // identifiers no longer in the list.
    for (const auto& session : m_sessions) {
        if (selectedIDs.contains(session->id()))
            selected.push_back(session);
    }
    return selected;
}

// The sort order is not a filter and does not count here.
bool HistoryListModel::hasActiveFilters() const
{
    return dateFilter != DateFilter::all || subjectFilter != allSubjects || statusFilter != StatusFilter::all
        || !searchText.isEmpty();
}

QString HistoryListModel::filterSummary() const
{
    QStringList parts;
    if (dateFilter != DateFilter::all)
        parts << toRawValue(dateFilter);
    // The subject goes in plain first, because whether it needs isolating depends on how many
    // parts follow. Its index is 1 after a date part and 0 otherwise.
    const bool bySubject = subjectFilter != allSubjects;
    if (bySubject)
        parts << subjectFilter;
    if (statusFilter != StatusFilter::all)
        parts << toRawValue(statusFilter);
    // Set among the other filters, the subject is isolated so that a
    // right-to-left one cannot reorder them; alone it stays as typed.
    if (bySubject && parts.size() > 1)
        parts[dateFilter != DateFilter::all ? 1 : 0] = text::isolated(subjectFilter);
    // Search text is not part of the summary, so a search alone still reads "Filter" although
    // hasActiveFilters is true.
    return parts.isEmpty() ? QStringLiteral("Filter") : parts.join(QStringLiteral(" \u00B7 "));
}

QString HistoryListModel::selectedDateRangeText() const
{
    const SessionList selected = selectedSessions();
    if (selected.empty())
        return {};
    Date earliest = selected.front()->startDate();
    Date latest = earliest;
    for (const auto& session : selected) {
        const Date start = session->startDate();
        if (isEarlierNaNLast(start, earliest))
            earliest = start;
        if (isEarlierNaNLast(latest, start) || std::isnan(seconds(latest)))
            latest = start;
    }
    const AnalyticsCalendar cal = calendar();
    const QString first = dateStyle::abbreviatedDate(cal.localDate(earliest), m_locale);
    const QString last = dateStyle::abbreviatedDate(cal.localDate(latest), m_locale);
    // The formatted days are compared, not the moments, so two sessions on one day give a single
    // date instead of a range.
    return first == last ? first : first + QStringLiteral(" \u2013 ") + last;
}

bool HistoryListModel::canDeleteSelection() const
{
    const SessionList selected = selectedSessions();
    // Needed because none_of is true for an empty range, which would allow deleting nothing.
    if (selected.empty())
        return false;
    return std::none_of(
        selected.begin(), selected.end(), [](const auto& session) { return isActive(session->status()); });
}

// Resets exactly what hasActiveFilters looks at; the sort order and the selection stay as they
// are.
void HistoryListModel::clearFilters()
{
    searchText.clear();
    dateFilter = DateFilter::all;
    subjectFilter = allSubjects;
    statusFilter = StatusFilter::all;
}

void HistoryListModel::exitSelectionMode()
{
    isSelecting = false;
    selectedIDs.clear();
}

void HistoryListModel::toggleSelection(const QUuid& id)
{
    if (selectedIDs.contains(id))
        selectedIDs.remove(id);
    else
        selectedIDs.insert(id);
}

// Replaces the selection instead of adding to it, so a session selected earlier but now filtered
// out is dropped.
void HistoryListModel::selectAllMatching()
{
    QSet<QUuid> ids;
    for (const auto& session : filteredSessions())
        ids.insert(session->id());
    selectedIDs = std::move(ids);
}

void HistoryListModel::reconcileSelection()
{
    QSet<QUuid> present;
    for (const auto& session : m_sessions)
        present.insert(session->id());
    selectedIDs.intersect(present);
    // The options include the "All subjects" entry, so the default filter passes this test. They
    // depend on the clock through isVisible: a subject whose sessions all start too far ahead is
    // reset too.
    if (!subjectOptions().contains(subjectFilter))
        subjectFilter = allSubjects;
}
