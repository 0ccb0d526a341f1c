// The status item and its panel: what the item draws and when it redraws,
// the panel's header and card, and its actions.
#include "app/browser/BrowserEventReceiver.h"
#include "app/browser/BrowserTrackingCoordinating.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/engine/lifecycle/StartSessionRequest.h"
#include "app/platform/linux/statusnotifier/StatusNotifierItem.h"
#include "app/session/view/SessionSetupView.h"
#include "app/shell/AppDependencies.h"
#include "app/shell/MenuBarPanelView.h"
#include "app/shell/QuellmarchStatusItemController.h"
#include "app/shell/ShellIcons.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/visuals/view/ActivityIconView.h"
#include "app/visuals/view/CurrentActivityLabel.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/platform/support/PlatformTestSupport.h"
#include "tests/shell/ShellHarness.h"
#include "tests/support/keyboard/KeyboardWalk.h"
#include "tests/support/study/StoreFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDBusConnectionInterface>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// Joins the lines of a text block with newlines. A null pointer or a widget of another type fails
// the cast and gives an empty string, so a missing widget shows up as a failed comparison and not
// as a crash.
QString textOf(const QWidget* widget)
{
    const auto* block = qobject_cast<const VTTextBlock*>(widget);
    QStringList parts;
    if (block) {
        for (const VTTextLine& line : block->lines())
            parts << line.text;
    }
    return parts.join(u'\n');
}

// Runs the whole app for one test. Members reach the item through the delegate, so they need the
// launch done in the constructor to have succeeded.
struct Started
{
    ShellHarness h;
    // `engine`: the engine's own operations instead of the recording stand-in.
    // `tray`: whether an XEmbed tray is taken as there; absent (with a bus)
    // the trays are followed as in the app.
    // `trayBus`: where the tray looks for a panel's watcher.
    explicit Started(bool engine = false, std::optional<bool> tray = false,
        std::optional<QDBusConnection> trayBus = {}, std::optional<QString> iconFolder = {})
    {
        // The harness and the options are filled in before launch() gets them. Onboarding is put
        // away between launch() and start(), so the app starts with it already out of the way.
        h.useEngine = engine;
        QuellmarchAppOptions options;
        options.trayAvailable = tray;
        options.trayBus = std::move(trayBus);
        options.trayIconFolder = std::move(iconFolder);
        h.launch(options);
        h.manager().setOnboardingPresented(false);
        h.app->start();
    }
    QuellmarchStatusItemController& item() { return *h.app->delegate().statusItemController(); }
    // Puts a ready-made session into the model and makes it the active one without going through
    // startSession(), so no start request is involved. It is the quick way to a given status and
    // elapsed time.
    std::shared_ptr<StudySession> activate(StudySessionStatus status, double timer, double planned)
    {
        qmtest::SessionSpec spec;
        // The start lies as far back as the timer has run: a timer of 125 seconds gives a start
        // 125 seconds before the harness's present time, so the two agree.
        spec.start = h.wall.now().addingSeconds(-timer);
        spec.length = planned;
        spec.status = status;
        spec.subject = u"Linear algebra"_qs;
        spec.goal = u"Eigenvalues"_qs;
        auto session = qmtest::addSession(*h.app->dependencies().modelContext(), spec);
        session->setTimerDuration(timer);
        SessionManagerTestAccess::setActiveSession(h.manager(), session);
        // Lets queued updates reach the item and the windows before the caller looks at them.
        QApplication::processEvents();
        return session;
    }
    QWidget* panel()
    {
        // Opens the panel instead of toggling it, then handles the pending events so that the
        // caller can look up the panel's widgets at once.
        item().showPopover();
        QApplication::processEvents();
        return item().popover();
    }
    // A timed session of 25 minutes started through the engine, then 10
    // minutes of it recorded.
    void startThroughTheEngine()
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // the call still run and may fail as a consequence.
        ASSERT_TRUE(h.manager().startSession(StartSessionRequest {.subject = u"Linear algebra"_qs,
            .goal = u"Eigenvalues"_qs,
            .timingMode = SessionTimingMode::timer,
            .duration = 1500}));
        advance(600);
    }
    // Both clocks move on and the engine ticks.
    void advance(double seconds)
    {
        // The whole stretch is covered by a single tick: advance(600) moves both clocks by 600
        // seconds and ticks once, not 600 times.
        h.wall.advance(seconds);
        h.monotonic.advance(seconds);
        SessionManagerTestAccess::tick(h.manager());
        QApplication::processEvents();
    }
};

// The detail line (host, PDF label or private notice) of the label, if any.
QString detailOf(const CurrentActivityLabel& label)
{
    // The first line with the detail role is taken. Without one the result is an empty string,
    // which tests compare against to say that no detail is shown.
    for (const auto& line : label.lines()) {
        if (line.role == CurrentActivityLabel::Line::Role::detail)
            return line.text;
    }
    return QString();
}

} // namespace

// render() reports whether it drew, and renderCount() counts the drawings. The test moves one
// property at a time and checks which of them cost a redraw.
TEST(StatusItem, drawsOnlyWhatChangedAndRunsNoTimerWithoutASession)
{
    Started s;
    EXPECT_EQ(s.item().symbolName(), u"circle"_qs);
    EXPECT_EQ(s.item().toolTip(), u"Vantorelle. No session running."_qs);
    EXPECT_EQ(s.item().menuHeader(), u"No session running"_qs);
    const int drawn = s.item().renderCount();
    // Handing back the status that is already drawn must be refused, with the count left where it
    // was.
    EXPECT_FALSE(s.item().render(s.item().currentStatus()));
    EXPECT_EQ(s.item().renderCount(), drawn);

    // 125 seconds are 2 minutes and 5 seconds, so the menu's header reads 2:05.
    auto session = s.activate(StudySessionStatus::running, 125, 1500);
    EXPECT_EQ(s.item().symbolName(), u"record.circle.fill"_qs);
    EXPECT_EQ(s.item().menuHeader(), u"2:05"_qs);
    const int afterStart = s.item().renderCount();
    // The timer moving (the engine's tick) redraws the item by itself, once.
    session->setTimerDuration(126);
    // No events are handled between the change and this check, so the redraw has to follow the
    // session's change directly and not from the event queue.
    EXPECT_EQ(s.item().menuHeader(), u"2:06"_qs);
    EXPECT_EQ(s.item().renderCount(), afterStart + 1);
    EXPECT_FALSE(s.item().render(s.item().currentStatus()));
    // The goal is no part of what the item draws, so changing it must not add to the count.
    session->setGoal(u"Eigenvectors"_qs);
    EXPECT_EQ(s.item().renderCount(), afterStart + 1);

    session->setStatusRawValue(u"paused"_qs);
    EXPECT_EQ(s.item().symbolName(), u"pause.circle.fill"_qs);
    // The spoken text takes whole minutes: the timer stands at 126 seconds, which is 2 minutes
    // with 6 seconds dropped.
    EXPECT_EQ(s.item().toolTip(), u"Vantorelle. Paused at 2 minutes."_qs);
    const int paused = s.item().renderCount();
    for (int i = 0; i < 5; ++i)
        s.item().render(s.item().currentStatus());
    EXPECT_EQ(s.item().renderCount(), paused);

    // A stored status that the app does not know is drawn like a running session, so a session
    // with such a value still shows as one in the tray.
    session->setStatusRawValue(u"somethingElse"_qs);
    EXPECT_EQ(s.item().symbolName(), u"record.circle.fill"_qs);
}

// The tooltip speaks in whole minutes while the menu's header counts seconds, so the two change at
// different moments. The icon changes with the symbol and not with the time.
TEST(StatusItem, theTrayItemFollowsTheSpokenMinutesAndTheSymbol)
{
    // Without a bus there is no watcher to find, and with a tray taken as there the item falls
    // back to Qt's tray icon.
    Started s(false, true);
    ASSERT_TRUE(s.item().trayIcon());
    EXPECT_EQ(s.item().trayIcon()->toolTip(), u"Vantorelle. No session running."_qs);
    auto session = s.activate(StudySessionStatus::running, 125, 1500);
    EXPECT_EQ(s.item().trayIcon()->toolTip(), u"Vantorelle. Recording, 2 minutes."_qs);
    // A QIcon's cache key changes when another icon is set, so comparing keys tells whether the
    // tray's icon was replaced without comparing pixels.
    const qint64 recording = s.item().trayIcon()->icon().cacheKey();
    // 150 seconds move the header to 2:30 but are still 2 whole minutes in the tooltip. At 185
    // seconds the tooltip goes on to 3.
    session->setTimerDuration(150);
    EXPECT_EQ(s.item().menuHeader(), u"2:30"_qs);
    EXPECT_EQ(s.item().trayIcon()->toolTip(), u"Vantorelle. Recording, 2 minutes."_qs);
    session->setTimerDuration(185);
    EXPECT_EQ(s.item().trayIcon()->toolTip(), u"Vantorelle. Recording, 3 minutes."_qs);
    // The minute has changed but the symbol has not, so the icon must be the very one set before.
    // The pause below brings another.
    EXPECT_EQ(s.item().trayIcon()->icon().cacheKey(), recording);
    session->setStatusRawValue(u"paused"_qs);
    EXPECT_EQ(s.item().trayIcon()->toolTip(), u"Vantorelle. Paused at 3 minutes."_qs);
    EXPECT_NE(s.item().trayIcon()->icon().cacheKey(), recording);
}

// The text beside the symbol: nothing without a session, one space and the
// clock while one runs or is paused ("m:ss" under an hour, then "h:mm").
TEST(StatusItem, theTitleIsTheClockOfARunningOrPausedSession)
{
    struct Case
    {
        std::optional<StudySessionStatus> status;
        double elapsed;
        QString title;
    };
    // 125.9 seconds lose their fraction and read 2:05. 3599 seconds are the last value in minutes
    // and seconds. 43265 seconds are 12 hours, 1 minute and 5 seconds, read as 12:01 with the
    // seconds dropped. A completed status still gets its clock.
    const Case cases[] = {
        {std::nullopt, 0, QString()},
        {StudySessionStatus::running, 0, u" 0:00"_qs},
        {StudySessionStatus::running, 125.9, u" 2:05"_qs},
        {StudySessionStatus::paused, 3599, u" 59:59"_qs},
        {StudySessionStatus::running, 3600 * 12 + 65, u" 12:01"_qs},
        {StudySessionStatus::completed, 61, u" 1:01"_qs},
    };
    for (const Case& c : cases) {
        // The title is worked out from a status alone, with no app, tray or bus needed.
        const auto status = MenuBarStatus::derive(c.status, c.elapsed, LiveStudyState::computerActivity);
        EXPECT_EQ(QuellmarchStatusItemController::titleFor(status), c.title) << c.elapsed;
    }
}

// Where a panel's watcher is on the bus the item is the app's own, titled
// "Vantorelle" with the clock as its label; where none is, Qt's tray icon.
// The item moves from one to the other as a watcher appears.
TEST(StatusItem, usesItsOwnItemWhereAWatcherRunsAndQtsTrayWhereNone)
{
    // The test runs a bus of its own and is skipped, not failed, on a machine without the tools
    // for it.
    if (auto missing = qmtest::missingTool({u"dbus-run-session"_qs, u"dbus-daemon"_qs}))
        GTEST_SKIP() << "needs " << missing->toStdString();
    {
        qmtest::FakeDesktopBus bus;
        ASSERT_TRUE(bus.start({u"--status-notifier-watcher"_qs}));
        // Declared after the bus, so the app is taken down first and does not outlive the bus it
        // talks to.
        Started s(false, true, bus.connection());
        platform::StatusNotifierItem* item = s.item().notifierItem();
        ASSERT_TRUE(item);
        // Registration goes over the bus and is answered later, so the test waits for it before
        // looking at the rest.
        ASSERT_TRUE(qmtest::waitUntil([&] { return item->isRegistered(); }));
        EXPECT_FALSE(s.item().trayIcon());
        // Asks the watcher itself for its list, which shows that the item arrived on the other
        // side and not merely that it believes it did.
        EXPECT_EQ(bus.control(u"StatusNotifierItems"_qs).toStringList(), QStringList {item->serviceName()});
        EXPECT_EQ(item->title(), u"Vantorelle"_qs);
        EXPECT_EQ(item->label(), QString());
        EXPECT_EQ(item->toolTip(), u"Vantorelle. No session running."_qs);
        auto session = s.activate(StudySessionStatus::running, 125, 1500);
        // The label carries the same leading space as the title beside the symbol, while the
        // tooltip below speaks in minutes.
        EXPECT_EQ(item->label(), u" 2:05"_qs);
        session->setTimerDuration(126);
        EXPECT_EQ(item->label(), u" 2:06"_qs);
        EXPECT_EQ(item->toolTip(), u"Vantorelle. Recording, 2 minutes."_qs);
        session->setStatusRawValue(u"paused"_qs);
        EXPECT_EQ(item->label(), u" 2:06"_qs);
        EXPECT_EQ(item->toolTip(), u"Vantorelle. Paused at 2 minutes."_qs);
        // Taking the active session away empties the label again; the pending events are handled
        // first so that the item has heard of it.
        SessionManagerTestAccess::setActiveSession(s.h.manager(), nullptr);
        QApplication::processEvents();
        EXPECT_EQ(item->label(), QString());
        // A click on the item toggles the panel.
        emit item->activateRequested(QPoint(40, 10));
        EXPECT_TRUE(s.item().isPopoverShown());
        emit item->activateRequested(QPoint(40, 10));
        EXPECT_FALSE(s.item().isPopoverShown());
    }
    {
        qmtest::FakeDesktopBus bus;
        // This bus offers notifications but no watcher, so Qt's tray icon is used. The app's own
        // item still exists, unregistered, and is what notices a watcher later.
        ASSERT_TRUE(bus.start({u"--notifications"_qs}));
        Started s(false, true, bus.connection());
        ASSERT_TRUE(s.item().trayIcon());
        EXPECT_TRUE(s.item().trayIcon()->isVisible());
        EXPECT_EQ(s.item().trayIcon()->toolTip(), u"Vantorelle. No session running."_qs);
        ASSERT_TRUE(s.item().notifierItem());
        EXPECT_FALSE(s.item().notifierItem()->isRegistered());

        // A panel starts: its watcher takes the app's own item instead.
        QObject watcher;
        // The object is put in place before the name is claimed, so whoever reacts to the name
        // finds something at the path. A bare QObject has no registration method to answer with,
        // so the test checks for the watcher's presence and not for registration.
        QDBusConnection panel = QDBusConnection::connectToBus(bus.address(), u"panel"_qs);
        ASSERT_TRUE(panel.registerObject(u"/StatusNotifierWatcher"_qs, &watcher));
        ASSERT_TRUE(panel.registerService(u"org.kde.StatusNotifierWatcher"_qs));
        EXPECT_TRUE(qmtest::waitUntil([&] { return !s.item().trayIcon(); }));
        EXPECT_TRUE(s.item().notifierItem()->isWatcherPresent());
        // It goes: Qt's tray again, in the XEmbed tray taken as there.
        ASSERT_TRUE(panel.unregisterService(u"org.kde.StatusNotifierWatcher"_qs));
        EXPECT_TRUE(qmtest::waitUntil([&] { return !s.item().notifierItem()->isWatcherPresent(); }));
        EXPECT_TRUE(s.item().trayIcon());
        EXPECT_TRUE(s.item().isInTray());
        // Connections are kept by name for the whole process. This one is closed so that the next
        // test can open "panel" on its own bus.
        QDBusConnection::disconnectFromBus(u"panel"_qs);
    }
}

// Started before any panel (as at login), the item waits for one: it shows
// in a panel whose watcher starts later, and closing the window then hides
// it. When the panel goes, the hidden window comes back, and closing it
// asks to quit as where there never was a tray.
TEST(StatusItem, showsInAPanelThatStartsLaterAndLeavesNoHiddenWindowWhenItGoes)
{
    if (auto missing = qmtest::missingTool({u"dbus-run-session"_qs, u"dbus-daemon"_qs}))
        GTEST_SKIP() << "needs " << missing->toStdString();
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({u"--notifications"_qs}));
    // The tray option is left absent, so whether there is a tray is found out while running and
    // can change during the test.
    Started s(false, std::nullopt, bus.connection());
    QuellmarchAppDelegate& delegate = s.h.app->delegate();
    ShellWindow* window = s.h.app->mainWindow();
    EXPECT_FALSE(s.item().isInTray());
    EXPECT_FALSE(delegate.isTrayAvailable());
    EXPECT_FALSE(s.item().trayIcon());
    // The app's own item is already there though nothing shows it; it waits for a watcher's name
    // to appear on the bus.
    ASSERT_TRUE(s.item().notifierItem());
    // The spy starts after the launch and so counts from the state without a tray: one change when
    // the panel comes, a second when it goes.
    QSignalSpy inTray(&s.item(), &QuellmarchStatusItemController::inTrayChanged);

    QObject watcher;
    QDBusConnection panel = QDBusConnection::connectToBus(bus.address(), u"panel"_qs);
    ASSERT_TRUE(panel.registerObject(u"/StatusNotifierWatcher"_qs, &watcher));
    ASSERT_TRUE(panel.registerService(u"org.kde.StatusNotifierWatcher"_qs));
    // Waits on the delegate, since its view of the tray decides what closing the window does
    // further down.
    ASSERT_TRUE(qmtest::waitUntil([&] { return delegate.isTrayAvailable(); }));
    EXPECT_TRUE(s.item().notifierItem()->isWatcherPresent());
    EXPECT_EQ(inTray.count(), 1);
    // A middle click opens the panel, and a second one leaves it open.
    emit s.item().notifierItem()->secondaryActivateRequested();
    emit s.item().notifierItem()->secondaryActivateRequested();
    EXPECT_TRUE(s.item().isPopoverShown());
    // The panel is closed again so that the checks below concern the main window alone.
    s.item().popover()->close();

    int alerts = 0;
    // The alert is replaced by a counter that answers keepRunning, so no dialog blocks the test
    // and the app goes on after being asked.
    delegate.setQuitAlert([&] {
        ++alerts;
        return QuellmarchAppDelegate::keepRunning;
    });
    s.activate(StudySessionStatus::running, 60, 1500);
    // With a tray, closing hides the window and asks nothing, even though a session is running.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(alerts, 0);

    ASSERT_TRUE(panel.unregisterService(u"org.kde.StatusNotifierWatcher"_qs));
    ASSERT_TRUE(qmtest::waitUntil([&] { return !delegate.isTrayAvailable(); }));
    EXPECT_EQ(inTray.count(), 2);
    // The window must come back by itself: with the tray gone, nothing would be left on screen to
    // open it from.
    EXPECT_TRUE(window->isVisible());
    // The same close now asks, and as the answer is keepRunning, the window stays visible.
    window->close();
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(window->isVisible());
    QDBusConnection::disconnectFromBus(u"panel"_qs);
}

// The menu offers what the panel offers for the session as it is now, and
// each entry runs the engine's operation.
TEST(StatusItem, theMenuCarriesThePanelsSessionActions)
{
    Started s(true);
    // The empty string stands for a separator in the list of labels, so the footer begins with
    // one.
    const QStringList footer {QString(), u"Open Vantorelle"_qs, u"Quit"_qs};
    // Finds an entry by its object name and requires it to be visible, since an entry that does
    // not fit the session would still be found. A failed ASSERT leaves the lambda, not the test.
    // Events are handled afterwards so that the labels read next are up to date.
    const auto trigger = [&](const char* name) {
        QAction* action = s.item().contextMenu()->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        ASSERT_TRUE(action->isVisible()) << name;
        action->trigger();
        QApplication::processEvents();
    };
    EXPECT_EQ(s.item().menuLabels(), QStringList {u"No session running"_qs} + footer);

    s.startThroughTheEngine();
    // The header is the clock, 600 seconds as 10:00, followed by a separator, the session's
    // actions and the footer.
    EXPECT_EQ(s.item().menuLabels(),
        (QStringList {u"10:00"_qs, QString(), u"Pause"_qs, u"Study away from computer"_qs, u"End Session"_qs}
            + footer));
    trigger("statusItem.studyAway");
    ASSERT_TRUE(s.h.manager().isPassiveStudyActive());
    // Studying away changes one entry, which now offers the way back. Pause and End Session stay
    // where they were.
    EXPECT_EQ(s.item().menuLabels(),
        (QStringList {u"10:00"_qs, QString(), u"Pause"_qs, u"Back to Computer Study"_qs, u"End Session"_qs}
            + footer));
    trigger("statusItem.backToComputer");
    EXPECT_FALSE(s.h.manager().isPassiveStudyActive());
    trigger("statusItem.pause");
    ASSERT_EQ(s.h.manager().activeSession()->status(), StudySessionStatus::paused);
    // A paused session offers neither way of switching the study state, just Resume and End
    // Session.
    EXPECT_EQ(s.item().menuLabels(),
        (QStringList {u"10:00"_qs, QString(), u"Resume"_qs, u"End Session"_qs} + footer));
    trigger("statusItem.resume");
    ASSERT_EQ(s.h.manager().activeSession()->status(), StudySessionStatus::running);
    s.advance(1);
    // Position 2 is the first action, after the header and the separator.
    EXPECT_EQ(s.item().menuLabels().at(2), u"Pause"_qs);
    trigger("statusItem.endSession");
    EXPECT_FALSE(s.h.manager().activeSession());
    EXPECT_EQ(s.item().menuLabels(), QStringList {u"No session running"_qs} + footer);
}

// Each state's symbol is named after a file of the icon folder, written at
// every tray size and once in the folder itself, and the name goes out
// beside the pixels.
TEST(StatusItem, theSymbolIsExportedByNameFromTheIconFolder)
{
    if (auto missing = qmtest::missingTool({u"dbus-run-session"_qs, u"dbus-daemon"_qs}))
        GTEST_SKIP() << "needs " << missing->toStdString();
    // Declared before the bus and the apps, so the folder is still there while an item points to
    // it.
    qmtest::TemporaryFolder folder;
    ASSERT_TRUE(ShellIcons::writeStatusIconFolder(folder.path()));
    for (const ShellIcons::StatusIcon& icon : ShellIcons::statusIcons()) {
        // One file lies in the folder itself and one per tray size below hicolor. With size 22,
        // both places of %1 are filled and the path begins hicolor/22x22/status.
        QStringList files {icon.iconName + u".png"_qs};
        for (const int size : ShellIcons::trayIconSizes)
            files << u"hicolor/%1x%1/status/%2.png"_qs.arg(size).arg(icon.iconName);
        for (const QString& file : files) {
            const QImage image(folder.path() + u'/' + file);
            // Stops at an image that did not load, as its size and pixels would mean nothing in
            // the checks below.
            ASSERT_FALSE(image.isNull()) << file.toStdString();
            EXPECT_EQ(image.width(), image.height()) << file.toStdString();
            // Counts pixels that are more than half opaque, so an empty or barely visible picture
            // does not pass. An icon 22 pixels wide needs at least 44 of its 484.
            int drawn = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    drawn += qAlpha(image.pixel(x, y)) > 128;
            EXPECT_GE(drawn, image.width() * 2) << file.toStdString();
        }
    }
    EXPECT_EQ(QImage(folder.path() + u"/quellmarch-status-idle.png"_qs).width(), 22);

    // A symbol used by the item has an icon name, while one outside the set gives an empty string
    // instead of a made-up name.
    EXPECT_EQ(ShellIcons::statusIconName(u"book.closed.fill"_qs), u"quellmarch-status-away"_qs);
    EXPECT_EQ(ShellIcons::statusIconName(u"xmark"_qs), QString());

    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({u"--status-notifier-watcher"_qs}));
    {
        // The block ends this app before the second one starts on the same bus, so the watcher is
        // not dealing with both.
        Started s(false, true, bus.connection(), folder.path());
        platform::StatusNotifierItem* item = s.item().notifierItem();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->iconThemePath(), folder.path());
        EXPECT_EQ(item->iconName(), u"quellmarch-status-idle"_qs);
        // The exported name changes with the symbol: idle, then recording, then paused, while the
        // folder stays the same.
        auto session = s.activate(StudySessionStatus::running, 60, 1500);
        EXPECT_EQ(item->iconName(), u"quellmarch-status-recording"_qs);
        session->setStatusRawValue(u"paused"_qs);
        EXPECT_EQ(item->iconName(), u"quellmarch-status-paused"_qs);
    }
    // Without a folder the symbol goes as pixels alone.
    Started bare(false, true, bus.connection(), QString());
    EXPECT_EQ(bare.item().notifierItem()->iconName(), QString());
    EXPECT_EQ(bare.item().notifierItem()->iconThemePath(), QString());
}

// The item learns of a change in the study state at the engine's tick. After each change the test
// therefore checks the manager, advances the clocks, and then looks at the item.
TEST(StatusItem, followsTheEnginesStudyStateWhileStudyingAwayAndBack)
{
    Started s(true);
    s.startThroughTheEngine();
    EXPECT_EQ(s.item().symbolName(), u"record.circle.fill"_qs);
    EXPECT_EQ(s.item().toolTip(), u"Vantorelle. Recording, 10 minutes."_qs);

    s.h.app->dependencies().sessionControl()->startPassiveStudy(ConfirmedStudyStateSource::sessionControl);
    // The manager is in the new state at once, before any tick.
    ASSERT_EQ(s.h.manager().liveStudyState(), LiveStudyState::passiveStudy);
    // The engine's next tick redraws the item: it has no timer of its own.
    s.advance(1);
    EXPECT_EQ(s.item().symbolName(), u"book.closed.fill"_qs);
    EXPECT_EQ(s.item().toolTip(), u"Vantorelle. Recording, Studying away from computer, 10 minutes."_qs);
    // Away from the machine there is no input: still studying away.
    s.h.idle.setSeconds(300);
    // The idle time of 300 seconds that turns computer study into unconfirmed at the end of this
    // test has no such effect while the student is away by choice.
    s.advance(120);
    EXPECT_EQ(s.item().symbolName(), u"book.closed.fill"_qs);
    EXPECT_EQ(s.item().lastRenderedStatus()->studyState, LiveStudyState::passiveStudy);

    // Input is back before the return to the computer, so the idle time does not make the new
    // state unconfirmed.
    s.h.idle.setSeconds(0);
    s.advance(1);
    s.h.app->dependencies().sessionControl()->returnToComputerStudy();
    ASSERT_EQ(s.h.manager().liveStudyState(), LiveStudyState::computerActivity);
    s.advance(1);
    EXPECT_EQ(s.item().symbolName(), u"record.circle.fill"_qs);
    // The engine has been advanced by 600, 1, 120, 1 and 1 seconds, 723 in all, which is 12 whole
    // minutes. Time spent away counts in it.
    EXPECT_EQ(s.item().toolTip(), u"Vantorelle. Recording, 12 minutes."_qs);

    // Without input and not studying away: unconfirmed, drawn as recording.
    s.h.idle.setSeconds(300);
    s.advance(1);
    ASSERT_EQ(s.h.manager().liveStudyState(), LiveStudyState::unconfirmedNoInput);
    EXPECT_EQ(s.item().lastRenderedStatus()->studyState, LiveStudyState::unconfirmedNoInput);
    // The state differs from computer activity but the symbol does not, so the symbol alone cannot
    // tell the two apart.
    EXPECT_EQ(s.item().symbolName(), u"record.circle.fill"_qs);
}

// Draws each symbol at three sizes on four plain backgrounds from white to black. The same picture
// has to stand out on all of them, so a glyph in a single light or dark tone would fail on a tray
// of that tone.
TEST(StatusItem, everyStatesSymbolIsDrawnAndReadsOnALightAndADarkTray)
{
    // A status made by default stands for having no session.
    const MenuBarStatus idle;
    const MenuBarStatus recording
        = MenuBarStatus::derive(StudySessionStatus::running, 60, LiveStudyState::computerActivity);
    const MenuBarStatus away
        = MenuBarStatus::derive(StudySessionStatus::running, 60, LiveStudyState::passiveStudy);
    const MenuBarStatus paused
        = MenuBarStatus::derive(StudySessionStatus::paused, 60, LiveStudyState::computerActivity);
    const QColor trays[] = {QColor(0xFF, 0xFF, 0xFF), QColor(0xD6, 0xD6, 0xD6), QColor(0x3C, 0x3C, 0x3C),
        QColor(0x00, 0x00, 0x00)};
    for (const MenuBarStatus& status : {idle, recording, away, paused}) {
        const QString symbol = QuellmarchStatusItemController::symbolFor(status);
        for (const int size : {16, 22, 32}) {
            const QPixmap icon = ShellIcons::statusSymbol(symbol).pixmap(size, size);
            for (const QColor& tray : trays) {
                // Pixels that stand out from the tray by at least a third of
                // the range of lightness.
                QImage shown(icon.size(), QImage::Format_RGB32);
                // The format has no transparency, so what is compared below is the icon already
                // blended into the tray's colour, as it would be seen.
                shown.fill(tray);
                QPainter p(&shown);
                p.drawPixmap(0, 0, icon);
                // The painter has to let go of the image before its pixels are read.
                p.end();
                int standingOut = 0;
                for (int y = 0; y < shown.height(); ++y)
                    for (int x = 0; x < shown.width(); ++x)
                        standingOut += std::abs(qGray(shown.pixel(x, y)) - qGray(tray.rgb())) >= 85;
                // 85 is a third of 255. At size 16, at least 32 pixels must differ by that much in
                // grey value. A white pixel on the white tray differs by 0 and does not count.
                EXPECT_GE(standingOut, size * 2)
                    << symbol.toStdString() << " at " << size << " on " << tray.name().toStdString();
            }
        }
    }
}

// Two ways in with different rules: a second toggle closes the panel, while a second call from the
// hot key leaves it open.
TEST(StatusItem, clickingTogglesThePanelAndTheHotKeyOnlyOpensIt)
{
    Started s;
    s.item().togglePopover();
    EXPECT_TRUE(s.item().isPopoverShown());
    s.item().togglePopover();
    EXPECT_FALSE(s.item().isPopoverShown());
    s.h.app->delegate().showStatusPopover();
    s.h.app->delegate().showStatusPopover();
    EXPECT_TRUE(s.item().isPopoverShown());
    auto* menu = s.item().contextMenu();
    // These two entries are there without a session as well.
    EXPECT_TRUE(menu->findChild<QAction*>(u"statusItem.open"_qs));
    EXPECT_TRUE(menu->findChild<QAction*>(u"statusItem.quit"_qs));
}

// A click on the tray's item, which the panel's program draws, reaches the
// app only as the item's activation: the panel it opens shows the keyboard
// as after any click, with no ring, whatever the student did last in the
// app, until a key is pressed there.
TEST(StatusItem, theItemsClickOpensThePanelWithoutTheRingUntilAKey)
{
    if (auto missing = qmtest::missingTool({u"dbus-run-session"_qs, u"dbus-daemon"_qs}))
        GTEST_SKIP() << "needs " << missing->toStdString();
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({u"--status-notifier-watcher"_qs}));
    Started s(false, true, bus.connection());
    platform::StatusNotifierItem* item = s.item().notifierItem();
    ASSERT_TRUE(item);
    s.activate(StudySessionStatus::running, 600, 1500);
    // Waits until the keyboard is on something inside the panel. Activation comes through the
    // window system and may take a few rounds of events, so events are handled in each attempt.
    const auto panelFocus = [&] {
        QWidget* panel = s.item().popover();
        return qmtest::waitUntil([&] {
            QApplication::processEvents();
            return QApplication::focusWidget() && panel->isAncestorOf(QApplication::focusWidget());
        });
    };
    // The keyboard moved in the panel before, and was the last input in
    // the app.
    emit item->activateRequested(QPoint(40, 10));
    ASSERT_TRUE(s.item().isPopoverShown());
    QTest::keyClick(s.item().popover(), Qt::Key_Tab);
    ASSERT_TRUE(panelFocus()) << "Tab did not reach the panel";
    s.item().popover()->close();
    // Makes a key press the last input in the app without moving the focus, as Shift does nothing
    // by itself. If the click were not taken into account, the ring would show on the next
    // opening.
    QTest::keyClick(s.h.app->mainWindow(), Qt::Key_Shift);

    emit item->activateRequested(QPoint(40, 10));
    ASSERT_TRUE(s.item().isPopoverShown());
    ASSERT_TRUE(panelFocus()) << "the panel did not take the keyboard";
    QWidget* opening = QApplication::focusWidget();
    // The focus is in the panel but stays unmarked, because the panel was opened with the pointer.
    EXPECT_FALSE(VTFocusRing::isVisible(opening)) << opening->objectName().toStdString();

    // A single Tab both moves the keyboard on and brings the ring back.
    QTest::keyClick(opening, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, opening);
    EXPECT_TRUE(VTFocusRing::isVisible(next)) << next->objectName().toStdString();
}

// Without a session the panel has the setup form in place of the session card, and no tracking
// badge.
TEST(Panel, withoutASessionOffersTheCompactSetup)
{
    Started s;
    QWidget* panel = s.panel();
    EXPECT_EQ(
        textOf(panel->findChild<QWidget*>(u"panel.header.titles"_qs)), u"Vantorelle\nReady to study"_qs);
    EXPECT_TRUE(panel->findChild<QWidget*>(u"panel.sessionSetup"_qs));
    EXPECT_FALSE(panel->findChild<QWidget*>(u"panel.sessionCard"_qs));
    EXPECT_FALSE(panel->findChild<QWidget*>(u"panel.trackingBadge"_qs));
    // The width is a constant of the view and does not depend on what the panel holds.
    EXPECT_EQ(panel->findChild<QWidget*>(u"menuBarPanel"_qs)->width(), MenuBarPanelView::fixedWidth);
}

TEST(Panel, aRunningTimedSessionShowsWhatRemainsAndAPausedOneWhatElapsed)
{
    Started s;
    auto session = s.activate(StudySessionStatus::running, 600, 1500);
    QWidget* panel = s.panel();
    EXPECT_EQ(
        textOf(panel->findChild<QWidget*>(u"panel.header.titles"_qs)), u"Vantorelle\nSession in progress"_qs);
    EXPECT_TRUE(panel->findChild<QWidget*>(u"panel.trackingBadge"_qs));
    // The session has run for 600 of its 1500 seconds, so there is still time left to show.
    EXPECT_EQ(textOf(panel->findChild<QWidget*>(u"panel.clockLabel"_qs)), u"REMAINING"_qs);
    EXPECT_TRUE(panel->findChild<QWidget*>(u"panel.passiveStudyBar"_qs));
    QTest::mouseClick(panel->findChild<QAbstractButton*>(u"panel.pause"_qs), Qt::LeftButton);
    EXPECT_EQ(s.h.control->calls, QStringList {u"pause"_qs});
    // The card is updated through the event loop, so the paused labels are looked for after the
    // events are handled.
    QApplication::processEvents();
    EXPECT_EQ(textOf(panel->findChild<QWidget*>(u"panel.clockLabel"_qs)), u"ELAPSED"_qs);
    EXPECT_FALSE(panel->findChild<QWidget*>(u"panel.passiveStudyBar"_qs));
    // The buttons are looked up at the moment of each click, since the card can be built again
    // when the status changes and an earlier pointer may be gone.
    QTest::mouseClick(panel->findChild<QAbstractButton*>(u"panel.resume"_qs), Qt::LeftButton);
    QTest::mouseClick(panel->findChild<QAbstractButton*>(u"panel.endSession"_qs), Qt::LeftButton);
    EXPECT_EQ(s.h.control->calls, (QStringList {u"pause"_qs, u"resume"_qs, u"endSession"_qs}));
}

TEST(Panel, theSessionCardShowsTheGoalLineOnlyForAGoal)
{
    Started s;
    auto session = s.activate(StudySessionStatus::running, 600, 1500);
    QWidget* panel = s.panel();
    // Replaced widgets may still hang in the panel until their deferred deletion, which
    // processEvents() does not carry out here. Sending those events keeps findChild() from
    // returning the old titles.
    const auto titles = [&] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return textOf(panel->findChild<QWidget*>(u"panel.sessionTitles"_qs));
    };
    EXPECT_EQ(titles(), u"Linear algebra\nEigenvalues"_qs);
    // A goal of blanks counts as no goal, so no empty second line is left under the subject.
    for (const QString& none : {QString(), u"   "_qs}) {
        session->setGoal(none);
        QApplication::processEvents();
        EXPECT_EQ(titles(), u"Linear algebra"_qs);
    }
    session->setGoal(u"Chapter 4"_qs);
    QApplication::processEvents();
    EXPECT_EQ(titles(), u"Linear algebra\nChapter 4"_qs);
}

// Follows one box through four situations: the first application, another one in front, a website
// and no input. It checks that the box is updated in place each time.
TEST(Panel, theRightNowBoxFollowsTheApplicationAndTheBrowserOfTheRunningEngine)
{
    Started s(true);
    s.startThroughTheEngine();
    QWidget* panel = s.panel();
    // A QPointer turns null when its widget is destroyed, so the later comparisons with it show
    // that the box was kept and not replaced by a new one.
    QPointer<QWidget> box = panel->findChild<QWidget*>(u"panel.rightNow"_qs);
    ASSERT_TRUE(box);
    auto* icon = box->findChild<ActivityIconView*>(u"panel.activityIcon"_qs);
    QPointer<CurrentActivityLabel> label = box->findChild<CurrentActivityLabel*>(u"panel.currentActivity"_qs);
    ASSERT_TRUE(icon && label);
    EXPECT_EQ(icon->iconSize(), 26);
    EXPECT_EQ(icon->source(), ActivitySourceType::application);
    EXPECT_EQ(icon->bundleIdentifier(), u"com.apple.iWork.Pages"_qs);
    EXPECT_EQ(icon->applicationName(), u"Pages"_qs);
    EXPECT_EQ(label->applicationName(), u"Pages"_qs);
    EXPECT_FALSE(label->contextLabel());
    EXPECT_EQ(detailOf(*label), QString());
    // Icon, label, spacer and badge in one row.
    EXPECT_LT(icon->geometry().right(), label->geometry().left());
    QPointer<StatusBadge> badge = box->findChild<StatusBadge*>(u"panel.stateBadge"_qs);
    ASSERT_TRUE(badge);
    EXPECT_LT(label->geometry().right(), badge->geometry().left());

    // Another application in front: the same box follows it.
    s.h.frontmost.activate(u"Google Chrome"_qs, browsertest::chrome);
    // The harness's front application and the manager are changed together, so that they agree
    // when the engine ticks further down.
    SessionManagerTestAccess::activateApplication(s.h.manager(), u"Google Chrome"_qs, browsertest::chrome);
    QApplication::processEvents();
    ASSERT_EQ(s.h.manager().currentApplicationName(), u"Google Chrome"_qs);
    // Followed in place: the panel is not built again for it.
    ASSERT_EQ(panel->findChild<QWidget*>(u"panel.rightNow"_qs), box.data());
    ASSERT_TRUE(label);
    // The icon is held by a plain pointer and looked up again after each change, while the box,
    // label and badge are guarded and must survive.
    icon = box->findChild<ActivityIconView*>(u"panel.activityIcon"_qs);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->source(), ActivitySourceType::application);
    EXPECT_EQ(icon->bundleIdentifier(), browsertest::chrome);
    EXPECT_EQ(icon->applicationName(), u"Google Chrome"_qs);
    EXPECT_EQ(label->applicationName(), u"Google Chrome"_qs);
    // Exactly one icon is left in the box, so the former one does not remain beside or beneath the
    // new one.
    EXPECT_EQ(box->findChildren<ActivityIconView*>().size(), 1);

    // The browser reports a website through the bridge: the coordinator's host.
    const BrowserEventReceiver& receiver = s.h.app->dependencies().browserEventReceiver();
    ASSERT_TRUE(receiver.bridgeToken());
    // The host goes in with a capital letter and is expected back as example.org, so it is
    // compared in lower case from here on.
    const auto event = browsertest::websiteEvent(u"Example.org"_qs, u"tab-7"_qs, s.h.wall.now());
    // The event is put into the bridge's store, with the receiver's token and the active session's
    // id. It shows up in the app after the tick below.
    ASSERT_TRUE(receiver.bridgeStore()
                    .enqueueEvent(event.encoded(), *receiver.bridgeToken(),
                        s.h.manager().activeSession()->id(), s.h.wall.now())
                    .ok());
    s.advance(1);
    ASSERT_EQ(s.h.app->dependencies().browserTracking()->currentHostname(), u"example.org"_qs);
    ASSERT_EQ(panel->findChild<QWidget*>(u"panel.rightNow"_qs), box.data());
    ASSERT_TRUE(label);
    icon = box->findChild<ActivityIconView*>(u"panel.activityIcon"_qs);
    ASSERT_TRUE(icon);
    // The icon now stands for the website, while the label keeps the browser's name and adds the
    // host as its detail line.
    EXPECT_EQ(icon->source(), ActivitySourceType::website);
    EXPECT_EQ(icon->hostname(), u"example.org"_qs);
    EXPECT_EQ(icon->iconSize(), 26);
    EXPECT_EQ(detailOf(*label), u"example.org"_qs);
    EXPECT_EQ(label->applicationName(), u"Google Chrome"_qs);

    // No input for a while: the badge says so, in the same box.
    s.h.idle.setSeconds(300);
    s.advance(1);
    ASSERT_TRUE(s.h.manager().currentIsInactive());
    // The badge found by name must be the one held since the start: its text and tone change, the
    // widget does not.
    ASSERT_EQ(panel->findChild<StatusBadge*>(u"panel.stateBadge"_qs), badge.data());
    EXPECT_EQ(badge->title(), u"Unconfirmed"_qs);
    EXPECT_EQ(badge->tone(), QuellmarchStatusTone::warning);
}

// Uses the real engine, so the buttons change the session itself and the card follows from that
// change.
TEST(Panel, pauseAndResumeOfTheEngineCarryTheirSymbols)
{
    Started s(true);
    s.startThroughTheEngine();
    QWidget* panel = s.panel();
    auto* header = panel->findChild<QWidget*>(u"panel.header"_qs);
    // The accessible name of the header joins the title, the state line and the badge's text, so a
    // screen reader gets them in one go.
    EXPECT_EQ(header->accessibleName(), u"Vantorelle, Session in progress, Tracking"_qs);
    auto* tracking = panel->findChild<StatusBadge*>(u"panel.trackingBadge"_qs);
    ASSERT_TRUE(tracking);
    EXPECT_EQ(tracking->title(), u"Tracking"_qs);
    EXPECT_EQ(tracking->systemImage(), u"record.circle.fill"_qs);
    EXPECT_EQ(tracking->tone(), QuellmarchStatusTone::success);

    // This pointer must not be used after the click, as the card is built again for the paused
    // session. It is set anew once the session has been resumed.
    auto* pause = panel->findChild<VTButton*>(u"panel.pause"_qs);
    ASSERT_TRUE(pause);
    EXPECT_EQ(pause->text(), u"Pause"_qs);
    EXPECT_EQ(pause->systemImage(), u"pause.fill"_qs);
    EXPECT_EQ(pause->kind(), VTButton::Kind::primary);
    QTest::mouseClick(pause, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(s.h.manager().activeSession()->status(), StudySessionStatus::paused);
    auto* resume = panel->findChild<VTButton*>(u"panel.resume"_qs);
    ASSERT_TRUE(resume);
    EXPECT_EQ(resume->text(), u"Resume"_qs);
    EXPECT_EQ(resume->systemImage(), u"play.fill"_qs);
    // Resume takes the place of Pause instead of appearing beside it.
    EXPECT_FALSE(panel->findChild<VTButton*>(u"panel.pause"_qs));
    // The right-now box is built again with the card, icon and label in it.
    auto* box = panel->findChild<QWidget*>(u"panel.rightNow"_qs);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->findChild<ActivityIconView*>(u"panel.activityIcon"_qs));
    EXPECT_TRUE(box->findChild<CurrentActivityLabel*>(u"panel.currentActivity"_qs));

    QTest::mouseClick(resume, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(s.h.manager().activeSession()->status(), StudySessionStatus::running);
    pause = panel->findChild<VTButton*>(u"panel.pause"_qs);
    ASSERT_TRUE(pause);
    EXPECT_EQ(pause->systemImage(), u"pause.fill"_qs);

    // The footer's window symbol is drawn again for the other look.
    auto* open = panel->findChild<QPushButton*>(u"panel.open"_qs);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), u"Open Vantorelle"_qs);
    ASSERT_FALSE(open->icon().isNull());
    // The look belongs to the whole process, so the mode is remembered here and put back at the
    // end. Otherwise later tests would run in the dark look.
    VTAppearance& look = VTAppearance::instance();
    const VTAppearance::Mode mode = look.mode();
    look.setMode(VTAppearance::Mode::light);
    // The pixels are copied now, because the button's icon is replaced when the look changes. The
    // comparison below is then between two pictures.
    const QImage light = open->icon().pixmap(16).toImage();
    look.setMode(VTAppearance::Mode::dark);
    EXPECT_NE(open->icon().pixmap(16).toImage(), light);
    look.setMode(mode);
}

// The footer's buttons show the keyboard with the app's ring, two pixels in
// the accent colour all round, not the style's thin frame.
TEST(Panel, theFootersButtonsShowTheKeyboardWithTheAppsRing)
{
    Started s;
    QWidget* panel = s.panel();
    for (const char* name : {"panel.open", "panel.quit"}) {
        SCOPED_TRACE(name);
        auto* button = panel->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button);
        // Reached from the keyboard.
        QTest::keyClick(panel, Qt::Key_Shift);
        // The Shift press makes the keyboard the last input, and the focus is given with the
        // reason that Tab would give. Both are set up before the ring is expected.
        button->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(button->hasFocus());
        ASSERT_TRUE(VTFocusRing::isVisible(button));
        // The button is painted into a picture of its own, so nothing lying over it on screen can
        // disturb the count.
        const QImage drawn = button->grab().toImage();
        const QColor accent = VTFocusRing::color.resolved();
        int ring = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                // The differences of the three channels are added up, and a sum of up to 30 still
                // counts as the accent, which lets in slightly blended pixels.
                const QColor c = drawn.pixelColor(x, y);
                if (std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green())
                        + std::abs(c.blue() - accent.blue())
                    <= 30)
                    ++ring;
            }
        }
        // The limit lies between a frame one pixel thick and one of two. For a button of 100 by 30
        // the perimeter is 260 and the limit 390; a thin frame has 256 pixels, a double one 504.
        const int perimeter = 2 * (drawn.width() + drawn.height());
        EXPECT_GE(ring, perimeter * 3 / 2) << ring << " of a perimeter of " << perimeter;
    }
}

// Tab goes round every control of the panel, its footer's buttons too, and
// comes back to where it started: with the setup when no session runs, and
// with the session card when one does.
TEST(Panel, tabReachesTheFootersButtonsWithAndWithoutASession)
{
    // Each round has an app of its own, so nothing carries over from the setup form to the session
    // card.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "a session running" : "no session");
        Started s;
        if (running)
            s.activate(StudySessionStatus::running, 600, 1500);
        QWidget* panel = s.panel();
        ASSERT_TRUE(panel);
        // The panel has to be the active window, or the keyboard focus asked about below would not
        // be in it.
        ASSERT_TRUE(qmtest::activate(panel));
        QApplication::processEvents();
        // A template saved while the panel shows: the setup builds its row
        // of templates again, Manage in it.
        EXPECT_FALSE(s.h.app->dependencies().templateStore().create(u"Lab report"_qs, u"Chemistry"_qs, 1800,
            SessionTimingMode::timer, u"Write up"_qs, std::nullopt, true, false));
        QApplication::processEvents();
        auto* view = panel->findChild<QWidget*>(u"menuBarPanel"_qs);
        ASSERT_TRUE(view);
        // The walk starts in the panel's first part: the setup's field, or
        // the card's Pause.
        if (running)
            view->findChild<QWidget*>(u"panel.pause"_qs)->setFocus(Qt::TabFocusReason);
        // Without any focus the widget is null and the check fails here, before the walk starts
        // from an unknown place.
        ASSERT_TRUE(view->isAncestorOf(QApplication::focusWidget()));
        const qmtest::KeyboardWalk walk = qmtest::walkTabStops(panel, {.scope = view, .looks = false});
        // The walk must come round to its start and leave no control of the panel out. The report
        // names the stops when it does not.
        EXPECT_TRUE(walk.closedLoop && walk.unreachedControls.isEmpty()) << walk.report().toStdString();
        QStringList names;
        for (const qmtest::TabStop& stop : walk.stops)
            names << (stop.widget ? stop.widget->objectName() : QString());
        // Down the panel as it is laid out, the footer last: from the
        // first control round to it again.
        const QStringList expected = running
            ? QStringList {u"passiveStudyButton"_qs, u"panel.pause"_qs, u"panel.endSession"_qs,
                u"panel.open"_qs, u"panel.quit"_qs}
            : QStringList {u"subjectField"_qs, u"goalField"_qs, u"timingModeControl"_qs,
                u"durationControl"_qs, u"templateChip"_qs, u"manageTemplatesChip"_qs, u"panel.open"_qs,
                u"panel.quit"_qs};
        // The walk starts wherever the focus was, so the names are turned round to begin with the
        // first expected one. Started at Pause, the list ends with passiveStudyButton; that is
        // found at position 4 and moved to the front.
        const qsizetype first = names.indexOf(expected.first());
        ASSERT_GE(first, 0) << walk.report().toStdString();
        EXPECT_EQ(names.mid(first) + names.mid(0, first), expected) << walk.report().toStdString();
    }
}

// A form filled from the remembered settings needs nothing typed. Wherever
// it shows with no control holding the keyboard (the main window at its
// opening or after a click on its page, the tray's panel opened by a click
// on the item or by the hot key), Start Session takes it: Return or keypad
// Enter starts the session, and the ring shows where it acts unless a click
// on the item opened the panel. A remembered subject of blanks cannot start:
// the keyboard waits in Subject, and Return starts nothing.
TEST(Panel, theFormFilledFromRememberedSettingsStartsOnReturnWhereverItShows)
{
    enum class Place { window, windowAfterAClick, panelByAClick, panelByTheHotKey };
    // A case pairs a place and a remembered subject with the key to press. What should happen is
    // worked out in the loop from the subject and the place.
    struct Case
    {
        const char* name;
        Place place;
        QByteArray subject;
        Qt::Key key;
    };
    const Case cases[] = {
        {"the window at its opening, Return", Place::window, "Optics", Qt::Key_Return},
        {"the window at its opening, keypad Enter", Place::window, "Optics", Qt::Key_Enter},
        {"the window after a click on its page", Place::windowAfterAClick, "Optics", Qt::Key_Return},
        {"the panel by a click, Return", Place::panelByAClick, "Optics", Qt::Key_Return},
        {"the panel by a click, keypad Enter", Place::panelByAClick, "Optics", Qt::Key_Enter},
        {"the panel by the hot key", Place::panelByTheHotKey, "Optics", Qt::Key_Return},
        {"the window, a subject of blanks", Place::window, "   ", Qt::Key_Return},
        {"the panel by the hot key, a subject of blanks", Place::panelByTheHotKey, "   ", Qt::Key_Return},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has an app of its own with the real engine, as the test ends by looking for a
        // session that was really started.
        ShellHarness h;
        h.useEngine = true;
        // The settings are written before the launch, so they are there when the app first reads
        // them. The subject goes into the JSON as it is and must not hold quotes or backslashes.
        h.writeUserDefaults(R"({"onboarding.completedVersion":1,"session.rememberSubject":true,)"
                            R"("session.defaultSubject":")"
            + c.subject + R"("})");
        h.launch();
        h.manager().setOnboardingPresented(false);
        h.app->start();
        QApplication::processEvents();
        QuellmarchStatusItemController& item = *h.app->delegate().statusItemController();
        QWidget* window = nullptr;
        switch (c.place) {
        case Place::window:
        // Both window cases are prepared alike. The click on the page comes later, once the form
        // has been found and its place is known.
        case Place::windowAfterAClick:
            window = h.app->mainWindow();
            ASSERT_TRUE(qmtest::activate(window));
            break;
        case Place::panelByAClick:
            // What the item's activation tells the app.
            VTFocusRing::pointerUsedElsewhere();
            item.togglePopover(QPoint(40, 10));
            window = item.popover();
            break;
        case Place::panelByTheHotKey:
            // Tells the ring that a key was used outside the app's windows, the counterpart of the
            // call for the click above, before the panel is opened.
            VTFocusRing::keyUsedElsewhere();
            h.app->delegate().showStatusPopover();
            window = item.popover();
            break;
        }
        ASSERT_TRUE(window && window->isVisible());
        QApplication::processEvents();
        auto* form = window->findChild<SessionSetupView*>();
        ASSERT_TRUE(form && form->isVisible());
        ASSERT_EQ(form->state().subject, QString::fromLatin1(c.subject)) << "not filled from the settings";
        if (c.place == Place::windowAfterAClick) {
            // On the page beside the form, where no control is.
            QWidget* page = form->parentWidget();
            // Clicks 4 pixels in from the right edge and 4 down from the top of the form's parent,
            // which has to be free of controls for the case to mean anything.
            QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(page->width() - 4, 4));
            QApplication::processEvents();
        }
        auto* start = form->findChild<QWidget*>(u"startButton"_qs);
        auto* subject = form->findChild<QLineEdit*>(u"subjectField"_qs);
        ASSERT_TRUE(start && subject);
        // Start is enabled when something is left of the subject after trimming: "Optics" can
        // start, three blanks cannot.
        const bool startable = start->isEnabled();
        ASSERT_EQ(startable, !c.subject.trimmed().isEmpty());
        // Asks the window for its focus widget instead of the application, so the answer does not
        // depend on which window is active.
        EXPECT_EQ(window->focusWidget(), startable ? start : static_cast<QWidget*>(subject))
            << "the keyboard is on "
            << (window->focusWidget() ? window->focusWidget()->objectName().toStdString() : "nothing");
        if (startable && c.place != Place::windowAfterAClick) {
            // The ring is expected on Start at the window's opening and for the hot key, and must
            // be absent when a click opened the panel. After a click on the page it is left
            // unchecked.
            EXPECT_EQ(VTFocusRing::isVisible(start), c.place != Place::panelByAClick)
                << "the ring where Return acts";
        }

        // The key as the window system brings it: to whatever holds the
        // window's keyboard.
        QTest::keyClick(
            window->windowHandle(), c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QApplication::processEvents();
        const auto& active = h.manager().activeSession();
        // Return starts a session exactly in the cases where Start is enabled; with a subject of
        // blanks there must still be none.
        EXPECT_EQ(active != nullptr, startable);
        if (active && startable) {
            EXPECT_EQ(active->subject(), u"Optics"_qs);
        }
    }
}

// Opening from the panel also settles how the app presents itself, so a late run of the policy for
// the first window cannot hide the window again.
TEST(Panel, openVantorelleShowsTheWindowForGood)
{
    Started s;
    s.h.app->mainWindow()->hide();
    // These two are static and outlive a single app. They are set to the state of an app that
    // started hidden and has not settled its first window yet.
    QuellmarchAppDelegate::initialWindowPolicyApplied = false;
    QuellmarchAppDelegate::activationPolicy = QuellmarchAppDelegate::ActivationPolicy::accessory;
    QWidget* panel = s.panel();
    QTest::mouseClick(panel->findChild<QAbstractButton*>(u"panel.open"_qs), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(s.h.app->mainWindow()->isVisible());
    EXPECT_TRUE(QuellmarchAppDelegate::initialWindowPolicyApplied);
    EXPECT_EQ(QuellmarchAppDelegate::activationPolicy, QuellmarchAppDelegate::ActivationPolicy::regular);
    // The policy is already marked as applied, so this call must leave the window as it is.
    QuellmarchAppDelegate::applyInitialWindowPolicy(true);
    QApplication::processEvents();
    EXPECT_TRUE(s.h.app->mainWindow()->isVisible());
}

// Checks the values behind the card without an app or a panel: a session from the store and a few
// flags are enough.
TEST(PanelValues, badgeRemainingAndIconSource)
{
    qmtest::StoreFixture store;
    qmtest::SessionSpec spec;
    spec.start = mondayMorning();
    spec.length = 1500;
    spec.status = StudySessionStatus::running;
    auto session = qmtest::addSession(store.context(), spec);
    // 1800 seconds have passed of the planned 1500. What remains stops at 0 and does not become
    // minus 300.
    session->setTimerDuration(1800);
    auto v = ActiveMenuSessionValues::make(*session, ActivityClassification::ignored, false, true, true);
    EXPECT_EQ(v.remaining, 0.0);
    EXPECT_EQ(v.clockLabel, u"REMAINING"_qs);
    EXPECT_EQ(v.badgeText, u"Ignored"_qs);
    EXPECT_EQ(v.badgeTone, QuellmarchStatusTone::neutral);
    // Both source flags are set here and the PDF wins. In the next case the last flag is off and
    // the source becomes the website.
    EXPECT_EQ(v.iconSource, bridge::ActivitySourceType::localPDF);
    // Missing input outweighs the classification: the activity counts as focused, yet the badge
    // reads Unconfirmed.
    v = ActiveMenuSessionValues::make(*session, ActivityClassification::focused, true, true, false);
    EXPECT_EQ(v.badgeText, u"Unconfirmed"_qs);
    EXPECT_EQ(v.badgeTone, QuellmarchStatusTone::warning);
    EXPECT_EQ(v.iconSource, bridge::ActivitySourceType::website);
    // An open-ended session has no planned end, so there is no remaining time and the clock shows
    // what has elapsed, although the session is running.
    session->setTimingModeStorage(toRawValue(SessionTimingMode::openEnded));
    v = ActiveMenuSessionValues::make(*session, ActivityClassification::distracting, false, false, false);
    EXPECT_FALSE(v.remaining);
    EXPECT_EQ(v.clockLabel, u"ELAPSED"_qs);
    EXPECT_EQ(v.badgeText, u"Distracted"_qs);
}

TEST(StartHidden, withATrayTheWindowStaysHiddenUntilReopened)
{
    // The harness is used directly, because the setting has to be written after launch() has made
    // the defaults available and before start() reads it.
    ShellHarness h;
    QuellmarchAppOptions options;
    options.trayAvailable = true;
    h.launch(options);
    h.app->dependencies().userDefaults().setBool(u"general.startHidden"_qs, true);
    h.manager().setOnboardingPresented(false);
    h.app->start();
    EXPECT_FALSE(h.app->mainWindow()->isVisible());
    // While the window is hidden the app takes the accessory policy, and reopening turns it into a
    // regular one.
    EXPECT_EQ(QuellmarchAppDelegate::activationPolicy, QuellmarchAppDelegate::ActivationPolicy::accessory);
    // The return value says that the reopening was dealt with. The window is checked after the
    // events have been handled.
    EXPECT_TRUE(h.app->delegate().handleReopen());
    QApplication::processEvents();
    EXPECT_TRUE(h.app->mainWindow()->isVisible());
    EXPECT_EQ(QuellmarchAppDelegate::activationPolicy, QuellmarchAppDelegate::ActivationPolicy::regular);
}

// The same setting as in the test before, but without a tray, where a hidden window would leave
// nothing on screen to reach the app by.
TEST(StartHidden, withoutATrayTheSettingIsIgnoredAndClosingTheWindowAsksToQuit)
{
    ShellHarness h;
    h.launch();
    h.app->dependencies().userDefaults().setBool(u"general.startHidden"_qs, true);
    h.manager().setOnboardingPresented(false);
    h.app->start();
    EXPECT_TRUE(h.app->mainWindow()->isVisible());
    qmtest::SessionSpec spec;
    spec.start = h.wall.now();
    spec.status = StudySessionStatus::running;
    // A running session is made active, so closing the window now concerns work in progress.
    SessionManagerTestAccess::setActiveSession(
        h.manager(), qmtest::addSession(*h.app->dependencies().modelContext(), spec));
    int alerts = 0;
    // The alert is replaced by a counter, so no dialog waits for an answer. keepRunning turns the
    // quitting down.
    h.app->delegate().setQuitAlert([&] {
        ++alerts;
        return QuellmarchAppDelegate::keepRunning;
    });
    h.app->mainWindow()->close();
    // Asked once, and because the answer was to keep running, the window is still visible
    // afterwards.
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(h.app->mainWindow()->isVisible());
}
