/*
 * Joins what is known of each tracked browser, namely its extension status, whether it is
 * installed and whether its host manifest is registered, into one list that the sidebar reads from
 * memory. Status changes, changes in the installed applications and activation of the app all end
 * in reload(), which builds the list anew. The signal goes out only when the new list differs from
 * the kept one.
 */
#include "app/shell/SidebarBrowserStatuses.h"

#include "app/browser/BrowserExtensionStatusService.h"
#include "app/platform/interfaces/ApplicationCatalogProviding.h"
#include "common/time/WallClockProviding.h"

#include <QGuiApplication>

namespace {

SidebarBrowserStatus::State sidebarState(BrowserExtensionConnectionState state)
{
    using S = SidebarBrowserStatus::State;
    switch (state) {
    case BrowserExtensionConnectionState::notInstalled:
        return S::notInstalled;
    case BrowserExtensionConnectionState::installed:
        return S::installed;
    case BrowserExtensionConnectionState::connecting:
        return S::connecting;
    case BrowserExtensionConnectionState::connected:
        return S::connected;
    case BrowserExtensionConnectionState::permissionRequired:
        return S::permissionRequired;
    case BrowserExtensionConnectionState::extensionDisabled:
        return S::extensionDisabled;
    case BrowserExtensionConnectionState::unsupportedVersion:
        return S::unsupportedVersion;
    case BrowserExtensionConnectionState::connectionProblem:
        return S::connectionProblem;
    }
    // Reached only by a value outside the enumerators: with no default label above, a compiler can
    // warn when a state is added but not handled.
    return S::notInstalled;
}

} // namespace

SidebarBrowserStatuses::SidebarBrowserStatuses(BrowserExtensionStatusService* statusService,
    platform::ApplicationCatalogProviding* applications, NativeHostRegistrationChecker registration,
    const WallClockProviding& wallClock, QObject* parent)
    : QObject(parent)
    , m_statusService(statusService)
    , m_applications(applications)
    , m_registration(std::move(registration))
    , m_wallClock(wallClock)
{
    if (m_statusService)
        connect(m_statusService, &BrowserExtensionStatusService::statusesChanged, this,
            &SidebarBrowserStatuses::reload);
    // A browser installed while the app runs.
    if (m_applications)
        connect(m_applications, &platform::ApplicationCatalogProviding::applicationsChanged, this,
            &SidebarBrowserStatuses::reload);
    // Under a plain QCoreApplication, or with no application object, the cast gives null and
    // activation goes unwatched.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(
            application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    applicationBecameActive();
            });
    }
    // Nobody can be connected to changed() yet, so the owner reads this first result through
    // browsers().
    reload();
}

void SidebarBrowserStatuses::applicationBecameActive()
{
    // Must come before reload(), which would otherwise read statuses worked out at an earlier
    // time.
    if (m_statusService)
        m_statusService->refresh(m_wallClock.now()); // emits only on a change
    // Needed even when no status changed, because a manifest written meanwhile sends no signal
    // here.
    reload();
}

void SidebarBrowserStatuses::reload()
{
    std::vector<SidebarBrowserStatus> browsers;
    if (m_statusService && m_applications) {
        for (const BrowserExtensionStatus& status : m_statusService->statuses()) {
            SidebarBrowserStatus browser;
            browser.isGoogleChrome = status.browser == bridge::SupportedBrowser::googleChrome;
            browser.isInstalled
                = m_applications->application(bridge::bundleIdentifier(status.browser)).has_value();
            // Only an installed browser is ever asked about its manifest; an
            // unreadable or invalid one counts as not registered.
            browser.isRegistered = browser.isInstalled && m_registration.isRegistered(status.browser);
            browser.state = sidebarState(status.state);
            browsers.push_back(browser);
        }
    }
    if (browsers == m_browsers)
        return;
    // The list is replaced before the signal, so a slot that calls browsers() sees the new
    // answers.
    m_browsers = std::move(browsers);
    emit changed();
}
