/*
 * Feeds the resolver hand-made events, contexts and times and checks which kind of answer comes
 * back. Time is passed into resolve() and reresolve(), so nothing here waits. The resolver keeps
 * its last answer, the remembered event identifiers, the tab aliases and the current snapshot
 * between calls, which makes the order of calls part of what is expected. Apart from the test
 * without a session, the tests begin with startedResolver(), so unchanged means that its
 * awaitingFreshEvent answer, or a later one, still stands.
 */
#include "app/browser/BrowserActivityResolver.h"

#include "tests/browser/BrowserTestSupport.h"

#include <gtest/gtest.h>

using namespace browsertest;
using bridge::BrowserActivityEventType;
using Kind = BrowserActivityResolution::Kind;

namespace {

BrowserActivityContext running(const std::optional<QString>& frontmost = chrome, bool inactive = false)
{
    return BrowserActivityContext {true, frontmost, inactive};
}

Date at(double seconds)
{
    return start.addingSeconds(seconds);
}

// Empty for an answer that is no fallback, so comparing the result with a reason also checks the
// kind of answer.
std::optional<BrowserFallbackReason> reasonOf(const BrowserActivityResolution& r)
{
    if (const auto* fallback = r.fallbackActivity())
        return fallback->reason;
    return std::nullopt;
}

QUuid tabOf(const BrowserActivityResolution& r)
{
    return r.websiteActivity() ? r.websiteActivity()->tabSessionIdentifier : QUuid();
}

// A resolver that has seen a running session with Chrome in front.
BrowserActivityResolver startedResolver()
{
    BrowserActivityResolver resolver;
    const auto first = resolver.reresolve(running(), at(0));
    // EXPECT and not ASSERT, because gtest's fatal assertions only compile in functions returning
    // void. The call above uses up the first awaitingFreshEvent answer, so the same reresolve()
    // made next by a test yields unchanged.
    EXPECT_EQ(reasonOf(first), BrowserFallbackReason::awaitingFreshEvent);
    return resolver;
}

} // namespace

// The second event is a different one and still yields unchanged, because the answer is the same
// as before. Neither identifier is kept, so neither can be taken for a duplicate once a session
// runs.
TEST(BrowserActivityResolver, WithoutARunningSessionEveryEventIsSessionNotRunningAndForgotten)
{
    BrowserActivityResolver resolver;
    const BrowserActivityContext idle {false, chrome, false};
    const auto event = websiteEvent(u"example.org"_s, u"1"_s, at(0));
    EXPECT_EQ(resolver.resolve(event, idle, at(0)).kind(), Kind::sessionNotRunning);
    EXPECT_EQ(resolver.resolve(websiteEvent(u"a.org"_s, u"2"_s, at(1)), idle, at(1)).kind(), Kind::unchanged);
    EXPECT_FALSE(resolver.remembersEvent(event.id));
    EXPECT_EQ(resolver.rememberedEventCount(), 0);
}

TEST(BrowserActivityResolver, AnInactiveUserIsInactiveButTheEventIsRemembered)
{
    auto resolver = startedResolver();
    const auto event = websiteEvent(u"example.org"_s, u"1"_s, at(1));
    EXPECT_EQ(resolver.resolve(event, running(chrome, true), at(1)).kind(), Kind::inactive);
    EXPECT_TRUE(resolver.remembersEvent(event.id));
    // Active again with the same event: a duplicate, so nothing is shown.
    const auto again = resolver.resolve(event, running(), at(2));
    EXPECT_EQ(reasonOf(again), BrowserFallbackReason::applicationSwitch);
}

// Duplicates: an identifier is remembered for 300 s after it was first seen
// (also in the background); the remembered time is not refreshed.
TEST(BrowserActivityResolver, DuplicatesCountOnlyWithinTheRetention)
{
    struct Case
    {
        const char* name;
        // Seconds after the first copy, which is seen at at(0). The limit itself still counts as a
        // duplicate.
        double secondCopyAt;
        bool applied;
    };
    const Case cases[] = {
        {"right after", 10, false},
        {"exactly 300 s", 300, false},
        {"after 300 s", 300.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto resolver = startedResolver();
        const auto event = websiteEvent(u"example.org"_s, u"7"_s, at(0));
        // Seen first while another application was in front.
        EXPECT_EQ(resolver.resolve(event, running(editor), at(0)).kind(), Kind::applicationTracking);
        // The copy keeps its timestamp of at(0). In the last row it is applied 300.5 s later, far
        // beyond the 15 s a snapshot stays fresh, so resolve() does not reject an event for its
        // age alone.
        const auto second = resolver.resolve(event, running(), at(c.secondCopyAt));
        EXPECT_EQ(second.kind() == Kind::website, c.applied);
    }
}

// Order is judged by the event's own timestamp and not by its arrival: c.org arrives last, at
// at(12), but carries 9.999, which is below the 10 already applied.
TEST(BrowserActivityResolver, AnEarlierTimestampIsOutOfOrderAnEqualOneIsNot)
{
    auto resolver = startedResolver();
    ASSERT_EQ(
        resolver.resolve(websiteEvent(u"a.org"_s, u"1"_s, at(10)), running(), at(10)).kind(), Kind::website);
    const auto equal = websiteEvent(u"b.org"_s, u"1"_s, at(10));
    const auto r1 = resolver.resolve(equal, running(), at(11));
    ASSERT_EQ(r1.kind(), Kind::website);
    EXPECT_EQ(r1.websiteActivity()->hostname, u"b.org"_s);

    const auto earlier = websiteEvent(u"c.org"_s, u"1"_s, at(9.999));
    EXPECT_EQ(resolver.resolve(earlier, running(), at(12)).kind(), Kind::unchanged);
    EXPECT_TRUE(resolver.remembersEvent(earlier.id));
}

// An alias is a UUID given to a pair of browser and tab number. Tab 5 keeps its alias when its
// page changes from a.org to b.org, while tab 6 gets another for the same b.org, so the host plays
// no part.
TEST(BrowserActivityResolver, TabAliasesAreStablePerBrowserAndTabUntilTheTabCloses)
{
    auto resolver = startedResolver();
    const QUuid first = tabOf(resolver.resolve(websiteEvent(u"a.org"_s, u"5"_s, at(1)), running(), at(1)));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(tabOf(resolver.resolve(websiteEvent(u"b.org"_s, u"5"_s, at(2)), running(), at(2))), first);
    const QUuid other = tabOf(resolver.resolve(websiteEvent(u"b.org"_s, u"6"_s, at(3)), running(), at(3)));
    EXPECT_NE(other, first);

    // Tab 5 closes while tab 6 is the one shown last, so an alias is dropped even for a tab that
    // is not on display.
    auto closed = bareEvent(BrowserActivityEventType::tabClosed, at(4));
    closed.temporaryTabIdentifier = u"5"_s;
    resolver.resolve(closed, running(), at(4));
    const QUuid reopened = tabOf(resolver.resolve(websiteEvent(u"a.org"_s, u"5"_s, at(5)), running(), at(5)));
    EXPECT_FALSE(reopened.isNull());
    EXPECT_NE(reopened, first);

    // The same tab number in another browser is another tab.
    const auto inEdge = resolver.resolve(websiteEvent(u"a.org"_s, u"5"_s, at(6), edge), running(edge), at(6));
    ASSERT_EQ(inEdge.kind(), Kind::website);
    EXPECT_NE(tabOf(inEdge), reopened);
    EXPECT_EQ(inEdge.websiteActivity()->browserBundleIdentifier, edge);
    EXPECT_EQ(inEdge.websiteActivity()->browserDisplayName, u"Microsoft Edge"_s);
}

// The PDF arrives at at(1), so at(16) makes it 15 s old and at(16.001) makes it 15.001 s old.
// Going stale drops the snapshot and is reported once; at(40) would repeat that answer and yields
// unchanged.
TEST(BrowserActivityResolver, ASnapshotExactlyFifteenSecondsOldIsFreshAnOlderOneIsStale)
{
    auto resolver = startedResolver();
    ASSERT_EQ(
        resolver.resolve(pdfEvent(u"3F2504E0-4F89-11D3-9A0C-0305E82C3301"_s, at(1)), running(), at(1)).kind(),
        Kind::localPDF);
    EXPECT_EQ(resolver.reresolve(running(), at(16)).kind(), Kind::unchanged);
    const auto stale = resolver.reresolve(running(), at(16.001));
    EXPECT_EQ(reasonOf(stale), BrowserFallbackReason::staleEvent);
    EXPECT_FALSE(resolver.hasSnapshot());
    EXPECT_EQ(resolver.reresolve(running(), at(40)).kind(), Kind::unchanged);
}

// Each event row of the resolver: what the answer becomes.
TEST(BrowserActivityResolver, EventsWithoutAUsableSnapshotExplainTheBrowser)
{
    struct Case
    {
        const char* name;
        bridge::BrowserActivityEvent event;
        Kind kind;
        std::optional<BrowserFallbackReason> reason;
        // Compared only when the answer is a fallback, so it means nothing in the other rows.
        bool isPrivate;
    };
    auto restricted = bareEvent(BrowserActivityEventType::tabActivated, at(1));
    // A private event that names a host is rejected as a whole: the host stays out of the answer,
    // and not even the private fallback is given.
    auto privateWithHost = bareEvent(BrowserActivityEventType::tabActivated, at(1), true);
    privateWithHost.hostname = u"secret.org"_s;
    // A host needs a tab identifier beside it. With both absent, as in restricted, the event is
    // accepted and explained as a restricted page.
    auto hostWithoutTab = bareEvent(BrowserActivityEventType::tabActivated, at(1));
    hostWithoutTab.hostname = u"a.org"_s;
    const Case cases[] = {
        {"private window", bareEvent(BrowserActivityEventType::heartbeat, at(1), true), Kind::browserFallback,
            BrowserFallbackReason::privateOrRestricted, true},
        {"page without host and tab", restricted, Kind::browserFallback,
            BrowserFallbackReason::privateOrRestricted, false},
        {"window blurred", bareEvent(BrowserActivityEventType::browserWindowBlurred, at(1)),
            Kind::browserFallback, BrowserFallbackReason::extensionDisconnected, false},
        {"extension disconnected", bareEvent(BrowserActivityEventType::extensionDisconnected, at(1)),
            Kind::browserFallback, BrowserFallbackReason::extensionDisconnected, false},
        // Rejected rows change nothing: the first answer stays.
        {"private with a host", privateWithHost, Kind::unchanged, std::nullopt, false},
        {"host without a tab", hostWithoutTab, Kind::unchanged, std::nullopt, false},
        {"PDF identifier padded", pdfEvent(u" 3f2504e0-4f89-11d3-9a0c-0305e82c3301"_s, at(1)),
            Kind::unchanged, std::nullopt, false},
        {"PDF identifier not a UUID", pdfEvent(u"not-a-uuid"_s, at(1)), Kind::unchanged, std::nullopt, false},
        {"PDF identifier in upper case", pdfEvent(u"3F2504E0-4F89-11D3-9A0C-0305E82C3301"_s, at(1)),
            Kind::localPDF, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto resolver = startedResolver();
        const auto r = resolver.resolve(c.event, running(), at(1));
        EXPECT_EQ(r.kind(), c.kind);
        EXPECT_EQ(reasonOf(r), c.reason);
        if (const auto* fallback = r.fallbackActivity()) {
            EXPECT_EQ(fallback->isPrivate, c.isPrivate);
        }
    }
}

TEST(BrowserActivityResolver, SwitchingAwayAndBackExplainsTheSwitch)
{
    auto resolver = startedResolver();
    ASSERT_EQ(
        resolver.resolve(websiteEvent(u"a.org"_s, u"1"_s, at(1)), running(), at(1)).kind(), Kind::website);
    EXPECT_EQ(resolver.reresolve(running(editor), at(2)).kind(), Kind::applicationTracking);
    // The website was seen only 2 s earlier, yet coming back does not show it again.
    const auto back = resolver.reresolve(running(), at(3));
    EXPECT_EQ(reasonOf(back), BrowserFallbackReason::applicationSwitch);
    // Becoming inactive and active again is explained the same way.
    EXPECT_EQ(resolver.reresolve(running(chrome, true), at(4)).kind(), Kind::inactive);
    // The pending reason says inactivity while the answer given on return says applicationSwitch,
    // so the two are not interchangeable.
    EXPECT_EQ(resolver.pendingFallbackReason(), BrowserFallbackReason::inactivity);
    EXPECT_EQ(reasonOf(resolver.reresolve(running(), at(5))), BrowserFallbackReason::applicationSwitch);
}

// The cap is 2048 identifiers. The events lie 0.1 s apart, so the last one comes at 204.8 s,
// inside the 300 s retention, and only the cap can have pushed the first one out.
TEST(BrowserActivityResolver, The2049thIdentifierDropsTheOneRememberedLongestAgo)
{
    auto resolver = startedResolver();
    QUuid oldest;
    QUuid second;
    for (int i = 0; i < 2049; ++i) {
        // In the background: remembered, never applied.
        const auto event = websiteEvent(u"a.org"_s, u"1"_s, at(i * 0.1));
        if (i == 0)
            oldest = event.id;
        if (i == 1)
            second = event.id;
        resolver.resolve(event, running(editor), at(i * 0.1));
    }
    EXPECT_EQ(resolver.rememberedEventCount(), 2048);
    EXPECT_FALSE(resolver.remembersEvent(oldest));
    EXPECT_TRUE(resolver.remembersEvent(second));
}

// Stopping and restarting the session brings a full answer each time, even though the restart
// gives the same reason that startedResolver() had already received.
TEST(BrowserActivityResolver, ReresolvingTwiceAnswersOnceAndARunChangeIsNeverUnchanged)
{
    auto resolver = startedResolver();
    EXPECT_EQ(resolver.reresolve(running(), at(1)).kind(), Kind::unchanged);
    const BrowserActivityContext stopped {false, chrome, false};
    EXPECT_EQ(resolver.reresolve(stopped, at(2)).kind(), Kind::sessionNotRunning);
    const auto again = resolver.reresolve(running(), at(3));
    EXPECT_EQ(reasonOf(again), BrowserFallbackReason::awaitingFreshEvent);
    // A paused resolver answers afresh too.
    resolver.pause();
    // Context and reason for waiting are as they were at at(3); only pause() lies between, and it
    // replaces the reason and makes the next answer a full one.
    EXPECT_EQ(reasonOf(resolver.reresolve(running(), at(4))), BrowserFallbackReason::paused);
}

TEST(BrowserActivityResolver, AClosedPDFTabClearsThePDFItShows)
{
    auto resolver = startedResolver();
    const QString pdf = u"3f2504e0-4f89-11d3-9a0c-0305e82c3301"_s;
    const auto shown = resolver.resolve(
        pdfEvent(pdf, at(1), u"notes.pdf"_s, bridge::BrowserPDFLabelSource::filename), running(), at(1));
    ASSERT_EQ(shown.kind(), Kind::localPDF);
    EXPECT_EQ(shown.localPDFActivity()->displayLabel, u"notes.pdf"_s);
    EXPECT_EQ(shown.localPDFActivity()->labelSource, bridge::BrowserPDFLabelSource::filename);
    // The PDF is matched by its identifier: no tab number is set here, only the resource type and
    // the same pdfIdentifier as in the event that showed it.
    auto closed = bareEvent(BrowserActivityEventType::tabClosed, at(2));
    closed.resourceType = bridge::BrowserActivityResourceType::localPDF;
    closed.pdfIdentifier = pdf;
    EXPECT_EQ(
        reasonOf(resolver.resolve(closed, running(), at(2))), BrowserFallbackReason::awaitingFreshEvent);
}
