/*
 * Checks that the fake coordinator gives the engine's tests the answers they rely on. Calls that
 * change session, front application or inactivity answer at once with a resolution, while queued
 * updates stand for browser events and come out at the next poll. The current-activity values
 * follow the last resolution delivered. All instants are fixed, so whole updates can be compared
 * by equality.
 */
#include "app/browser/fakes/FakeBrowserTrackingCoordinator.h"

#include <gtest/gtest.h>

namespace {

using Resolution = BrowserActivityResolution;

const QString chrome = QStringLiteral("com.google.Chrome");
const QString pages = QStringLiteral("com.apple.iWork.Pages");
const QUuid session = QUuid::fromString(QStringLiteral("{5B0D2E4A-1111-4222-8333-944455556666}"));
const Date now(800000000);

// Builds the expected value for Chrome in front without a website. The false marks the activity as
// not private; the private case is built separately in the last test.
Resolution chromeFallback(BrowserFallbackReason reason)
{
    return Resolution::browserFallback(
        BrowserFallbackActivity::make(SupportedBrowser::googleChrome, false, reason));
}

// The fake answers the engine the way the real coordinator does when no
// browser event arrives; the engine's tests lean on that.
TEST(FakeBrowserTrackingCoordinatorTest, AnswersLikeTheCoordinatorWithoutEvents)
{
    // Before a session starts, even a browser coming to the front is answered with "not running".
    FakeBrowserTrackingCoordinator fake;
    EXPECT_EQ(
        fake.updateFrontmostApplication(chrome, false, now).resolution, Resolution::sessionNotRunning());

    // Compares the whole update, so the time passed in must come back with the resolution.
    const auto started = fake.startTracking(session, chrome, false, now);
    EXPECT_EQ(
        started, (BrowserResolutionUpdate {chromeFallback(BrowserFallbackReason::awaitingFreshEvent), now}));
    EXPECT_EQ(fake.updateInactivity(false, now).resolution, Resolution::unchanged());
    EXPECT_EQ(
        fake.updateFrontmostApplication(pages, false, now).resolution, Resolution::applicationTracking());
    EXPECT_EQ(fake.updateInactivity(true, now).resolution, Resolution::inactive());
    // Bringing Chrome forward replaces the inactive answer directly; no updateInactivity(false) is
    // needed in between.
    EXPECT_EQ(fake.updateFrontmostApplication(chrome, false, now).resolution,
        chromeFallback(BrowserFallbackReason::awaitingFreshEvent));

    // A pause and a resume with nothing else changed: the browser, paused; never unchanged.
    fake.pauseTracking();
    EXPECT_FALSE(fake.isTrackingRunning());
    EXPECT_EQ(
        fake.resumeTracking(chrome, false, now).resolution, chromeFallback(BrowserFallbackReason::paused));

    // The user's pause of browser tracking: paused, then unchanged when lifted.
    fake.stopTracking();
    // Starts afresh so that the paused answer from the resume above cannot be mistaken for the
    // effect of the next call.
    fake.startTracking(session, chrome, false, now);
    EXPECT_EQ(
        fake.setBrowserTrackingPaused(true, now).resolution, chromeFallback(BrowserFallbackReason::paused));
    EXPECT_EQ(fake.setBrowserTrackingPaused(false, now).resolution, Resolution::unchanged());

    fake.stopTracking();
    EXPECT_EQ(fake.sessionIdentifier(), std::nullopt);
    EXPECT_EQ(fake.currentResolution(), Resolution::sessionNotRunning());
    // The application in front is kept when the session ends, whereas the session's identifier and
    // resolution are not.
    EXPECT_EQ(fake.frontmostBundleIdentifier(), chrome);
}

TEST(FakeBrowserTrackingCoordinatorTest, QueuedUpdatesComeOutOfTheNextPollOnlyWhileTracking)
{
    ResolvedBrowserActivity site;
    site.browserDisplayName = QStringLiteral("Google Chrome");
    site.browserBundleIdentifier = chrome;
    site.hostname = QStringLiteral("en.wikipedia.org");
    site.tabSessionIdentifier = QUuid::createUuid();
    // The update is stamped three seconds before the poll and must come out with that time, not
    // with the poll's.
    const BrowserResolutionUpdate update {Resolution::website(site), Date(now.addingSeconds(-3))};

    FakeBrowserTrackingCoordinator fake;
    fake.startTracking(session, chrome, false, now);
    fake.queueUpdate(update);
    EXPECT_EQ(fake.processBridgeEvents(now), std::vector<BrowserResolutionUpdate> {update});
    EXPECT_EQ(fake.currentHostname(), QStringLiteral("en.wikipedia.org"));
    // An update is handed out once; the second poll finds the queue empty.
    EXPECT_TRUE(fake.processBridgeEvents(now).empty());

    // While the session is paused queued events are dropped, not kept.
    fake.queueUpdate(update);
    // The pause comes after queuing, so what is tested is the poll during the pause discarding the
    // update. The poll after resuming shows that it was not merely held back.
    fake.pauseTracking();
    EXPECT_EQ(fake.currentHostname(), std::nullopt);
    EXPECT_TRUE(fake.processBridgeEvents(now).empty());
    fake.resumeTracking(chrome, false, now);
    EXPECT_TRUE(fake.processBridgeEvents(now).empty());
}

} // namespace

// What the current-activity label reads: each resolution sets its own value
// and clears the others; pausing and stopping clear all.
TEST(FakeBrowserTrackingCoordinatorTest, CurrentActivityFollowsTheLastResolution)
{
    FakeBrowserTrackingCoordinator fake;
    fake.startTracking(session, chrome, false, now);
    // Sends a single resolution through the queue and a poll, the way an update reaches the
    // engine. It works only while tracking runs, as a poll during a pause would throw the update
    // away.
    const auto apply = [&](const Resolution& resolution) {
        fake.queueUpdate(BrowserResolutionUpdate {resolution, now});
        fake.processBridgeEvents(now);
    };
    ResolvedLocalPDFActivity pdf;
    // Any identifier would do here; the session's is reused because its value is fixed.
    pdf.pdfIdentifier = session;
    pdf.displayLabel = QStringLiteral("Lecture 4.pdf");
    apply(Resolution::localPDF(pdf));
    EXPECT_EQ(fake.currentPDFLabel(), QStringLiteral("Lecture 4.pdf"));
    EXPECT_EQ(fake.currentPDFIdentifier(), session);

    ResolvedBrowserActivity website;
    website.hostname = QStringLiteral("example.org");
    apply(Resolution::website(website));
    EXPECT_EQ(fake.currentHostname(), QStringLiteral("example.org"));
    EXPECT_FALSE(fake.currentPDFLabel());
    EXPECT_FALSE(fake.isPrivateActivity());

    // The private flag is true here, and it alone turns on isPrivateActivity; the hostname of the
    // website before it must go.
    apply(Resolution::browserFallback(BrowserFallbackActivity::make(
        SupportedBrowser::googleChrome, true, BrowserFallbackReason::privateOrRestricted)));
    EXPECT_TRUE(fake.isPrivateActivity());
    EXPECT_FALSE(fake.currentHostname());

    fake.pauseTracking();
    EXPECT_FALSE(fake.isPrivateActivity());
    // Tracking has to run again before the PDF is applied, or there would be nothing for
    // stopTracking to clear.
    fake.resumeTracking(chrome, false, now);
    apply(Resolution::localPDF(pdf));
    fake.stopTracking();
    EXPECT_FALSE(fake.currentPDFLabel());
    EXPECT_FALSE(fake.currentPDFIdentifier());
}
