/*
 * Keeps one snapshot of the page last reported by a browser and derives the current answer from it
 * and the tracking context. An event passes the context, frontmost-browser, duplicate and
 * timestamp checks before applyEvent may change the snapshot; each path then ends in reresolve,
 * which computes the effective state and commits it. The context must be updated before an event
 * is applied, because a change of context drops the snapshot. When no snapshot is usable, the
 * pending fallback reason, set by whatever removed the last one, explains the answer.
 */
#include "app/browser/BrowserActivityResolver.h"

#include "bridge/BrowserEventValidator.h"
#include "common/values/Uuid.h"

using bridge::BrowserActivityEvent;
using bridge::BrowserActivityEventType;
using bridge::BrowserActivityResourceType;
using bridge::SupportedBrowser;

namespace {

std::optional<SupportedBrowser> frontmostBrowser(const BrowserActivityContext& context)
{
    if (!context.frontmostApplicationBundleIdentifier)
        return std::nullopt;
    return bridge::supportedBrowserForBundleIdentifier(*context.frontmostApplicationBundleIdentifier);
}

// A PDF identifier counts only when it reads as a UUID exactly as sent, up to
// letter case: the normaliser trims, and a padded identifier is refused.
std::optional<QUuid> exactPDFIdentifier(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const std::optional<QString> normalized = bridge::normalizedPDFIdentifier(*text);
    if (!normalized || *normalized != text->toLower())
        return std::nullopt;
    return uuid::parse(*normalized);
}

// Events that describe the page in front and may therefore replace the snapshot. The other types
// can at most clear it.
bool isSnapshotEvent(BrowserActivityEventType type)
{
    switch (type) {
    case BrowserActivityEventType::browserBecameActive:
    case BrowserActivityEventType::tabActivated:
    case BrowserActivityEventType::tabNavigated:
    case BrowserActivityEventType::browserWindowFocused:
    case BrowserActivityEventType::heartbeat:
        return true;
    default:
        return false;
    }
}

} // namespace

BrowserActivityResolver::BrowserActivityResolver(BrowserActivityResolverConfiguration configuration)
    : m_configuration(configuration)
{ }

BrowserActivityResolution BrowserActivityResolver::resolve(
    const BrowserActivityEvent& event, const BrowserActivityContext& context, Date now)
{
    // Comes before the event is judged: a new run or another frontmost application clears the old
    // snapshot here, and the event below then fills an already clean state.
    updateContext(context);
    if (!context.sessionIsRunning)
        return reresolve(context, now);
    if (context.isInactive) {
        // Remembered although it is not applied, so the same event delivered again once the user
        // is active counts as a duplicate and cannot bring back an old page.
        rememberEvent(event, now);
        return reresolve(context, now);
    }
    const std::optional<SupportedBrowser> browser
        = bridge::supportedBrowserForBundleIdentifier(event.browserBundleIdentifier);
    if (!browser || !context.frontmostApplicationBundleIdentifier
        || *context.frontmostApplicationBundleIdentifier != bridge::bundleIdentifier(*browser)) {
        // A browser in the background changes nothing, but the same event
        // seen again later must still count as a duplicate.
        rememberEvent(event, now);
        return reresolve(context, now);
    }
    // Pruned before the lookup so that an expired identifier no longer blocks. With 300 s of
    // retention, an event remembered 300 s ago is still a duplicate and one remembered 301 s ago
    // is not.
    pruneSeenEvents(now);
    if (m_seenEventIdentifiers.contains(event.id))
        return reresolve(context, now);
    // Remembered before the timestamp and content checks, so an event refused by either of them is
    // also a duplicate when it comes again.
    rememberEvent(event, now);

    const QString browserKey = bridge::bundleIdentifier(*browser);
    const auto last = m_lastAcceptedTimestampByBrowser.constFind(browserKey);
    // Strictly older events are refused; one with the same timestamp as the last accepted event
    // still counts.
    if (last != m_lastAcceptedTimestampByBrowser.constEnd() && event.timestamp < *last)
        return reresolve(context, now);
    // The timestamp moves only for an applied event. A refused one with a late timestamp therefore
    // does not hold back the events after it.
    if (applyEvent(event, *browser, now))
        m_lastAcceptedTimestampByBrowser.insert(browserKey, event.timestamp);
    return reresolve(context, now);
}

BrowserActivityResolution BrowserActivityResolver::reresolve(const BrowserActivityContext& context, Date now)
{
    // When resolve() has already recorded this context, the second update finds it equal and
    // changes nothing, so a snapshot applied in between survives.
    updateContext(context);
    return commit(effectiveState(context, now));
}

// Forgets all that belongs to one run, including the tab aliases, so a tab gets a new session
// identifier in the next run. The last context and the last answer are left to the callers.
void BrowserActivityResolver::clearForNewRun()
{
    m_activeSnapshot.reset();
    m_seenEventIdentifiers.clear();
    m_seenEventsByTime.clear();
    m_lastAcceptedTimestampByBrowser.clear();
    m_tabAliases.clear();
    m_pendingFallbackReason = BrowserFallbackReason::awaitingFreshEvent;
}

void BrowserActivityResolver::updateContext(const BrowserActivityContext& context)
{
    if (!m_lastContext) {
        clearForNewRun();
    } else if (context.sessionIsRunning != m_lastContext->sessionIsRunning) {
        clearForNewRun();
        // The first answer of a new run is never reported as unchanged.
        m_lastEffectiveState.reset();
    } else if (context.frontmostApplicationBundleIdentifier
            != m_lastContext->frontmostApplicationBundleIdentifier
        || context.isInactive != m_lastContext->isInactive) {
        // The page may have changed while the browser was not in front or the user was away, so
        // the old snapshot is not reused. Returning to the browser gives a fallback until an event
        // brings a new snapshot.
        m_activeSnapshot.reset();
        m_pendingFallbackReason = context.isInactive ? BrowserFallbackReason::inactivity
                                                     : BrowserFallbackReason::applicationSwitch;
    }
    m_lastContext = context;
}

// The tests run from the widest condition to the narrowest: session, inactivity, application in
// front, then the snapshot. A later test may rely on the earlier ones, so the fallback lambda can
// dereference the browser.
BrowserActivityResolution BrowserActivityResolver::effectiveState(
    const BrowserActivityContext& context, Date now)
{
    if (!context.sessionIsRunning)
        return BrowserActivityResolution::sessionNotRunning();
    if (context.isInactive)
        return BrowserActivityResolution::inactive();
    const std::optional<SupportedBrowser> browser = frontmostBrowser(context);
    if (!browser)
        return BrowserActivityResolution::applicationTracking();

    const auto fallback = [&](bool isPrivate, BrowserFallbackReason reason) {
        return BrowserActivityResolution::browserFallback(
            BrowserFallbackActivity::make(*browser, isPrivate, reason));
    };
    if (!m_activeSnapshot || m_activeSnapshot->browser != *browser)
        return fallback(false, m_pendingFallbackReason);
    // Exactly the limit is still fresh; a NaN age counts as stale.
    const double age = now.secondsSince(m_activeSnapshot->receivedAt);
    // The age counts from when the event was applied, not from the event's own timestamp, so each
    // accepted heartbeat renews it. A negative age, after the clock was set back, passes as fresh.
    if (!(age <= m_configuration.staleEventTimeout)) {
        m_activeSnapshot.reset();
        // Stored as well as returned: the next call finds no snapshot and gives the same reason,
        // which commit then reports as unchanged.
        m_pendingFallbackReason = BrowserFallbackReason::staleEvent;
        return fallback(false, BrowserFallbackReason::staleEvent);
    }
    const ActiveSnapshot& snapshot = *m_activeSnapshot;
    if (snapshot.hostname && snapshot.tabSessionIdentifier) {
        return BrowserActivityResolution::website(ResolvedBrowserActivity {ActivitySourceType::website,
            bridge::displayName(*browser), bridge::bundleIdentifier(*browser), *snapshot.hostname,
            *snapshot.tabSessionIdentifier, false});
    }
    if (snapshot.pdfIdentifier) {
        return BrowserActivityResolution::localPDF(ResolvedLocalPDFActivity {ActivitySourceType::localPDF,
            bridge::displayName(*browser), bridge::bundleIdentifier(*browser), *snapshot.pdfIdentifier,
            snapshot.pdfDisplayLabel, snapshot.pdfLabelSource, false});
    }
    // Reached by a snapshot with neither website nor PDF. A private one names its reason itself;
    // for a page that could not be read the reason comes from the pending one, which applyEvent
    // set together with the snapshot.
    return fallback(snapshot.isPrivate,
        snapshot.isPrivate ? BrowserFallbackReason::privateOrRestricted : m_pendingFallbackReason);
}

// Stores the real state and never the unchanged answer, so each state is compared with the last
// real one: A, A, B is answered as A, unchanged, B.
BrowserActivityResolution BrowserActivityResolver::commit(const BrowserActivityResolution& state)
{
    if (m_lastEffectiveState && *m_lastEffectiveState == state)
        return BrowserActivityResolution::unchanged();
    m_lastEffectiveState = state;
    return state;
}

void BrowserActivityResolver::reset()
{
    // With no last context, the next update is treated as the first one and starts a new run.
    m_lastContext.reset();
    m_lastEffectiveState.reset();
    clearForNewRun();
}

void BrowserActivityResolver::pause()
{
    m_activeSnapshot.reset();
    // Dropped so that the next answer is given in full even if it equals the one before the pause.
    // Remembered events, timestamps and aliases stay, so old events remain refused afterwards.
    m_lastEffectiveState.reset();
    m_pendingFallbackReason = BrowserFallbackReason::paused;
}

void BrowserActivityResolver::pruneSeenEvents(Date now)
{
    // Oldest first, so the walk stops at the first entry young enough; an
    // entry remembered "after" now (a clock set back) stays.
    auto it = m_seenEventsByTime.begin();
    while (it != m_seenEventsByTime.end()
        && now.secondsSince(it->first) > m_configuration.duplicateEventRetention) {
        // The hash and the time-ordered map hold the same entries, so both lose an entry together.
        m_seenEventIdentifiers.remove(it->second);
        it = m_seenEventsByTime.erase(it);
    }
}

void BrowserActivityResolver::rememberEvent(const BrowserActivityEvent& event, Date now)
{
    pruneSeenEvents(now);
    // A known identifier gets a new time, so its old entry in the time-ordered map must go first.
    // Left there, it would expire early and take the still young hash entry with it, and the two
    // sizes would differ.
    const auto known = m_seenEventIdentifiers.constFind(event.id);
    if (known != m_seenEventIdentifiers.constEnd()) {
        // Several events can be remembered at the same time, so the entries of that time are
        // searched for this identifier.
        auto [first, last] = m_seenEventsByTime.equal_range(*known);
        for (; first != last; ++first) {
            if (first->second == event.id) {
                m_seenEventsByTime.erase(first);
                break;
            }
        }
    }
    m_seenEventIdentifiers.insert(event.id, now);
    m_seenEventsByTime.emplace(now, event.id);
    // Over the cap, the entries remembered longest ago go.
    const auto maximum = m_configuration.maximumRememberedEventIdentifiers;
    while (m_seenEventsByTime.size() > maximum) {
        m_seenEventIdentifiers.remove(m_seenEventsByTime.begin()->second);
        m_seenEventsByTime.erase(m_seenEventsByTime.begin());
    }
}

// Returns whether the event was accepted. Each refusal comes before the first write, so a refused
// event leaves snapshot, aliases and pending reason as they were.
bool BrowserActivityResolver::applyEvent(
    const BrowserActivityEvent& event, SupportedBrowser browser, Date now)
{
    const QString browserKey = bridge::bundleIdentifier(browser);
    const auto bare = [&](bool isPrivate) {
        ActiveSnapshot snapshot;
        snapshot.browser = browser;
        snapshot.isPrivate = isPrivate;
        snapshot.receivedAt = now;
        return snapshot;
    };

    if (isSnapshotEvent(event.eventType)) {
        if (event.isPrivate) {
            // A private event that still names a host or tab is refused whole rather than stripped
            // of them.
            if (event.hostname || event.temporaryTabIdentifier)
                return false;
            m_activeSnapshot = bare(true);
            m_pendingFallbackReason = BrowserFallbackReason::privateOrRestricted;
            return true;
        }
        if (event.resourceType == BrowserActivityResourceType::website) {
            if (event.temporaryTabIdentifier) {
                if (!event.hostname)
                    return false;
                const auto host = bridge::normalizedHostname(*event.hostname);
                const auto tab = bridge::normalizedTemporaryTabIdentifier(*event.temporaryTabIdentifier);
                if (!host || !tab)
                    return false;
                const TabAliasKey key {browserKey, *tab};
                // The alias stands for one tab of one browser. Navigating within the tab finds the
                // same key and keeps the session identifier; after the tab is closed or a new run
                // starts, a new one is created.
                auto alias = m_tabAliases.constFind(key);
                if (alias == m_tabAliases.constEnd())
                    alias = m_tabAliases.insert(key, uuid::create());
                ActiveSnapshot snapshot = bare(false);
                snapshot.hostname = *host;
                snapshot.temporaryTabIdentifier = *tab;
                snapshot.tabSessionIdentifier = *alias;
                m_activeSnapshot = snapshot;
                return true;
            }
            if (event.hostname)
                return false;
            // A page the extension may not read.
            m_activeSnapshot = bare(false);
            m_pendingFallbackReason = BrowserFallbackReason::privateOrRestricted;
            return true;
        }
        if (event.hostname || event.temporaryTabIdentifier)
            return false;
        const std::optional<QUuid> pdf = exactPDFIdentifier(event.pdfIdentifier);
        if (!pdf)
            return false;
        ActiveSnapshot snapshot = bare(false);
        snapshot.pdfIdentifier = *pdf;
        snapshot.pdfDisplayLabel = event.pdfLabel;
        snapshot.pdfLabelSource = event.pdfLabelSource;
        m_activeSnapshot = snapshot;
        m_pendingFallbackReason = BrowserFallbackReason::awaitingFreshEvent;
        return true;
    }

    switch (event.eventType) {
    case BrowserActivityEventType::browserWindowBlurred:
    case BrowserActivityEventType::extensionDisconnected:
        // Neither type concerns a page, so an event carrying page data is refused. Both leave the
        // browser explained as disconnected.
        if (event.hostname || event.temporaryTabIdentifier || event.pdfIdentifier)
            return false;
        m_activeSnapshot.reset();
        m_pendingFallbackReason = BrowserFallbackReason::extensionDisconnected;
        return true;
    case BrowserActivityEventType::tabClosed:
        if (event.hostname || event.isPrivate)
            return false;
        if (event.resourceType == BrowserActivityResourceType::website) {
            if (!event.temporaryTabIdentifier)
                return false;
            const auto tab = bridge::normalizedTemporaryTabIdentifier(*event.temporaryTabIdentifier);
            if (!tab)
                return false;
            // The alias goes even when another tab is in the snapshot, so a later tab with the
            // same temporary identifier starts with a new session identifier.
            m_tabAliases.remove(TabAliasKey {browserKey, *tab});
            // Closing a background tab must not end the activity of the tab in front, so the
            // snapshot goes only when browser and tab both match.
            if (m_activeSnapshot && m_activeSnapshot->browser == browser
                && m_activeSnapshot->temporaryTabIdentifier == *tab)
                m_activeSnapshot.reset();
        } else {
            const std::optional<QUuid> pdf = exactPDFIdentifier(event.pdfIdentifier);
            if (!pdf)
                return false;
            if (m_activeSnapshot && m_activeSnapshot->browser == browser
                && m_activeSnapshot->pdfIdentifier == *pdf)
                m_activeSnapshot.reset();
        }
        m_pendingFallbackReason = BrowserFallbackReason::awaitingFreshEvent;
        return true;
    default:
        return false;
    }
}
