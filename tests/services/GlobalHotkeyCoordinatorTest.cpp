/*
 * Checks how GlobalHotkeyCoordinator ties the stored preferences to a registration, and a key
 * press to a session. Changing a preference re-applies the service within the setter call, so a
 * test can look at the fake registrar and the status message on the next line. A press goes the
 * other way, from the registrar through the service to the session's toggle or the no-session
 * callback, and arrives only once events are processed. An answer given to setNextResult must be
 * in place before the change that meets it, and holds until it is replaced.
 */
#include "app/services/hotkey/GlobalHotkeyCoordinator.h"

#include "app/platform/fakes/FakeGlobalHotkeyRegistrar.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "app/services/hotkey/GlobalHotkeyService.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using platform::FakeGlobalHotkeyRegistrar;
using platform::HotkeyRegistrationResult;
using State = GlobalHotkeyRegistrationState;

namespace {

// Stands in for the session manager: what a press may do to it.
class FakeSession : public QObject
{
public:
    bool active = true;
    int toggles = 0;
    // The control carries the session object besides two callbacks that capture it by raw pointer,
    // so the callbacks must not run once the object is destroyed.
    GlobalHotkeySessionControl control()
    {
        return {this, [this] { return active; }, [this] { ++toggles; }};
    }
};

class GlobalHotkeyCoordinatorTest : public ::testing::Test
{
protected:
    // Called by each test rather than in set-up, since the constructor already acts on the
    // preferences and on the registrar's answer.
    std::unique_ptr<GlobalHotkeyCoordinator> makeCoordinator()
    {
        return std::make_unique<GlobalHotkeyCoordinator>(
            *preferences, registrar, session.control(), [this] { ++noSessionCalls; });
    }

    // The store is built from defaults, so defaults has to be declared first; members are
    // destroyed in reverse order.
    InMemoryUserDefaults defaults;
    std::unique_ptr<PreferencesStore> preferences = std::make_unique<PreferencesStore>(defaults);
    FakeGlobalHotkeyRegistrar registrar;
    FakeSession session;
    int noSessionCalls = 0;
};

} // namespace

TEST_F(GlobalHotkeyCoordinatorTest, ANewCoordinatorAppliesThreeTimesAndSetsTheMessageAtOnce)
{
    preferences->setGlobalHotkeyEnabled(true);
    preferences->setGlobalHotkey({105, 0x1800});
    preferences->setGlobalHotkeyStatusMessage(QString("stale"));
    auto coordinator = makeCoordinator();
    // No events are processed before these checks, so all three registrations are done when
    // makeCoordinator returns.
    EXPECT_EQ(registrar.registrationCount(), 3);
    EXPECT_TRUE(registrar.isRegistered());
    EXPECT_EQ(registrar.keyCode(), 105u);
    EXPECT_EQ(coordinator->service().state(), State::registered());
    EXPECT_EQ(coordinator->service().binding(), (GlobalHotkeyBinding {105, 0x1800}));
    EXPECT_EQ(preferences->globalHotkeyStatusMessage(), std::nullopt);
}

TEST_F(GlobalHotkeyCoordinatorTest, SwitchedOffByDefaultRegistersNothing)
{
    auto coordinator = makeCoordinator();
    EXPECT_EQ(registrar.registrationCount(), 0);
    EXPECT_EQ(coordinator->service().state(), State::disabled());
    EXPECT_EQ(preferences->globalHotkeyStatusMessage(), std::nullopt);
}

TEST_F(GlobalHotkeyCoordinatorTest, FollowsBothPreferencesAndMirrorsFailuresIntoTheMessage)
{
    auto coordinator = makeCoordinator();
    preferences->setGlobalHotkeyEnabled(true);
    EXPECT_TRUE(registrar.isRegistered());

    // Caps lock alone: refused before the system is asked.
    const int before = registrar.registrationCount();
    // Refusing a binding still releases the one held before: the count stands still while
    // isRegistered turns false.
    preferences->setGlobalHotkey({1, 0x0400});
    EXPECT_EQ(registrar.registrationCount(), before);
    EXPECT_FALSE(registrar.isRegistered());
    EXPECT_EQ(preferences->globalHotkeyStatusMessage(),
        QString("A global shortcut needs at least one modifier key."));

    // A combination someone else holds.
    registrar.setNextResult(HotkeyRegistrationResult::conflict);
    // Empty braces give the default binding, which the expected text names as Ctrl+Shift+S.
    preferences->setGlobalHotkey({});
    EXPECT_EQ(preferences->globalHotkeyStatusMessage(),
        QString("Ctrl+Shift+S is already used by the desktop or another app. Choose a different shortcut."));

    // Free again: registered, message cleared.
    registrar.setNextResult(HotkeyRegistrationResult::registered);
    preferences->setGlobalHotkey({49, 0x1000});
    EXPECT_TRUE(registrar.isRegistered());
    EXPECT_EQ(preferences->globalHotkeyStatusMessage(), std::nullopt);

    // Switched off while registered: released, disabled, no message.
    registrar.setNextResult(HotkeyRegistrationResult::unavailable);
    // The registrar would now answer unavailable, so a needless re-apply here would lose the hot
    // key and fail the next check.
    preferences->setGlobalHotkeyEnabled(true); // the same value: nothing happens
    EXPECT_TRUE(registrar.isRegistered());
    // Switching off needs no new registration, so the waiting unavailable answer shows only when
    // the switch goes on again below.
    preferences->setGlobalHotkeyEnabled(false);
    EXPECT_FALSE(registrar.isRegistered());
    EXPECT_EQ(coordinator->service().state(), State::disabled());
    EXPECT_EQ(preferences->globalHotkeyStatusMessage(), std::nullopt);

    // Wayland or no display.
    preferences->setGlobalHotkeyEnabled(true);
    EXPECT_EQ(preferences->globalHotkeyStatusMessage(),
        QString("Vantorelle could not install its shortcut handler."));
}

TEST_F(GlobalHotkeyCoordinatorTest, AnEqualValueDoesNotRegisterAgain)
{
    preferences->setGlobalHotkeyEnabled(true);
    auto coordinator = makeCoordinator();
    const int count = registrar.registrationCount();
    preferences->setGlobalHotkey(preferences->globalHotkey());
    preferences->setGlobalHotkeyEnabled(true);
    EXPECT_EQ(registrar.registrationCount(), count);
    // A changed value re-applies in full.
    preferences->setGlobalHotkey({2, 0x0300});
    // One change adds one registration, unlike the three made at construction.
    EXPECT_EQ(registrar.registrationCount(), count + 1);
    EXPECT_EQ(registrar.keyCode(), 2u);
}

TEST_F(GlobalHotkeyCoordinatorTest, TheStatusMessageChangesOnlyWithTheState)
{
    preferences->setGlobalHotkeyEnabled(true);
    registrar.setNextResult(HotkeyRegistrationResult::conflict);
    auto coordinator = makeCoordinator();
    // The spy starts after construction, so the message about the default binding is not counted.
    // The conflict answer still holds: {2, 0x0300} gives the Ctrl+Shift+D text once, and setting
    // it again adds no signal.
    QSignalSpy messages(preferences.get(), &PreferencesStore::globalHotkeyStatusMessageChanged);
    // Another binding that is also taken gives another text; the same failure again gives none.
    preferences->setGlobalHotkey({2, 0x0300});
    preferences->setGlobalHotkey({2, 0x0300});
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).value<std::optional<QString>>(),
        QString("Ctrl+Shift+D is already used by the desktop or another app. Choose a different shortcut."));
}

TEST_F(GlobalHotkeyCoordinatorTest, AfterTheCoordinatorIsGonePreferencesChangeNothingAndTheHotKeyStays)
{
    preferences->setGlobalHotkeyEnabled(true);
    auto coordinator = makeCoordinator();
    const int count = registrar.registrationCount();
    // This ends the following of preferences but does not unregister, so even switching the
    // preference off leaves the hot key in place.
    coordinator.reset();
    preferences->setGlobalHotkeyEnabled(false);
    preferences->setGlobalHotkey({2, 0x0300});
    EXPECT_EQ(registrar.registrationCount(), count);
    EXPECT_TRUE(registrar.isRegistered());
}

TEST_F(GlobalHotkeyCoordinatorTest, OutlivingThePreferencesIsHarmless)
{
    preferences->setGlobalHotkeyEnabled(true);
    auto coordinator = makeCoordinator();
    preferences.reset();
    // The state goes from registered to disabled while there is no store left to take the message,
    // so the coordinator must not write to the destroyed one.
    coordinator->service().setEnabled(false);
    EXPECT_EQ(coordinator->service().apply(), State::disabled());
}

TEST_F(GlobalHotkeyCoordinatorTest, PressDecisions)
{
    struct Case
    {
        const char* name;
        bool sessionManagerExists;
        bool activeSession;
        int toggles;
        int noSessionCalls;
    };
    // In the third row the session is active when its manager is destroyed, so only a check on the
    // manager itself can stop the toggle. The last row shows that the no-session callback needs a
    // living manager too.
    const Case cases[] = {
        {"an active session is toggled", true, true, 1, 0},
        {"without one the no-session callback runs", true, false, 0, 1},
        {"after the session manager is gone nothing happens", false, true, 0, 0},
        {"nor without an active session", false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = std::make_unique<FakeSession>();
        manager->active = c.activeSession;
        GlobalHotkeySessionControl control = manager->control();
        int toggles = 0;
        // Counts in a local, because the manager's own counter is gone in the rows that destroy
        // it.
        control.togglePauseFromShortcut = [&] { ++toggles; };
        int noSession = 0;
        if (!c.sessionManagerExists)
            manager.reset();
        GlobalHotkeyCoordinator::handleTrigger(control, [&] { ++noSession; });
        EXPECT_EQ(toggles, c.toggles);
        EXPECT_EQ(noSession, c.noSessionCalls);
    }
}

TEST_F(GlobalHotkeyCoordinatorTest, APressTogglesTheActiveSessionThroughTheRegistrar)
{
    preferences->setGlobalHotkeyEnabled(true);
    auto coordinator = makeCoordinator();
    ASSERT_TRUE(registrar.press());
    EXPECT_EQ(session.toggles, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(session.toggles, 1);

    session.active = false;
    ASSERT_TRUE(registrar.press());
    QCoreApplication::processEvents();
    EXPECT_EQ(session.toggles, 1);
    EXPECT_EQ(noSessionCalls, 1);

    // The service goes with the coordinator; the registration stays, and a
    // press then reaches nobody.
    coordinator.reset();
    // Active again, so a press that still reached the coordinator would show as a second toggle.
    session.active = true;
    ASSERT_TRUE(registrar.press());
    QCoreApplication::processEvents();
    EXPECT_EQ(session.toggles, 1);
    EXPECT_EQ(noSessionCalls, 1);
}
