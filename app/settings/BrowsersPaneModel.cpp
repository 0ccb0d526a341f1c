/*
 * Keeps the state of the browser row current by combining installation, host registration,
 * extension status, the pause flag and the active session. Service signals lead to update(), which
 * rereads these values, shown or not. While the pane is shown, a timer also calls refresh(), which
 * has the status service refresh itself first. Listeners reread the model on changed().
 */
#include "app/settings/BrowsersPaneModel.h"

#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/engine/SessionManager.h"
#include "app/platform/interfaces/ApplicationCatalogProviding.h"
#include "app/platform/interfaces/DeadlineTimer.h"
#include "common/time/WallClockProviding.h"

// The coordinator and the session manager are kept as references and must outlive the model. The
// catalog may be null, which reads as the browser not being installed.
BrowsersPaneModel::BrowsersPaneModel(BrowserTrackingCoordinator& coordinator, SessionManager& sessionManager,
    platform::ApplicationCatalogProviding* catalog, NativeHostRegistrationChecker registration,
    QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_sessionManager(sessionManager)
    , m_catalog(catalog)
    , m_registration(std::move(registration))
    , m_timer(new platform::DeadlineTimer(sessionManager.monotonicClock(), this))
{
    connect(m_timer, &platform::DeadlineTimer::timeout, this, [this] {
        refresh();
        // Armed again after the refresh, so the interval counts from its end.
        scheduleNext();
    });
    const auto recheck = [this] { update(); };
    connect(&m_coordinator.statusService(), &BrowserExtensionStatusService::statusesChanged, this, recheck);
    connect(&m_coordinator, &BrowserTrackingCoordinator::browserTrackingPausedChanged, this, recheck);
    connect(&m_coordinator, &BrowserTrackingCoordinator::lastBridgeErrorChanged, this, recheck);
    connect(&m_sessionManager, &SessionManager::activeSessionChanged, this, recheck);
    // The first value seen does not open the disclosure.
    const BrowserExtensionStatus listed = browsersRow::listedStatus(m_coordinator.statusService().statuses());
    // Set directly rather than through update(), which would open the diagnostics if attention
    // were already needed.
    m_rowState = browsersRow::state(m_catalog && m_catalog->isInstalled(browsersRow::chromeBundleIdentifier),
        m_registration.isRegistered(bridge::SupportedBrowser::googleChrome), listed.state,
        m_coordinator.browserTrackingPaused(), m_sessionManager.activeSession() != nullptr);
}

BrowsersPaneModel::~BrowsersPaneModel() = default;

// An error the coordinator still holds is withheld while the row needs no attention.
std::optional<QString> BrowsersPaneModel::bridgeWarning() const
{
    if (!needsAttention())
        return std::nullopt;
    return m_coordinator.lastBridgeError();
}

void BrowsersPaneModel::setShowsDiagnostics(bool shown)
{
    if (m_showsDiagnostics == shown)
        return;
    m_showsDiagnostics = shown;
    emit showsDiagnosticsChanged(shown);
}

// Showing refreshes at once and then starts the timer; a repeated call with the same value does
// neither.
void BrowsersPaneModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    if (!shown) {
        m_timer->stop();
        return;
    }
    refresh();
    scheduleNext();
}

void BrowsersPaneModel::applicationBecameActive()
{
    // The timer keeps its schedule. A hidden pane can skip this because setShown(true) refreshes
    // anyway.
    if (m_shown)
        refresh();
}

void BrowsersPaneModel::scheduleNext()
{
    // A listener may hide the pane during the refresh that precedes this call; the check keeps the
    // timer from starting again.
    if (m_shown)
        m_timer->startAfter(refreshInterval);
}

void BrowsersPaneModel::refresh()
{
    // An unchanged status list publishes nothing, so the row is read here too.
    m_coordinator.statusService().refresh(m_sessionManager.wallClock().now());
    update();
}

void BrowsersPaneModel::update()
{
    const BrowserExtensionStatus listed = browsersRow::listedStatus(m_coordinator.statusService().statuses());
    const bool installed = m_catalog && m_catalog->isInstalled(browsersRow::chromeBundleIdentifier);
    const bool registered = m_registration.isRegistered(bridge::SupportedBrowser::googleChrome);
    const BrowsersRowState state = browsersRow::state(installed, registered, listed.state,
        m_coordinator.browserTrackingPaused(), m_sessionManager.activeSession() != nullptr);
    // Must be read before m_rowState is replaced, as the comparison below needs the old answer.
    const bool neededAttention = needsAttention();
    m_rowState = state;
    // Only the change from no attention to attention opens the diagnostics, so closing them by
    // hand lasts while the same trouble persists. They are not closed here when it clears.
    if (!neededAttention && needsAttention())
        setShowsDiagnostics(true);
    // Also for an unchanged state: the warning's text may have changed.
    emit changed();
}
