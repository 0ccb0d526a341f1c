// The history list's model without widgets: which sessions are listed, in
// which order and day group, the subject menu, the summary, the selection.
#include "app/review/HistoryListModel.h"

#include "app/accounting/TrackingCalculationService.h"
#include "app/model/ActivitySegment.h"
#include "app/model/StudySession.h"
#include "app/review/HistoryTexts.h"
#include "common/time/FakeWallClock.h"
#include "tests/support/Moments.h"

#include <gtest/gtest.h>

using qmtest::local;

namespace {

// The fixture's calendar and the local() moments share this zone, so a case's wall-clock times are
// also the model's. Its clock change on 29 March 2026 makes that Sunday 23 hours long, which the
// day and week cases depend on.
const char* const berlinZone = "Europe/Berlin";

// Input for session(). The tests fill it with designated initializers, which C++ accepts only in
// declaration order, so moving a field here breaks calls such as {.subject, .start, .goal}. Fields
// a test leaves out keep the defaults below, and some expected texts rely on them.
struct Spec
{
    QString subject = QStringLiteral("Biology");
    Date start;
    QString status = QStringLiteral("completed");
    // Seconds. session() derives the end date from it, and the default 1800 is the "30m" in the
    // row label test. It is independent of the three activity figures below, which may add up to
    // more or less.
    double timer = 1800;
    double focused = 0;
    double distracted = 0;
    double neutral = 0;
    std::optional<double> score;
    QString goal = QStringLiteral("Chapter 4");
    // The row texts show 3 as "Calculation v3" and an empty value as "Calculation v1", while 7
    // gives "Calculation method unavailable".
    std::optional<int> version = 3;
};

// Builds a session whose stored totals are backed by real segments laid end to end from the start.
// With focused 600, distracted 200 and neutral 1000, they cover seconds 0–600, 600–800 and
// 800–1800. Storing a total without its segment would not be enough for tests that read calculated
// figures.
std::shared_ptr<StudySession> session(const Spec& spec)
{
    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.subject = spec.subject;
    f.goal = spec.goal;
    f.startDate = spec.start;
    f.endDate = spec.start.addingSeconds(spec.timer);
    f.statusRawValue = spec.status;
    f.timerDuration = spec.timer;
    f.focusedDuration = spec.focused;
    f.distractedDuration = spec.distracted;
    f.neutralDuration = spec.neutral;
    // Present but zero, which differs from an absent value. The combined metrics test overwrites
    // both through setters, partly with std::nullopt.
    f.unclassifiedDurationStorage = 0.0;
    f.passiveStudyDurationStorage = 0.0;
    f.focusScore = spec.score;
    f.calculationVersionStorage = spec.version;
    auto s = std::make_shared<StudySession>(f);
    // The activity the stored totals were computed from: the figures are
    // the calculation's.
    Date at = spec.start;
    // The pairs deduce to double and const char*, so all three share one type and can form a
    // braced list. The stored "distracted" total becomes a segment with the raw value
    // "distracting".
    for (const auto& [seconds, classification] :
        {std::pair {spec.focused, "focused"}, {spec.distracted, "distracting"}, {spec.neutral, "neutral"}}) {
        // Written as a negation so that NaN is skipped along with zero and negative durations;
        // every comparison with NaN is false, so "seconds <= 0" would let it through. For focused
        // -5, distracted NaN and neutral 1e308, one neutral segment is created.
        if (!(seconds > 0))
            continue;
        ActivitySegment::Fields g;
        g.id = QUuid::createUuid();
        g.startDate = at;
        g.endDate = at.addingSeconds(seconds);
        g.duration = seconds;
        g.classificationRawValue = QString::fromLatin1(classification);
        g.activitySourceRawValue = QStringLiteral("application");
        // The temporary pointer is the sole local handle to the segment and is gone after this
        // statement, so the segment lives on only through the link made by setSession. The session
        // must therefore already be held by a shared_ptr here.
        std::make_shared<ActivitySegment>(g)->setSession(s);
        at = g.endDate;
    }
    return s;
}

// One model on a fixed clock, with a US English locale so that expected date texts don't depend on
// the machine. Tests add sessions through add(), set the model's public filter fields directly and
// read the result back.
struct Fixture
{
    // The model receives a function that builds the calendar, not a calendar. The weekday is
    // captured by value because the function is called after this constructor has returned and its
    // parameter is gone.
    explicit Fixture(Date now, Qt::DayOfWeek firstWeekday = Qt::Monday)
        : clock(now)
        , model(
              clock, [firstWeekday] { return AnalyticsCalendar(qmtest::zone(berlinZone), firstWeekday); },
              QLocale(QLocale::English, QLocale::UnitedStates))
    { }

    // Copies the current list, appends and hands the whole list back, so sessions stand in the
    // order they were added. The tests on ties rely on that order. The returned pointer gives a
    // test the id and the identity to compare with.
    std::shared_ptr<StudySession> add(const Spec& spec)
    {
        auto s = session(spec);
        auto list = model.sessions();
        list.push_back(s);
        model.setSessions(list);
        return s;
    }

    // Lists the stored subjects, not their display forms, in the order the model yields them. A
    // blank subject thus shows up as its spaces and not as "Untitled".
    QStringList subjects() const
    {
        QStringList out;
        for (const auto& s : model.filteredSessions())
            out << s->subject();
        return out;
    }

    // Declared before the model because members are constructed in declaration order and the
    // model's constructor is given this clock.
    FakeWallClock clock;
    HistoryListModel model;
};

} // namespace

// Cutoffs count calendar days in the user's zone: the week after a
// daylight-saving change starts at local midnight, not 6 × 24 hours back.
TEST(HistoryListModel, dateFiltersCountCalendarDaysAcrossDaylightSaving)
{
    struct Case
    {
        HistoryListModel::DateFilter filter;
        Date start;
        bool listed;
    };
    using F = HistoryListModel::DateFilter;
    // Wednesday 1 April 2026, noon; clocks went forward on Sunday 29 March.
    const Date now = local(berlinZone, 2026, 4, 1, 12);
    // "Week" is today and the six days before it, 26 March to 1 April; "month" is 30 days, from 3
    // March. Counting 144 hours back from midnight on 1 April would land on 25 March at 23:00,
    // because of the skipped hour, and would wrongly list the 23:30 row.
    const Case cases[] = {
        {F::all, local(berlinZone, 2020, 1, 1, 9), true},
        {F::today, local(berlinZone, 2026, 4, 1, 0, 0), true},
        {F::today, local(berlinZone, 2026, 3, 31, 23, 59), false},
        {F::week, local(berlinZone, 2026, 3, 26, 0, 0), true},
        {F::week, local(berlinZone, 2026, 3, 25, 23, 59), false},
        {F::week, local(berlinZone, 2026, 3, 25, 23, 30), false},
        {F::month, local(berlinZone, 2026, 3, 3, 0, 0), true},
        {F::month, local(berlinZone, 2026, 3, 2, 23, 59), false},
        // Up to five minutes ahead of now still counts, also for "Today".
        {F::today, now.addingSeconds(240), true},
        {F::today, now.addingSeconds(360), false},
        {F::all, now.addingSeconds(360), false},
    };
    for (const Case& c : cases) {
        // A new fixture for each row, so the result is that single session or nothing.
        Fixture f(now);
        f.add({.start = c.start});
        f.model.dateFilter = c.filter;
        EXPECT_EQ(f.model.filteredSessions().size(), c.listed ? 1u : 0u)
            << toRawValue(c.filter).toStdString() << " " << c.start.secondsSinceReferenceDate();
    }
}

// Checks one session at a time against a given first weekday. "Yesterday" wins over "this week":
// 29 March seen from Monday the 30th is yesterday whether the week starts on Sunday or Monday.
// Seen from Wednesday, the same Sunday is in this week or earlier, depending on the week start.
TEST(HistoryListModel, sectionsFollowCalendarDaysAndTheWeekStart)
{
    using K = HistoryDateSection::Kind;
    struct Case
    {
        Date now;
        Qt::DayOfWeek firstWeekday;
        Date start;
        K kind;
    };
    // Monday 30 March 2026, the day after the 23-hour Sunday.
    const Date monday = local(berlinZone, 2026, 3, 30, 12);
    // Wednesday 1 April 2026.
    const Date wednesday = local(berlinZone, 2026, 4, 1, 12);
    const Case cases[] = {
        {monday, Qt::Monday, local(berlinZone, 2026, 3, 30, 0, 0), K::today},
        {monday, Qt::Monday, monday.addingSeconds(240), K::today},
        {monday, Qt::Monday, local(berlinZone, 2026, 3, 29, 23, 59), K::yesterday},
        {monday, Qt::Monday, local(berlinZone, 2026, 3, 29, 0, 30), K::yesterday},
        // 24 hours before Monday's midnight is Saturday 23:00 here.
        {monday, Qt::Monday, local(berlinZone, 2026, 3, 28, 23, 30), K::earlier},
        {monday, Qt::Sunday, local(berlinZone, 2026, 3, 29, 0, 30), K::yesterday},
        {monday, Qt::Sunday, local(berlinZone, 2026, 3, 28, 23, 30), K::earlier},
        {monday, Qt::Saturday, local(berlinZone, 2026, 3, 28, 10, 0), K::thisWeek},
        {wednesday, Qt::Monday, local(berlinZone, 2026, 3, 30, 8, 0), K::thisWeek},
        {wednesday, Qt::Monday, local(berlinZone, 2026, 3, 29, 23, 0), K::earlier},
        {wednesday, Qt::Sunday, local(berlinZone, 2026, 3, 29, 0, 0), K::thisWeek},
        {wednesday, Qt::Sunday, local(berlinZone, 2026, 3, 28, 23, 59), K::earlier},
    };
    for (const Case& c : cases) {
        Fixture f(c.now, c.firstWeekday);
        f.add({.start = c.start});
        const auto sections = f.model.dateSections();
        // ASSERT and not EXPECT, because front() on an empty vector is undefined behaviour. It
        // also shows that kinds without sessions produce no empty section.
        ASSERT_EQ(sections.size(), 1u);
        EXPECT_EQ(sections.front().kind, c.kind) << c.start.secondsSinceReferenceDate();
    }
}

// The sort order governs both the sequence of sections and the sessions inside each one.
TEST(HistoryListModel, sectionsRunNewestFirstAndReverseForOldestFirst)
{
    const Date now = local(berlinZone, 2026, 4, 1, 12); // Wednesday
    Fixture f(now);
    f.add({.subject = u"today"_qs, .start = local(berlinZone, 2026, 4, 1, 9)});
    f.add({.subject = u"yesterday"_qs, .start = local(berlinZone, 2026, 3, 31, 9)});
    // Two days before Wednesday and still in the same week, since the fixture's week starts on
    // Monday by default.
    f.add({.subject = u"monday"_qs, .start = local(berlinZone, 2026, 3, 30, 9)});
    f.add({.subject = u"old"_qs, .start = local(berlinZone, 2026, 3, 2, 9)});
    f.add({.subject = u"older"_qs, .start = local(berlinZone, 2026, 3, 1, 9)});
    using K = HistoryDateSection::Kind;
    auto kinds = [&] {
        std::vector<K> out;
        for (const auto& s : f.model.dateSections())
            out.push_back(s.kind);
        return out;
    };
    EXPECT_EQ(kinds(), (std::vector {K::today, K::yesterday, K::thisWeek, K::earlier}));
    f.model.sortOrder = HistoryListModel::SortOrder::oldest;
    EXPECT_EQ(kinds(), (std::vector {K::earlier, K::thisWeek, K::yesterday, K::today}));
    // Within "earlier" the order is reversed too: 1 March now stands before 2 March.
    EXPECT_EQ(f.model.dateSections().front().sessions.front()->subject(), u"older"_qs);
    f.model.searchText = u"yesterday"_qs;
    // Sections are built from the filtered sessions, so a search that leaves one session leaves
    // one section.
    EXPECT_EQ(kinds(), (std::vector {K::yesterday}));

    // An integer outside the known kinds gives no value instead of being forced to the nearest
    // kind.
    EXPECT_EQ(HistoryDateSection::kindFromRawValue(3), K::earlier);
    EXPECT_FALSE(HistoryDateSection::kindFromRawValue(4).has_value());
    EXPECT_FALSE(HistoryDateSection::kindFromRawValue(-1).has_value());
    EXPECT_EQ(HistoryDateSection::title(K::thisWeek), u"This week"_qs);
}

// Matching is by substring, so "BIO" is found inside "Microbiology", and case is ignored beyond
// ASCII, as with "Ä" and "ärger". Two spaces must occur literally: if the search were trimmed, it
// would become empty and match everything.
TEST(HistoryListModel, searchIsCaseInsensitiveUntrimmedOverSubjectAndGoalOnly)
{
    struct Case
    {
        QString search;
        QString subject;
        QString goal;
        bool matches;
    };
    const Case cases[] = {
        {u""_qs, u"Physics"_qs, u""_qs, true},
        {u"bio"_qs, u"Biology"_qs, u""_qs, true},
        {u"BIO"_qs, u"Microbiology"_qs, u""_qs, true},
        {u"bio"_qs, u"Physics"_qs, u"read the bio chapter"_qs, true},
        {u"bio"_qs, u"Physics"_qs, u"Optics"_qs, false},
        {u"  "_qs, u"Physics lab"_qs, u"one two"_qs, false},
        {u"  "_qs, u"Physics  lab"_qs, u""_qs, true},
        {u" "_qs, u"Physics lab"_qs, u""_qs, true},
        {u"Ä"_qs, u"ärger"_qs, u""_qs, true},
        // The stored subject is searched, not its trimmed display form.
        {u" Bio"_qs, u" Biology"_qs, u""_qs, true},
    };
    const Date now = local(berlinZone, 2026, 4, 1, 12);
    for (const Case& c : cases) {
        Fixture f(now);
        // The goal is set in every row because the default "Chapter 4" contains a space and would
        // satisfy the " " search by itself, whatever the subject.
        f.add({.subject = c.subject, .start = now.addingSeconds(-3600), .goal = c.goal});
        f.model.searchText = c.search;
        EXPECT_EQ(f.model.filteredSessions().size(), c.matches ? 1u : 0u)
            << "search '" << c.search.toStdString() << "' subject '" << c.subject.toStdString() << "'";
    }
}

// Options come from trimmed subjects with duplicates merged, so "  Biology \n" and "Biology" give
// one entry while "biology" stays separate. A blank subject becomes "Untitled", and numbers sort
// by value, 9 before 10. The session 360 seconds ahead is not visible and adds no option, the one
// 240 seconds ahead does.
TEST(HistoryListModel, subjectOptionsAreDisplaySubjectsOfVisibleSessionsInStandardOrder)
{
    const Date now = local(berlinZone, 2026, 4, 1, 12);
    Fixture f(now);
    // The entry for all subjects is there even without sessions.
    EXPECT_EQ(f.model.subjectOptions(), QStringList {u"All subjects"_qs});
    for (const QString& subject : {u"Chapter 10"_qs, u"  Biology \n"_qs, u"Chapter 9"_qs, u"biology"_qs,
             u"   "_qs, u"Biology"_qs, u"Art & Design"_qs})
        f.add({.subject = subject, .start = now.addingSeconds(-7200)});
    f.add({.subject = u"Future"_qs, .start = now.addingSeconds(360)});
    f.add({.subject = u"Soon"_qs, .start = now.addingSeconds(240)});
    EXPECT_EQ(f.model.subjectOptions(),
        (QStringList {u"All subjects"_qs, u"Art & Design"_qs, u"Biology"_qs, u"biology"_qs, u"Chapter 9"_qs,
            u"Chapter 10"_qs, u"Soon"_qs, u"Untitled"_qs}));

    // The subject filter compares display subjects exactly, case included.
    f.model.subjectFilter = u"Biology"_qs;
    // "  Biology \n" and "Biology" share a display subject; "biology" is left out.
    EXPECT_EQ(f.subjects().size(), 2);
    f.model.subjectFilter = u"Untitled"_qs;
    EXPECT_EQ(f.subjects(), QStringList {u"   "_qs});
    // A subject that no session has gives an empty list, not a fall back to all subjects.
    // Resetting such a filter is the job of reconcileSelection().
    f.model.subjectFilter = u"Gone"_qs;
    EXPECT_TRUE(f.subjects().isEmpty());
}

// Each subject repeats its status, so the expected lists can be read as statuses. All sessions
// start at the same moment, which leaves them in the order they were added. An unrecognised status
// counts as interrupted and is not dropped.
TEST(HistoryListModel, statusFilterReadsTheStoredStatus)
{
    using S = HistoryListModel::StatusFilter;
    const Date now = local(berlinZone, 2026, 4, 1, 12);
    Fixture f(now);
    for (const QString& status :
        {u"running"_qs, u"paused"_qs, u"completed"_qs, u"interrupted"_qs, u"weird"_qs})
        f.add({.subject = status, .start = now.addingSeconds(-60), .status = status});
    const std::pair<S, QStringList> cases[] = {
        {S::all, {u"running"_qs, u"paused"_qs, u"completed"_qs, u"interrupted"_qs, u"weird"_qs}},
        {S::completed, {u"completed"_qs}},
        {S::interrupted, {u"interrupted"_qs, u"weird"_qs}},
        {S::active, {u"running"_qs, u"paused"_qs}},
    };
    for (const auto& [filter, expected] : cases) {
        f.model.statusFilter = filter;
        EXPECT_EQ(f.subjects(), expected) << toRawValue(filter).toStdString();
    }
}

// The stored scores are partly misleading on purpose of comparison: a stores 100 but ranks last
// under "focus". The order follows the score from the segments: d 600 of 600 is 100%, e 90 of 100
// is 90%, b 60 of 600 is 10%. "Longest" goes by the timer, so d is last there despite its 600
// focused seconds.
TEST(HistoryListModel, fourOrdersWithTheirTies)
{
    using O = HistoryListModel::SortOrder;
    const Date now = local(berlinZone, 2026, 4, 1, 12);
    Fixture f(now);
    // a..e start one hour apart, a the earliest.
    f.add({.subject = u"a"_qs,
        .start = now.addingSeconds(-5 * 3600),
        .timer = 600,
        .focused = 59,
        .score = 100});
    f.add({.subject = u"b"_qs,
        .start = now.addingSeconds(-4 * 3600),
        .timer = 1200,
        .focused = 60,
        .distracted = 540,
        .score = 10});
    f.add({.subject = u"c"_qs, .start = now.addingSeconds(-3 * 3600), .timer = 1200});
    f.add({.subject = u"d"_qs,
        .start = now.addingSeconds(-2 * 3600),
        .timer = 300,
        .focused = 600,
        .score = 100});
    f.add({.subject = u"e"_qs,
        .start = now.addingSeconds(-1 * 3600),
        .timer = 1200,
        .focused = 90,
        .distracted = 10,
        .score = 90});
    const std::pair<O, QStringList> cases[] = {
        {O::newest, {u"e"_qs, u"d"_qs, u"c"_qs, u"b"_qs, u"a"_qs}},
        {O::oldest, {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}},
        // Equal timers: later start first.
        {O::longest, {u"e"_qs, u"c"_qs, u"b"_qs, u"a"_qs, u"d"_qs}},
        // 59 seconds of scored time give no score: a comes after b's 10%;
        // the sessions without one come last, later start first.
        {O::focus, {u"d"_qs, u"e"_qs, u"b"_qs, u"c"_qs, u"a"_qs}},
    };
    for (const auto& [order, expected] : cases) {
        f.model.sortOrder = order;
        EXPECT_EQ(f.subjects(), expected) << toRawValue(order).toStdString();
    }
}

// Sessions with the same start, timer and activity tie in each order and must not move. "Oldest"
// therefore can't be made by reversing the "newest" list, which would give z, y, x.
TEST(HistoryListModel, equalSessionsKeepTheirListOrder)
{
    const Date now = local(berlinZone, 2026, 4, 1, 12);
    Fixture f(now);
    const Date start = now.addingSeconds(-3600);
    for (const QString& s : {u"x"_qs, u"y"_qs, u"z"_qs})
        f.add({.subject = s, .start = start});
    for (const auto order : allCases<HistoryListModel::SortOrder>()) {
        f.model.sortOrder = order;
        EXPECT_EQ(f.subjects(), (QStringList {u"x"_qs, u"y"_qs, u"z"_qs})) << toRawValue(order).toStdString();
    }
}

// The label shown to the user doubles as the raw value, so rewording one changes what fromRawValue
// accepts. The lookup is exact, case included.
TEST(HistoryListModel, labelsAreTheRawValuesAndNothingElseIsACase)
{
    EXPECT_EQ(toRawValue(HistoryListModel::DateFilter::week), u"Last 7 days"_qs);
    EXPECT_EQ(
        fromRawValue<HistoryListModel::StatusFilter>(u"Active"_qs), HistoryListModel::StatusFilter::active);
    EXPECT_EQ(
        fromRawValue<HistoryListModel::SortOrder>(u"Highest focus"_qs), HistoryListModel::SortOrder::focus);
    EXPECT_FALSE(fromRawValue<HistoryListModel::SortOrder>(u"highest focus"_qs).has_value());
}

// Sets all four filters as well as the sort order and the selection, so that clearing too little
// or too much both fail.
TEST(HistoryListModel, clearFiltersKeepsSortAndSelection)
{
    const Date now = local(berlinZone, 2026, 4, 1, 12);
    Fixture f(now);
    auto s = f.add({.start = now.addingSeconds(-60)});
    f.model.searchText = u" "_qs;
    f.model.dateFilter = HistoryListModel::DateFilter::week;
    f.model.subjectFilter = u"Biology"_qs;
    f.model.statusFilter = HistoryListModel::StatusFilter::completed;
    f.model.sortOrder = HistoryListModel::SortOrder::focus;
    f.model.isSelecting = true;
    f.model.selectedIDs = {s->id()};
    EXPECT_TRUE(f.model.hasActiveFilters());
    f.model.clearFilters();
    EXPECT_FALSE(f.model.hasActiveFilters());
    // Qt treats a null and an empty string as equal here, so either passes.
    EXPECT_EQ(f.model.searchText, QString());
    EXPECT_EQ(f.model.subjectFilter, u"All subjects"_qs);
    EXPECT_EQ(f.model.sortOrder, HistoryListModel::SortOrder::focus);
    EXPECT_TRUE(f.model.isSelecting);
    EXPECT_EQ(f.model.selectedIDs.size(), 1);
}

// A search makes the filters active but isn't named in the summary, so " " still reads "Filter".
// The other parts appear in the order date, subject, status. The subject stands between Unicode
// isolate characters, which keep a right-to-left name from reordering the text around it.
TEST(HistoryListModel, filterSummaryAndActiveFilters)
{
    using D = HistoryListModel::DateFilter;
    using S = HistoryListModel::StatusFilter;
    struct Case
    {
        QString search;
        D date;
        QString subject;
        S status;
        QString summary;
        bool active;
    };
    const Case cases[] = {
        {u""_qs, D::all, u"All subjects"_qs, S::all, u"Filter"_qs, false},
        {u" "_qs, D::all, u"All subjects"_qs, S::all, u"Filter"_qs, true},
        {u""_qs, D::week, u"Art & Design"_qs, S::completed,
            u"Last 7 days · \u2066Art & Design\u2069 · Completed"_qs, true},
        {u""_qs, D::all, u"All subjects"_qs, S::active, u"Active"_qs, true},
        {u""_qs, D::today, u"All subjects"_qs, S::all, u"Today"_qs, true},
    };
    for (const Case& c : cases) {
        Fixture f(local(berlinZone, 2026, 4, 1, 12));
        f.model.searchText = c.search;
        f.model.dateFilter = c.date;
        f.model.subjectFilter = c.subject;
        f.model.statusFilter = c.status;
        // Set in every row, including the first, which expects no active filter: the sort order
        // doesn't count as one.
        f.model.sortOrder = HistoryListModel::SortOrder::longest;
        EXPECT_EQ(f.model.filterSummary(), c.summary);
        EXPECT_EQ(f.model.hasActiveFilters(), c.active) << c.summary.toStdString();
    }
}

// The selection is a set of ids independent of what is listed. Deletion needs at least one
// selected session and none that is still running or paused.
TEST(HistoryListModel, selectionReachesAcrossFilters)
{
    const Date now = local(berlinZone, 2026, 4, 1, 12);
    Fixture f(now);
    auto done = f.add({.subject = u"Done"_qs, .start = now.addingSeconds(-7200)});
    auto odd = f.add({.subject = u"Odd"_qs, .start = now.addingSeconds(-3600), .status = u"weird"_qs});
    auto live = f.add({.subject = u"Live"_qs, .start = now.addingSeconds(-60), .status = u"paused"_qs});

    f.model.isSelecting = true;
    EXPECT_FALSE(f.model.canDeleteSelection());
    f.model.toggleSelection(done->id());
    f.model.toggleSelection(odd->id());
    // An unrecognised status reads as interrupted: deletable.
    EXPECT_TRUE(f.model.canDeleteSelection());
    f.model.statusFilter = HistoryListModel::StatusFilter::interrupted;
    // The filter now hides the completed session, yet it remains selected and is returned. It also
    // comes first, although the default newest-first order would put the other one ahead.
    ASSERT_EQ(f.model.selectedSessions().size(), 2u);
    EXPECT_EQ(f.model.selectedSessions().front(), done);

    f.model.toggleSelection(live->id());
    EXPECT_FALSE(f.model.canDeleteSelection());
    f.model.toggleSelection(live->id());
    EXPECT_TRUE(f.model.canDeleteSelection());

    // Select All takes the matching sessions only and drops the others.
    f.model.statusFilter = HistoryListModel::StatusFilter::all;
    // Matches "Done" and "Odd" but not "Live". The default goal is searched as well, so it must
    // not contain an "o" or the live session would match too.
    f.model.searchText = u"o"_qs;
    f.model.selectAllMatching();
    EXPECT_EQ(f.model.selectedIDs, (QSet<QUuid> {done->id(), odd->id()}));
    f.model.searchText = u"Live"_qs;
    f.model.selectAllMatching();
    EXPECT_EQ(f.model.selectedIDs, (QSet<QUuid> {live->id()}));
    EXPECT_FALSE(f.model.canDeleteSelection());

    f.model.exitSelectionMode();
    EXPECT_FALSE(f.model.isSelecting);
    EXPECT_TRUE(f.model.selectedIDs.isEmpty());
}

// The tests replace the list first and reconcile afterwards, since reconciling compares the
// selection and the subject filter with the current sessions. Left alone, a filter on the removed
// "Chemistry" would show an empty list.
TEST(HistoryListModel, reconciliationPrunesSelectionAndResetsAGoneSubject)
{
    const Date now = local(berlinZone, 2026, 4, 1, 12);
    Fixture f(now);
    auto chem = f.add({.subject = u"Chemistry"_qs, .start = now.addingSeconds(-7200)});
    auto bio = f.add({.subject = u"Biology"_qs, .start = now.addingSeconds(-3600)});
    f.model.selectedIDs = {chem->id(), bio->id()};
    f.model.subjectFilter = u"Chemistry"_qs;

    f.model.setSessions({bio});
    f.model.reconcileSelection();
    EXPECT_EQ(f.model.selectedIDs, QSet<QUuid> {bio->id()});
    EXPECT_EQ(f.model.subjectFilter, u"All subjects"_qs);

    f.model.subjectFilter = u"Biology"_qs;
    f.model.setSessions({bio, chem});
    f.model.reconcileSelection();
    // A filter whose subject is still present survives, even when other sessions come back.
    EXPECT_EQ(f.model.subjectFilter, u"Biology"_qs);
}

// The range runs from the earliest to the latest start day of the selection and shrinks to one
// date when they coincide. An empty selection gives an empty text.
TEST(HistoryListModel, selectedDateRangeNamesOneDayOrTwo)
{
    const Date now = local(berlinZone, 2026, 3, 6, 12);
    Fixture f(now);
    auto a = f.add({.start = local(berlinZone, 2026, 3, 3, 9)});
    // With the default 30 minutes this session ends at midnight on 6 March, yet the range stops at
    // 5 March: the start counts, not the end.
    auto b = f.add({.start = local(berlinZone, 2026, 3, 5, 23, 30)});
    auto c = f.add({.start = local(berlinZone, 2026, 3, 3, 18)});
    EXPECT_EQ(f.model.selectedDateRangeText(), QString());
    f.model.selectedIDs = {a->id(), b->id(), c->id()};
    EXPECT_EQ(f.model.selectedDateRangeText(), u"Mar 3, 2026 – Mar 5, 2026"_qs);
    f.model.selectedIDs = {a->id(), c->id()};
    EXPECT_EQ(f.model.selectedDateRangeText(), u"Mar 3, 2026"_qs);
}

// The combined score is computed from summed seconds, not by averaging the sessions' scores.
TEST(HistoryListModel, summaryAddsFocusedAndAwayStudyAndScoresTheCombinedTime)
{
    const Date now = local(berlinZone, 2026, 4, 1, 12);
    Fixture f(now);
    f.add({.start = now.addingSeconds(-7200), .focused = 40, .distracted = 10, .score = 80});
    auto values = HistorySummaryValues::make(f.model.filteredMetrics(), 1, false);
    EXPECT_EQ(values.studyTimeLabel, u"Study time"_qs);
    // 40 + 10 seconds of scored time are too few for a score, so the stored 80 isn't shown.
    EXPECT_EQ(values.scoreText, u"—"_qs);
    EXPECT_FALSE(values.scoreIsSecondary);

    f.add({.start = now.addingSeconds(-5000),
        .timer = 4200,
        .focused = 600,
        .distracted = 600,
        .neutral = 3000,
        .score = 50});
    values = HistorySummaryValues::make(f.model.filteredMetrics(), 2, true);
    EXPECT_EQ(values.studyTimeLabel, u"Matching study time"_qs);
    // 640 s focused; distracted and neutral time are no study time.
    EXPECT_EQ(values.studyTimeText, u"11m"_qs);
    EXPECT_EQ(values.sessionCountText, u"2"_qs);
    // 640 focused of 640 + 610 scored seconds is 51.2%. Averaging the stored 80 and 50 would give
    // 65%.
    EXPECT_EQ(values.scoreText, u"51%"_qs);
    EXPECT_TRUE(values.scoreIsSecondary);
    EXPECT_TRUE(values.scoreContext.has_value());
}

// Three sessions cover the fallbacks: empty texts while running, an unknown status and version,
// and a scored session with much neutral time.
TEST(HistoryTexts, rowValuesFollowStatusVersionAndCoverage)
{
    const AnalyticsCalendar calendar(qmtest::zone(berlinZone), Qt::Monday);
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const Date start = local(berlinZone, 2026, 3, 3, 9, 5);

    auto running = session({.subject = u""_qs, .start = start, .status = u"running"_qs, .goal = u""_qs});
    auto v = HistoryRowValues::make(*running, calendar, locale);
    EXPECT_EQ(v.title, u"Untitled session"_qs);
    EXPECT_EQ(v.goalLine, u"No study goal"_qs);
    EXPECT_EQ(v.badgeTitle, u"Recording"_qs);
    EXPECT_EQ(v.badgeTone, HistoryRowValues::BadgeTone::success);
    EXPECT_EQ(v.scoreText, u"—"_qs);
    EXPECT_EQ(v.startText, u"Mar 3, 2026 at 9:05 AM"_qs);
    EXPECT_EQ(v.accessibilityLabel,
        u"Untitled session, No study goal, 30m, Mar 3, 2026 at 9:05 AM, Calculation v3, Recording"_qs);

    auto unknown = session({.subject = u"  "_qs,
        .start = start,
        .status = u"weird"_qs,
        .focused = 59,
        .score = 100,
        .version = 7});
    v = HistoryRowValues::make(*unknown, calendar, locale);
    // Only an empty subject gets the fallback title; blanks are kept as they are, unlike in the
    // subject options, where they become "Untitled".
    EXPECT_EQ(v.title, u"  "_qs);
    EXPECT_TRUE(v.isInterrupted);
    EXPECT_EQ(v.badgeTitle, u"Interrupted"_qs);
    EXPECT_EQ(v.badgeTone, HistoryRowValues::BadgeTone::warning);
    EXPECT_TRUE(v.showsMethodNote);
    // 59 focused seconds give no score despite the stored 100, and the accessibility label then
    // leaves out the percentage as well.
    EXPECT_EQ(v.scoreText, u"—"_qs);
    EXPECT_FALSE(v.accessibilityLabel.contains(u"percent focus"_qs));
    EXPECT_TRUE(v.accessibilityLabel.contains(u"Calculation method unavailable"_qs));

    auto low = session({.start = start,
        .focused = 600,
        .distracted = 200,
        .neutral = 1000,
        .score = 75,
        .version = std::nullopt});
    v = HistoryRowValues::make(*low, calendar, locale);
    EXPECT_FALSE(v.badgeTitle.has_value());
    EXPECT_EQ(v.scoreText, u"75%"_qs);
    EXPECT_TRUE(v.lowCoverage);
    // Scored time is 600 + 200 of 1800 seconds, 44%. The score itself is 600 of 800, 75%, and
    // ignores the neutral time.
    EXPECT_EQ(v.lowCoverageText, u"Low · 44%"_qs);
    EXPECT_TRUE(v.accessibilityLabel.contains(u"75 percent focus, "_qs + v.scoreTooltip));
    EXPECT_TRUE(v.accessibilityLabel.endsWith(u"Calculation v1"_qs));
}

// An empty goal reads "No goal" here but "No study goal" in the list row. The singular is used for
// exactly 1, so 0 takes the plural.
TEST(HistoryTexts, deletionTexts)
{
    const AnalyticsCalendar calendar(qmtest::zone(berlinZone), Qt::Monday);
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    auto s = session(
        {.subject = u"Organic"_qs, .start = local(berlinZone, 2026, 3, 3, 9), .timer = 2700, .goal = u""_qs});
    EXPECT_EQ(historyText::singleDeleteMessage(s.get(), calendar, locale),
        u"\u2066Organic\u2069\nNo goal\nMarch 3, 2026 · 45m\nThe recorded activity segments will also be deleted."_qs);
    // Without a session the message falls back to a general text, so a null pointer is valid
    // input.
    EXPECT_EQ(historyText::singleDeleteMessage(nullptr, calendar, locale),
        u"The session and its activity segments will be removed."_qs);
    EXPECT_EQ(historyText::bulkDeleteAction(1), u"Delete 1 Session"_qs);
    EXPECT_EQ(historyText::bulkDeleteAction(3), u"Delete 3 Sessions"_qs);
    EXPECT_EQ(historyText::bulkDeleteMessage(1, u"Mar 3, 2026"_qs),
        u"This removes 1 session from Mar 3, 2026, including all recorded activity segments. Reusable classifications remain."_qs);
    // The first 26 characters reach just past "sessions", enough to tell the plural from the
    // singular without repeating the whole sentence.
    EXPECT_EQ(historyText::bulkDeleteMessage(2, u"a"_qs).left(26), u"This removes 2 sessions fr"_qs);
    EXPECT_EQ(historyText::bulkDeleteMessage(0, u"a"_qs).left(26), u"This removes 0 sessions fr"_qs);
}

// The summary combines each session's metrics as the review computes them,
// whatever odd or stale totals the sessions store.
TEST(HistoryListModel, combinedMetricsEqualCombiningEachSessionsCalculatedMetrics)
{
    const Date now = local(berlinZone, 2026, 4, 1, 12);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = 3.0e9;
    struct Odd
    {
        double timer, focused, distracted, neutral;
        std::optional<double> unclassified, passive, breakTime;
        double inactive;
        std::optional<int> version;
    };
    // In turn: an ordinary session; NaN, negative, enormous and absent values; durations beyond
    // the signed 32-bit range with an unknown version; and 400 focused seconds against a 10-second
    // timer with no version.
    const Odd odds[] = {
        {1800, 600, 300, 100, 50.0, 20.0, 10.0, 5, 3},
        {nan, -5, nan, 1e308, std::nullopt, std::nullopt, nan, -1, 2},
        {huge, huge, huge, 0, huge, 0.0, 0.0, huge, 7},
        {10, 400, 0, 0, 0.0, 0.0, 0.0, 0, std::nullopt},
    };
    // Tests each prefix of the table, from no sessions to all four, so a failure's n points to the
    // row that brought it in. The inner loop stays below n, which keeps the index inside the
    // array.
    for (std::size_t n = 0; n <= std::size(odds); ++n) {
        Fixture f(now);
        std::vector<ReceiptMetrics> records;
        for (std::size_t i = 0; i < n; ++i) {
            // Each session starts an hour before the previous one, so list order, newest-first
            // order and the order of records agree. Floating-point sums can depend on the order of
            // adding.
            auto s = f.add({.start = now.addingSeconds(-3600.0 * double(i + 1)),
                .timer = odds[i].timer,
                .focused = odds[i].focused,
                .distracted = odds[i].distracted,
                .neutral = odds[i].neutral,
                .version = odds[i].version});
            // These values aren't part of Spec, so they are set after add(). The model holds the
            // same session object and must take the changes into account when the metrics are
            // read.
            s->setUnclassifiedDurationStorage(odds[i].unclassified);
            s->setPassiveStudyDurationStorage(odds[i].passive);
            s->setConfirmedBreakDurationStorage(odds[i].breakTime);
            s->setInactiveDuration(odds[i].inactive);
            // Must follow the setters, or the expected figures would be computed from the values
            // session() stored.
            records.push_back(ReceiptMetrics::forSession(*s));
        }
        EXPECT_EQ(f.model.filteredMetrics(), TrackingCalculationService::aggregateBreakdown(records)) << n;
    }
}
