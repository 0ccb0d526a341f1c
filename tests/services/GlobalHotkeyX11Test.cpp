// The hot key end to end on a private X server: the preference switched on,
// the key pressed with xdotool, the press arriving at the coordinator's
// session control, a real session paused and resumed by it; and another
// client holding the key.
#include "app/platform/linux/hotkey/X11GlobalHotkeyRegistrar.h"
#include "app/platform/linux/x11/X11Connection.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "app/services/hotkey/GlobalHotkeyCoordinator.h"
#include "app/services/hotkey/GlobalHotkeyService.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionDriving.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/platform/support/PlatformTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

// clang-format off
// Xlib last: its macros clash with other headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

using platform::X11Connection;
using platform::X11GlobalHotkeyRegistrar;

namespace {

// A session that pauses and resumes, as togglePauseFromShortcut does.
class ToggledSession : public QObject
{
public:
    bool exists = true;
    bool paused = false;
    int toggles = 0;
    GlobalHotkeySessionControl control()
    {
        return {this, [this] { return exists; },
            [this] {
                paused = !paused;
                ++toggles;
            }};
    }
};

class GlobalHotkeyX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (auto missing = qmtest::missingTool({"Xvfb", "xdotool"}))
            GTEST_SKIP() << "needs " << missing->toStdString() << " (installed by scripts/install-deps.sh)";
        ASSERT_TRUE(server.start()) << "Xvfb did not start";
        connection = std::make_unique<X11Connection>(server.displayName());
        ASSERT_TRUE(connection->isConnected());
        registrar = std::make_unique<X11GlobalHotkeyRegistrar>(*connection, false);
    }

    std::unique_ptr<GlobalHotkeyCoordinator> makeCoordinator()
    {
        return std::make_unique<GlobalHotkeyCoordinator>(
            preferences, *registrar, session.control(), [this] { ++noSessionCalls; });
    }

    qmtest::XServer server;
    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<X11GlobalHotkeyRegistrar> registrar;
    InMemoryUserDefaults defaults;
    PreferencesStore preferences {defaults};
    ToggledSession session;
    int noSessionCalls = 0;
};

} // namespace

TEST_F(GlobalHotkeyX11Test, PressingTheShortcutPausesThenResumes)
{
    auto coordinator = makeCoordinator();
    EXPECT_EQ(coordinator->service().state(), GlobalHotkeyRegistrationState::disabled());
    preferences.setGlobalHotkeyEnabled(true);
    ASSERT_EQ(coordinator->service().state(), GlobalHotkeyRegistrationState::registered());
    EXPECT_EQ(preferences.globalHotkeyStatusMessage(), std::nullopt);

    // Command-Shift-S is Ctrl+Shift+S here.
    ASSERT_TRUE(server.xdotool({"key", "ctrl+shift+s"}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return session.toggles == 1; }));
    EXPECT_TRUE(session.paused);
    ASSERT_TRUE(server.xdotool({"key", "ctrl+shift+s"}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return session.toggles == 2; }));
    EXPECT_FALSE(session.paused);

    // Without an active session the press goes to the no-session callback.
    session.exists = false;
    ASSERT_TRUE(server.xdotool({"key", "ctrl+shift+s"}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return noSessionCalls == 1; }));
    EXPECT_EQ(session.toggles, 2);

    // Another binding from the settings: the old keys stop working.
    session.exists = true;
    preferences.setGlobalHotkey({35, 0x0900}); // command-option-P
    ASSERT_EQ(coordinator->service().state(), GlobalHotkeyRegistrationState::registered());
    ASSERT_TRUE(server.xdotool({"key", "ctrl+shift+s", "ctrl+alt+p"}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return session.toggles == 3; }));
    connection->processPendingEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(session.toggles, 3);

    // Switched off: the key is free for other applications.
    preferences.setGlobalHotkeyEnabled(false);
    ASSERT_TRUE(server.xdotool({"key", "ctrl+alt+p"}));
    connection->processPendingEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(session.toggles, 3);
}

TEST_F(GlobalHotkeyX11Test, TheKeysTheSettingsShowAreTheKeysThatWork)
{
    // Each modifier choice of the settings, pressed exactly as its display
    // text reads it ("Super+Alt+P" as super+alt+p).
    auto coordinator = makeCoordinator();
    preferences.setGlobalHotkeyEnabled(true);
    int presses = 0;
    for (const std::uint32_t modifiers : {0x0300u, 0x0900u, 0x1800u, 0x1300u}) {
        const GlobalHotkeyBinding binding {35, modifiers};
        preferences.setGlobalHotkey(binding);
        ASSERT_EQ(coordinator->service().state(), GlobalHotkeyRegistrationState::registered())
            << binding.displayString().toStdString();
        ASSERT_TRUE(server.xdotool({"key", binding.displayString().toLower()}));
        ++presses;
        ASSERT_TRUE(qmtest::waitUntil([&] { return session.toggles == presses; }))
            << binding.displayString().toStdString();
    }
}

TEST_F(GlobalHotkeyX11Test, AKeyAnotherClientHoldsGivesTheAlreadyUsedText)
{
    Display* other = XOpenDisplay(server.displayName().toLocal8Bit().constData());
    ASSERT_TRUE(other);
    const KeyCode s = XKeysymToKeycode(other, XK_s);
    ASSERT_NE(s, 0);
    XGrabKey(
        other, s, ControlMask | ShiftMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    auto coordinator = makeCoordinator();
    preferences.setGlobalHotkeyEnabled(true);
    EXPECT_EQ(preferences.globalHotkeyStatusMessage(),
        QString("Ctrl+Shift+S is already used by the desktop or another app. Choose a different shortcut."));
    EXPECT_FALSE(registrar->isRegistered());

    // Choosing another shortcut in the settings clears the text.
    preferences.setGlobalHotkey({2, 0x0300});
    EXPECT_EQ(preferences.globalHotkeyStatusMessage(), std::nullopt);
    EXPECT_TRUE(registrar->isRegistered());

    // Once the other client lets go, the first binding works again.
    XCloseDisplay(other);
    preferences.setGlobalHotkey({1, 0x0300});
    EXPECT_EQ(preferences.globalHotkeyStatusMessage(), std::nullopt);
    ASSERT_TRUE(server.xdotool({"key", "ctrl+shift+s"}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return session.toggles == 1; }));
}

TEST_F(GlobalHotkeyX11Test, WithoutGlobalHotKeysTheHandlerTextShows)
{
    preferences.setGlobalHotkeyEnabled(true);
    {
        X11GlobalHotkeyRegistrar wayland(*connection, true);
        GlobalHotkeyCoordinator onWayland(preferences, wayland, session.control(), [] {});
        EXPECT_EQ(preferences.globalHotkeyStatusMessage(),
            QString("Vantorelle could not install its shortcut handler."));
    }
    preferences.setGlobalHotkeyStatusMessage(std::nullopt);
    {
        X11Connection noDisplay(QStringLiteral(":%1").arg(qmtest::XServer::unusedDisplayNumber()));
        ASSERT_FALSE(noDisplay.isConnected());
        X11GlobalHotkeyRegistrar headless(noDisplay, false);
        GlobalHotkeyCoordinator withoutDisplay(preferences, headless, session.control(), [] {});
        EXPECT_EQ(preferences.globalHotkeyStatusMessage(),
            QString("Vantorelle could not install its shortcut handler."));
    }
}

TEST_F(GlobalHotkeyX11Test, PressingTheShortcutPausesThenResumesARealSession)
{
    // The engine over an SQLite file in a temporary folder, with fake clocks;
    // the press reaches it as the application wires it.
    enginetest::EngineHarness h;
    auto& manager = h.build();
    int popovers = 0;
    GlobalHotkeyCoordinator coordinator(h.preferences, *registrar,
        {&manager, [&manager] { return manager.activeSession() != nullptr; },
            [&manager] { manager.togglePauseFromShortcut(); }},
        [&popovers] { ++popovers; });
    h.preferences.setGlobalHotkeyEnabled(true);
    ASSERT_EQ(coordinator.service().state(), GlobalHotkeyRegistrationState::registered());

    // Without a session the press opens the panel.
    ASSERT_TRUE(server.xdotool({"key", "ctrl+shift+s"}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return popovers == 1; }));

    ASSERT_TRUE(manager.startSession(enginetest::timerRequest(1500)));
    SessionManagerTestAccess::stopTicker(manager);
    const auto session = manager.activeSession();
    h.monotonic.advance(30);
    h.wall.advance(30);

    ASSERT_TRUE(server.xdotool({"key", "ctrl+shift+s"}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return session->status() == StudySessionStatus::paused; }));
    // The pause is stored: a second connection reads it back.
    {
        auto stored = h.reopen()->session(session->id());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status(), StudySessionStatus::paused);
    }

    h.monotonic.advance(10);
    h.wall.advance(10);
    ASSERT_TRUE(server.xdotool({"key", "ctrl+shift+s"}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return session->status() == StudySessionStatus::running; }));
    EXPECT_EQ(manager.activeSession(), session);
    EXPECT_EQ(popovers, 1);
    EXPECT_EQ(manager.lastError(), std::nullopt);
}
