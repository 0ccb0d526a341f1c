// The fakes other areas' tests stand on: each behaves as its interface says.
#include "app/platform/fakes/FakeApplicationCatalog.h"
#include "app/platform/fakes/FakeGlobalHotkeyRegistrar.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace platform;

// A lookup or an open succeeds only for an identifier that was installed first. The open log holds
// identifiers alone: the extensions page passed as an argument does not show up in it, and neither
// do the two lookups.
TEST(FakeApplicationCatalog, RecordsWhatWasOpened)
{
    FakeApplicationCatalog catalog;
    ApplicationInfo chrome;
    chrome.bundleIdentifier = "com.google.Chrome";
    chrome.displayName = "Google Chrome";
    catalog.install(chrome);
    EXPECT_TRUE(catalog.application("com.google.Chrome"));
    EXPECT_FALSE(catalog.application("org.mozilla.firefox"));
    EXPECT_TRUE(catalog.openApplication("com.google.Chrome", {"chrome://extensions"}));
    EXPECT_TRUE(catalog.openUrl(QUrl("https://example.org")));
    EXPECT_EQ(catalog.openedApplications(), QStringList {"com.google.Chrome"});
    EXPECT_EQ(catalog.openedUrls().size(), 1);
}

// A press before any registration returns false and emits nothing. The refused second registration
// also ends the first, so isRegistered() turns false although the earlier call succeeded.
TEST(FakeGlobalHotkeyRegistrar, ReportsPressesOnlyWhileRegistered)
{
    FakeGlobalHotkeyRegistrar registrar;
    QSignalSpy pressed(&registrar, &GlobalHotkeyRegistering::pressed);
    EXPECT_FALSE(registrar.press());
    EXPECT_EQ(registrar.registerHotkey(1, 0x300), HotkeyRegistrationResult::registered);
    EXPECT_TRUE(registrar.press());
    EXPECT_EQ(pressed.count(), 1);
    registrar.setNextResult(HotkeyRegistrationResult::conflict);
    EXPECT_EQ(registrar.registerHotkey(2, 0x300), HotkeyRegistrationResult::conflict);
    EXPECT_FALSE(registrar.isRegistered());
    // A binding needs a real modifier: zero is refused, and so is caps lock by itself.
    EXPECT_EQ(registrar.registerHotkey(0, 0x300), HotkeyRegistrationResult::invalidBinding);
    EXPECT_EQ(
        registrar.registerHotkey(1, carbonModifiers::capsLock), HotkeyRegistrationResult::invalidBinding);
    // Attempts are counted, not successes: one registered, one conflict and two invalid bindings
    // make 4.
    EXPECT_EQ(registrar.registrationCount(), 4);
}
