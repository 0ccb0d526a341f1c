#pragma once

#include "app/browser/NativeHostRegistrationChecker.h"
#include "app/shell/VantorelleSidebar.h"

#include <QObject>
#include <vector>

class BrowserExtensionStatusService;
class WallClockProviding;
namespace platform {
class ApplicationCatalogProviding;
}

// The sidebar's view of each tracked browser: its extension status with
// whether the browser is installed and its host manifest is in place. Asking
// the installed applications and reading the manifest touch the disk, so the
// answers are kept here and taken again only when the statuses change, the
// installed applications change or the app becomes active (the user may
// have installed the extension meanwhile), never while the sidebar draws.
class SidebarBrowserStatuses final : public QObject
{
    Q_OBJECT

public:
    // Either may be absent (no store, no platform): then no browser is listed.
    SidebarBrowserStatuses(BrowserExtensionStatusService* statusService,
        platform::ApplicationCatalogProviding* applications, NativeHostRegistrationChecker registration,
        const WallClockProviding& wallClock, QObject* parent = nullptr);

    const std::vector<SidebarBrowserStatus>& browsers() const { return m_browsers; }
    // Looks again; emits changed() when any answer differs.
    void reload();
    // The app became active: the statuses are worked out again at the wall
    // clock's now (between sessions nothing else does), then looked at.
    void applicationBecameActive();

signals:
    void changed();

private:
    BrowserExtensionStatusService* m_statusService;
    platform::ApplicationCatalogProviding* m_applications;
    NativeHostRegistrationChecker m_registration;
    const WallClockProviding& m_wallClock;
    std::vector<SidebarBrowserStatus> m_browsers;
};
