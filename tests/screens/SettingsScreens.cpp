// The settings as a user sees them, in light and dark: every pane of the
// window and of the main window's copy at its smallest width, and the
// states worth looking at (a custom goal, the login warning, a 40-character
// name, each notification permission, a hot-key warning, About per update
// status, the delete-all dialogs).
#include "app/design/tokens/VTAppearance.h"
#include "app/services/hotkey/GlobalHotkeyCoordinator.h"
#include "app/shell/ShellAppearance.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/screens/ScreenshotWriter.h"
#include "tests/settings/SettingsViewFixture.h"

#include <QElapsedTimer>
#include <QMessageBox>

namespace {

// Takes pictures of the settings window and of its embedded copy, state by state, from a fixture
// with fake services. bothLooks() switches the app-wide appearance, reapplies the palette and
// handles events before each shot, then goes back to light so that later pictures start from the
// same look. shoot() sizes and settles one widget, and shootBoth() does this for a new window view
// and a new embedded view. A state is set on the fakes or preferences first and photographed
// afterwards, so the order of calls within a block matters.
template<typename F> void bothLooks(F&& shoot)
{
    for (const auto& [mode, suffix] : {std::pair {VTAppearance::Mode::light, QStringLiteral("light")},
             std::pair {VTAppearance::Mode::dark, QStringLiteral("dark")}}) {
        VTAppearance::instance().setMode(mode);
        ShellAppearance::applyPalette();
        QApplication::processEvents();
        shoot(suffix);
    }
    VTAppearance::instance().setMode(VTAppearance::Mode::light);
    ShellAppearance::applyPalette();
}

// The window at its size and the main window's copy at its smallest width,
// both tall enough for the whole pane.
constexpr QSize windowSize {880, 1180};
constexpr QSize embeddedSize {694, 1240};

// The look is added to the name, so "about-ready" gives "about-ready-light" and
// "about-ready-dark". The widget is left shown, and a caller may change its state and pass it
// again.
void shoot(ScreenshotWriter& writer, const QString& name, QWidget* widget, QSize size)
{
    widget->resize(size);
    widget->show();
    // The sidebar rows ease into their looks over 100 ms; the pictures show
    // where they end.
    QElapsedTimer eased;
    eased.start();
    // Runs the event loop instead of sleeping, because the easing advances only while events are
    // handled. The 150 ms leave some room beyond its 100.
    while (eased.elapsed() < 150)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    settingstest::settle();
    bothLooks([&](const QString& look) {
        writer.write(QStringLiteral("settings"), name + u'-' + look, ScreenshotWriter::png(widget));
    });
}

// Makes four pictures per call: "-window" and then "-embedded", each in both looks. The views are
// new each time but share the fixture, so preferences and fakes set by the caller hold for both.
void shootBoth(ScreenshotWriter& writer, settingstest::SettingsFixture& f, const QString& name,
    QuellmarchSettingsCategory category, platform::LoginItemRegistering* loginItem = nullptr)
{
    for (bool embedded : {false, true}) {
        auto view = f.view(embedded, loginItem);
        settingstest::select(*view, category);
        settingstest::settle();
        shoot(writer, name + (embedded ? QStringLiteral("-embedded") : QStringLiteral("-window")), view.get(),
            embedded ? embeddedSize : windowSize);
    }
}

} // namespace

void writeSettingsScreens(ScreenshotWriter& writer)
{
    using Category = QuellmarchSettingsCategory;
    // On a real display the panes' screens check every category as the app
    // opens it.
    if (writer.checksLayout())
        return;
    {
        // One fixture serves every category, since nothing here changes its state between them.
        settingstest::SettingsFixture f;
        for (auto category : allCases<Category>())
            shootBoth(writer, f, toRawValue(category), category);
    }
    {
        // General with a custom goal, the login warning and a 40-character name.
        settingstest::SettingsFixture f;
        f.preferences().setDailyStudyGoalMinutes(75);
        f.preferences().setFirstName(QStringLiteral("Maximiliane Josephine Alexandra Wittelsb"));
        f.preferences().setDefaultSubject(QStringLiteral("Organic chemistry"));
        f.preferences().setRememberLastSubject(true);
        // Must come before setLaunchAtLogin() below: the login item then refuses the change, which
        // is what brings up the warning. No category is selected, so the view stays on the one it
        // opens with.
        f.h.loginItem.setFailChanges(true);
        for (bool embedded : {false, true}) {
            auto view = f.view(embedded);
            view->state().setLaunchAtLogin(true);
            settingstest::settle();
            shoot(writer,
                QStringLiteral("general-custom-goal-warning-") + (embedded ? u"embedded"_qs : u"window"_qs),
                view.get(), embedded ? embeddedSize : windowSize);
        }
    }
    {
        settingstest::SettingsFixture f;
        f.preferences().setNotificationsEnabled(true);
        for (auto state : allCases<NotificationAuthorizationState>()) {
            // Set before the view is made, so each view opens with the permission already in that
            // state.
            f.h.notifications.setAuthorizationState(state);
            auto view = f.view(true);
            settingstest::select(*view, Category::notifications);
            shoot(writer, QStringLiteral("notifications-") + toRawValue(state), view.get(), {694, 560});
        }
    }
    {
        settingstest::SettingsFixture f;
        f.preferences().setGlobalHotkeyEnabled(true);
        // The result is prepared before the coordinator exists, because the coordinator registers
        // the enabled hot key by itself and has to meet the conflict when it does.
        f.h.hotkey.setNextResult(platform::HotkeyRegistrationResult::conflict);
        GlobalHotkeyCoordinator coordinator(f.preferences(), f.h.hotkey, {}, [] {});
        shootBoth(writer, f, u"shortcuts-warning"_qs, Category::shortcuts);
        f.h.hotkey.setNextResult(platform::HotkeyRegistrationResult::registered);
        // Nothing calls the coordinator here. Changing the preference makes it register again,
        // this time with the success prepared on the line before.
        f.preferences().setGlobalHotkey({.keyCode = 105, .modifiers = 0x1800});
        auto view = f.view(true);
        settingstest::select(*view, Category::shortcuts);
        shoot(writer, u"shortcuts-enabled-embedded"_qs, view.get(), embeddedSize);
    }
    {
        // About per update status.
        settingstest::SettingsFixture f;
        auto view = f.view(false);
        settingstest::select(*view, Category::about);
        // Uses one view for all five statuses, so the pictures also show that an open pane follows
        // the controller. Each status builds on the ones before, and the calls cannot be reordered
        // freely.
        const auto about = [&](const QString& name) {
            shoot(writer, u"about-"_qs + name, view.get(), {880, 700});
        };
        about(u"ready"_qs);
        // The fake updater gives no answer until a signal is emitted for it, which leaves the pane
        // in its checking state for the next picture.
        f.updates->checkForUpdates();
        about(u"checking"_qs);
        emit f.updater->foundNoUpdate({u"newest"_qs});
        // A fixed moment, so that the time of the last check does not change from run to run.
        f.updater->setLastCheck(Date::fromUnixSeconds(1772442000));
        about(u"up-to-date"_qs);
        // A new check is started before each outcome, since the signals stand for the answer to a
        // check under way.
        f.updates->checkForUpdates();
        emit f.updater->abortedWithError({u"The update feed could not be reached: Host not found."_qs});
        about(u"failed"_qs);
        f.updater->setAllowsAutomaticUpdates(true);
        f.updates->checkForUpdates();
        emit f.updater->foundValidUpdate({});
        about(u"update-available"_qs);
    }
    {
        settingstest::SettingsFixture f;
        // An empty JSON object gives the controller no update configuration to read. It is
        // declared before the view, which is handed a reference to it and must be destroyed first.
        auto unconfigured = std::make_unique<VantorelleUpdateController>(
            nlohmann::json::object(), true, [](const std::optional<VantorelleUpdateConfiguration>&) {
                return std::make_unique<FakeUpdater>();
            });
        // Built by hand because this view needs the controller above in place of the fixture's
        // own; the other services still come from the fixture.
        auto view = std::make_unique<QuellmarchSettingsView>(
            SettingsSectionsState::Services {
                .sessionManager = f.h.manager(),
                .preferences = f.preferences(),
                .notifications = f.notifications(),
                .updateController = *unconfigured,
                .loginItem = f.h.loginItem,
            },
            false);
        settingstest::select(*view, Category::about);
        shoot(writer, u"about-configuration-required"_qs, view.get(), {880, 700});
    }
    {
        // The delete-all confirmation, and its refusal during a session.
        settingstest::SettingsFixture f;
        auto view = f.view(false);
        view->resize(880, 520);
        // Puts a bare session straight into the manager, without starting one, so that the
        // deletion further down is refused.
        SessionManagerTestAccess::setActiveSession(f.h.manager(), std::make_shared<StudySession>());
        view->state().setShowsDeleteAllConfirmation(true);
        // The dialog follows the state, so events have to be handled before sections() is asked
        // for it.
        settingstest::settle();
        bothLooks([&](const QString& look) {
            writer.write(u"settings"_qs, u"delete-all-confirmation-"_qs + look,
                ScreenshotWriter::png(view->sections()->deleteAllConfirmation()));
        });
        // Called directly instead of pressing the dialog's button. With a session active it ends
        // in the failure alert, which is photographed next.
        view->state().deleteAllSessions();
        settingstest::settle();
        bothLooks([&](const QString& look) {
            writer.write(u"settings"_qs, u"delete-all-failure-"_qs + look,
                ScreenshotWriter::png(view->sections()->deleteAllFailureAlert()));
        });
        // Clearing the error takes the alert down, and settling lets that finish while the view
        // and the fixture still exist.
        view->state().setDeleteAllError(std::nullopt);
        settingstest::settle();
    }
}
