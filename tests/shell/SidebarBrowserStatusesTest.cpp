// The sidebar's browser answers over a real bridge folder and a real home
// folder: what they say, and that they are taken again only when asked.
#include "app/shell/SidebarBrowserStatuses.h"

#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/NativeHostRegistrationChecker.h"
#include "app/platform/fakes/FakeApplicationCatalog.h"
#include "app/platform/system/ApplicationBundle.h"
#include "common/time/FakeWallClock.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using State = SidebarBrowserStatus::State;

namespace {

struct Fixture
{
    Fixture()
        : home(dir.filePath(QStringLiteral("home")))
        , service(clock, bridge::BrowserBridgeStore(dir.filePath(QStringLiteral("bridge"))),
              NativeHostRegistrationChecker(home))
    {
        EXPECT_TRUE(qmtest::makeFolder(home));
        bundle.rootPath = dir.filePath(QStringLiteral("prefix"));
        bundle.executablePath = bundle.rootPath + QStringLiteral("/bin/Quellmarch");
        bundle.hostProgramPath
            = bundle.rootPath + QStringLiteral("/libexec/quellmarch/QuellmarchBrowserHost");
        EXPECT_TRUE(qmtest::writeExecutable(bundle.hostProgramPath, "#!/bin/sh\nexit 0\n"));
    }

    void installChrome()
    {
        platform::ApplicationInfo chrome;
        chrome.bundleIdentifier = QStringLiteral("com.google.Chrome");
        chrome.displayName = QStringLiteral("Google Chrome");
        applications.install(chrome);
    }

    NativeHostRegistrationChecker checker() const { return NativeHostRegistrationChecker(home); }

    bool registerHost()
    {
        return NativeHostRegistrationChecker(home)
            .registerHost(bridge::SupportedBrowser::googleChrome, bundle)
            .ok();
    }

    qmtest::TemporaryFolder dir;
    QString home;
    FakeWallClock clock {Date::fromUnixSeconds(1'780'000'000)};
    BrowserExtensionStatusService service;
    platform::FakeApplicationCatalog applications;
    platform::ApplicationBundle bundle;
};

SidebarStatusInputs inputsWith(const std::vector<SidebarBrowserStatus>& browsers)
{
    SidebarStatusInputs inputs;
    inputs.browserTrackingEnabled = true;
    inputs.browsers = browsers;
    return inputs;
}

} // namespace

TEST(SidebarBrowserStatuses, ChromeIsListedWithWhetherItIsInstalledAndRegistered)
{
    Fixture f;
    SidebarBrowserStatuses statuses(&f.service, &f.applications, f.checker(), f.clock);
    ASSERT_EQ(statuses.browsers().size(), 1u);
    EXPECT_EQ(statuses.browsers()[0], (SidebarBrowserStatus {true, false, false, State::notInstalled}));
    // Not installed: no line, whatever the extension's state.
    EXPECT_EQ(SidebarStatus::browserStatusText(inputsWith(statuses.browsers())), std::nullopt);

    f.installChrome();
    statuses.reload();
    EXPECT_EQ(statuses.browsers()[0], (SidebarBrowserStatus {true, true, false, State::notInstalled}));
    EXPECT_EQ(SidebarStatus::browserStatusText(inputsWith(statuses.browsers())),
        QStringLiteral("Install or enable the Vantorelle Chrome extension."));

    // The manifest written within the grace after launch: the service's next
    // refresh says the extension is being reached, and the sidebar follows.
    ASSERT_TRUE(f.registerHost());
    f.service.refresh(f.clock.now());
    EXPECT_EQ(statuses.browsers()[0], (SidebarBrowserStatus {true, true, true, State::connecting}));
    EXPECT_EQ(SidebarStatus::browserStatusText(inputsWith(statuses.browsers())),
        QStringLiteral("Chrome connection is still being checked."));

    // A manifest that is there but invalid counts as not registered.
    ASSERT_TRUE(qmtest::writeAll(f.home
            + QStringLiteral("/.config/google-chrome/NativeMessagingHosts/"
                             "com.quellmarch.browser_host.json"),
        "{\"name\":\"other\"}"));
    statuses.reload();
    EXPECT_FALSE(statuses.browsers()[0].isRegistered);
}

TEST(SidebarBrowserStatuses, LooksAgainOnlyWhenTheStatusesChangeOrTheAppBecomesActive)
{
    Fixture f;
    f.installChrome();
    ASSERT_TRUE(f.registerHost());
    SidebarBrowserStatuses statuses(&f.service, &f.applications, f.checker(), f.clock);
    QSignalSpy changed(&statuses, &SidebarBrowserStatuses::changed);

    // The manifest goes away: nothing is read until something asks.
    ASSERT_TRUE(NativeHostRegistrationChecker(f.home)
                    .removeRegistration(bridge::SupportedBrowser::googleChrome)
                    .ok());
    EXPECT_TRUE(statuses.browsers()[0].isRegistered);
    EXPECT_EQ(changed.count(), 0);

    // Past the grace after launch with no reply from the extension: the
    // service's own refresh publishes a new state, and the sidebar looks.
    f.clock.advance(BrowserExtensionStatusService::connectingGrace + 1);
    statuses.applicationBecameActive();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(statuses.browsers()[0].isRegistered);
    EXPECT_NE(statuses.browsers()[0].state, State::connecting);

    // Nothing changed: no signal.
    statuses.reload();
    EXPECT_EQ(changed.count(), 1);
}

// Chrome installed while the app runs: the catalog's word of the change is
// enough for the sidebar to look again, without the app leaving the front.
TEST(SidebarBrowserStatuses, LooksAgainWhenTheInstalledApplicationsChange)
{
    Fixture f;
    SidebarBrowserStatuses statuses(&f.service, &f.applications, f.checker(), f.clock);
    QSignalSpy changed(&statuses, &SidebarBrowserStatuses::changed);
    ASSERT_FALSE(statuses.browsers()[0].isInstalled);

    f.installChrome();
    f.applications.announceChange();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(statuses.browsers()[0].isInstalled);
    EXPECT_EQ(SidebarStatus::browserStatusText(inputsWith(statuses.browsers())),
        QStringLiteral("Install or enable the Vantorelle Chrome extension."));
}

TEST(SidebarBrowserStatuses, WithoutAStatusServiceNoBrowserIsListed)
{
    Fixture f;
    f.installChrome();
    SidebarBrowserStatuses statuses(nullptr, &f.applications, f.checker(), f.clock);
    EXPECT_TRUE(statuses.browsers().empty());
    statuses.applicationBecameActive();
    EXPECT_TRUE(statuses.browsers().empty());
}
