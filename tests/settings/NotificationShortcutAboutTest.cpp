// The Notifications, Shortcuts and About categories through their widgets:
// rows by notification permission, the system-wide shortcut's pickers and
// warnings, and the update rows by the controller's state.
#include "app/services/hotkey/GlobalHotkeyCoordinator.h"
#include "tests/settings/SettingsViewFixture.h"
#include "tests/support/Waiting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace settingstest;

namespace {

// Written in the form rowTexts() returns, title and detail joined by a bar. This row closes the
// group in each permission state, so the test appends it instead of repeating it in the cases.
const QString contains
    = u"What a notification contains | The session finished, and optionally its subject. Never "
      u"websites, applications, PDFs, goals, or notes."_qs;

} // namespace

// A permission state, the rows it should give without the closing explanation, and what should
// remain of a stored "on".
struct NotificationCase
{
    NotificationAuthorizationState state;
    QStringList rows;
    bool enabledAfter; // with "Notify me" stored on before
};

class NotificationRows : public ::testing::TestWithParam<NotificationCase>
{ };

TEST_P(NotificationRows, FollowThePermissionAndSwitchOffOnlyWhenItIsNotAllowed)
{
    const auto& c = GetParam();
    SettingsFixture f;
    // Starts as on, so that a permission which switches notifications off leaves a visible change
    // in the store.
    f.preferences().setNotificationsEnabled(true);
    f.h.notifications.setAuthorizationState(c.state);
    auto view = f.view();
    select(*view, QuellmarchSettingsCategory::notifications);
    settle();
    EXPECT_EQ(groupTitles(view->sections()), QStringList({"When a session finishes"}));
    QStringList expected = c.rows;
    expected << contains;
    EXPECT_EQ(rowTexts(group(*view, u"settings.group.notifications"_qs)), expected);
    // Opening the category is enough to change the preference; no widget has been clicked.
    EXPECT_EQ(f.reopenedPreferences()->notificationsEnabled(), c.enabledAfter);
}

// The two switches appear only when authorized. An undecided permission keeps the stored "on",
// since nothing has been refused yet. Denied and unavailable both turn it off, with different
// sentences.
INSTANTIATE_TEST_SUITE_P(States, NotificationRows,
    ::testing::Values(NotificationCase {NotificationAuthorizationState::authorized,
                          {u"Notify me"_qs, u"Include the subject name"_qs}, true},
        NotificationCase {NotificationAuthorizationState::notDetermined,
            {u"Notify me | The desktop will ask for permission once."_qs}, true},
        NotificationCase {NotificationAuthorizationState::denied,
            {u"Notifications are turned off for Vantorelle | You can allow them in the desktop's settings."_qs},
            false},
        NotificationCase {NotificationAuthorizationState::unavailable,
            {u"No notification service is running | Sessions still end on time; no message appears when one "
             u"finishes."_qs},
            false}));

TEST(NotificationRows, EnableStoresTheAnswerAndTheRowsFollowTheStateReadAfterwards)
{
    SettingsFixture f;
    // With the permission undecided, the group offers the Enable button in place of the two
    // switches.
    f.h.notifications.setAuthorizationState(NotificationAuthorizationState::notDetermined);
    auto view = f.view();
    select(*view, QuellmarchSettingsCategory::notifications);
    settle();
    // The desktop has since started its notification service.
    f.h.notifications.setAuthorizationState(NotificationAuthorizationState::authorized);
    QTest::mouseClick(find<QAbstractButton>(view.get(), u"settings.enableNotifications"_qs), Qt::LeftButton);
    settle();
    EXPECT_TRUE(f.reopenedPreferences()->notificationsEnabled());
    // These switches did not exist before the click. Finding them shows that the rows were made
    // from the state read after the request, not from the one the pane opened with.
    auto* notify = find<QCheckBox>(view.get(), u"settings.notifyMe"_qs);
    auto* subject = find<QCheckBox>(view.get(), u"settings.includeSubject"_qs);
    ASSERT_TRUE(notify && subject);
    EXPECT_TRUE(notify->isChecked());
    EXPECT_TRUE(subject->isEnabled());

    // "Notify me" off disables the subject switch, which keeps its value.
    f.preferences().setNotificationsIncludeSubject(true);
    // The rows stay in place for this change, so the same subject pointer is used before and after
    // the click.
    QTest::mouseClick(notify, Qt::LeftButton);
    EXPECT_FALSE(subject->isEnabled());
    // Disabled but still checked: the choice is kept for when "Notify me" is turned on again.
    EXPECT_TRUE(subject->isChecked());
    EXPECT_TRUE(f.reopenedPreferences()->notificationsIncludeSubject());
}

TEST(NotificationRows, BecomingActiveReadsThePermissionAgainAndAWithdrawnOneSwitchesOff)
{
    SettingsFixture f;
    f.preferences().setNotificationsEnabled(true);
    auto view = f.view();
    select(*view, QuellmarchSettingsCategory::notifications);
    settle();
    EXPECT_TRUE(find<QCheckBox>(view.get(), u"settings.notifyMe"_qs));
    f.h.notifications.setAuthorizationState(NotificationAuthorizationState::unavailable);
    // The signal is sent by hand in place of the user returning to the app from the desktop's
    // settings, where the permission may have changed.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_FALSE(f.preferences().notificationsEnabled());
    // The retry button belongs to the row for an unavailable service, so finding it shows that the
    // rows changed along with the preference.
    EXPECT_TRUE(find<QAbstractButton>(view.get(), u"settings.retryNotificationPermission"_qs));

    // Try Again while it still cannot be read keeps the same row.
    QTest::mouseClick(
        find<QAbstractButton>(view.get(), u"settings.retryNotificationPermission"_qs), Qt::LeftButton);
    settle();
    // The first row is compared, since the explanation of what a notification contains still
    // follows it.
    EXPECT_EQ(rowTexts(group(*view, u"settings.group.notifications"_qs)).front(),
        "No notification service is running | Sessions still end on time; no message appears when one "
        "finishes.");

    // Once a service runs, Try Again finds it and offers the switch.
    f.h.notifications.setAuthorizationState(NotificationAuthorizationState::authorized);
    QTest::mouseClick(
        find<QAbstractButton>(view.get(), u"settings.retryNotificationPermission"_qs), Qt::LeftButton);
    settle();
    EXPECT_TRUE(find<QCheckBox>(view.get(), u"settings.notifyMe"_qs));
    // Left unavailable on purpose: if the permission were read again below, it would switch the
    // preference off, as it did earlier in this test.
    f.h.notifications.setAuthorizationState(NotificationAuthorizationState::unavailable);

    // Elsewhere, becoming active reads nothing.
    select(*view, QuellmarchSettingsCategory::general);
    settle();
    // Turned on after leaving the category, so that a reading of the permission would have
    // something to switch off. That it is still on at the end shows that none took place.
    f.preferences().setNotificationsEnabled(true);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_TRUE(f.preferences().notificationsEnabled());
}

TEST(ShortcutSettings, ListTheReferenceShortcutsWithTheirKeyTexts)
{
    SettingsFixture f;
    auto view = f.view();
    select(*view, QuellmarchSettingsCategory::shortcuts);
    EXPECT_EQ(groupTitles(view->sections()),
        QStringList({"Go to", "During a session", "Elsewhere", "From any app"}));
    // The first three groups are compared in full here. The rows of "From any app" depend on its
    // switch and are covered by the tests that follow.
    const auto groups = view->sections()->groups();
    EXPECT_EQ(rowTexts(groups.at(0)),
        QStringList({"Today, Ctrl+1", "Session review, Ctrl+2", "History, Ctrl+3", "Insights, Ctrl+4",
            "Settings, Ctrl+5"}));
    EXPECT_EQ(rowTexts(groups.at(1)),
        QStringList({"Pause or resume, Ctrl+.", "Pause or resume the timer, Space",
            "Study away from computer, Ctrl+Shift+P", "Back to computer study, Ctrl+Alt+R",
            "End the session, Ctrl+Shift+E"}));
    EXPECT_EQ(rowTexts(groups.at(2)),
        QStringList({"New study session, Ctrl+N", "Review unclassified activity, Ctrl+Shift+R",
            "Run Setup Assistant, Ctrl+Shift+O"}));
    // A minimum and not an exact height, so a larger font may make a row taller.
    for (auto* row : view->findChildren<SettingsShortcutRow*>())
        EXPECT_GE(row->height(), SettingsShortcutRow::minimumRowHeight);
}

TEST(ShortcutSettings, TheSwitchEnablesThePickersWhichStoreEachHalfOfTheBinding)
{
    SettingsFixture f;
    auto view = f.view();
    select(*view, QuellmarchSettingsCategory::shortcuts);
    auto* modifiers = find<QComboBox>(view.get(), u"settings.hotkeyModifiers"_qs);
    auto* keys = find<QComboBox>(view.get(), u"settings.hotkeyKey"_qs);
    // While the shortcut is off, both pickers are shown but disabled, and the group has two rows.
    // The explanation joins them once it is on.
    EXPECT_FALSE(modifiers->isEnabled());
    EXPECT_FALSE(keys->isEnabled());
    EXPECT_EQ(rowTexts(group(*view, u"settings.group.fromAnyApp"_qs)),
        QStringList({"Enable a system-wide shortcut", "Shortcut"}));

    QTest::mouseClick(find<QCheckBox>(view.get(), u"settings.hotkeyEnabled"_qs), Qt::LeftButton);
    settle();
    EXPECT_TRUE(f.preferences().globalHotkeyEnabled());
    // Turning the shortcut on changes the rows of the group, so both pickers are looked up again
    // instead of using the pointers from before.
    modifiers = find<QComboBox>(view.get(), u"settings.hotkeyModifiers"_qs);
    keys = find<QComboBox>(view.get(), u"settings.hotkeyKey"_qs);
    EXPECT_TRUE(modifiers->isEnabled());
    // The binding that applies when none has been chosen. The two steps below start from it.
    EXPECT_EQ(find<SettingsKeyCap>(view.get(), u"settings.hotkeyKeyCap"_qs)->keys(), "Ctrl+Shift+S");
    EXPECT_EQ(rowTexts(group(*view, u"settings.group.fromAnyApp"_qs)).last(),
        "With no session running | The shortcut opens the Vantorelle panel from the tray, so a session is "
        "always started deliberately.");

    // Selecting the entry in code sends no activated(), so it is sent by hand, as a user's choice
    // would.
    modifiers->setCurrentIndex(modifiers->findText(u"Super+Alt"_qs));
    emit modifiers->activated(modifiers->currentIndex());
    // Picking the modifiers changes just that half: the key code is still 1.
    EXPECT_EQ(f.preferences().globalHotkey(), (GlobalHotkeyBinding {.keyCode = 1, .modifiers = 0x1800}));
    keys->setCurrentIndex(keys->findText(u"F13"_qs));
    emit keys->activated(keys->currentIndex());
    // Now the other half: the key code becomes 105 and the modifiers picked before stay at 0x1800.
    // A picker that wrote a whole binding from its own defaults would fail one of these two
    // checks.
    EXPECT_EQ(f.preferences().globalHotkey(), (GlobalHotkeyBinding {.keyCode = 105, .modifiers = 0x1800}));
    EXPECT_EQ(find<SettingsKeyCap>(view.get(), u"settings.hotkeyKeyCap"_qs)->keys(), "Super+Alt+F13");
    auto stored = f.reopenedPreferences();
    EXPECT_EQ(stored->globalHotkey(), (GlobalHotkeyBinding {.keyCode = 105, .modifiers = 0x1800}));
}

// The switch reached by Tab at the foot of the pane and turned on by Space:
// the rows it brings below it (the shortcut and what it does) come into
// view, not below the window's edge.
TEST(ShortcutSettings, TurningTheSwitchOnBringsTheRowsItAddsIntoView)
{
    SettingsFixture f;
    auto view = f.view();
    select(*view, QuellmarchSettingsCategory::shortcuts);
    auto* toggle = find<QCheckBox>(view.get(), u"settings.hotkeyEnabled"_qs);
    ASSERT_TRUE(toggle);
    toggle->setFocus(Qt::TabFocusReason);
    settle();
    QScrollArea* page = nullptr;
    // Walks up from the switch to the nearest scroll area, so the test does not depend on how many
    // widgets lie between them.
    for (QWidget* up = toggle->parentWidget(); up && !page; up = up->parentWidget())
        page = qobject_cast<QScrollArea*>(up);
    ASSERT_TRUE(page);
    ASSERT_GT(page->verticalScrollBar()->maximum(), 0) << "a pane that fits: nothing to bring into view";
    QTest::keyClick(toggle, Qt::Key_Space);
    // The stored preference is awaited first, so the check of the position starts after the key
    // press has taken effect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.preferences().globalHotkeyEnabled(); }, 5000));
    QWidget* viewport = page->viewport();
    // Kept outside the lambda because the failure message and the row count below use the group
    // found last.
    QWidget* section = nullptr;
    const auto wholeInView = [&] {
        // Looked up again on each poll, as the group may be replaced when its rows change.
        section = group(*view, u"settings.group.fromAnyApp"_qs);
        if (!section || !section->isVisible())
            return false;
        // The group's rectangle in the viewport's coordinates. QRect::bottom() is the last row
        // inside it, so in a viewport 600 high a group ending at 599 is still wholly in view, and
        // one ending at 600 is not.
        const QRect shown(section->mapTo(viewport, QPoint(0, 0)), section->size());
        return shown.top() >= 0 && shown.bottom() < viewport->height();
    };
    EXPECT_TRUE(QTest::qWaitFor(wholeInView, 5000))
        << "the group ends at " << (section ? section->mapTo(viewport, QPoint(0, section->height())).y() : -1)
        << " of " << viewport->height();
    ASSERT_TRUE(section);
    // Three rows show that the group in view is the one with the explanation added, not the
    // shorter one from before the key press.
    EXPECT_EQ(rowTexts(section).size(), 3);
}

TEST(ShortcutSettings, StartHiddenAndTheShortcutSayWhatTheAppDoesWithAndWithoutATray)
{
    // Whether the desktop has a tray, the row expected for starting hidden, and the explanation
    // expected under the shortcut.
    struct Case
    {
        bool trayAvailable;
        const char* startHidden;
        const char* shortcut;
    };
    // With a tray the start row is a bare title. Without one it gains a sentence saying that the
    // window opens, and the shortcut's text speaks of the window instead of the panel.
    const Case cases[] = {
        {true, "Start hidden in the tray",
            "With no session running | The shortcut opens the Vantorelle panel from the tray, so a session "
            "is "
            "always started deliberately."},
        {false,
            "Start hidden in the tray | This desktop shows no tray, so Vantorelle opens its window at start.",
            "With no session running | The shortcut brings the Vantorelle window forward, so a session is "
            "always "
            "started deliberately."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trayAvailable ? "with a tray" : "without a tray");
        SettingsFixture f;
        // Set before the view is made, so both categories are built with this answer.
        f.trayAvailable = c.trayAvailable;
        // The explanation row is there only while the shortcut is on, and the last check of the
        // loop reads it.
        f.preferences().setGlobalHotkeyEnabled(true);
        auto view = f.view();
        select(*view, QuellmarchSettingsCategory::general);
        settle();
        // The Startup group holds other rows too, so the list is searched. contains() compares
        // whole entries, so with a tray the title followed by the extra sentence would not match.
        EXPECT_TRUE(
            rowTexts(group(*view, u"settings.group.startup"_qs)).contains(QString::fromUtf8(c.startHidden)))
            << rowTexts(group(*view, u"settings.group.startup"_qs)).join(u'\n').toStdString();
        select(*view, QuellmarchSettingsCategory::shortcuts);
        settle();
        EXPECT_EQ(
            rowTexts(group(*view, u"settings.group.fromAnyApp"_qs)).last(), QString::fromUtf8(c.shortcut));
    }
}

TEST(ShortcutSettings, EachModifierChoiceReadsAsTheKeyCapNamesTheKeysItBinds)
{
    SettingsFixture f;
    f.preferences().setGlobalHotkeyEnabled(true);
    auto view = f.view();
    select(*view, QuellmarchSettingsCategory::shortcuts);
    auto* modifiers = find<QComboBox>(view.get(), u"settings.hotkeyModifiers"_qs);
    ASSERT_TRUE(modifiers);
    // The labels are collected before the first choice, so the loop below compares with the list
    // as it was when the pane opened.
    QStringList labels;
    for (int i = 0; i < modifiers->count(); ++i)
        labels << modifiers->itemText(i);
    EXPECT_EQ(labels, QStringList({"Ctrl+Shift", "Ctrl+Alt", "Super+Alt", "Super+Ctrl+Shift"}));
    // The picker is wide enough to show the longest choice whole.
    EXPECT_GE(modifiers->width(), modifiers->sizeHint().width());
    for (int i = 0; i < modifiers->count(); ++i) {
        // Looked up again in each round, because storing a binding may have replaced the picker.
        modifiers = find<QComboBox>(view.get(), u"settings.hotkeyModifiers"_qs);
        modifiers->setCurrentIndex(i);
        emit modifiers->activated(i);
        settle();
        // The key half is not touched, so the cap reads as the label followed by "+S": the last
        // choice gives "Super+Ctrl+Shift+S".
        EXPECT_EQ(
            find<SettingsKeyCap>(view.get(), u"settings.hotkeyKeyCap"_qs)->keys(), labels.at(i) + u"+S"_qs);
    }
}

TEST(ShortcutSettings, ARegistrationFailureReplacesTheExplanationWithTheCoordinatorsWarning)
{
    SettingsFixture f;
    f.preferences().setGlobalHotkeyEnabled(true);
    // Set before the coordinator is made, with the shortcut already on, so that its first
    // registration meets the conflict.
    f.h.hotkey.setNextResult(platform::HotkeyRegistrationResult::conflict);
    GlobalHotkeyCoordinator coordinator(f.preferences(), f.h.hotkey, {}, [] {});
    auto view = f.view();
    select(*view, QuellmarchSettingsCategory::shortcuts);
    settle();
    auto* warning = find<SettingsNotice>(view.get(), u"settings.hotkeyWarning"_qs);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->text(),
        "Ctrl+Shift+S is already used by the desktop or another app. Choose a different shortcut.");
    // The count is the same as without a failure: the warning takes the place of the explanation
    // and is not added below it.
    EXPECT_EQ(rowTexts(group(*view, u"settings.group.fromAnyApp"_qs)).size(), 3);

    f.h.hotkey.setNextResult(platform::HotkeyRegistrationResult::registered);
    // A different binding makes the coordinator register again, and this time the fake accepts it.
    // The change comes through the preferences, not the pickers, and the pane follows it all the
    // same.
    f.preferences().setGlobalHotkey({.keyCode = 2, .modifiers = 0x900});
    settle();
    EXPECT_FALSE(find<SettingsNotice>(view.get(), u"settings.hotkeyWarning"_qs));
    EXPECT_EQ(find<SettingsKeyCap>(view.get(), u"settings.hotkeyKeyCap"_qs)->keys(), "Ctrl+Alt+D");
}

// Each key cap is laid out at the size of the font it carries (the one its
// painter draws the keys with), also when that font changes after the first
// layout (the desktop's fixed-width face answered late, or changed while the
// window is open): the rows and sections above follow, in both copies of the
// settings.
TEST(ShortcutSettings, KeyCapsAreLaidOutInTheFontTheyDrawWithAfterItChanges)
{
    // QWidget::font() is not virtual, so the cast picks the widget's own font whatever the cap
    // class declares under that name.
    const auto fontOf = [](const SettingsKeyCap* cap) { return static_cast<const QWidget*>(cap)->font(); };
    // The size a cap should have, worked out apart from its own layout code. Fractions are rounded
    // up before the padding is added, so a text 41.3 wide counts as 42 and its last letter is not
    // cut.
    const auto measured = [&](const SettingsKeyCap* cap) {
        const QFontMetricsF metrics(fontOf(cap));
        return QSize(
            int(std::ceil(metrics.horizontalAdvance(cap->keys()))) + 2 * SettingsKeyCap::horizontalPadding,
            int(std::ceil(metrics.height())) + 2 * SettingsKeyCap::verticalPadding);
    };
    // A new fixture for each copy of the settings, so a font set on the caps of one cannot carry
    // over to the other.
    for (const bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded" : "window");
        SettingsFixture f;
        f.preferences().setGlobalHotkeyEnabled(true);
        auto view = f.view(embedded);
        select(*view, QuellmarchSettingsCategory::shortcuts);
        settle();
        const QList<SettingsKeyCap*> caps = view->findChildren<SettingsKeyCap*>();
        // The three reference groups have 5 + 5 + 3 = 13 shortcuts, and the system-wide one adds
        // the fourteenth. The count also guards the loops below, which would pass on an empty
        // list.
        ASSERT_EQ(caps.size(), 14);
        const auto laidOutInItsFont = [&](const char* when) {
            SCOPED_TRACE(when);
            // The layouts above take the change over a few turns of the
            // event loop.
            (void)QTest::qWaitFor(
                [&] {
                    // The wait ends as soon as the sizes agree. Its result is dropped on purpose,
                    // since the checks after it name the cap that is off.
                    return std::all_of(caps.begin(), caps.end(),
                        [&](const SettingsKeyCap* cap) { return cap->size() == measured(cap); });
                },
                qmtest::patientWaitMs);
            for (SettingsKeyCap* cap : caps) {
                EXPECT_EQ(cap->size(), measured(cap)) << cap->keys().toStdString();
                // Wholly inside the row that holds it.
                EXPECT_TRUE(cap->parentWidget()->rect().contains(cap->geometry()))
                    << cap->keys().toStdString();
            }
        };
        laidOutInItsFont("as opened");
        for (SettingsKeyCap* cap : caps)
            EXPECT_EQ(fontOf(cap), SettingsKeyCap::desktopFont()) << cap->keys().toStdString();
        // A larger face, as a desktop with a larger fixed-width font gives.
        QFont larger = fontOf(caps.first());
        // Clearly larger than before, so a cap that kept its old size cannot match the new
        // measurements by rounding.
        larger.setPixelSize(larger.pixelSize() + 9);
        for (SettingsKeyCap* cap : caps)
            cap->setFont(larger);
        laidOutInItsFont("in a larger face");
        // The desktop's fonts told anew: the caps take its face again.
        for (SettingsKeyCap* cap : caps) {
            // sendEvent() delivers the event before it returns, so it can live on the stack. It
            // goes to the caps directly, without changing the theme of the whole application.
            QEvent changed(QEvent::ThemeChange);
            QApplication::sendEvent(cap, &changed);
        }
        laidOutInItsFont("after the desktop's fonts changed");
        for (SettingsKeyCap* cap : caps)
            EXPECT_EQ(fontOf(cap), SettingsKeyCap::desktopFont()) << cap->keys().toStdString();
    }
}

// How to bring the controller to a status, and the row that should then be shown. The fake updater
// is passed as well, because the outcome of a check comes from its signals.
struct AboutCase
{
    std::function<void(VantorelleUpdateController&, FakeUpdater&)> reach;
    QString row;
};

class AboutStatusRow : public ::testing::TestWithParam<AboutCase>
{ };

TEST_P(AboutStatusRow, ShowsTheControllersStatusAsItChanges)
{
    SettingsFixture f;
    auto view = f.view();
    select(*view, QuellmarchSettingsCategory::about);
    // Runs with the About category already open, so the row has to follow the change and not
    // merely be right when first built.
    GetParam().reach(*f.updates, *f.updater);
    settle();
    auto* row = find<VTSettingsRow>(view.get(), u"settings.updateStatus"_qs);
    ASSERT_TRUE(row);
    // The label block gives title and detail on separate lines. They are joined by a bar to match
    // the form of the cases.
    EXPECT_EQ(textOf(row->labelBlock()).replace(u'\n', u" | "_qs), GetParam().row);
}

// The first case does nothing and checks the row as it opens, and the second stops while the check
// is under way.
INSTANTIATE_TEST_SUITE_P(Statuses, AboutStatusRow,
    ::testing::Values(
        AboutCase {[](VantorelleUpdateController&, FakeUpdater&) {},
            u"Ready | The Vantorelle Updater can securely check the configured update feed."_qs},
        AboutCase {[](VantorelleUpdateController& c, FakeUpdater&) { c.checkForUpdates(); },
            u"Checking for updates | The Vantorelle Updater is securely checking the configured update feed."_qs},
        AboutCase {[](VantorelleUpdateController& c, FakeUpdater& u) {
                       // The check is started first, so that the updater's answer arrives while
                       // the controller is waiting for one.
                       c.checkForUpdates();
                       emit u.foundNoUpdate({u"newest"_qs});
                   },
            u"Vantorelle is up to date | No newer eligible release was found."_qs},
        AboutCase {[](VantorelleUpdateController& c, FakeUpdater& u) {
                       // The updater's own error text should appear unchanged as the detail of the
                       // row.
                       c.checkForUpdates();
                       emit u.abortedWithError({u"Server said no."_qs});
                   },
            u"Update check failed | Server said no."_qs}));

// Where the desktop would open an address.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // A list and not just the last address, so that a click which opened the page twice would
    // show.
    QList<QUrl> opened;
public slots:
    // Called by its name as a string, which is why the class needs Q_OBJECT and the slot section.
    // Renaming it alone would still compile, but the call would no longer find it.
    void open(const QUrl& url) { opened << url; }
};

// The Support row opens the tip page the build names, and shows only where
// it names one: no address is built in.
TEST(AboutSettings, TheSupportRowShowsOnlyForATipPageTheBuildNames)
{
    struct Row
    {
        const char* name;
        QUrl tipPage;
        QString title;
        QString hint;
    };
    const Row rows[] = {
        {"none named", QUrl(), QString(), QString()},
        {"a page named", QUrl(u"https://www.tips.example.org/vantorelle"_qs),
            u"Support Vantorelle on tips.example.org"_qs,
            u"Opens tips.example.org in your default browser."_qs},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SettingsFixture f;
        f.tipPage = row.tipPage;
        auto view = f.view();
        select(*view, QuellmarchSettingsCategory::about);
        auto* open = find<QAbstractButton>(view.get(), u"settings.openSupport"_qs);
        // With no page named, the whole row must be missing and not just its button.
        if (row.tipPage.isEmpty()) {
            EXPECT_FALSE(open);
            EXPECT_FALSE(find<QWidget>(view.get(), u"settings.support"_qs));
            continue;
        }
        ASSERT_TRUE(open);
        EXPECT_EQ(open->accessibleName(), row.title);
        EXPECT_EQ(open->accessibleDescription(), row.hint);
        auto* supportRow = find<VTSettingsRow>(view.get(), u"settings.support"_qs);
        ASSERT_TRUE(supportRow);
        EXPECT_EQ(textOf(supportRow->labelBlock()).section(u'\n', 0, 0), row.title);
        UrlRecorder recorder;
        // The handler catches https addresses in place of the desktop's browser, so the test opens
        // nothing outside itself.
        QDesktopServices::setUrlHandler(u"https"_qs, &recorder, "open");
        QTest::mouseClick(open, Qt::LeftButton);
        // The handler is set for the whole process and points to a local object, so it is taken
        // out before the recorder is destroyed at the end of the round.
        QDesktopServices::unsetUrlHandler(u"https"_qs);
        EXPECT_EQ(recorder.opened, (QList<QUrl> {row.tipPage}));
    }
}

TEST(AboutSettings, TheSwitchesFollowTheUpdaterAndDownloadsNeedAutomaticUpdatesAllowed)
{
    SettingsFixture f;
    auto view = f.view();
    select(*view, QuellmarchSettingsCategory::about);
    // The version and build come from the build's own definitions, so this line need not change
    // with a release.
    EXPECT_EQ(textOf(find<VTTextBlock>(view.get(), u"settings.aboutHeader"_qs)).section(u'\n', 0, 1),
        u"Vantorelle\nVersion "_qs + QStringLiteral(QM_EXPECTED_VERSION) + u" ("_qs
            + QStringLiteral(QM_EXPECTED_BUILD) + u")"_qs);
    auto* check = find<QAbstractButton>(view.get(), u"settings.checkNow"_qs);
    auto* automatic = find<QCheckBox>(view.get(), u"settings.checkAutomatically"_qs);
    auto* downloads = find<QCheckBox>(view.get(), u"settings.downloadAutomatically"_qs);
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(automatic->isEnabled());
    // Downloads start out disabled because the updater does not yet allow automatic updates,
    // although the switch for automatic checks can already be used.
    EXPECT_FALSE(downloads->isEnabled());
    EXPECT_EQ(textOf(find<VTSettingsRow>(view.get(), u"settings.lastCheck"_qs)->labelBlock()),
        "Check automatically\nNo completed check yet.");

    QTest::mouseClick(automatic, Qt::LeftButton);
    EXPECT_TRUE(f.updater->automaticallyChecksForUpdates());
    EXPECT_TRUE(automatic->isChecked());

    // Changed on the updater while the pane is open. The same switch is then enabled in place, so
    // the pointer found earlier is used again.
    f.updater->setAllowsAutomaticUpdates(true);
    settle();
    EXPECT_TRUE(downloads->isEnabled());
    QTest::mouseClick(downloads, Qt::LeftButton);
    EXPECT_TRUE(f.updater->automaticallyDownloadsUpdates());

    // These two changes come from the updater as well: one disables the button for checking now,
    // the other replaces the sentence about no completed check.
    f.updater->setCanCheck(false);
    f.updater->setLastCheck(Date::fromUnixSeconds(1772442000));
    settle();
    EXPECT_FALSE(check->isEnabled());
    // Just the start is compared, because how a date is written can depend on the locale and the
    // time zone of the machine.
    EXPECT_TRUE(textOf(find<VTSettingsRow>(view.get(), u"settings.lastCheck"_qs)->labelBlock())
                    .startsWith(u"Check automatically\nLast checked "_qs));
}

#include "NotificationShortcutAboutTest.moc"
