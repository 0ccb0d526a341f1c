/*
 * Checks how the engine turns a resolved browser activity into an activity state, and how it dates
 * a browser change that arrives between two ticks. The first three tests hand a local-PDF
 * resolution straight to the engine's mapping and vary what surrounds it: no session, a session
 * with an identity for the PDF, and PDF detection switched off. The last test goes through the
 * polling path instead, with an update queued at the fake browser tracking, and looks at both the
 * open interval and the persisted segment.
 */
#include "app/engine/lifecycle/StartSessionRequest.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <gtest/gtest.h>

using namespace enginetest;
using AC = ActivityClassification;
using Access = SessionManagerTestAccess;
using Source = BrowserPDFLabelSource;

namespace {

const QString chrome = QStringLiteral("com.google.Chrome");
const QUuid pdfID = QUuid::fromString(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));

// The same PDF identifier goes into each resolution, so repeated calls stand for one document. The
// second test relies on that when it expects a single identity after two lookups.
BrowserActivityResolution pdfResolution(std::optional<QString> label, std::optional<Source> source)
{
    return BrowserActivityResolution::localPDF(ResolvedLocalPDFActivity {ActivitySourceType::localPDF,
        QStringLiteral("Google Chrome"), chrome, pdfID, std::move(label), source, false});
}

// Pages is passed as the frontmost application although the resolutions speak of Chrome. A state
// that names Chrome therefore took its application from the resolution and not from these
// arguments.
ActivityState stateOf(SessionManager& m, const BrowserActivityResolution& resolution)
{
    return Access::activityState(
        m, resolution, QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"), false);
}

} // namespace

TEST(LocalPDFActivityState, WithoutAnActiveSessionTheDefaultClassAndTheBrowsersLabelCount)
{
    EngineHarness h;
    auto& m = h.build();
    // Neutral differs from the unclassified result that the next test gets without setting a
    // default, so a match here shows that the preference was read.
    Access::localPDFPreferences(m)->setDefaultClassification(AC::neutral);
    const auto state = stateOf(m, pdfResolution(QStringLiteral("notes.pdf"), Source::filename));
    EXPECT_EQ(state.activitySource, ActivitySourceType::localPDF);
    EXPECT_EQ(state.classification, AC::neutral);
    EXPECT_EQ(state.pdfIdentifier, pdfID);
    EXPECT_EQ(state.pdfDisplayLabel, QStringLiteral("notes.pdf"));
    EXPECT_EQ(state.pdfLabelSource, Source::filename);
    EXPECT_EQ(state.applicationName, QStringLiteral("Google Chrome"));
    EXPECT_FALSE(state.hostname);
    EXPECT_FALSE(state.browserFallbackReason);
}

TEST(LocalPDFActivityState, InASessionThePDFsIdentityDecidesClassAndLabel)
{
    EngineHarness h;
    auto& m = h.build();
    auto session = insertRunningSession(*h.context, wallAt(0), 1);
    Access::setActiveSession(m, session);

    // File-name labels are off: the identity has none and is numbered; the
    // label source the browser reported stays, since the identity has none.
    const auto first = stateOf(m, pdfResolution(QStringLiteral("notes.pdf"), Source::filename));
    // Asking for the state is what created the identity; nothing else in the test adds one.
    ASSERT_EQ(session->localPDFIdentities().size(), 1u);
    EXPECT_EQ(first.pdfDisplayLabel, QStringLiteral("Local PDF 1"));
    EXPECT_EQ(first.pdfLabelSource, Source::filename);
    EXPECT_EQ(first.classification, AC::unclassified);

    // The user names and classifies it: the identity's word counts from now on.
    auto& identity = *session->localPDFIdentities().front();
    identity.setDisplayLabelStorage(QStringLiteral("Week 3"));
    identity.setLabelSource(Source::manual);
    identity.setClassification(AC::focused);
    // The resolution is the same as before, so the changed label, source and class can only come
    // from the identity, which is found again by its PDF identifier.
    const auto named = stateOf(m, pdfResolution(QStringLiteral("notes.pdf"), Source::filename));
    EXPECT_EQ(named.pdfDisplayLabel, QStringLiteral("Week 3"));
    EXPECT_EQ(named.pdfLabelSource, Source::manual);
    EXPECT_EQ(named.classification, AC::focused);
    EXPECT_EQ(session->localPDFIdentities().size(), 1u);
}

TEST(LocalPDFActivityState, WithPDFDetectionOffThePDFIsTheBrowserAndNoIdentityIsMade)
{
    EngineHarness h;
    auto& m = h.build();
    auto session = insertRunningSession(*h.context, wallAt(0), 1);
    Access::setActiveSession(m, session);
    // The switch is turned off after the session has started, so the preference has to count at
    // the time of the call and not just at launch.
    h.preferences.setLocalPDFDetectionEnabled(false);
    const auto state = stateOf(m, pdfResolution(QStringLiteral("notes.pdf"), Source::filename));
    EXPECT_EQ(state.activitySource, ActivitySourceType::browserFallback);
    EXPECT_EQ(state.bundleIdentifier, chrome);
    EXPECT_FALSE(state.pdfIdentifier);
    EXPECT_FALSE(state.browserFallbackReason);
    EXPECT_TRUE(session->localPDFIdentities().empty());
}

// A browser change is dated back to its receipt by at most 15 seconds, and
// never before the stretch it ends began.
TEST(BrowserActivityBackdating, ChangesAreDatedBackToTheirReceiptWithinLimits)
{
    // All times are seconds relative to the tick. A negative receivedBefore means the update is
    // dated after the tick.
    struct Case
    {
        const char* name;
        double openFor;
        double receivedBefore;
        double expectedBackdating;
    };
    // The expected shift is the smallest of the age, 15 and the open time, and not below zero: 40
    // gives 15, 5 gives 5, -3 gives 0. In the last row an age of 15 passes the 15-second limit,
    // but the stretch is only 10 seconds old, so 10 remains.
    const Case cases[] = {
        {"received 40 s before", 60, 40, 15},
        {"received 5 s before", 60, 5, 5},
        {"received after the tick", 60, -3, 0},
        {"older than the open stretch", 10, 15, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        h.frontmost.activate(QStringLiteral("Google Chrome"), chrome);
        auto& m = h.build();
        ASSERT_TRUE(m.startSession(StartSessionRequest {.subject = QStringLiteral("Physics"),
            .goal = QString(),
            .timingMode = SessionTimingMode::openEnded,
            .duration = 0}));
        // Both clocks have to move by the same amount, because the start is checked below on the
        // monotonic clock and on the wall clock.
        h.wall.advance(c.openFor);
        h.monotonic.advance(c.openFor);
        // One instant serves the update's date, the poll and the expected values, so the
        // comparisons don't depend on a second reading of the clocks.
        const TrackingInstant now = Access::currentInstant(m);
        h.browser.queueUpdate(
            BrowserResolutionUpdate {BrowserActivityResolution::website(ResolvedBrowserActivity {
                                         ActivitySourceType::website, QStringLiteral("Google Chrome"), chrome,
                                         QStringLiteral("example.org"), QUuid::createUuid(), false}),
                now.wall.addingSeconds(-c.receivedBefore)});
        const auto session = m.activeSession();
        Access::pollBrowserEvents(m, now, *session);
        const auto& open = Access::timeline(m).openInterval();
        ASSERT_TRUE(open);
        EXPECT_EQ(open->state.hostname, QStringLiteral("example.org"));
        EXPECT_DOUBLE_EQ(open->start.monotonic, now.monotonic - c.expectedBackdating);
        ASSERT_TRUE(Access::openPersistedSegment(m));
        EXPECT_EQ(
            Access::openPersistedSegment(m)->startDate(), now.wall.addingSeconds(-c.expectedBackdating));
    }
}
