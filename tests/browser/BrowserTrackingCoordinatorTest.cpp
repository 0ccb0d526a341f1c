/*
 * Drives the browser tracking coordinator through whole sessions and checks what it returns, what
 * it remembers and what it leaves on disk. A test starts tracking, queues envelopes in the bridge
 * folder as the host would, and polls; the receiver drains the folder and the coordinator turns
 * the events into dated updates. Time comes from two fake clocks and from the instants passed to
 * each call, so ages are exact. The state file, inbox and command folder are read back through the
 * same store the coordinator uses.
 */
#include "app/browser/BrowserTrackingCoordinator.h"

#include "app/browser/BrowserEventReceiver.h"
#include "app/browser/BrowserExtensionStatusService.h"
#include "app/platform/fakes/FakeMonotonicClock.h"
#include "common/time/FakeWallClock.h"
#include "common/values/Uuid.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace browsertest;
using Kind = BrowserActivityResolution::Kind;

namespace {

// Gives nullopt for a resolution that is no fallback, so comparing with an expected reason fails
// cleanly on a website or an unchanged result instead of following a null pointer.
std::optional<BrowserFallbackReason> reasonOf(const BrowserActivityResolution& r)
{
    if (const auto* fallback = r.fallbackActivity())
        return fallback->reason;
    return std::nullopt;
}

// The coordinator with its real receiver and status service over a real
// temporary bridge folder; the test plays the host by queuing envelopes.
struct Tracking
{
    // Members are built in the order they are declared further down, not in the order written
    // here. The receiver's options copy the store, and the coordinator takes the receiver and the
    // status service, so those declarations must stay ahead of their users.
    Tracking()
        : store(dir.filePath(u"Bridge"_s))
        , wall(start)
        , receiver(
              [&] {
                  BrowserEventReceiver::Options options;
                  options.bridgeStore = store;
                  // The test's own process stands in as the application, which makes it a process
                  // sure to be running for the whole test.
                  options.applicationProcessIdentifier = ::getpid();
                  options.observesTermination = false;
                  return options;
              }(),
              wall, monotonic)
        , status(wall, store, NativeHostRegistrationChecker(dir.filePath(u"home"_s)))
        , coordinator(bridge::BrowserEventValidator {}, receiver, BrowserActivityResolver {}, status, wall)
    { }

    // An offset from the fake wall clock that does not move it: now(-40) is forty seconds ago,
    // now(3) lies in the future.
    Date now(double seconds = 0) const { return wall.now().addingSeconds(seconds); }

    BrowserResolutionUpdate startWithChrome()
    {
        return coordinator.startTracking(session, chrome, false, now());
    }

    // Wraps the event with the receiver's current token, so it must not be called once the
    // coordinator has shut down and the token is gone. The token exists as soon as the fixture is
    // built; no session is needed. A failed assertion leaves only this helper, and the calling
    // test runs on.
    void queue(const bridge::BrowserActivityEvent& event, Date receivedAt, const QUuid& forSession) const
    {
        ASSERT_TRUE(
            store.enqueueEvent(event.encoded(), *receiver.bridgeToken(), forSession, receivedAt).ok());
    }
    void queue(const bridge::BrowserActivityEvent& event, Date receivedAt) const
    {
        queue(event, receivedAt, session);
    }

    // Reads the file anew on each call, so the checks see what was really published and not what
    // the coordinator holds in memory.
    bridge::BrowserBridgeState state() const { return store.loadState().value(); }
    int inboxCount() const { return int(qmtest::entries(store.inboxPath(), false).size()); }

    // One second later on both clocks.
    void tick(double seconds = 1)
    {
        // Both clocks move by the same amount, so an age comes out the same whichever of them it
        // is measured on.
        wall.advance(seconds);
        monotonic.advance(seconds);
    }

    // The folder comes first because the store's path lies inside it, and being destroyed last it
    // outlives everything that uses the files.
    qmtest::TemporaryFolder dir;
    bridge::BrowserBridgeStore store;
    FakeWallClock wall;
    platform::FakeMonotonicClock monotonic {50.0};
    BrowserEventReceiver receiver;
    BrowserExtensionStatusService status;
    BrowserTrackingCoordinator coordinator;
    QUuid session = QUuid::fromString(u"6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b"_s);
};

} // namespace

// With Chrome in front and no event yet, the answer is a fallback awaiting one, dated at the start
// itself.
TEST(BrowserTrackingCoordinator, StartingPublishesTheSessionAndExplainsTheBrowserInFront)
{
    Tracking t;
    const auto first = t.startWithChrome();
    EXPECT_EQ(reasonOf(first.resolution), BrowserFallbackReason::awaitingFreshEvent);
    EXPECT_EQ(first.receivedAt, t.now());
    const auto state = t.state();
    EXPECT_TRUE(state.sessionRunning);
    EXPECT_EQ(state.sessionIdentifier, t.session);
    EXPECT_EQ(state.frontmostBrowserBundleIdentifier, chrome);
    EXPECT_EQ(t.coordinator.currentBrowserName(), u"Google Chrome"_s);

    // A second fixture is needed because the first is already tracking Chrome. An application that
    // is no browser gets plain application tracking.
    Tracking other;
    EXPECT_EQ(other.coordinator.startTracking(other.session, editor, false, other.now()).resolution.kind(),
        Kind::applicationTracking);
    // Only an exact bundle identifier names a browser in the state file.
    other.coordinator.updateFrontmostApplication(u"com.google.chrome"_s, false, other.now());
    EXPECT_FALSE(other.state().frontmostBrowserBundleIdentifier);
}

// The update's time is held to at most fifteen seconds before the poll. The event is received at
// start+20 and polled at start+60, so it is dated start+45 and not start+20.
TEST(BrowserTrackingCoordinator, AnEventReceivedLongBeforeThePollIsDatedFifteenSecondsBackThenGoesStale)
{
    Tracking t;
    t.startWithChrome();
    // Moves far enough on that a receipt forty seconds ago still falls after the session began.
    t.tick(60);
    t.queue(websiteEvent(u"Example.org."_s, u"12"_s, t.now(-40)), t.now(-40));
    const auto updates = t.coordinator.processBridgeEvents(t.now());
    ASSERT_EQ(updates.size(), 1u);
    ASSERT_EQ(updates[0].resolution.kind(), Kind::website);
    // The host was queued as "Example.org." and comes back in lower case without the final dot.
    EXPECT_EQ(updates[0].resolution.websiteActivity()->hostname, u"example.org"_s);
    EXPECT_EQ(updates[0].receivedAt, t.now(-15));
    EXPECT_EQ(t.coordinator.currentHostname(), u"example.org"_s);
    ASSERT_TRUE(t.coordinator.lastLiveDiagnostic());
    EXPECT_TRUE(t.coordinator.lastLiveDiagnostic()->accepted);
    // Accepted and fresh are separate verdicts: this event is too old to be fresh, yet the poll
    // that takes it in still resolves it to its website.
    EXPECT_FALSE(t.coordinator.lastLiveDiagnostic()->eventFresh);
    EXPECT_TRUE(t.coordinator.lastLiveDiagnostic()->browserFrontmost);
    EXPECT_EQ(t.inboxCount(), 0);

    // With no new event, the next poll drops the website for a stale fallback. That one is dated
    // at the poll, since it does not stem from a receipt.
    t.tick();
    const auto later = t.coordinator.processBridgeEvents(t.now());
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(reasonOf(later[0].resolution), BrowserFallbackReason::staleEvent);
    EXPECT_EQ(later[0].receivedAt, t.now());
    EXPECT_FALSE(t.coordinator.currentHostname());
}

// The poll is at start+10. The receipts at start+5 and start+8 keep their times, the heartbeat at
// start+9 yields no update, and the PDF stamped start+13 is pulled back to start+10.
TEST(BrowserTrackingCoordinator, EventsOfOnePollComeBackInOrderEachWithItsOwnTime)
{
    Tracking t;
    t.startWithChrome();
    t.tick(10);
    // Written out of order; the drain orders them by receipt.
    t.queue(websiteEvent(u"b.org"_s, u"1"_s, t.now(-2)), t.now(-2));
    t.queue(websiteEvent(u"a.org"_s, u"1"_s, t.now(-5)), t.now(-5));
    // A heartbeat for the page already shown changes nothing.
    t.queue(websiteEvent(u"b.org"_s, u"1"_s, t.now(-1), chrome, bridge::BrowserActivityEventType::heartbeat),
        t.now(-1));
    // Received after the poll: dated at the poll.
    t.queue(pdfEvent(u"3f2504e0-4f89-11d3-9a0c-0305e82c3301"_s, t.now()), t.now(3));
    const auto updates = t.coordinator.processBridgeEvents(t.now());
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].resolution.websiteActivity()->hostname, u"a.org"_s);
    EXPECT_EQ(updates[0].receivedAt, t.now(-5));
    EXPECT_EQ(updates[1].resolution.websiteActivity()->hostname, u"b.org"_s);
    EXPECT_EQ(updates[1].receivedAt, t.now(-2));
    EXPECT_EQ(updates[2].resolution.kind(), Kind::localPDF);
    EXPECT_EQ(updates[2].receivedAt, t.now());
    EXPECT_EQ(
        t.coordinator.currentPDFIdentifier(), QUuid::fromString(u"3f2504e0-4f89-11d3-9a0c-0305e82c3301"_s));
    // Polling again at the same instant reports nothing, as the shown PDF has not changed.
    EXPECT_TRUE(t.coordinator.processBridgeEvents(t.now()).empty());
    // The extension status learnt of the events.
    EXPECT_EQ(t.status.statuses().front().state, BrowserExtensionConnectionState::connected);
}

TEST(BrowserTrackingCoordinator, AMalformedEventLeavesAVerdictAndTheRestStillCount)
{
    Tracking t;
    t.startWithChrome();
    // Goes to the store directly, because queue() can only send a properly encoded event. The text
    // is valid JSON but no event.
    ASSERT_TRUE(t.store.enqueueEvent("{\"id\":1}", *t.receiver.bridgeToken(), t.session, t.now(-2)).ok());
    t.queue(websiteEvent(u"a.org"_s, u"1"_s, t.now(-1)), t.now(-1));
    // This one is encoded properly and is refused for its host name instead.
    auto invalid = websiteEvent(u"not a host"_s, u"1"_s, t.now());
    t.queue(invalid, t.now());
    const auto updates = t.coordinator.processBridgeEvents(t.now());
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].resolution.kind(), Kind::website);
    ASSERT_TRUE(t.coordinator.lastBridgeError());
    // The receipt times tell whose verdict this is: the three events came at -2, -1 and 0 seconds,
    // so a verdict dated now belongs to the refused host and has replaced that of the accepted
    // event before it.
    const auto verdict = t.coordinator.lastLiveDiagnostic();
    ASSERT_TRUE(verdict);
    EXPECT_FALSE(verdict->accepted);
    EXPECT_EQ(verdict->resource, bridge::BrowserDiagnosticResource::unavailable);
    EXPECT_FALSE(verdict->browser);
    EXPECT_TRUE(verdict->issue);
    EXPECT_EQ(verdict->receivedAt, t.now());
}

// Events queued while nothing is tracked must not wait in the inbox and turn up in a later
// session, so the poll empties it in each of these states.
TEST(BrowserTrackingCoordinator, OutsideTrackingThePollDeletesQueuedEventsAndResolvesNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(Tracking&)> setUp;
    };
    const Case cases[] = {
        {"no session", [](Tracking&) {}},
        {"session paused", [](Tracking& t) { t.startWithChrome(), t.coordinator.pauseTracking(); }},
        {"browser tracking paused",
            [](Tracking& t) { t.startWithChrome(), t.coordinator.setBrowserTrackingPaused(true, t.now()); }},
        {"session ended", [](Tracking& t) { t.startWithChrome(), t.coordinator.stopTracking(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so neither a session nor a verdict carries over from the
        // one before.
        Tracking t;
        c.setUp(t);
        // The state file says not running in the paused cases too, even though a session has been
        // started there.
        EXPECT_FALSE(t.state().sessionRunning);
        t.queue(websiteEvent(u"a.org"_s, u"1"_s, t.now()), t.now());
        EXPECT_TRUE(t.coordinator.processBridgeEvents(t.now()).empty());
        EXPECT_EQ(t.inboxCount(), 0);
        EXPECT_FALSE(t.coordinator.lastLiveDiagnostic());
    }
}

TEST(BrowserTrackingCoordinator, PausesExplainTheBrowserAsPausedAndResumingIsNeverUnchanged)
{
    Tracking t;
    t.startWithChrome();
    t.queue(websiteEvent(u"a.org"_s, u"1"_s, t.now()), t.now());
    ASSERT_EQ(t.coordinator.processBridgeEvents(t.now()).size(), 1u);
    // A pause hides the hostname at once but leaves the last resolution in place. Callers that
    // want the shown activity must therefore read the single values, not the resolution.
    t.coordinator.pauseTracking();
    EXPECT_FALSE(t.coordinator.currentHostname());
    EXPECT_EQ(t.coordinator.currentResolution().kind(), Kind::website);
    // Chrome was in front before and after, yet the answer is a full paused fallback, so the
    // caller always gets something to record from the moment of resuming.
    const auto resumed = t.coordinator.resumeTracking(chrome, false, t.now(5));
    EXPECT_EQ(reasonOf(resumed.resolution), BrowserFallbackReason::paused);
    EXPECT_TRUE(t.state().sessionRunning);

    // This pause is separate from the session's. Setting it answers with the paused fallback even
    // though that was already the last answer; lifting it reports unchanged.
    const auto paused = t.coordinator.setBrowserTrackingPaused(true, t.now(6));
    EXPECT_EQ(reasonOf(paused.resolution), BrowserFallbackReason::paused);
    EXPECT_TRUE(t.coordinator.browserTrackingPaused());
    EXPECT_TRUE(t.state().browserTrackingPaused);
    EXPECT_EQ(t.coordinator.setBrowserTrackingPaused(false, t.now(7)).resolution.kind(), Kind::unchanged);
}

TEST(BrowserTrackingCoordinator, StoppingClearsTheActivityAndTheSessionFromTheStateFile)
{
    Tracking t;
    t.startWithChrome();
    t.queue(pdfEvent(u"3f2504e0-4f89-11d3-9a0c-0305e82c3301"_s, t.now(), u"Notes"_s,
                bridge::BrowserPDFLabelSource::filename),
        t.now());
    ASSERT_EQ(t.coordinator.processBridgeEvents(t.now()).size(), 1u);
    EXPECT_EQ(t.coordinator.currentPDFLabel(), u"Notes"_s);
    // Unlike a pause, stopping also replaces the last resolution and takes the session's
    // identifier out of the state file.
    t.coordinator.stopTracking();
    EXPECT_EQ(t.coordinator.currentResolution().kind(), Kind::sessionNotRunning);
    EXPECT_FALSE(t.coordinator.currentPDFIdentifier());
    EXPECT_FALSE(t.coordinator.currentPDFLabel());
    EXPECT_FALSE(t.coordinator.currentBrowserName());
    EXPECT_FALSE(t.coordinator.isPrivateActivity());
    const auto state = t.state();
    EXPECT_FALSE(state.sessionRunning);
    EXPECT_FALSE(state.sessionIdentifier);
}

// Refusals come first: no session, another session's identifier, then a paused session. None may
// leave a file behind, which the check of the empty command folder covers for all three.
TEST(BrowserTrackingCoordinator, ShowInBrowserIsWrittenOnlyWhenTheHostWillPassItOn)
{
    Tracking t;
    const QUuid pdf = QUuid::createUuid();
    // Not tracked: the host would delete the command at its next request.
    EXPECT_FALSE(t.coordinator.requestShowLocalPDF(pdf, chrome, t.session));
    EXPECT_EQ(
        t.coordinator.lastBridgeError(), BrowserTrackingCoordinator::showLocalPDFUndeliverableDescription);
    t.startWithChrome();
    EXPECT_FALSE(t.coordinator.requestShowLocalPDF(pdf, chrome, QUuid::createUuid()));
    t.coordinator.pauseTracking();
    EXPECT_FALSE(t.coordinator.requestShowLocalPDF(pdf, chrome, t.session));
    EXPECT_TRUE(qmtest::entries(t.store.commandsPath(), false).isEmpty());

    // The same request that was refused during the pause now succeeds, so it was the pause alone
    // that stood in its way.
    t.coordinator.resumeTracking(chrome, false, t.now());
    EXPECT_TRUE(t.coordinator.requestShowLocalPDF(pdf, chrome, t.session));
    const auto taken = t.store.takeCommands(60, *t.receiver.bridgeToken(), chrome, t.session, t.now(1));
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(taken.front().type, bridge::BrowserBridgeCommandType::showLocalPDF);
    EXPECT_EQ(taken.front().pdfIdentifier, pdf);
    EXPECT_FALSE(taken.front().filenameLabelsEnabled);

    // Without a token the store's own sentence is reported.
    t.coordinator.shutdown();
    EXPECT_FALSE(t.coordinator.requestShowLocalPDF(pdf, chrome, t.session));
    EXPECT_EQ(
        t.coordinator.lastBridgeError(), u"Vantorelle is not running or its browser bridge is not ready."_s);
}

TEST(BrowserTrackingCoordinator, TheFileLabelSwitchIsPublishedAndHandedToTheHost)
{
    Tracking t;
    // No session is started: the switch reaches the store without one, and it is read back with
    // the receiver's token.
    t.coordinator.setFilenameLabelsEnabled(true);
    EXPECT_TRUE(t.coordinator.filenameLabelsEnabledForDiagnostics());
    EXPECT_TRUE(t.store.loadFilenameLabelsEnabled(*t.receiver.bridgeToken()));
}

TEST(BrowserTrackingCoordinator, ResettingTheExtensionStatusForgetsTheEventsSeen)
{
    Tracking t;
    t.startWithChrome();
    t.queue(websiteEvent(u"example.org"_s, u"12"_s, t.now()), t.now());
    t.coordinator.processBridgeEvents(t.now());
    ASSERT_EQ(t.status.statuses().size(), 1);
    // Makes sure there is an event time to lose; otherwise the check after the reset would pass
    // without proving anything.
    ASSERT_TRUE(t.status.statuses().at(0).lastEventReceived);

    t.tick();
    t.coordinator.resetExtensionStatus(t.now());
    EXPECT_FALSE(t.status.statuses().at(0).lastEventReceived);
}
