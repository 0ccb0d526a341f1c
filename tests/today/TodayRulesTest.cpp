// The Today screen's rules over sessions stored in a real SQLite file: which
// sessions it lists, today's figure, sentence and daily goal, the recent
// rows, the live card's browser note and the review's counts line.
#include "app/browser/BrowserFallbackActivity.h"
#include "app/today/BrowserStatusBanner.h"
#include "app/today/RecentSessionRowValues.h"
#include "app/today/TodaySessions.h"
#include "app/today/TodaySummary.h"
#include "app/today/UnclassifiedGroupText.h"
#include "tests/support/TestSupport.h"
#include "tests/today/TodayFixtures.h"

#include <gtest/gtest.h>

using namespace todaytest;

namespace {

// A fixed zone, so that where a day begins and ends does not depend on the machine running the
// tests.
StudyCalendar berlin()
{
    return StudyCalendar(qmtest::zone("Europe/Berlin"));
}

// Opens a new SQLite store for each test. The folder is declared before the context and so
// outlives it, which keeps the database file in place until the context is gone.
class TodayRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context = ModelContext::open(folder.filePath(QStringLiteral("store.sqlite")));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // context without checking it.
        ASSERT_TRUE(context);
    }

    // Stores the session and also appends it to `sessions`, the list the tests pass to the rules.
    // The list is in the order of the calls, not of the start times, so sorting is left to the
    // rules.
    std::shared_ptr<StudySession> add(FinishedSession s)
    {
        auto session = insertFinished(*context, s);
        sessions.push_back(session);
        return session;
    }

    qmtest::TemporaryFolder folder;
    std::unique_ptr<ModelContext> context;
    TodaySessionList sessions;
    // 14:00 in Berlin.
    Date now = qmtest::local("Europe/Berlin", 2026, 3, 10, 14, 0);
};

} // namespace

// A start slightly in the future is tolerated. With now at 14:00:00, one at 14:04:59 is listed and
// one at 14:05:01 is in none of the lists.
TEST_F(TodayRulesTest, AStartUpTo300SecondsAheadStillCountsAndOneLaterIsInNoList)
{
    const auto early = add({.start = now.addingSeconds(299)});
    const auto late = add({.start = now.addingSeconds(301)});
    const auto finished = TodaySessions::finishedSessions(sessions, now);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], early);
    const auto today = TodaySessions::todaySessions(sessions, now, berlin());
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today[0], early);
    EXPECT_EQ(TodaySessions::recentSessions(sessions, now), TodaySessionList {early});
    EXPECT_TRUE(TodaySessions::hasStudyHistory(sessions, false, now));
    // With just the late session left there is no history to speak of, unless the second argument
    // says so by itself.
    sessions = {late};
    EXPECT_FALSE(TodaySessions::hasStudyHistory(sessions, false, now));
    EXPECT_TRUE(TodaySessions::hasStudyHistory(sessions, true, now));
}

// The starts are 10:00, 11:00 and 13:00 today, 14:00 two days before, and a running session at
// 13:59. The older one would be fourth in the recent list and drops out, and the running one is
// skipped although it started last.
TEST_F(TodayRulesTest, RecentListsTheThreeLatestStartsLatestFirstAndSkipsActiveOnes)
{
    const auto a = add({.start = now.addingSeconds(-4 * 3600)});
    const auto b = add({.start = now.addingSeconds(-3 * 3600)});
    const auto c = add({.start = now.addingSeconds(-2 * 86400)});
    const auto d = add({.start = now.addingSeconds(-3600)});
    add({.start = now.addingSeconds(-60), .status = StudySessionStatus::running});
    // The extra parentheses keep the macro from splitting its arguments at the commas within the
    // braces.
    EXPECT_EQ(TodaySessions::recentSessions(sessions, now), (TodaySessionList {d, b, a}));
    // Today's are in start order; yesterday's is not among them.
    EXPECT_EQ(TodaySessions::todaySessions(sessions, now, berlin()), (TodaySessionList {a, b, d}));
    (void)c;
}

// The menu item and the receipt follow different rules for an empty day: the item stays enabled,
// though there is nothing to make a receipt from. One session with invalid timing switches both
// off for the whole day.
TEST_F(TodayRulesTest, ADailyReceiptNeedsEveryTodaySessionToHaveValidTiming)
{
    EXPECT_TRUE(TodaySessions::isDailyReceiptItemEnabled({}));
    EXPECT_FALSE(TodaySessions::canCreateDailyReceipt({}));
    const auto good = add({.start = now.addingSeconds(-7200)});
    // 600 seconds are recorded against a timer of 598, and these 2 seconds too many make the
    // timing invalid.
    const auto overrun = add({.start = now.addingSeconds(-3600), .overrun = 2});
    EXPECT_TRUE(TodaySessions::canCreateReceipt(*good));
    EXPECT_FALSE(TodaySessions::canCreateReceipt(*overrun));
    const auto today = TodaySessions::todaySessions(sessions, now, berlin());
    EXPECT_FALSE(TodaySessions::canCreateDailyReceipt(today));
    EXPECT_FALSE(TodaySessions::isDailyReceiptItemEnabled(today));
    // A session without any recorded time gets no receipt either.
    const auto zero = add({.start = now.addingSeconds(-86400 * 3), .focused = 0});
    EXPECT_FALSE(TodaySessions::canCreateReceipt(*zero));
}

// The lines are subject, goal, date with duration, and the warning. The goal has a replacement
// text when empty and the subject has none, so its line must stay as an empty one for the count to
// remain four.
TEST_F(TodayRulesTest, TheDeleteMessageKeepsAnEmptySubjectAsAnEmptyFirstLine)
{
    const auto s = add({.subject = QString(), .goal = QString(), .start = now, .focused = 1500});
    const QStringList lines = TodaySessions::deleteConfirmationMessage(*s, berlin()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[1], QStringLiteral("No goal"));
    // Checks the end of the line alone: 1500 seconds are 25 minutes.
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" · 25m"))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("The recorded activity segments will also be deleted."));
}

// The score is set by hand in these cases, not computed from the durations. In the low coverage
// case the sentence says 62% although the times would give 86%, so it must take the score it is
// handed.
TEST(TodaySummaryTest, TheSentenceFollowsCountsScoreAndCoverage)
{
    struct Case
    {
        const char* name;
        std::size_t count;
        double f, d, n, u, p;
        std::optional<double> score;
        QString expected;
    };
    // Coverage is the scored time, focused plus distracted, as a share of all time. 720 + 120 =
    // 840 seconds of 2210 give 14m and 38%, the 170 passive seconds included. Exactly half, 600 of
    // 1200, needs no note. 990 of 2000 is 49.5%: it is shown as 50% but still counts as low,
    // because the limit applies before rounding. 40 + 10 seconds are less than a scored minute, so
    // that score is left out.
    const Case cases[] = {
        {"none today", 0, 0, 0, 0, 0, 0, std::nullopt, "of study recorded today."},
        {"under a minute scored", 1, 40, 10, 0, 0, 0, 80.0, "of study across 1 session."},
        {"no score", 2, 3000, 0, 0, 0, 0, std::nullopt, "of study across 2 sessions."},
        {"good coverage", 2, 1530, 270, 600, 0, 0, 85.0, "of study across 2 sessions · 85% focus."},
        {"exactly half", 2, 600, 0, 600, 0, 0, 100.0, "of study across 2 sessions · 100% focus."},
        {"low coverage", 3, 720, 120, 1200, 0, 170, 62.0,
            "of study across 3 sessions · 62% focus, based on 14m of score data (38% coverage · Low "
            "coverage)."},
        {"49.5 rounds to 50", 2, 990, 0, 1010, 0, 0, 100.0,
            "of study across 2 sessions · 100% focus, based on 17m of score data (50% coverage · Low "
            "coverage)."},
    };
    for (const auto& c : cases) {
        ReceiptMetrics m;
        m.focusedDuration = c.f;
        m.distractedDuration = c.d;
        m.neutralDuration = c.n;
        m.unclassifiedDuration = c.u;
        m.passiveStudyDuration = c.p;
        m.focusScore = c.score;
        // A day without sessions has no metrics at all, rather than metrics full of zeros.
        const std::optional<ReceiptMetrics> metrics = c.count ? std::optional(m) : std::nullopt;
        EXPECT_EQ(TodaySummary::summarySentence(c.count, metrics), c.expected) << c.name;
    }
    // Passive study counts as study time: 2400 + 300 seconds are 45 minutes.
    ReceiptMetrics m;
    m.focusedDuration = 2400;
    m.passiveStudyDuration = 300;
    EXPECT_EQ(TodaySummary::studyTimeText(m), QStringLiteral("45m"));
    EXPECT_EQ(TodaySummary::studyTimeText(std::nullopt), QStringLiteral("0m"));
}

// Minutes are cut, not rounded: 1799 seconds are 29 minutes and leave the goal open. The same
// session listed twice must give 20 minutes, as 40 would reach the goal.
TEST_F(TodayRulesTest, TheGoalCountsOnlyCompletedSessionsOfTodayOnceEach)
{
    struct Case
    {
        const char* name;
        double focused;
        StudySessionStatus status;
        bool duplicate;
        QString text;
        bool reached;
    };
    const Case cases[] = {
        {"almost", 29 * 60 + 59, StudySessionStatus::completed, false, "Daily goal · 29 of 30 minutes",
            false},
        {"reached", 30 * 60, StudySessionStatus::completed, false, "Daily goal complete", true},
        {"interrupted does not count", 30 * 60, StudySessionStatus::interrupted, false,
            "Daily goal · 0 of 30 minutes", false},
        {"twice in the input counts once", 20 * 60, StudySessionStatus::completed, true,
            "Daily goal · 20 of 30 minutes", false},
    };
    for (const auto& c : cases) {
        // Empties the list and not the database, where the sessions of earlier rounds remain. The
        // card must go by the list it is given.
        sessions.clear();
        // An hour that would reach the goal in each case if yesterday were counted.
        add({.start = now.addingSeconds(-86400), .focused = 3600}); // yesterday
        const auto s = add({.start = now.addingSeconds(-7200), .focused = c.focused, .status = c.status});
        if (c.duplicate)
            sessions.push_back(s);
        const auto card = TodaySummary::dailyGoalCard(30, sessions, now, berlin());
        ASSERT_TRUE(card) << c.name;
        EXPECT_EQ(card->text(), c.text) << c.name;
        EXPECT_EQ(card->reached, c.reached) << c.name;
        // Progress may be exactly 1.0 when the goal is reached and not before, so 1799 of 1800
        // seconds must not be rounded up to a full bar.
        EXPECT_EQ(card->progress == 1.0, c.reached) << c.name;
    }
    // A goal of 0 means no card, while a goal without sessions gets a card that starts at 0.
    EXPECT_FALSE(TodaySummary::dailyGoalCard(0, sessions, now, berlin()));
    const auto none = TodaySummary::dailyGoalCard(45, {}, now, berlin());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), QStringLiteral("Daily goal · 0 of 45 minutes"));
    EXPECT_EQ(none->accessibilityValue(), QStringLiteral("0 of 45 minutes complete"));
    EXPECT_EQ(none->progress, 0.0);
    // The unit agrees with the goal: a goal of one minute is "1 minute".
    for (const auto& [goal, text, spoken] : std::vector<std::tuple<qint64, const char*, const char*>> {
             {1, "Daily goal · 0 of 1 minute", "0 of 1 minute complete"},
             {2, "Daily goal · 0 of 2 minutes", "0 of 2 minutes complete"}}) {
        const auto card = TodaySummary::dailyGoalCard(goal, {}, now, berlin());
        ASSERT_TRUE(card);
        EXPECT_EQ(card->text(), QString::fromUtf8(text));
        EXPECT_EQ(card->accessibilityValue(), QString::fromUtf8(spoken));
    }
}

// Builds the rows from bare metrics, without a stored session, so the borders of score and
// coverage can be set exactly.
TEST(RecentRowTest, ScoreCoverageAndLabelFollowTheBreakdown)
{
    struct Case
    {
        const char* name;
        double f, d, n;
        QString subject;
        bool interrupted;
        QString score;
        std::optional<QString> low;
        QString labelStart;
        QString labelEnd;
    };
    // 30 + 15 seconds are below a scored minute, so a dash stands for the score. 868.8 of 1200
    // scored seconds are 72.4%, shown as 72%, and 1200 of 3000 in all are the 40% coverage. An
    // empty subject is replaced by "Untitled session", here without isolating characters, as it is
    // not the user's text.
    const Case cases[] = {
        {"45 seconds scored", 30, 15, 0, "Essay", false, "—", std::nullopt,
            "\u2066Essay\u2069, May 6, 2024 at 2:05 PM, 45s", "focus score unavailable"},
        {"low coverage 40", 868.8, 331.2, 1800, "Essay", false, "72%", QStringLiteral("Low · 40%"),
            "\u2066Essay\u2069", ""},
        {"untitled interrupted", 1200, 0, 0, "", true, "100%", std::nullopt, "Untitled session",
            "100 percent focus, Interrupted"},
    };
    for (const auto& c : cases) {
        ReceiptMetrics m;
        m.focusedDuration = c.f;
        m.distractedDuration = c.d;
        m.neutralDuration = c.n;
        // Computed by the app's own function, so these cases cover the score and its display
        // together.
        m.focusScore = ReceiptMetrics::focusScoreFor(c.f, c.d);
        const SessionBreakdown breakdown(m, TrackingCalculationVersion::v3);
        const auto v = RecentSessionRowValues::make(
            c.subject, QString(), QStringLiteral("May 6, 2024 at 2:05 PM"), c.interrupted, breakdown);
        EXPECT_EQ(v.scoreText, c.score) << c.name;
        EXPECT_EQ(v.lowCoverageText, c.low) << c.name;
        EXPECT_TRUE(v.accessibilityLabel.startsWith(c.labelStart))
            << c.name << v.accessibilityLabel.toStdString();
        // An empty expected ending matches any label, so the low coverage case checks just the
        // start here.
        EXPECT_TRUE(v.accessibilityLabel.endsWith(c.labelEnd))
            << c.name << v.accessibilityLabel.toStdString();
        EXPECT_EQ(v.accessibilityLabel.contains(QStringLiteral("Interrupted")), c.interrupted) << c.name;
    }
}

// Reads the values from a stored session: 1500 + 300 seconds make 30m, and 1500 of 1800 make 83%.
// All of that time is scored, so coverage is not low. The title keeps its tags and ampersand as
// typed.
TEST_F(TodayRulesTest, ARowReadsItsStoredSessionAndShowsTheGoal)
{
    const auto s = add({.subject = QStringLiteral("Essay <b>draft</b> & notes"),
        .goal = QStringLiteral("Intro"),
        .start = qmtest::local("Europe/Berlin", 2026, 3, 10, 9, 5),
        .focused = 1500,
        .distracted = 300});
    // Calendar and locale are both passed in, so the date text does not change with the machine's
    // settings.
    const auto v
        = RecentSessionRowValues::make(*s, berlin(), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(v.title, QStringLiteral("Essay <b>draft</b> & notes"));
    EXPECT_EQ(v.detail, QStringLiteral("Mar 10, 2026 at 9:05 AM · \u2066Intro\u2069"));
    EXPECT_EQ(v.totalText, QStringLiteral("30m"));
    EXPECT_EQ(v.scoreText, QStringLiteral("83%"));
    EXPECT_FALSE(v.lowCoverage);
}

// The note appears when a supported browser is recorded as one app in the ordinary way. The
// variant made with the flag set, an unknown browser and plain application tracking give none.
TEST(BrowserStatusBannerTest, TheNoteFollowsTheFallbackAndTheExtensionState)
{
    using S = BrowserExtensionConnectionState;
    const auto chrome = BrowserActivityResolution::browserFallback(BrowserFallbackActivity::make(
        bridge::SupportedBrowser::googleChrome, false, BrowserFallbackReason::awaitingFreshEvent));
    const auto privateChrome = BrowserActivityResolution::browserFallback(BrowserFallbackActivity::make(
        bridge::SupportedBrowser::googleChrome, true, BrowserFallbackReason::awaitingFreshEvent));
    BrowserFallbackActivity other = BrowserFallbackActivity::make(
        bridge::SupportedBrowser::googleChrome, false, BrowserFallbackReason::awaitingFreshEvent);
    // Changed after make(), so this fallback differs from the first in its identifier alone.
    other.browserBundleIdentifier = QStringLiteral("org.example.UnknownBrowser");
    const auto unsupported = BrowserActivityResolution::browserFallback(other);

    EXPECT_FALSE(BrowserStatusBanner::make(privateChrome, {}));
    EXPECT_FALSE(BrowserStatusBanner::make(unsupported, {}));
    EXPECT_FALSE(BrowserStatusBanner::make(BrowserActivityResolution::applicationTracking(), {}));
    // With no status for the browser at all, the note is the same as for an extension that is not
    // installed.
    const auto missing = BrowserStatusBanner::make(chrome, {});
    ASSERT_TRUE(missing);
    EXPECT_EQ(
        missing->text, QStringLiteral("Recording Chrome as one app. Connect the extension to see websites."));

    const std::pair<S, QString> cases[] = {
        {S::notInstalled, "Recording Chrome as one app. Connect the extension to see websites."},
        {S::installed, "Connecting to Chrome…"},
        {S::connecting, "Connecting to Chrome…"},
        {S::connected, "Chrome connected. Waiting for the current tab."},
        {S::permissionRequired, "Chrome needs permission before websites can be recorded."},
        {S::extensionDisabled, "The Vantorelle extension is turned off in Chrome."},
        {S::unsupportedVersion, "Update Vantorelle and its Chrome extension to restore website tracking."},
        {S::connectionProblem,
            "Vantorelle could not communicate with the Chrome extension. Check Tracking settings."},
    };
    for (const auto& [state, text] : cases) {
        BrowserExtensionStatus status;
        // The status names the browser of the fallback, so that the note can be matched to it.
        status.browser = bridge::SupportedBrowser::googleChrome;
        status.state = state;
        const auto banner = BrowserStatusBanner::make(chrome, {status});
        ASSERT_TRUE(banner) << toRawValue(state).toStdString();
        EXPECT_EQ(banner->text, text);
    }
}

// Zero takes the plural like any number other than one. The two counts change separately, which
// shows that each noun follows its own number.
TEST(UnclassifiedGroupTextTest, CountsTakeTheSingularOnlyForOne)
{
    UnclassifiedActivityGroup g;
    g.title = QStringLiteral("Notes");
    g.bundleIdentifier = QStringLiteral("com.example.Notes");
    g.segmentCount = 3;
    g.totalDuration = 300;
    g.sessionCount = 1;
    EXPECT_EQ(UnclassifiedGroupText::countsLine(g), QStringLiteral("3 segments · 5m · 1 session"));
    g.segmentCount = 1;
    g.sessionCount = 2;
    EXPECT_EQ(UnclassifiedGroupText::countsLine(g), QStringLiteral("1 segment · 5m · 2 sessions"));
    g.segmentCount = 0;
    EXPECT_TRUE(UnclassifiedGroupText::countsLine(g).startsWith(QStringLiteral("0 segments")));
    EXPECT_EQ(UnclassifiedGroupText::subtitle(g), QStringLiteral("Unknown application"));
    EXPECT_EQ(UnclassifiedGroupText::iconApplicationName(g), QStringLiteral("Notes"));
    EXPECT_EQ(UnclassifiedGroupText::iconBundleIdentifier(g), QStringLiteral("com.example.Notes"));
    // Once a browser is known, its identifier decides the icon, ahead of the group's own.
    g.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
    EXPECT_EQ(UnclassifiedGroupText::iconBundleIdentifier(g), QStringLiteral("com.google.Chrome"));
}
