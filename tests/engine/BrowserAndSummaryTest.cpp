// Browser activity in the running session, the browser-tracking switches and
// the post-session summary, on a real store with fake clocks and a fake
// browser tracking.

#include "app/engine/summary/PersonalBests.h"
#include "app/preferences/PreferenceKeys.h"
#include "tests/engine/SessionDriving.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/records/ClassificationRulesTestAccess.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

using AC = ActivityClassification;
using Access = SessionManagerTestAccess;
using Kind = BrowserActivityResolution::Kind;

const QString chromeId = QStringLiteral("com.google.Chrome");
const QString chrome = QStringLiteral("Google Chrome");

// The default argument is evaluated at each call, so a website made without a tab belongs to a new
// tab. Pass the identifier explicitly when two resolutions have to share one.
BrowserActivityResolution website(const QString& host, QUuid tab = QUuid::createUuid())
{
    ResolvedBrowserActivity site;
    site.browserDisplayName = chrome;
    site.browserBundleIdentifier = chromeId;
    site.hostname = host;
    site.tabSessionIdentifier = tab;
    return BrowserActivityResolution::website(site);
}

// Each call makes a new PDF identifier, so two results never stand for the same document.
BrowserActivityResolution localPDF()
{
    ResolvedLocalPDFActivity pdf;
    pdf.browserDisplayName = chrome;
    pdf.browserBundleIdentifier = chromeId;
    pdf.pdfIdentifier = QUuid::createUuid();
    pdf.displayLabel = QStringLiteral("Lecture 3");
    pdf.labelSource = BrowserPDFLabelSource::manual;
    return BrowserActivityResolution::localPDF(pdf);
}

BrowserActivityResolution fallback(BrowserFallbackReason reason)
{
    return BrowserActivityResolution::browserFallback(
        BrowserFallbackActivity::make(SupportedBrowser::googleChrome, false, reason));
}

// Counts the saves and still carries them out, so the store behaves as usual while a test measures
// how often it is written. The installed function keeps the address of this object, so the count
// appears here and not in a copy of it.
struct CountingSaves
{
    int count = 0;
    void install(EngineHarness& h)
    {
        h.saveOperation = [this](ModelContext& context) {
            ++count;
            return saveModelContext(context);
        };
    }
};

// ---- activity states of browser resolutions ----------------------------------

TEST(BrowserActivityStateTest, ThePreferencesDecideHowMuchOfTheBrowserIsRecorded)
{
    // hasHost also stands for the tab identifier and hasPDF for the display label: each pair is
    // expected to be present or absent together.
    struct Row
    {
        const char* name;
        bool browserTracking;
        bool hostnames;
        bool pdfs;
        BrowserActivityResolution resolution;
        ActivitySourceType source;
        bool hasHost;
        bool hasPDF;
        std::optional<BrowserFallbackReason> reason;
    };
    // The rows turn the switches off one by one. Browser tracking overrules the two narrower
    // switches: with it off, a website loses its host even though host names are allowed. Activity
    // reduced to the plain browser by a preference carries no fallback reason, while a resolution
    // that was a fallback to begin with keeps its own.
    const Row rows[] = {
        {"a website", true, true, true, website(QStringLiteral("en.wikipedia.org")),
            ActivitySourceType::website, true, false, std::nullopt},
        {"a website without host names", true, false, true, website(QStringLiteral("en.wikipedia.org")),
            ActivitySourceType::browserFallback, false, false, std::nullopt},
        {"a website without browser tracking", false, true, true, website(QStringLiteral("en.wikipedia.org")),
            ActivitySourceType::browserFallback, false, false, std::nullopt},
        {"a PDF", true, true, true, localPDF(), ActivitySourceType::localPDF, false, true, std::nullopt},
        {"a PDF without PDF detection, host names on", true, true, false, localPDF(),
            ActivitySourceType::browserFallback, false, false, std::nullopt},
        {"a PDF without browser tracking", false, true, true, localPDF(), ActivitySourceType::browserFallback,
            false, false, std::nullopt},
        {"a fallback keeps its reason without browser tracking", false, false, false,
            fallback(BrowserFallbackReason::staleEvent), ActivitySourceType::browserFallback, false, false,
            BrowserFallbackReason::staleEvent},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        h.preferences.setBrowserTrackingEnabled(row.browserTracking);
        h.preferences.setHostnameTrackingEnabled(row.hostnames);
        h.preferences.setLocalPDFDetectionEnabled(row.pdfs);
        auto& m = h.build();
        // The frontmost application given here is Pages, yet the state must name Chrome in each
        // row. Dropping the host or the PDF must not drop the browser as well.
        const ActivityState state = Access::activityState(
            m, row.resolution, QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"), false);
        EXPECT_EQ(state.applicationName, chrome);
        EXPECT_EQ(state.bundleIdentifier, chromeId);
        EXPECT_EQ(state.browserBundleIdentifier, chromeId);
        EXPECT_EQ(state.activitySource, row.source);
        EXPECT_EQ(state.hostname.has_value(), row.hasHost);
        EXPECT_EQ(state.tabSessionIdentifier.has_value(), row.hasHost);
        EXPECT_EQ(state.pdfIdentifier.has_value(), row.hasPDF);
        EXPECT_EQ(state.pdfDisplayLabel.has_value(), row.hasPDF);
        EXPECT_EQ(state.browserFallbackReason, row.reason);
    }
}

TEST(BrowserActivityStateTest, WebsitesApplicationsAndTheSleepingMachineAreClassifiedByTheirRules)
{
    EngineHarness h;
    auto& m = h.build();
    // Both lookups below use this one tab. With a fresh identifier each time, the choice stored
    // for the tab would never be found and the website rule would answer again.
    const QUuid tab = QUuid::createUuid();
    Access::setWebsiteClassification(m, QStringLiteral("youtube.com"), AC::focused);
    EXPECT_EQ(
        Access::activityState(m, website(QStringLiteral("youtube.com"), tab), {}, {}, false).classification,
        AC::focused);
    // The session's choice for a tab wins over the stored rule.
    ClassificationRulesTestAccess::tabChoices(Access::rules(m)).insert(tab, AC::distracting);
    EXPECT_EQ(
        Access::activityState(m, website(QStringLiteral("youtube.com"), tab), {}, {}, false).classification,
        AC::distracting);

    // Anything without a payload is the frontmost application; a supported
    // browser as the browser itself without a reason.
    for (const auto& resolution :
        {BrowserActivityResolution::unchanged(), BrowserActivityResolution::applicationTracking(),
            BrowserActivityResolution::sessionNotRunning()}) {
        // The name passed in is "Chrome", but "Google Chrome" is expected: for a supported browser
        // the name follows from the bundle identifier.
        const ActivityState browser
            = Access::activityState(m, resolution, QStringLiteral("Chrome"), chromeId, false);
        EXPECT_EQ(browser.activitySource, ActivitySourceType::browserFallback);
        EXPECT_EQ(browser.applicationName, chrome);
        EXPECT_EQ(browser.browserFallbackReason, std::nullopt);
        // The last argument marks the machine as asleep. It overrides the resolution, so the three
        // resolutions give the same ignored, inactive system state.
        const ActivityState sleep = Access::activityState(
            m, resolution, QStringLiteral("Sleep"), QStringLiteral("com.apple.system.sleep"), true);
        EXPECT_EQ(sleep.activitySource, ActivitySourceType::system);
        EXPECT_EQ(sleep.classification, AC::ignored);
        EXPECT_TRUE(sleep.isInactive);
    }
    // Inactive: the open interval's state made inactive while its
    // application is in front; one that came forward takes the stretch.
    ASSERT_TRUE(m.startSession(openEndedRequest()));
    // This needs the session started just above, because the state is derived from the open
    // interval. Pages is the application of that interval, so its state is kept and only made
    // inactive.
    const ActivityState inactive = Access::activityState(m, BrowserActivityResolution::inactive(),
        QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"), false);
    EXPECT_TRUE(inactive.isInactive);
    EXPECT_EQ(inactive.applicationName, QStringLiteral("Pages"));
    // Xcode isn't the application of the open interval, so the state is built for Xcode and
    // classified by its own rule instead of inheriting what Pages had.
    const ActivityState cameForward = Access::activityState(m, BrowserActivityResolution::inactive(),
        QStringLiteral("Xcode"), QStringLiteral("com.apple.dt.Xcode"), false);
    EXPECT_TRUE(cameForward.isInactive);
    EXPECT_EQ(cameForward.applicationName, QStringLiteral("Xcode"));
    EXPECT_EQ(cameForward.classification, AC::focused);
}

// ---- browser updates in the running session -------------------------------

TEST(BrowserUpdateTest, ChangesAreDatedBackToTheirReceiptByAtMostFifteenSeconds)
{
    // changeAt is the shift that is expected and age the one that is asked for; they differ where
    // a limit applies.
    struct Row
    {
        const char* name;
        double openAge; // seconds the open interval has run at the tick
        double age; // seconds between receipt and the tick
        double changeAt; // seconds before the tick
        std::size_t segments;
    };
    // The shift is the age held between 0 and the smaller of 15 and the open age: 40 becomes 15, 5
    // stays 5, -3 becomes 0. Three segments are the first application, Steam and the website. In
    // the last row the change falls on Steam's own start, 10 seconds back, so the website takes
    // over Steam's segment and two remain.
    const Row rows[] = {
        {"received 40 s ago", 60, 40, 15, 3},
        {"received 5 s ago", 60, 5, 5, 3},
        {"dated after the tick", 60, -3, 0, 3},
        // At the open interval's start: relabelled in place.
        {"never before the open interval", 10, 15, 10, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        auto& m = h.build();
        ASSERT_TRUE(m.startSession(openEndedRequest()));
        const auto session = m.activeSession();
        // Gives the first application a segment of its own, so that the last row still has a
        // predecessor to check when Steam's segment is relabelled.
        runSeconds(h, 30);
        switchTo(h, QStringLiteral("Steam"), QStringLiteral("com.valvesoftware.steam"));
        // Stops one second short of the tick under test, so the update can be queued before it. An
        // open age of 60 is 59 seconds here and the last one after queueing.
        runSeconds(h, int(row.openAge) - 1);
        // The tick that will pick up the update lies one second ahead. The receipt is dated from
        // that tick and not from the present moment, so an age of 5 means 5 seconds at the time of
        // processing.
        const Date tick = h.wall.now().addingSeconds(1);
        h.browser.queueUpdate({website(QStringLiteral("en.wikipedia.org")), tick.addingSeconds(-row.age)});
        runSeconds(h, 1);
        const auto segments = segmentsInOrder(*session);
        ASSERT_EQ(segments.size(), row.segments);
        const auto& site = segments.back();
        EXPECT_EQ(site->startDate(), tick.addingSeconds(-row.changeAt));
        EXPECT_EQ(site->hostname(), QStringLiteral("en.wikipedia.org"));
        EXPECT_EQ(site->activitySourceRawValue(), QStringLiteral("website"));
        // The website is still open, but its persisted end has been carried forward to the tick.
        EXPECT_EQ(site->endDate(), tick);
        // Backdating moves the boundary, so the previous segment must give up exactly the time the
        // website gains. With a shift of 15, Steam ends 15 seconds before the tick; a gap or an
        // overlap would distort the totals.
        EXPECT_EQ(segments[segments.size() - 2]->endDate(), site->startDate());
        EXPECT_EQ(m.currentApplicationName(), chrome);
    }
}

TEST(BrowserUpdateTest, UpdatesThatCannotChangeTheActivityArePassedOver)
{
    // The last two flags describe the state of the session when the update arrives, not the update
    // itself.
    struct Row
    {
        const char* name;
        BrowserActivityResolution resolution;
        bool inactive;
        bool paused;
    };
    // The first three resolutions carry no activity that could be recorded. The last two carry a
    // website, which a running session with an active user would record, so there it is the
    // session's state that blocks it.
    const Row rows[] = {
        {"unchanged", BrowserActivityResolution::unchanged(), false, false},
        {"inactive", BrowserActivityResolution::inactive(), false, false},
        {"session not running", BrowserActivityResolution::sessionNotRunning(), false, false},
        {"a website while the user is inactive", website(QStringLiteral("a.org")), true, false},
        {"a website while the session is paused", website(QStringLiteral("a.org")), false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        // Below the 100 seconds of idle time reported further down, so that row really becomes
        // inactive.
        h.preferences.setInactivityThreshold(90);
        auto& m = h.build();
        ASSERT_TRUE(m.startSession(openEndedRequest()));
        // Without the ticker the clocks can move 200 seconds with no tick in between, and the
        // update applied by hand is the only one that could change anything.
        Access::stopTicker(m);
        const auto session = m.activeSession();
        // Leaves room for the idle time: 100 idle seconds at 200 place the last input at 100, well
        // inside the session.
        advance(h, 200);
        if (row.inactive)
            Access::updateInactivity(m, Access::currentInstant(m), *session, 100.0);
        if (row.paused)
            m.pause();
        // Counted after the user went inactive or the session was paused, because those steps may
        // change the segments themselves.
        const auto segmentsBefore = session->segments().size();
        int published = 0;
        // Connected only now, so that names published during the preparation don't count.
        QObject::connect(&m, &SessionManager::currentApplicationNameChanged, [&] { ++published; });
        Access::applyBrowserResolutionUpdate(m, {row.resolution, h.wall.now()}, *session, std::nullopt);
        EXPECT_EQ(session->segments().size(), segmentsBefore);
        EXPECT_EQ(published, 0);
    }
}

// ---- the browser switches -----------------------------------------------------

TEST(BrowserSwitchTest, PausingBrowserTrackingEndsTheBrowserActivityAtOnce)
{
    // Each row reaches the paused state by another route; the checks after the switch are the same
    // for the three of them.
    struct Row
    {
        const char* name;
        std::function<void(EngineHarness&)> switchOff;
    };
    const Row rows[] = {
        {"the pause switch", [](EngineHarness& h) { h.manager->setBrowserTrackingPaused(true); }},
        {"\"tracking.browser.paused\"",
            [](EngineHarness& h) {
                // Writing the preference and applying it are two steps. The manager is told
                // explicitly, and the effect is checked after that call.
                h.preferences.setPauseAllBrowserTracking(true);
                h.manager->applyBrowserTrackingPreferences();
            }},
        {"\"tracking.browser.enabled\" off",
            [](EngineHarness& h) {
                h.preferences.setBrowserTrackingEnabled(false);
                h.manager->applyBrowserTrackingPreferences();
            }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        // Chrome has to be in front before the session starts, so that the first segment already
        // belongs to the browser.
        h.frontmost.activate(chrome, chromeId);
        CountingSaves saves;
        saves.install(h);
        auto& m = h.build();
        const Date start = h.wall.now();
        ASSERT_TRUE(m.startSession(openEndedRequest()));
        const auto session = m.activeSession();
        // No event has arrived yet, so the browser is recorded as itself, with the reason that it
        // still waits for one.
        EXPECT_EQ(Access::openPersistedSegment(m)->browserFallbackReasonRawValue(),
            QStringLiteral("awaitingFreshEvent"));
        runSeconds(h, 10);
        // Dated at the coming tick, which leaves nothing to backdate: the website starts 11
        // seconds into the session.
        h.browser.queueUpdate({website(QStringLiteral("en.wikipedia.org")), h.wall.now().addingSeconds(1)});
        runSeconds(h, 1);
        ASSERT_EQ(Access::openPersistedSegment(m)->hostname(), QStringLiteral("en.wikipedia.org"));
        // From here on no tick can close or extend a segment, so the change seen below is the work
        // of the switch alone.
        Access::stopTicker(m);
        // Moves to a point between two ticks: 10 + 1 + 2.5 puts the switch at 13.5 seconds. Had
        // the website been cut at the last tick, it would end at 11.
        advance(h, 2.5);
        const int savesBefore = saves.count;
        row.switchOff(h);
        EXPECT_TRUE(h.browser.browserTrackingPaused());
        // Ending the website and opening the paused stretch must reach the store in one save, so
        // that it never holds one without the other.
        EXPECT_EQ(saves.count, savesBefore + 1);
        const auto segments = segmentsInOrder(*session);
        ASSERT_EQ(segments.size(), 3u);
        // The website ends at the switch; the browser itself from there.
        EXPECT_EQ(segments[1]->endDate(), start.addingSeconds(13.5));
        EXPECT_EQ(segments[2]->startDate(), start.addingSeconds(13.5));
        EXPECT_EQ(segments[2]->activitySourceRawValue(), QStringLiteral("browserFallback"));
        EXPECT_EQ(segments[2]->browserFallbackReasonRawValue(), QStringLiteral("paused"));
        EXPECT_EQ(segments[2]->hostname(), std::nullopt);
        // The totals stored with the session are compared with a sum made afresh from its
        // segments. A boundary moved without correcting the totals would show up here.
        EXPECT_EQ(StoredSessionTotals::of(session->fields()), *totalsFromScratch(*session));
    }
}

TEST(BrowserSwitchTest, SwitchingBackOnResolvesAfresh)
{
    EngineHarness h;
    h.frontmost.activate(chrome, chromeId);
    auto& m = h.build();
    ASSERT_TRUE(m.startSession(openEndedRequest()));
    runSeconds(h, 10);
    // This sets the pause directly, without touching the preferences. Applying the preferences
    // later therefore lifts it again.
    m.setBrowserTrackingPaused(true);
    runSeconds(h, 10);
    // Clears the calls made by the start and by the pause, so the list below holds only what
    // applying the preferences caused.
    h.browser.clearCalls();
    m.applyBrowserTrackingPreferences();
    // Paused, then unpaused: the old snapshot is dropped first.
    EXPECT_EQ(h.browser.calls(),
        (QStringList {
            QStringLiteral("setBrowserTrackingPaused"), QStringLiteral("setBrowserTrackingPaused")}));
    EXPECT_FALSE(h.browser.browserTrackingPaused());
    // Websites are recorded again.
    h.browser.queueUpdate({website(QStringLiteral("en.wikipedia.org")), h.wall.now()});
    runSeconds(h, 1);
    EXPECT_EQ(Access::openPersistedSegment(m)->hostname(), QStringLiteral("en.wikipedia.org"));
    // Chrome before the pause, Chrome while paused, and the website. The update is dated at the
    // moment tracking came back, so the tick one second later dates the website back to there and
    // no waiting stretch is left between.
    EXPECT_EQ(m.activeSession()->segments().size(), 3u);
}

TEST(BrowserSwitchTest, WithoutARunningSessionOnlyBrowserTrackingHears)
{
    EngineHarness h;
    CountingSaves saves;
    saves.install(h);
    auto& m = h.build();
    // Building the manager may already save, so the count after launch is the baseline and not
    // zero.
    const int launchSaves = saves.count;
    m.setBrowserTrackingPaused(true);
    EXPECT_TRUE(h.browser.browserTrackingPaused());
    // The preferences ask for no pause, so applying them undoes the one set by hand, even with no
    // session.
    m.applyBrowserTrackingPreferences();
    EXPECT_FALSE(h.browser.browserTrackingPaused());
    EXPECT_EQ(saves.count, launchSaves);

    ASSERT_TRUE(m.startSession(openEndedRequest()));
    m.pause();
    // A paused session exists but doesn't run. The baseline is taken after the pause, whose own
    // save must not be mistaken for one made by the switch.
    const int pausedSaves = saves.count;
    const auto segments = m.activeSession()->segments().size();
    m.setBrowserTrackingPaused(true);
    EXPECT_TRUE(h.browser.browserTrackingPaused());
    EXPECT_EQ(saves.count, pausedSaves);
    // The pause reaches browser tracking, but a paused session has no open stretch to end, so its
    // segments stay as they were.
    EXPECT_EQ(m.activeSession()->segments().size(), segments);
}

TEST(BrowserSwitchTest, ASwitchAfterThePlannedEndCompletesTheSessionThere)
{
    EngineHarness h;
    auto& m = h.build();
    const Date start = h.wall.now();
    ASSERT_TRUE(m.startSession(timerRequest(60)));
    const auto session = m.activeSession();
    // With the ticker running, a tick would complete the session at its planned end. Stopped, it
    // leaves the overdue session for the switch to discover.
    Access::stopTicker(m);
    // 40 seconds past the planned end of 60.
    advance(h, 100);
    h.browser.clearCalls();
    m.setBrowserTrackingPaused(true);
    EXPECT_EQ(m.activeSession(), nullptr);
    // The session ends where it was planned to, at 60 seconds, and not at 100 when the switch was
    // used; the time between isn't counted as study time.
    EXPECT_EQ(session->endDate(), start.addingSeconds(60));
    // The switch stops once it has completed the session, so the pause isn't passed on to browser
    // tracking.
    EXPECT_FALSE(h.browser.calls().contains(QStringLiteral("setBrowserTrackingPaused")));
    EXPECT_FALSE(h.browser.browserTrackingPaused());
}

// ---- the post-session summary --------------------------------------------

TEST(PostSessionSummaryTest, OnlyACompletedSessionWithTimeIsOfferedOutsideTheSetupAssistant)
{
    // The one expectation covers both the offer and the celebration, since for these sessions they
    // go together.
    struct Row
    {
        const char* name;
        bool onboardingDone;
        int seconds;
        bool quit;
        bool offered;
    };
    // The first row is the accepted case; each of the others changes one condition and must lose
    // the offer through that alone.
    const Row rows[] = {
        {"completed", true, 120, false, true},
        {"interrupted", true, 120, true, false},
        {"completed without timer time", true, 0, false, false},
        {"completed while the setup assistant is shown", false, 120, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        h.preferences.setOnboardingCompletedVersion(row.onboardingDone ? 1 : 0);
        auto& m = h.build();
        ASSERT_TRUE(m.startSession(openEndedRequest()));
        const auto session = m.activeSession();
        runSeconds(h, row.seconds);
        // Quitting ends the session as interrupted, while endSession completes it. Only the latter
        // leads to a summary, although both sessions lasted 120 seconds.
        if (row.quit)
            m.prepareForTermination();
        else
            m.endSession();
        EXPECT_EQ(m.pendingPostSession(), row.offered ? session : nullptr);
        EXPECT_EQ(m.pendingPostSessionAllowsCelebration(), row.offered);
    }
}

TEST(PostSessionSummaryTest, TheBestsAndTheCelebrationAreSetBeforeTheSession)
{
    EngineHarness h;
    h.preferences.setOnboardingCompletedVersion(1);
    // One minute is the goal and the session runs for two, so it reaches the goal without any
    // earlier study time.
    h.preferences.setDailyStudyGoalMinutes(1);
    auto& m = h.build();
    ASSERT_TRUE(m.startSession(openEndedRequest()));
    const auto session = m.activeSession();
    runSeconds(h, 120);

    // Filled from inside the change signal. A view that reacts to the signal reads the bests and
    // the celebration at once, so both must be in place before the signal is sent; setting them
    // later would leave these copies empty or false.
    std::vector<VantorellePersonalBest> seenBests;
    bool seenCelebration = false;
    QObject::connect(&m, &SessionManager::pendingPostSessionChanged, [&] {
        seenBests = m.pendingPostSessionPersonalBests();
        seenCelebration = m.pendingPostSessionAllowsCelebration();
    });
    m.endSession();
    ASSERT_EQ(m.pendingPostSession(), session);
    EXPECT_TRUE(seenCelebration);
    EXPECT_EQ(seenBests, m.pendingPostSessionPersonalBests());
    // The first session reaches the daily goal and sets every record.
    const auto all = *h.context->fetchSessions();
    // The bests are computed again from the stored sessions with the same goal and calendar. The
    // fake clock hasn't moved since the session ended, so both calculations use the same time.
    EXPECT_EQ(m.pendingPostSessionPersonalBests(),
        PersonalBests::personalBests(*session, all, 1, h.wall.now(), StudyCalendar::current()));
    ASSERT_FALSE(m.pendingPostSessionPersonalBests().empty());
    EXPECT_EQ(m.pendingPostSessionPersonalBests().front(), VantorellePersonalBest::dailyGoal);
    // The goal of that day is acknowledged.
    EXPECT_EQ(h.defaults.stringValue(QString(preferenceKeys::dailyGoalAcknowledgement)),
        PreferencesStore::dailyGoalAcknowledgementText(session->startDate(), 1, StudyCalendar::current()));

    // Dismissing clears the three values together; bests left behind would otherwise outlive the
    // session they belong to.
    m.dismissPostSessionSummary();
    EXPECT_EQ(m.pendingPostSession(), nullptr);
    EXPECT_FALSE(m.pendingPostSessionAllowsCelebration());
    EXPECT_TRUE(m.pendingPostSessionPersonalBests().empty());
}

TEST(PostSessionSummaryTest, ASetupTestSessionIsOfferedWithoutCelebration)
{
    EngineHarness h;
    h.preferences.setOnboardingCompletedVersion(1);
    auto& m = h.build();
    // The subject is what marks the session as a setup test. Everything else is like an ordinary
    // session that would be celebrated.
    ASSERT_TRUE(m.startSession(openEndedRequest(QStringLiteral("Vantorelle Setup"))));
    // As long as the session above that set records, so the empty list below is due to the subject
    // and not to missing time.
    runSeconds(h, 120);
    m.endSession();
    EXPECT_NE(m.pendingPostSession(), nullptr);
    EXPECT_FALSE(m.pendingPostSessionAllowsCelebration());
    // The session is still offered for its summary, but it claims no records.
    EXPECT_TRUE(m.pendingPostSessionPersonalBests().empty());
}

} // namespace
