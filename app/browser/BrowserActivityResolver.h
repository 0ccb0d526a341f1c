#pragma once

#include "app/browser/BrowserActivityContext.h"
#include "app/browser/BrowserActivityResolution.h"
#include "bridge/BrowserActivityEvent.h"
#include "common/values/Date.h"

#include <QHash>
#include <QString>
#include <QUuid>
#include <cstddef>
#include <map>
#include <optional>

// The limits the resolver works with; the app uses 15 s, 300 s and 2048.
struct BrowserActivityResolverConfiguration
{
    // A snapshot older than this is dropped (exactly this old is still fresh).
    double staleEventTimeout = 15.0;
    // How long an event identifier is remembered against duplicates.
    double duplicateEventRetention = 300.0;
    // Cap on remembered event identifiers.
    std::size_t maximumRememberedEventIdentifiers = 2048;
};

// Turns validated browser events and the tracking context into one answer at
// a time: what the student is doing in the browser now. Only events of the
// frontmost supported browser count, never twice and never older than one
// already accepted from that browser; a snapshot older than the stale limit
// is dropped and every moment without a usable snapshot is explained by a
// fallback reason. It answers unchanged when the answer equals the previous
// one, so the engine records a new stretch only on a real change.
//
// A plain value without clock, files or threads: every operation is handed
// the current time. Main thread only, through its one owner.
class BrowserActivityResolver
{
public:
    explicit BrowserActivityResolver(BrowserActivityResolverConfiguration configuration = {});

    // Applies one validated, normalised event under the context at `now`
    // (the event's effects are dated `now`) and answers.
    BrowserActivityResolution resolve(
        const bridge::BrowserActivityEvent& event, const BrowserActivityContext& context, Date now);

    // Records the context and drops what a change of it invalidates.
    void updateContext(const BrowserActivityContext& context);
    // The current answer before the test for unchanged; never unchanged
    // itself. May drop a stale snapshot.
    BrowserActivityResolution effectiveState(const BrowserActivityContext& context, Date now);
    // The state as a resolution, or unchanged when it equals the last one.
    BrowserActivityResolution commit(const BrowserActivityResolution& state);
    // Re-resolution without an event: the context, then the committed answer.
    BrowserActivityResolution reresolve(const BrowserActivityContext& context, Date now);

    // Every field but the configuration back to its initial value.
    void reset();
    // Browser tracking paused: the snapshot and the last answer are dropped,
    // and the browser in front is explained as paused; the maps stay.
    void pause();

    const BrowserActivityResolverConfiguration& configuration() const { return m_configuration; }
    BrowserFallbackReason pendingFallbackReason() const { return m_pendingFallbackReason; }
    bool remembersEvent(const QUuid& id) const { return m_seenEventIdentifiers.contains(id); }
    qsizetype rememberedEventCount() const { return m_seenEventIdentifiers.size(); }
    bool hasSnapshot() const { return m_activeSnapshot.has_value(); }

private:
    struct ActiveSnapshot
    {
        bridge::SupportedBrowser browser = bridge::SupportedBrowser::googleChrome;
        std::optional<QString> hostname;
        std::optional<QString> temporaryTabIdentifier;
        std::optional<QUuid> tabSessionIdentifier;
        std::optional<QUuid> pdfIdentifier;
        std::optional<QString> pdfDisplayLabel;
        std::optional<bridge::BrowserPDFLabelSource> pdfLabelSource;
        bool isPrivate = false;
        Date receivedAt;

        friend bool operator==(const ActiveSnapshot&, const ActiveSnapshot&) = default;
    };

    // A browser's canonical bundle identifier and its normalised tab identifier.
    struct TabAliasKey
    {
        QString browserBundleIdentifier;
        QString temporaryTabIdentifier;

        friend bool operator==(const TabAliasKey&, const TabAliasKey&) = default;
        friend size_t qHash(const TabAliasKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.browserBundleIdentifier, key.temporaryTabIdentifier);
        }
    };

    void pruneSeenEvents(Date now);
    void rememberEvent(const bridge::BrowserActivityEvent& event, Date now);
    bool applyEvent(const bridge::BrowserActivityEvent& event, bridge::SupportedBrowser browser, Date now);
    void clearForNewRun();

    BrowserActivityResolverConfiguration m_configuration;
    std::optional<BrowserActivityContext> m_lastContext;
    std::optional<ActiveSnapshot> m_activeSnapshot;
    // Never unchanged: the last answer that was committed.
    std::optional<BrowserActivityResolution> m_lastEffectiveState;
    QHash<QUuid, Date> m_seenEventIdentifiers;
    // The same entries ordered by the time they were remembered, so that
    // pruning and the cap take the oldest without sorting the map.
    struct Earlier
    {
        bool operator()(Date a, Date b) const { return isEarlierNaNLast(a, b); }
    };
    std::multimap<Date, QUuid, Earlier> m_seenEventsByTime;
    QHash<QString, Date> m_lastAcceptedTimestampByBrowser;
    QHash<TabAliasKey, QUuid> m_tabAliases;
    BrowserFallbackReason m_pendingFallbackReason = BrowserFallbackReason::awaitingFreshEvent;
};
