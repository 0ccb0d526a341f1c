/*
 * Runs the application's side of a bridge that exchanges files with the browser host. Construction
 * resets the store for a token, then writes the state and the preferences; a timer keeps the state
 * recent and repairs what failed or was replaced on disk. Events are drained from the inbox and
 * commands written out under the current token, so without one neither happens. Failures of setup
 * and refresh are kept as a text in m_setupError instead of stopping the object. After shutdown()
 * the state is removed and no refresh writes it again.
 */
#include "app/browser/BrowserEventReceiver.h"

#include "app/platform/interfaces/DeadlineTimer.h"
#include "common/browser/SupportedBrowser.h"
#include "common/time/WallClockProviding.h"
#include "common/values/Uuid.h"

#include <QCoreApplication>

using bridge::BridgeError;
using bridge::BrowserBridgeCommand;
using bridge::BrowserBridgeCommandType;

BrowserEventReceiver::BrowserEventReceiver(const Options& options, const WallClockProviding& wallClock,
    const platform::MonotonicTimeProviding& monotonicClock, QObject* parent)
    : QObject(parent)
    , m_bridgeStore(options.bridgeStore ? *options.bridgeStore : bridge::BrowserBridgeStore::appDefault())
    , m_wallClock(wallClock)
    , m_monotonicClock(monotonicClock)
    , m_applicationProcessIdentifier(options.applicationProcessIdentifier)
    , m_presenceRefreshInterval(options.presenceRefreshInterval)
{
    m_publishedState.version = bridge::BrowserBridgeStore::formatVersion;
    m_publishedState.appProcessIdentifier = m_applicationProcessIdentifier;
    m_publishedState.updatedAt = m_wallClock.now();

    // The steps build on each other, so the first failure ends the chain: without a token there is
    // nothing to write the preferences under. The object is still usable afterwards, and
    // refreshPresence tries again.
    const auto prepared = [&]() -> Result<void, BridgeError> {
        auto token = m_bridgeStore.resetForLaunch();
        if (!token)
            return token.error();
        m_bridgeToken = token.value();
        if (auto written = writePublishedState(); !written)
            return written;
        // False until the session manager has loaded the user's choice.
        return m_bridgeStore.writePreferences(*m_bridgeToken, false);
    }();
    if (!prepared) {
        m_setupError = prepared.error().description();
        // Tried again with the presence refresh that repairs the rest.
        m_preferencesNeedRewrite = true;
    }

    if (options.observesTermination && QCoreApplication::instance()) {
        m_terminationObserver = connect(
            QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { shutdown(); });
    }
    if (options.startsPresenceRefresh)
        startPresenceRefresh();
}

BrowserEventReceiver::~BrowserEventReceiver() = default;

bool BrowserEventReceiver::isPresenceRefreshRunning() const
{
    return m_presenceTimer && m_presenceTimer->isActive();
}

Result<void, BridgeError> BrowserEventReceiver::writePublishedState()
{
    return m_bridgeStore.writeState(m_publishedState);
}

// Only replaces the token and marks the preferences as outdated. The caller must then write state
// and preferences, as refreshPresence does.
Result<void, BridgeError> BrowserEventReceiver::renew()
{
    auto token = m_bridgeStore.resetForLaunch();
    if (!token)
        return token.error();
    m_bridgeToken = token.value();
    // The preference file names the token it belongs to; left with the old
    // one, the host would read labels as not allowed and strip them. It is
    // written again until that succeeds.
    m_preferencesNeedRewrite = true;
    return {};
}

// Repairs in a fixed order: token, state, preferences. A failure skips the later steps and is kept
// as the setup error, and the next refresh starts over from the token.
void BrowserEventReceiver::refreshPresence(Date now)
{
    if (m_isShutDown)
        return;
    m_publishedState.appProcessIdentifier = m_applicationProcessIdentifier;
    m_publishedState.updatedAt = now;

    const auto refreshed = [&]() -> Result<void, BridgeError> {
        const std::optional<QString>& onDisk = tokenOnDisk();
        // A token file that is missing, unreadable or different from the token held here leads to
        // a new one. Past this block m_bridgeToken has a value, which the preference write below
        // relies on.
        if (!onDisk || !m_bridgeToken || *onDisk != *m_bridgeToken) {
            if (auto renewed = renew(); !renewed)
                return renewed;
        }
        if (auto written = writePublishedState(); !written)
            return written;
        if (m_preferencesNeedRewrite) {
            if (auto written
                = m_bridgeStore.writePreferences(*m_bridgeToken, m_localPDFFilenameLabelsEnabled);
                !written)
                return written;
            // Cleared only after a successful write, so a failed one is repeated with the next
            // refresh, using the choice that is current by then.
            m_preferencesNeedRewrite = false;
        }
        return {};
    }();
    if (refreshed)
        m_setupError.reset();
    else
        m_setupError = refreshed.error().description();
}

void BrowserEventReceiver::updatePublishedState(bool sessionRunning,
    const std::optional<QUuid>& sessionIdentifier, bool browserTrackingPaused,
    const std::optional<QString>& frontmostBrowserBundleIdentifier, Date now)
{
    if (m_isShutDown)
        return;
    // The values stay in m_publishedState, so later refreshes by the timer publish them again with
    // a new time. The write happens at once instead of waiting for the period.
    m_publishedState.appProcessIdentifier = m_applicationProcessIdentifier;
    m_publishedState.sessionRunning = sessionRunning;
    m_publishedState.sessionIdentifier = sessionIdentifier;
    m_publishedState.browserTrackingPaused = browserTrackingPaused;
    m_publishedState.frontmostBrowserBundleIdentifier = frontmostBrowserBundleIdentifier;
    refreshPresence(now);
}

std::optional<QString> BrowserEventReceiver::readTokenFile() const
{
    auto token = m_bridgeStore.readToken();
    // A failed read is reported as no token, which makes refreshPresence renew it.
    if (!token)
        return std::nullopt;
    return std::move(token).value();
}

const std::optional<QString>& BrowserEventReceiver::tokenOnDisk() const
{
    return m_tokenOnDisk.get(m_bridgeStore.tokenPath(), [this] { return readTokenFile(); });
}

void BrowserEventReceiver::noteInboxLooked(const bridge::FileStamp& before, bool foundNothing) const
{
    // Nothing found and nothing removed (the folder's stamp did not move)
    // in a folder last changed a while ago: empty until its stamp changes.
    m_emptyInbox.reset();
    // The stamp was taken before the look, so a file that arrived meanwhile has moved it; the
    // folder is then not noted as empty and the next poll lists it.
    if (foundNothing && before.isSettled() && bridge::FileStamp::of(m_bridgeStore.inboxPath()) == before)
        m_emptyInbox = before;
}

QList<bridge::BrowserBridgeQueuedPayload> BrowserEventReceiver::drainEvents(
    const QUuid& sessionIdentifier) const
{
    if (!m_bridgeToken)
        return {};
    // Polled every second: the folder is listed only when its stamp says
    // something may have arrived since it was last seen empty.
    const bridge::FileStamp before = bridge::FileStamp::of(m_bridgeStore.inboxPath());
    // While nothing is noted, the empty optional equals no stamp and the folder is listed.
    if (m_emptyInbox == before)
        return {};
    auto payloads = m_bridgeStore.drainEvents(*m_bridgeToken, sessionIdentifier);
    // After payloads were found the note stays cleared, so the next poll lists the folder again.
    noteInboxLooked(before, payloads.isEmpty());
    return payloads;
}

void BrowserEventReceiver::discardEvents() const
{
    const bridge::FileStamp before = bridge::FileStamp::of(m_bridgeStore.inboxPath());
    if (m_emptyInbox == before)
        return;
    m_bridgeStore.removeEvents();
    // Passes true because nothing was handed out. If files were in fact removed, the folder's
    // stamp has moved and the inbox is not noted as empty until a later look finds it unmoved.
    noteInboxLooked(before, true);
}

void BrowserEventReceiver::setFilenameLabelsEnabled(bool enabled)
{
    // Kept even without a token, so the refresh that obtains one writes this choice to the
    // preferences.
    m_localPDFFilenameLabelsEnabled = enabled;
    if (!m_bridgeToken)
        return;
    if (auto written = m_bridgeStore.writePreferences(*m_bridgeToken, enabled); !written) {
        m_setupError = written.error().description();
        return;
    }
    m_preferencesNeedRewrite = false;
    // The preferences are on disk before any browser is told of the change. Each supported browser
    // gets a command with its own identifier; the first failed write ends the loop, and the
    // browsers after it get none.
    for (const auto browser : allCases<bridge::SupportedBrowser>()) {
        BrowserBridgeCommand command;
        command.id = uuid::create();
        command.type = BrowserBridgeCommandType::setFilenameLabelsEnabled;
        command.browserBundleIdentifier = bridge::bundleIdentifier(browser);
        command.filenameLabelsEnabled = enabled;
        command.createdAt = m_wallClock.now();
        if (auto written = m_bridgeStore.writeCommand(command, *m_bridgeToken); !written) {
            m_setupError = written.error().description();
            return;
        }
    }
}

Result<void, BridgeError> BrowserEventReceiver::sendCommand(BrowserBridgeCommandType type,
    const QString& browserBundleIdentifier, const std::optional<QUuid>& sessionIdentifier,
    const std::optional<QUuid>& pdfIdentifier, std::optional<bool> filenameLabelsEnabled)
{
    // Also the answer after shutdown(), which clears the token. Errors go back to the caller here
    // and are not kept in m_setupError.
    if (!m_bridgeToken)
        return BridgeError::store(bridge::BrowserBridgeStoreError::tokenUnavailable);
    BrowserBridgeCommand command;
    command.id = uuid::create();
    command.type = type;
    command.browserBundleIdentifier = browserBundleIdentifier;
    command.sessionIdentifier = sessionIdentifier;
    command.pdfIdentifier = pdfIdentifier;
    command.filenameLabelsEnabled = filenameLabelsEnabled;
    command.createdAt = m_wallClock.now();
    return m_bridgeStore.writeCommand(command, *m_bridgeToken);
}

void BrowserEventReceiver::startPresenceRefresh()
{
    if (m_isShutDown)
        return;
    m_presenceTimer = std::make_unique<platform::DeadlineTimer>(m_monotonicClock);
    // While a session's one-second ticker runs, the refresh comes with its
    // first tick after the period instead of waking the app on its own; the
    // host allows a state 10 seconds old.
    m_presenceTimer->setSlack(presenceSlack);
    connect(
        m_presenceTimer.get(), &platform::DeadlineTimer::timeout, this, &BrowserEventReceiver::presenceDue);
    // The first refresh comes one period after creation, which wrote the file.
    m_presenceTimer->startAfter(m_presenceRefreshInterval);
}

void BrowserEventReceiver::presenceDue()
{
    if (m_isShutDown)
        return;
    refreshPresence(m_wallClock.now());
    // Each refresh arms the next one, so the period counts from the end of the writes. Both tests
    // are needed because shutdown() gives the timer away.
    if (!m_isShutDown && m_presenceTimer)
        m_presenceTimer->startAfter(m_presenceRefreshInterval);
}

void BrowserEventReceiver::shutdown()
{
    if (m_isShutDown)
        return;
    // Set before anything is taken down, so that no refresh from here on can write the state file
    // again after its removal.
    m_isShutDown = true;
    if (m_presenceTimer) {
        m_presenceTimer->stop();
        // Not deleted here: this may run inside the timer's own signal.
        m_presenceTimer.release()->deleteLater();
    }
    disconnect(m_terminationObserver);
    m_bridgeStore.removeState();
    // Without the token, drainEvents returns nothing and sendCommand reports it as unavailable.
    m_bridgeToken.reset();
}
