// The composed app on a real display (its own Xvfb with openbox), driven by
// keys as a person presses them: no single key right after a delete question
// opens deletes anything, deleted sessions come back by keyboard through the
// banner's Undo, History's rows, every settings pane and the template
// library are reached and shown by Tab, and the menus, History's search and
// the settings window answer the desktop's usual keys, whose Navigate keys
// leave a sheet the student typed in open.
#include "app/browser/NativeHostRegistrationChecker.h"
#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/VTAlert.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/panels/FileChooser.h"
#include "app/design/rows/VTNavigationRow.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/diagnostics/view/BrowserDiagnosticsView.h"
#include "app/engine/passivestudy/NoInputClassificationPrompt.h"
#include "app/engine/passivestudy/SessionStudyStateEditor.h"
#include "app/engine/recovery/ActiveSessionRecoverySummary.h"
#include "app/insights/WeeklyAnalyticsViewModel.h"
#include "app/platform/system/ApplicationBundle.h"
#include "app/preferences/PreferencesStore.h"
#include "app/review/view/HistorySessionList.h"
#include "app/review/view/HistorySessionRow.h"
#include "app/review/view/HistoryView.h"
#include "app/review/view/RawLogTable.h"
#include "app/review/view/ReplayView.h"
#include "app/session/view/NoInputClassificationPromptView.h"
#include "app/session/view/NoInputPeriodEditor.h"
#include "app/session/view/NoInputPeriodsSection.h"
#include "app/session/view/SessionSetupView.h"
#include "app/settings/SettingsSectionsState.h"
#include "app/settings/view/BrowsersSettingsPane.h"
#include "app/settings/view/QuellmarchSettingsView.h"
#include "app/shell/InsightsDestinationView.h"
#include "app/shell/LiveSessionList.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/ShellBanners.h"
#include "app/shell/VantorelleSidebar.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/templates/view/SessionTemplateLibraryView.h"
#include "app/today/view/RecentSessionsSection.h"
#include "app/today/view/TodayView.h"
#include "tests/shell/ShellHarness.h"
#include "tests/support/keyboard/KeyboardWalk.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using namespace shelltest;
using qmtest::pressKey;

namespace {

// The app over a real engine and store, started with `sessions` stored
// sessions (the first of them today, the others a day apart before it), on
// this display with the main window in front; its save and open panels are
// `chooser`'s where one is given.
class KeyboardApp
{
public:
    explicit KeyboardApp(int sessions = 3, FileChooser* chooser = nullptr)
    {
        h.useEngine = true;
        h.writeUserDefaults(R"({"onboarding.completedVersion":1})");
        {
            auto store = h.openStore();
            for (int i = 0; i < sessions; ++i) {
                qmtest::SessionSpec spec;
                spec.start = h.wall.now().addingSeconds(-3600.0 - 86400.0 * i);
                spec.length = 1800;
                spec.subject = i == 1 ? QStringLiteral("تاريخ الفلسفة الإسلامية في العصور الوسطى")
                                      : QStringLiteral("Organic chemistry %1").arg(i + 1);
                spec.goal = QStringLiteral("Chapter %1").arg(i + 4);
                auto session = qmtest::addSession(*store, spec);
                qmtest::addSegment(session, {.from = 0, .to = 1800});
            }
            EXPECT_TRUE(store->save());
        }
        QuellmarchAppOptions options;
        options.fileChooser = chooser;
        h.launch(options);
        h.manager().setOnboardingPresented(false);
        EXPECT_FALSE(h.app->dependencies().templateStore().create(QStringLiteral("Lab report"),
            QStringLiteral("Chemistry"), 1800, SessionTimingMode::timer, QStringLiteral("Write up"),
            std::nullopt, true, false));
        h.app->start();
        EXPECT_TRUE(qmtest::activate(h.app->mainWindow()));
    }

    MainWindowView& view() { return *h.app->mainWindowView(); }

    template<typename Page> Page* show(SidebarDestination destination)
    {
        view().navigate(destination);
        QCoreApplication::processEvents();
        return qobject_cast<Page*>(view().destinationView());
    }

    int storedSessions()
    {
        return int(
            h.openStore()->fetchSessions().value_or(std::vector<std::shared_ptr<StudySession>> {}).size());
    }

    QuellmarchSettingsView* openSettings(QuellmarchSettingsCategory category)
    {
        h.app->openSettings();
        auto* settings = h.app->settingsWindow()->findChild<QuellmarchSettingsView*>();
        if (!settings || !qmtest::activate(h.app->settingsWindow()))
            return nullptr;
        settings->setCategory(category);
        QCoreApplication::processEvents();
        return settings;
    }

    // Closes the settings window and answers every dialog still open with
    // its cancel.
    void closeSettingsAndDialogs()
    {
        if (h.app->settingsWindow() && h.app->settingsWindow()->isVisible())
            h.app->settingsWindow()->close();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                dialog->reject();
        }
    }

    ShellHarness h;
};

// The alert of this name once it is shown and has the keyboard.
VTAlert* activeAlert(const QString& objectName)
{
    VTAlert* found = nullptr;
    qmtest::waitUntil([&] {
        found = qobject_cast<VTAlert*>(QApplication::activeWindow());
        return found && found->objectName() == objectName;
    });
    return found && found->objectName() == objectName ? found : nullptr;
}

bool closed(const QPointer<VTAlert>& alert)
{
    return qmtest::waitUntil([&] { return !alert || !alert->isVisible(); });
}

template<typename T = QWidget> T* find(const QObject* root, const QString& name)
{
    return root ? root->findChild<T*>(name) : nullptr;
}

// Moves the pointer to `at` on the screen and clicks `button` there, as a
// person does.
void clickOnScreen(const QPoint& at, int button = 1)
{
    QProcess::execute(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
            QStringLiteral("click"), QString::number(button)});
}

} // namespace

// ---- the keyboard's place in the window ------------------------------------------------

// F10 or Alt and a title's letter, then one Escape: the menu closes and the
// keyboard is back on the control it was on, with its ring, and Tab goes on
// from there (Qt would leave the bar holding it until a second Escape).
TEST(MenuKeys, oneEscapeClosesTheMenuAndGivesTheKeyboardBackWithItsRing)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    QMenuBar* bar = app.h.app->mainWindow()->menuBar();
    auto* history = app.show<HistoryView>(SidebarDestination::history);
    ASSERT_TRUE(history);
    QWidget* sort = find(history, QStringLiteral("history.sortMenuButton"));
    ASSERT_TRUE(sort);
    const std::tuple<const char*, Qt::Key, Qt::KeyboardModifiers, QWidget*> cases[] {
        {"F10 on the page", Qt::Key_F10, Qt::NoModifier, sort},
        {"Alt+N on the page", Qt::Key_N, Qt::AltModifier, sort},
        {"Alt+H in the sidebar", Qt::Key_H, Qt::AltModifier,
            app.view().sidebar()->row(SidebarDestination::insights)},
        {"F10 in the search field", Qt::Key_F10, Qt::NoModifier,
            find(history, QStringLiteral("history.search"))},
    };
    for (const auto& [name, key, modifiers, origin] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(origin);
        origin->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(qmtest::waitUntil([origin = origin] { return origin->hasFocus(); }));
        pressKey(key, modifiers);
        ASSERT_TRUE(qmtest::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(qmtest::waitUntil([] { return !QApplication::activePopupWidget(); }));
        EXPECT_EQ(QApplication::focusWidget(), origin)
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        EXPECT_FALSE(bar->hasFocus());
        EXPECT_TRUE(VTFocusRing::isVisible(origin));
        EXPECT_EQ(bar->activeAction(), nullptr);
        // Tab answers at once.
        pressKey(Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        EXPECT_NE(next, origin);
        EXPECT_NE(next, bar);
        EXPECT_TRUE(next && next->window() == app.h.app->mainWindow());
        EXPECT_TRUE(VTFocusRing::isVisible(next)) << qmtest::describeWidget(next).toStdString();
    }
}

// The sidebar's keyboard place follows the page shown, by Ctrl+1 to Ctrl+5
// and by a row's action: the row of the page shown takes the keyboard, with
// its ring, from the sidebar, from the page that goes, or from nowhere; Space
// there keeps the page. (Today puts it in Subject, as it does when it opens.)
TEST(SidebarKeys, theRowOfThePageShownTakesTheKeyboard)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    VantorelleSidebar* sidebar = app.view().sidebar();
    const auto rowName = [](SidebarDestination d) { return QStringLiteral("sidebar.") + toRawValue(d); };
    // Nowhere yet: the window as it opened.
    app.view().setFocus(Qt::OtherFocusReason);
    const std::tuple<const char*, Qt::Key, SidebarDestination, QString> keys[] {
        {"Ctrl+3 from nowhere", Qt::Key_3, SidebarDestination::history, rowName(SidebarDestination::history)},
        {"Ctrl+4 from History's row", Qt::Key_4, SidebarDestination::insights,
            rowName(SidebarDestination::insights)},
        {"Ctrl+5 from Insights' row", Qt::Key_5, SidebarDestination::settings,
            rowName(SidebarDestination::settings)},
        {"Ctrl+2 from Settings' row", Qt::Key_2, SidebarDestination::replay,
            rowName(SidebarDestination::history)},
        {"Ctrl+1 from History's row", Qt::Key_1, SidebarDestination::today, QStringLiteral("subjectField")},
        {"Ctrl+3 from Today's Subject", Qt::Key_3, SidebarDestination::history,
            rowName(SidebarDestination::history)},
        {"Ctrl+1 from History's row again", Qt::Key_1, SidebarDestination::today,
            QStringLiteral("subjectField")},
    };
    for (const auto& [name, key, shown, expected] : keys) {
        SCOPED_TRACE(name);
        pressKey(key, Qt::ControlModifier);
        EXPECT_EQ(app.view().destination(), shown);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        EXPECT_EQ(focus->objectName(), expected) << qmtest::describeWidget(focus).toStdString();
        EXPECT_TRUE(VTFocusRing::isVisible(focus)) << qmtest::describeWidget(focus).toStdString();
        // Space on a row keeps the page (History's shows History).
        if (expected.startsWith(QStringLiteral("sidebar."))) {
            pressKey(Qt::Key_Space);
            EXPECT_EQ(app.view().destination(),
                shown == SidebarDestination::replay ? SidebarDestination::history : shown);
            EXPECT_EQ(QApplication::focusWidget(), focus);
        }
    }

    // From a control of the page, which goes with it.
    for (const auto& [name, key, shown] :
        {std::tuple {"Ctrl+4 from History's page", Qt::Key_4, SidebarDestination::insights},
            std::tuple {"Ctrl+5 from Insights' page", Qt::Key_5, SidebarDestination::settings},
            std::tuple {"Ctrl+3 from Settings' page", Qt::Key_3, SidebarDestination::history}}) {
        SCOPED_TRACE(name);
        QWidget* page = app.view().destinationView();
        ASSERT_TRUE(page);
        // Into the page by Tab, past the sidebar's rows.
        for (int i = 0; i < 8 && !page->isAncestorOf(QApplication::focusWidget()); ++i)
            pressKey(Qt::Key_Tab);
        ASSERT_TRUE(page->isAncestorOf(QApplication::focusWidget()));
        pressKey(key, Qt::ControlModifier);
        EXPECT_EQ(app.view().destination(), shown);
        EXPECT_EQ(QApplication::focusWidget(), sidebar->row(shown))
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(VTFocusRing::isVisible(sidebar->row(shown)));
    }

    // A row's action: Return on History's list opens the review, shown
    // under History's row.
    auto* history = qobject_cast<HistoryView*>(app.view().destinationView());
    ASSERT_TRUE(history);
    history->list()->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Return);
    ASSERT_EQ(app.view().destination(), SidebarDestination::replay);
    QWidget* row = sidebar->row(SidebarDestination::history);
    EXPECT_EQ(QApplication::focusWidget(), row)
        << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(VTFocusRing::isVisible(row));
}

namespace {

// The settings' sidebar rows above the chosen category's: Tab comes into
// the sidebar on the chosen row and goes on down, so Tab round the window
// passes them by; Shift+Tab (and Up) from the chosen row reaches them.
std::function<bool(const QWidget*)> rowsAboveTheChosenOne(const QuellmarchSettingsView* settings)
{
    return [settings](const QWidget* widget) {
        for (const QuellmarchSettingsCategory category : allCases<QuellmarchSettingsCategory>()) {
            if (category == settings->category())
                return false;
            if (widget == settings->sidebarRow(category))
                return true;
        }
        return false;
    };
}

} // namespace

// Every settings pane's Tab order is the screen's, top to bottom: the
// Tracking pane with its two disclosures open (the browsers' diagnostics
// among them) in the settings window, and each pane in the main window's
// Settings page. (The walk over every pane of the settings window, below,
// checks their order as it goes.)
TEST(SettingsKeys, thePanesAreWalkedTopToBottom)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    const auto openDisclosures = [](QuellmarchSettingsView* settings) {
        for (const char* name : {"settings.browsers.advanced", "settings.trackingAdvanced"}) {
            if (auto* disclosure = find<VTDisclosure>(settings, QString::fromLatin1(name)))
                disclosure->setExpanded(true);
        }
        // The diagnostics list the browser once they have read it.
        if (BrowsersSettingsPane* pane = settings->browsersPane()) {
            EXPECT_TRUE(qmtest::waitUntil([&] {
                return pane->diagnosticsView()
                    && pane->diagnosticsView()->findChild<QWidget*>(
                        QStringLiteral("browserRow:googleChrome"));
            }));
        }
        QCoreApplication::processEvents();
    };
    {
        SCOPED_TRACE("Tracking in the settings window");
        QuellmarchSettingsView* settings = app.openSettings(QuellmarchSettingsCategory::tracking);
        ASSERT_TRUE(settings);
        openDisclosures(settings);
        settings->sidebarRow(QuellmarchSettingsCategory::tracking)->setFocus(Qt::TabFocusReason);
        const qmtest::KeyboardWalk walk = qmtest::walkTabStops(
            app.h.app->settingsWindow(), {.scope = settings, .exempt = rowsAboveTheChosenOne(settings)});
        EXPECT_TRUE(walk.passed()) << walk.report().toStdString();
        app.h.app->settingsWindow()->close();
    }
    ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
    app.view().navigate(SidebarDestination::settings);
    QWidget* page = app.view().destinationView();
    auto* settings = qobject_cast<QuellmarchSettingsView*>(page);
    if (!settings && page)
        settings = page->findChild<QuellmarchSettingsView*>();
    ASSERT_TRUE(settings);
    for (const QuellmarchSettingsCategory category : allCases<QuellmarchSettingsCategory>()) {
        SCOPED_TRACE(toRawValue(category).toStdString() + " in the main window");
        settings->setCategory(category);
        openDisclosures(settings);
        settings->sidebarRow(category)->setFocus(Qt::TabFocusReason);
        const qmtest::KeyboardWalk walk = qmtest::walkTabStops(app.h.app->mainWindow(),
            {.scope = settings,
                .exempt = rowsAboveTheChosenOne(settings),
                .maximumStops = 400,
                .looks = false});
        EXPECT_TRUE(walk.passed()) << walk.report().toStdString();
    }
}

// Pause and Resume by keyboard on the live card: the keyboard stays on the
// Pause/Resume button, with its ring, as it changes, both ways; a part the
// pause hides (Study away from computer) hands it to that button rather
// than to End Session, which ends at once; and Space on another button is
// that button's, not a pause.
TEST(LiveCardKeys, pauseAndResumeKeepTheKeyboardOnTheirButton)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    SessionManager& manager = app.h.manager();
    ASSERT_TRUE(
        manager.startSession(StartSessionRequest {.subject = QStringLiteral("Optics"), .duration = 1500}))
        << manager.lastError().value_or(QString()).toStdString();
    auto* today = app.show<TodayView>(SidebarDestination::today);
    ASSERT_TRUE(today);
    QWidget* primary = nullptr;
    QWidget* away = nullptr;
    ASSERT_TRUE(qmtest::waitUntil([&] {
        primary = find(today, QStringLiteral("today.liveCard.primary"));
        away = find(today, QStringLiteral("passiveStudyButton"));
        return primary && primary->isVisible() && away && away->isVisible();
    }));
    const auto status = [&] { return manager.activeSession()->status(); };
    const auto keyboardOnPrimary = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus == primary && VTFocusRing::isVisible(focus);
    };
    struct Press
    {
        const char* name;
        QWidget* from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        StudySessionStatus after;
    };
    const Press presses[] {
        {"Space on Pause", primary, Qt::Key_Space, Qt::NoModifier, StudySessionStatus::paused},
        {"Space on Resume", nullptr, Qt::Key_Space, Qt::NoModifier, StudySessionStatus::running},
        {"Ctrl+. on Study away", away, Qt::Key_Period, Qt::ControlModifier, StudySessionStatus::paused},
        {"Ctrl+. on Resume", nullptr, Qt::Key_Period, Qt::ControlModifier, StudySessionStatus::running},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.name);
        if (press.from) {
            // Reached by Tab, as a person reaches it.
            for (int i = 0; i < 12 && QApplication::focusWidget() != press.from; ++i)
                pressKey(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), press.from);
        }
        pressKey(press.key, press.modifiers);
        ASSERT_TRUE(manager.activeSession()) << "the session ended";
        EXPECT_TRUE(qmtest::waitUntil([&] { return status() == press.after; }));
        EXPECT_TRUE(qmtest::waitUntil(keyboardOnPrimary))
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
    }

    // Space on Study away from computer is that button's own.
    for (int i = 0; i < 12 && QApplication::focusWidget() != away; ++i)
        pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), away);
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(manager.activeSession()) << "the session ended";
    EXPECT_EQ(status(), StudySessionStatus::running);
}

// A no-input period relabelled with the pointer: Ctrl+Z undoes it while the
// banner shows, wherever the keyboard is in the window.
TEST(NoInputUndoKeys, ctrlZUndoesARelabellingMadeWithThePointerWhereverTheKeyboardIs)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    ModelContext& context = *app.h.app->dependencies().modelContext();
    qmtest::SessionSpec spec;
    spec.start = app.h.wall.now().addingSeconds(-7200);
    spec.length = 1800;
    spec.subject = QStringLiteral("Cell biology");
    auto session = qmtest::addSession(context, spec);
    qmtest::addSegment(session, {.from = 0, .to = 600});
    qmtest::addSegment(session, {.from = 600, .to = 1200, .inactive = true});
    qmtest::addSegment(session, {.from = 1200, .to = 1800});
    ASSERT_TRUE(context.save());
    SessionManager& manager = app.h.manager();
    const auto labelOfThePeriod = [&] {
        const auto periods = SessionStudyStateEditor::noInputPeriods(*manager.session(session->id()));
        return periods.empty() ? std::optional<ConfirmedStudyState>(ConfirmedStudyState::passiveStudy)
                               : periods.front().confirmedState;
    };
    ASSERT_EQ(labelOfThePeriod(), std::nullopt);

    const std::pair<const char*, std::function<QWidget*(ReplayView*)>> places[] {
        {"the sidebar", [&](ReplayView*) { return app.view().sidebar()->row(SidebarDestination::history); }},
        {"the review's actions",
            [](ReplayView* review) -> QWidget* {
                for (auto* actions : review->findChildren<QWidget*>(QStringLiteral("review.actions"))) {
                    if (actions->isVisible())
                        return actions;
                }
                return nullptr;
            }},
        {"nowhere", [&](ReplayView*) { return static_cast<QWidget*>(&app.view()); }},
    };
    // The section a person sees: the review builds its sections anew when
    // a relabelling changes its figures, and the old ones linger hidden
    // until they are deleted.
    const auto shownSection = [](ReplayView* review) -> NoInputPeriodsSection* {
        for (auto* section : review->findChildren<NoInputPeriodsSection*>()) {
            if (section->isVisible())
                return section;
        }
        return nullptr;
    };
    for (const auto& [name, place] : places) {
        SCOPED_TRACE(name);
        app.view().openReplay(manager.session(session->id()));
        QCoreApplication::processEvents();
        auto* review = qobject_cast<ReplayView*>(app.view().destinationView());
        ASSERT_TRUE(review);
        NoInputPeriodsSection* section = nullptr;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            section = shownSection(review);
            return section && section->changeButtons().size() == 1;
        }));
        // Relabelled with the pointer: Change, then Break in the editor.
        QTest::mouseClick(section->changeButtons().front(), Qt::LeftButton);
        NoInputPeriodEditor* editor = nullptr;
        ASSERT_TRUE(qmtest::waitUntil([&] { return (editor = section->editor()) && editor->isVisible(); }));
        QTest::mouseClick(editor->choice(ConfirmedStudyState::confirmedBreak), Qt::LeftButton);
        ASSERT_TRUE(qmtest::waitUntil([&] {
            section = shownSection(review);
            return section && section->banner() && section->banner()->isVisible();
        }));
        ASSERT_EQ(labelOfThePeriod(), ConfirmedStudyState::confirmedBreak);
        ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
        QWidget* keyboard = place(review);
        ASSERT_TRUE(keyboard);
        keyboard->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), keyboard);
        pressKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(qmtest::waitUntil([&] { return !manager.lastStudyStateEdit(); }));
        EXPECT_EQ(labelOfThePeriod(), std::nullopt);
    }
    // Without a banner Ctrl+Z does nothing here.
    pressKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(labelOfThePeriod(), std::nullopt);
}

// Clearing History's filters by keyboard, with the Clear link or the empty
// list's Clear Filters, leaves the keyboard at the filter, with its ring.
TEST(HistoryKeys, clearingTheFiltersByKeyboardLeavesTheKeyboardAtTheFilter)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    auto* history = app.show<HistoryView>(SidebarDestination::history);
    ASSERT_TRUE(history);
    QWidget* filter = find(history, QStringLiteral("history.filterMenuButton"));
    ASSERT_TRUE(filter);
    const std::tuple<const char*, const char*, const char*, Qt::Key> cases[] {
        {"Clear by Space", "Organic", "history.clearFilters", Qt::Key_Space},
        {"Clear Filters by Space", "no such subject", "history.clearFiltersButton", Qt::Key_Space},
    };
    for (const auto& [name, search, control, key] : cases) {
        SCOPED_TRACE(name);
        history->setSearchText(QString::fromLatin1(search));
        QWidget* clear = nullptr;
        ASSERT_TRUE(qmtest::waitUntil([&, control = control] {
            clear = find(history, QString::fromLatin1(control));
            return clear && clear->isVisible();
        }));
        // Reached by Tab, as a person reaches it.
        for (int i = 0; i < 30 && QApplication::focusWidget() != clear; ++i)
            pressKey(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), clear);
        pressKey(key);
        EXPECT_EQ(history->model().searchText, QString());
        EXPECT_EQ(QApplication::focusWidget(), filter)
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(VTFocusRing::isVisible(filter));
        // Tab goes on from there, to the sort menu.
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), find(history, QStringLiteral("history.sortMenuButton")));
    }
}

namespace {

// Each of the app's delete questions: where a person opens it (true when
// from the keyboard), what it would delete, counted, and its two buttons.
struct DeleteQuestion
{
    const char* name;
    const char* alert;
    std::function<bool(KeyboardApp&)> open;
    std::function<int(KeyboardApp&)> count;
    const char* cancel;
    const char* destroy;
    // Puts in place what the question would delete, when the app has none.
    std::function<void(KeyboardApp&)> prepare = {};
};

std::vector<DeleteQuestion> deleteQuestions()
{
    const auto sessions = [](KeyboardApp& app) { return app.storedSessions(); };
    return {
        {"Settings' Delete all sessions", "settings.deleteAllConfirmation",
            [](KeyboardApp& app) {
                auto* settings = app.openSettings(QuellmarchSettingsCategory::data);
                auto* remove = find<VTButton>(settings, QStringLiteral("settings.data.deleteAll"));
                if (!remove)
                    return false;
                remove->setFocus(Qt::TabFocusReason);
                pressKey(Qt::Key_Space);
                return true;
            },
            sessions, "settings.deleteAllCancel", "settings.deleteAllConfirm"},
        {"the review's Delete Session", "review.deleteConfirmation",
            [](KeyboardApp& app) {
                if (auto* review = app.show<ReplayView>(SidebarDestination::replay))
                    review->requestDeletion();
                return false;
            },
            sessions, "review.cancelDelete", "review.confirmDelete"},
        {"Today's Delete Session", "sheet.deleteConfirmation",
            [](KeyboardApp& app) {
                if (auto* today = app.show<TodayView>(SidebarDestination::today))
                    today->requestDeletion(
                        app.h.app->dependencies().modelContext()->fetchSessions()->front());
                return false;
            },
            sessions, "deleteConfirmation.cancel", "deleteConfirmation.delete"},
        {"History's Delete key on a row", "history.deleteConfirmation",
            [](KeyboardApp& app) {
                auto* history = app.show<HistoryView>(SidebarDestination::history);
                if (!history)
                    return false;
                history->list()->setFocus(Qt::TabFocusReason);
                pressKey(Qt::Key_Delete);
                return true;
            },
            sessions, "history.cancelDelete", "history.confirmDelete"},
        {"History's Delete Selected", "history.bulkDeleteConfirmation",
            [](KeyboardApp& app) {
                auto* history = app.show<HistoryView>(SidebarDestination::history);
                if (!history)
                    return false;
                history->enterSelectionMode();
                history->selectAll();
                history->list()->setFocus(Qt::TabFocusReason);
                pressKey(Qt::Key_Delete);
                return true;
            },
            sessions, "history.cancelBulkDelete", "history.confirmBulkDelete"},
        {"the template library's Delete", "deleteConfirmation",
            [](KeyboardApp& app) {
                SessionTemplateStore& store = app.h.app->dependencies().templateStore();
                auto* today = app.show<TodayView>(SidebarDestination::today);
                if (!today)
                    return false;
                today->setupForm()->showTemplates();
                auto* library = today->setupForm()->templateLibrary();
                if (!library || !qmtest::waitUntil([&] { return library->isActiveWindow(); }))
                    return false;
                library->requestDeletion(store.templates().first());
                return false;
            },
            [](KeyboardApp& app) {
                return int(app.h.app->dependencies().templateStore().templates().size());
            },
            "cancelDeleteButton", "confirmDeleteButton"},
        {"the browser registration's Remove", "removeRegistrationConfirmation",
            [](KeyboardApp& app) {
                auto* settings = app.openSettings(QuellmarchSettingsCategory::tracking);
                auto* pane = settings ? settings->browsersPane() : nullptr;
                auto* advanced = find<VTDisclosure>(pane, QStringLiteral("settings.browsers.advanced"));
                if (!advanced)
                    return false;
                advanced->setExpanded(true);
                QAction* remove = nullptr;
                qmtest::waitUntil([&] {
                    remove = pane->diagnosticsView() ? pane->diagnosticsView()->findChild<QAction*>(
                                 QStringLiteral("removeRegistrationAction"))
                                                     : nullptr;
                    return remove && remove->isEnabled();
                });
                if (remove)
                    remove->trigger();
                return false;
            },
            [](KeyboardApp& app) {
                return QFile::exists(app.h.home()
                           + QStringLiteral("/config/google-chrome/NativeMessagingHosts/"
                                            "com.quellmarch.browser_host.json"))
                    ? 1
                    : 0;
            },
            "cancelRemoveButton", "confirmRemoveButton",
            // Chrome's registration of an installed copy of the app.
            [](KeyboardApp& app) {
                platform::ApplicationBundle bundle;
                bundle.rootPath = app.h.home() + QStringLiteral("/prefix");
                bundle.executablePath = bundle.rootPath + QStringLiteral("/bin/Quellmarch");
                bundle.hostProgramPath
                    = bundle.rootPath + QStringLiteral("/libexec/quellmarch/QuellmarchBrowserHost");
                EXPECT_TRUE(qmtest::writeExecutable(bundle.hostProgramPath, "#!/bin/sh\nexit 0\n"));
                EXPECT_TRUE(NativeHostRegistrationChecker()
                                .registerHost(bridge::SupportedBrowser::googleChrome, bundle)
                                .ok());
            }},
    };
}

} // namespace

// ---- no single key deletes -------------------------------------------------------------

// Each of the app's delete questions, opened where a person opens it; Space,
// Return and keypad Enter pressed as soon as it shows leave everything
// stored, and the keyboard is on its cancel button from the start.
TEST(DeleteQuestions, spaceReturnAndKeypadEnterRightAfterOpeningDeleteNothing)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    const std::pair<const char*, Qt::Key> keys[] {
        {"Space", Qt::Key_Space},
        {"Return", Qt::Key_Return},
        {"keypad Enter", Qt::Key_Enter},
    };
    for (const DeleteQuestion& source : deleteQuestions()) {
        SCOPED_TRACE(source.name);
        KeyboardApp app;
        if (source.prepare)
            source.prepare(app);
        const int before = source.count(app);
        ASSERT_GT(before, 0);
        for (const auto& [keyName, key] : keys) {
            SCOPED_TRACE(keyName);
            const bool byKeyboard = source.open(app);
            QPointer<VTAlert> alert = activeAlert(QString::fromLatin1(source.alert));
            ASSERT_TRUE(alert);
            ASSERT_TRUE(alert->cancelButton());
            EXPECT_EQ(QApplication::focusWidget(), alert->cancelButton());
            // Opened from the keyboard, the ring shows where the keyboard is.
            if (byKeyboard) {
                EXPECT_TRUE(VTFocusRing::isVisible(alert->cancelButton()));
            }
            pressKey(key);
            EXPECT_TRUE(closed(alert));
            EXPECT_EQ(source.count(app), before);
        }
    }
}

// ---- Undo by keyboard ----------------------------------------------------------------

// A session deleted with the keyboard (from History's list, or from the
// review, whose page is rebuilt without it) comes back with Undo, reached
// with one Tab and pressed with Space or Return; the banner's close answers
// the same keys and makes the deletion final.
TEST(UndoBanner, undoAndCloseAnswerSpaceAndReturnAndAreOneTabAway)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    struct Case
    {
        const char* name;
        bool fromReview;
        const char* button;
        Qt::Key key;
        bool restored;
    };
    const Case cases[] = {
        {"Undo by Space in History", false, "undoBanner.undo", Qt::Key_Space, true},
        {"Undo by Return in History", false, "undoBanner.undo", Qt::Key_Return, true},
        {"close by Space in History", false, "undoBanner.dismiss", Qt::Key_Space, false},
        {"close by Return in History", false, "undoBanner.dismiss", Qt::Key_Return, false},
        {"Undo by Space in the review", true, "undoBanner.undo", Qt::Key_Space, true},
        {"close by Return in the review", true, "undoBanner.dismiss", Qt::Key_Return, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardApp app;
        QPointer<QWidget> origin;
        if (c.fromReview) {
            auto* review = app.show<ReplayView>(SidebarDestination::replay);
            ASSERT_TRUE(review);
            // Where the keyboard is once Delete Session was chosen in the menu.
            origin = find(review, QStringLiteral("review.actions"));
            ASSERT_TRUE(origin);
            origin->setFocus(Qt::TabFocusReason);
            review->requestDeletion();
        } else {
            auto* history = app.show<HistoryView>(SidebarDestination::history);
            ASSERT_TRUE(history);
            origin = history->list();
            origin->setFocus(Qt::TabFocusReason);
            pressKey(Qt::Key_Delete);
        }
        const QString alertName
            = QString::fromLatin1(c.fromReview ? "review.deleteConfirmation" : "history.deleteConfirmation");
        QPointer<VTAlert> alert = activeAlert(alertName);
        ASSERT_TRUE(alert);
        // The person moves to the destructive button and presses it.
        pressKey(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(),
            find(
                alert, QString::fromLatin1(c.fromReview ? "review.confirmDelete" : "history.confirmDelete")));
        pressKey(Qt::Key_Space);
        ASSERT_TRUE(closed(alert));
        ASSERT_TRUE(qmtest::waitUntil([&] { return app.view().undoBanner(); }));
        ASSERT_EQ(app.storedSessions(), 2);
        ASSERT_TRUE(qmtest::waitUntil([&] { return app.h.app->mainWindow()->isActiveWindow(); }));

        // One Tab from where the keyboard is reaches Undo, one more the close.
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(
            QApplication::focusWidget(), find(app.view().undoBanner(), QStringLiteral("undoBanner.undo")))
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        if (QString::fromLatin1(c.button) == QStringLiteral("undoBanner.dismiss"))
            pressKey(Qt::Key_Tab);
        QWidget* target = find(app.view().undoBanner(), QString::fromLatin1(c.button));
        ASSERT_TRUE(target);
        ASSERT_EQ(QApplication::focusWidget(), target);
        EXPECT_TRUE(VTFocusRing::isVisible(target));
        pressKey(c.key);
        EXPECT_TRUE(qmtest::waitUntil([&] { return !app.view().undoBanner(); }));
        EXPECT_FALSE(app.h.manager().canUndoSessionDeletion());
        EXPECT_EQ(app.storedSessions(), c.restored ? 3 : 2);
        // The keyboard goes back to where it came from: the list, or the
        // same control of the page built anew where the page it was on went
        // away, with its ring.
        QWidget* back = QApplication::focusWidget();
        if (origin) {
            EXPECT_EQ(back, origin.data());
        } else {
            EXPECT_TRUE(qmtest::waitUntil([&] {
                back = QApplication::focusWidget();
                return back && back->objectName() == QStringLiteral("review.actions");
            })) << qmtest::describeWidget(back).toStdString();
            EXPECT_TRUE(VTFocusRing::isVisible(back));
        }
    }
}

// ---- History by keyboard ----------------------------------------------------------------

// The list is one Tab stop with a current row that carries the ring; Up and
// Down move it, Return opens its review, Delete asks about it, the menu key
// opens its menu; Escape clears the search.
TEST(HistoryKeys, theListHasACurrentRowThatTheKeysMoveOpenAndDelete)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    auto* history = app.show<HistoryView>(SidebarDestination::history);
    ASSERT_TRUE(history);
    HistorySessionList* list = history->list();
    const auto rowWithRing = [&]() -> HistorySessionRow* {
        HistorySessionRow* ringed = nullptr;
        int count = 0;
        for (HistorySessionRow* row : list->visibleRows()) {
            if (row->showsFocusRing()) {
                ringed = row;
                ++count;
            }
        }
        return count == 1 ? ringed : nullptr;
    };
    const auto sessions = history->filtered();
    ASSERT_EQ(sessions.size(), 3u);

    // Tab from the sort menu, the toolbar's last control, lands on the list.
    auto* sort = find(history, QStringLiteral("history.sortMenuButton"));
    ASSERT_TRUE(sort);
    sort->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    ASSERT_TRUE(rowWithRing());
    EXPECT_EQ(rowWithRing()->content().session, sessions[0]);
    pressKey(Qt::Key_Down);
    ASSERT_TRUE(rowWithRing());
    EXPECT_EQ(rowWithRing()->content().session, sessions[1]);
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down); // past the end: stays on the last
    EXPECT_EQ(list->currentSession(), sessions[2]);
    pressKey(Qt::Key_Up);
    EXPECT_EQ(list->currentSession(), sessions[1]);

    // The menu key and Shift+F10 open the row's menu; Escape closes it.
    for (const auto& [key, modifiers] : {std::pair {Qt::Key_Menu, Qt::KeyboardModifiers {}},
             std::pair {Qt::Key_F10, Qt::KeyboardModifiers {Qt::ShiftModifier}}}) {
        SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
        pressKey(key, modifiers);
        QMenu* menu = nullptr;
        ASSERT_TRUE(qmtest::waitUntil(
            [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        EXPECT_EQ(menu->objectName(), QStringLiteral("history.rowMenu"));
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(qmtest::waitUntil([] { return !QApplication::activePopupWidget(); }));
        ASSERT_TRUE(qmtest::waitUntil([&] { return list->hasFocus(); }));
    }

    // Delete asks about the current row, as the row's menu does.
    list->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Delete);
    QPointer<VTAlert> alert = activeAlert(QStringLiteral("history.deleteConfirmation"));
    ASSERT_TRUE(alert);
    ASSERT_TRUE(history->pendingDeletionID());
    EXPECT_EQ(*history->pendingDeletionID(), sessions[1]->id());
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(closed(alert));
    EXPECT_EQ(app.storedSessions(), 3);

    // Return opens the current row's review.
    ASSERT_TRUE(qmtest::waitUntil([&] { return list->hasFocus(); }));
    pressKey(Qt::Key_Return);
    auto* review = qobject_cast<ReplayView*>(app.view().destinationView());
    ASSERT_TRUE(review);
    EXPECT_EQ(app.view().selectedSession(), sessions[1]);

    // Escape in the search field empties it.
    history = app.show<HistoryView>(SidebarDestination::history);
    auto* search = find<QLineEdit>(history, QStringLiteral("history.search"));
    ASSERT_TRUE(search);
    search->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_O);
    pressKey(Qt::Key_R);
    ASSERT_EQ(history->model().searchText, QStringLiteral("or"));
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(history->model().searchText, QString());
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(history->filtered().size(), 3u);
}

// ---- every Tab stop shows, every control is reached -----------------------------------------

TEST(KeyboardWalks, historyWithItsListAndItsSelectionBar)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    auto* history = app.show<HistoryView>(SidebarDestination::history);
    ASSERT_TRUE(history);
    const std::pair<const char*, std::function<void()>> states[] {
        {"the list", [] {}},
        {"selecting",
            [history] {
                history->enterSelectionMode();
                history->selectAll();
            }},
        {"nothing matches",
            [history] {
                history->exitSelectionMode();
                history->setSearchText(QStringLiteral("no such subject"));
            }},
        // The header's actions folded into one menu, the rows stacked.
        {"the smallest window",
            [history, &app] {
                history->setSearchText(QString());
                app.h.app->mainWindow()->resize(app.h.app->mainWindow()->minimumSize());
                EXPECT_TRUE(qmtest::waitUntil([history] { return history->actionsFolded(); }));
            }},
    };
    for (const auto& [state, enter] : states) {
        SCOPED_TRACE(state);
        enter();
        find(history, QStringLiteral("history.search"))->setFocus(Qt::TabFocusReason);
        const qmtest::KeyboardWalk walk = qmtest::walkTabStops(
            app.h.app->mainWindow(), {.scope = history, .exempt = {}, .maximumStops = 400});
        EXPECT_TRUE(walk.passed()) << walk.report().toStdString();
    }
}

TEST(KeyboardWalks, everySettingsPaneInTheSettingsWindow)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    for (const QuellmarchSettingsCategory category : allCases<QuellmarchSettingsCategory>()) {
        SCOPED_TRACE(toRawValue(category).toStdString());
        QuellmarchSettingsView* settings = app.openSettings(category);
        ASSERT_TRUE(settings);
        settings->sidebarRow(category)->setFocus(Qt::TabFocusReason);
        const qmtest::KeyboardWalk walk = qmtest::walkTabStops(
            app.h.app->settingsWindow(), {.scope = settings, .exempt = rowsAboveTheChosenOne(settings)});
        EXPECT_TRUE(walk.passed()) << walk.report().toStdString();
    }
}

TEST(KeyboardWalks, theTemplateLibrary)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    SessionTemplateStore& store = app.h.app->dependencies().templateStore();
    // More than the sheet shows at once, one with a right-to-left name and a
    // disabled one among them.
    const QStringList names {QStringLiteral("مراجعة الفيزياء قبل الامتحان النهائي"),
        QStringLiteral("Reading"), QStringLiteral("Vocabulary"), QStringLiteral("Essay"),
        QStringLiteral("Übungsblatt"),
        QStringLiteral("Past papers, the long kind that takes a whole afternoon"),
        QStringLiteral("Flashcards")};
    for (const QString& name : names) {
        ASSERT_FALSE(store.create(name, QStringLiteral("Chemistry"), 1800, SessionTimingMode::timer,
            QStringLiteral("Write up"), std::nullopt, name != QStringLiteral("Reading"), false));
    }
    auto* today = app.show<TodayView>(SidebarDestination::today);
    ASSERT_TRUE(today);
    today->setupForm()->showTemplates();
    SessionTemplateLibraryView* library = today->setupForm()->templateLibrary();
    ASSERT_TRUE(library);
    ASSERT_TRUE(qmtest::waitUntil([&] { return library->isActiveWindow(); }));
    const qmtest::KeyboardWalk walk = qmtest::walkTabStops(library);
    EXPECT_TRUE(walk.passed()) << walk.report().toStdString();
}

// ---- the desktop's usual keys ------------------------------------------------------------

TEST(DesktopKeys, f10AndAltLettersOpenTheMenus)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    QMenuBar* bar = app.h.app->mainWindow()->menuBar();
    const std::tuple<const char*, Qt::Key, Qt::KeyboardModifiers, const char*> cases[] {
        {"F10", Qt::Key_F10, Qt::NoModifier, "menu.file"},
        {"Alt+F", Qt::Key_F, Qt::AltModifier, "menu.file"},
        {"Alt+N", Qt::Key_N, Qt::AltModifier, "menu.navigate"},
        {"Alt+S", Qt::Key_S, Qt::AltModifier, "menu.session"},
        {"Alt+H", Qt::Key_H, Qt::AltModifier, "menu.help"},
    };
    for (const auto& [name, key, modifiers, menu] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
        pressKey(key, modifiers);
        QWidget* popup = nullptr;
        EXPECT_TRUE(
            qmtest::waitUntil([&] { return (popup = QApplication::activePopupWidget()) != nullptr; }));
        EXPECT_EQ(popup ? popup->objectName() : QString(), QString::fromLatin1(menu));
        EXPECT_EQ(popup ? popup->parentWidget() : nullptr, bar);
        pressKey(Qt::Key_Escape);
        if (QApplication::activePopupWidget())
            pressKey(Qt::Key_Escape);
        ASSERT_TRUE(qmtest::waitUntil([] { return !QApplication::activePopupWidget(); }));
    }
}

TEST(DesktopKeys, escapeAndCtrlWCloseTheSettingsWindow)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] {
        {Qt::Key_Escape, Qt::NoModifier},
        {Qt::Key_W, Qt::ControlModifier},
    };
    for (const auto& [key, modifiers] : keys) {
        SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
        QuellmarchSettingsView* settings = app.openSettings(QuellmarchSettingsCategory::general);
        ASSERT_TRUE(settings);
        settings->sidebarRow(QuellmarchSettingsCategory::general)->setFocus(Qt::TabFocusReason);
        pressKey(key, modifiers);
        EXPECT_TRUE(qmtest::waitUntil([&] { return !app.h.app->settingsWindow()->isVisible(); }));
        // The main window stays.
        EXPECT_TRUE(app.h.app->mainWindow()->isVisible());
    }
}

// ---- Undo one Tab from every place a deletion starts ------------------------------------

namespace {

// Where the keyboard is after a destructive alert: moved by Tab onto its
// destructive button and pressed with Space.
bool confirmByKeyboard(const char* alertName, const char* destructive)
{
    QPointer<VTAlert> alert = activeAlert(QString::fromLatin1(alertName));
    if (!alert)
        return false;
    QWidget* target = find(alert, QString::fromLatin1(destructive));
    for (int i = 0; i < 4 && target && QApplication::focusWidget() != target; ++i)
        pressKey(Qt::Key_Tab);
    if (!target || QApplication::focusWidget() != target)
        return false;
    pressKey(Qt::Key_Space);
    return closed(alert);
}

// Today's Recent rows on screen, top to bottom.
QList<RecentSessionRow*> recentRows(TodayView* today)
{
    QList<RecentSessionRow*> rows;
    for (RecentSessionRow* row :
        today ? today->findChildren<RecentSessionRow*>() : QList<RecentSessionRow*> {}) {
        if (row->isVisible())
            rows << row;
    }
    std::sort(rows.begin(), rows.end(), [](const QWidget* a, const QWidget* b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    return rows;
}

RecentSessionRow* firstRecentRow(TodayView* today)
{
    return recentRows(today).value(0);
}

// Today ▸ a Recent row (the first unless told) ▸ its menu, opened with the
// menu key or a right click, ▸ "Delete Session" chosen with the keys or the
// pointer.
bool askAboutARecentRow(KeyboardApp& app, bool byPointer, int index = 0)
{
    auto* today = app.show<TodayView>(SidebarDestination::today);
    RecentSessionRow* row = recentRows(today).value(index);
    if (!row)
        return false;
    if (byPointer) {
        // On the screen, wherever the window opened.
        QWidget* window = row->window();
        const QRect screen = window->screen()->availableGeometry();
        if (window->geometry().bottom() > screen.bottom()) {
            window->resize(
                window->width(), std::max(window->minimumHeight(), screen.bottom() - window->y() - 8));
            qmtest::waitUntil([&] { return window->geometry().bottom() <= screen.bottom(); });
        }
        for (QWidget* up = row->parentWidget(); up; up = up->parentWidget()) {
            if (auto* page = qobject_cast<QScrollArea*>(up))
                page->ensureWidgetVisible(row);
        }
        QCoreApplication::processEvents();
        clickOnScreen(row->mapToGlobal(row->rect().center()), 3);
    } else {
        row->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Menu);
    }
    QMenu* menu = nullptr;
    if (!qmtest::waitUntil(
            [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; })) {
        return false;
    }
    QAction* remove = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Delete Session"))
            remove = action;
    }
    if (!remove)
        return false;
    if (byPointer) {
        clickOnScreen(menu->mapToGlobal(menu->actionGeometry(remove).center()));
    } else {
        // The last item, reached from the top of the menu.
        pressKey(Qt::Key_Up);
        if (menu->activeAction() != remove)
            return false;
        pressKey(Qt::Key_Return);
    }
    return true;
}

} // namespace

// Wherever a session is deleted (a Recent row on Today by its menu, History's
// row and its selection, the review, the recovery panel's Discard), the
// keyboard comes back to the main window with Undo as its next Tab stop,
// ring and all, and Undo brings the sessions back.
TEST(UndoBanner, undoIsTheNextTabStopAfterADeletionFromEveryPlace)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    struct Source
    {
        const char* name;
        // Deletes as a person does; returns how many sessions it deleted.
        std::function<int(KeyboardApp&)> remove;
    };
    const Source sources[] = {
        {"Today's row menu by keyboard",
            [](KeyboardApp& app) {
                if (!askAboutARecentRow(app, false))
                    return 0;
                return confirmByKeyboard("sheet.deleteConfirmation", "deleteConfirmation.delete") ? 1 : 0;
            }},
        {"Today's row menu by the pointer",
            [](KeyboardApp& app) {
                if (!askAboutARecentRow(app, true))
                    return 0;
                return confirmByKeyboard("sheet.deleteConfirmation", "deleteConfirmation.delete") ? 1 : 0;
            }},
        {"History's row",
            [](KeyboardApp& app) {
                auto* history = app.show<HistoryView>(SidebarDestination::history);
                if (!history)
                    return 0;
                history->list()->setFocus(Qt::TabFocusReason);
                pressKey(Qt::Key_Delete);
                return confirmByKeyboard("history.deleteConfirmation", "history.confirmDelete") ? 1 : 0;
            }},
        {"History's selection",
            [](KeyboardApp& app) {
                auto* history = app.show<HistoryView>(SidebarDestination::history);
                if (!history)
                    return 0;
                history->enterSelectionMode();
                history->selectAll();
                history->list()->setFocus(Qt::TabFocusReason);
                pressKey(Qt::Key_Delete);
                return confirmByKeyboard("history.bulkDeleteConfirmation", "history.confirmBulkDelete") ? 3
                                                                                                        : 0;
            }},
        {"the review",
            [](KeyboardApp& app) {
                auto* review = app.show<ReplayView>(SidebarDestination::replay);
                if (!review)
                    return 0;
                find(review, QStringLiteral("review.actions"))->setFocus(Qt::TabFocusReason);
                review->requestDeletion();
                return confirmByKeyboard("review.deleteConfirmation", "review.confirmDelete") ? 1 : 0;
            }},
        {"the recovery panel's Discard",
            [](KeyboardApp& app) {
                app.show<TodayView>(SidebarDestination::today);
                auto session = app.h.app->dependencies().modelContext()->fetchSessions()->front();
                session->setStatusRawValue(QStringLiteral("interrupted"));
                ActiveSessionRecoverySummary summary;
                summary.sessionID = session->id();
                summary.originalState = ActiveSessionCheckpointState::recording;
                summary.startTime = session->startDate();
                summary.lastConfirmedActivityAt = session->startDate().addingSeconds(1200);
                summary.confirmedDuration = 1200;
                summary.uncertainDuration = 300;
                summary.recoveredAt = app.h.wall.now();
                SessionManagerTestAccess::setPendingRecovery(app.h.manager(), session, summary);
                QDialog* sheet = app.view().recoverySheet();
                if (!sheet || !qmtest::waitUntil([&] { return sheet->isActiveWindow(); }))
                    return 0;
                QWidget* discard = find(sheet, QStringLiteral("recovery.discard"));
                for (int i = 0; i < 10 && discard && QApplication::focusWidget() != discard; ++i)
                    pressKey(Qt::Key_Tab);
                if (!discard || QApplication::focusWidget() != discard)
                    return 0;
                pressKey(Qt::Key_Space);
                return 1;
            }},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        KeyboardApp app;
        const int before = app.storedSessions();
        const int deleted = source.remove(app);
        ASSERT_GT(deleted, 0);
        ASSERT_TRUE(qmtest::waitUntil([&] { return app.view().undoBanner(); }));
        ASSERT_EQ(app.storedSessions(), before - deleted);
        ASSERT_TRUE(qmtest::waitUntil([&] { return app.h.app->mainWindow()->isActiveWindow(); }));
        QWidget* undo = find(app.view().undoBanner(), QStringLiteral("undoBanner.undo"));
        ASSERT_TRUE(undo);
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), undo)
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(VTFocusRing::isVisible(undo));
        if (QApplication::focusWidget() == undo) {
            pressKey(Qt::Key_Space);
            EXPECT_TRUE(qmtest::waitUntil([&] { return !app.view().undoBanner(); }));
            EXPECT_EQ(app.storedSessions(), before);
            // The keyboard stays in the window, on nothing that Space would press.
            QWidget* after = QApplication::focusWidget();
            EXPECT_TRUE(after && after->window() == app.h.app->mainWindow());
        }
    }
}

// A Recent row deleted by keyboard hands the keyboard, ring and all, to the
// row now in its place (the one before it when it was the last), as History's
// list does, rather than to nothing until a Tab; the next Tab reaches Undo.
TEST(UndoBanner, aRecentRowDeletedByKeyboardLeavesTheRingOnTheRowNowInItsPlace)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    struct Case
    {
        const char* name;
        int deleted;
        // The row, counted before the deletion, that has the ring after it.
        int heir;
    };
    for (const Case& c : {Case {"the first row", 0, 1}, Case {"the last row", 2, 1}}) {
        SCOPED_TRACE(c.name);
        KeyboardApp app;
        const QList<RecentSessionRow*> before = recentRows(app.show<TodayView>(SidebarDestination::today));
        ASSERT_EQ(before.size(), 3);
        const QUuid heir = before[c.heir]->session()->id();
        ASSERT_TRUE(askAboutARecentRow(app, false, c.deleted));
        ASSERT_TRUE(confirmByKeyboard("sheet.deleteConfirmation", "deleteConfirmation.delete"));
        ASSERT_TRUE(qmtest::waitUntil([&] { return app.view().undoBanner(); }));
        ASSERT_EQ(app.storedSessions(), 2);
        ASSERT_TRUE(qmtest::waitUntil([&] { return app.h.app->mainWindow()->isActiveWindow(); }));
        RecentSessionRow* ringed = nullptr;
        EXPECT_TRUE(qmtest::waitUntil([&] {
            ringed = qobject_cast<RecentSessionRow*>(QApplication::focusWidget());
            return ringed && VTFocusRing::isVisible(ringed);
        })) << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        if (!ringed)
            continue;
        EXPECT_EQ(ringed->session()->id(), heir);
        EXPECT_TRUE(ringed->isVisible());
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(
            QApplication::focusWidget(), find(app.view().undoBanner(), QStringLiteral("undoBanner.undo")))
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
    }
}

// The ring shows where the keyboard is from the first key, without a Tab to
// find it: after the only Recent row was deleted by keyboard, on the page's
// control nearest to where the row was (Undo still one Tab from there); and
// on a disclosure clicked open, from the Space that closes it again.
TEST(UndoBanner, theRingShowsWhereTheKeyboardIsAfterTheLastRecentRowIsDeletedAndAfterAKeyOnAClickedControl)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    {
        SCOPED_TRACE("the only Recent row deleted");
        KeyboardApp app(1);
        auto* today = app.show<TodayView>(SidebarDestination::today);
        ASSERT_EQ(recentRows(today).size(), 1);
        ASSERT_TRUE(askAboutARecentRow(app, false, 0));
        ASSERT_TRUE(confirmByKeyboard("sheet.deleteConfirmation", "deleteConfirmation.delete"));
        ASSERT_TRUE(qmtest::waitUntil([&] { return app.view().undoBanner(); }));
        ASSERT_EQ(app.storedSessions(), 0);
        ASSERT_TRUE(qmtest::waitUntil([&] { return app.h.app->mainWindow()->isActiveWindow(); }));
        EXPECT_TRUE(qmtest::waitUntil(
            [&] {
                QWidget* focus = QApplication::focusWidget();
                QWidget* page = app.view().destinationView();
                return focus && page && page->isAncestorOf(focus) && VTFocusRing::isVisible(focus);
            },
            3000))
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(
            QApplication::focusWidget(), find(app.view().undoBanner(), QStringLiteral("undoBanner.undo")))
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
    }
    {
        SCOPED_TRACE("a disclosure clicked, then Space");
        KeyboardApp app;
        auto* settings = app.openSettings(QuellmarchSettingsCategory::tracking);
        ASSERT_TRUE(settings);
        VTDisclosure* disclosure = nullptr;
        for (VTDisclosure* candidate : settings->findChildren<VTDisclosure*>()) {
            if (!disclosure && candidate->isVisible() && candidate->header()->isVisible())
                disclosure = candidate;
        }
        ASSERT_TRUE(disclosure);
        QWidget* header = disclosure->header();
        const bool before = disclosure->isExpanded();
        for (QWidget* up = header->parentWidget(); up; up = up->parentWidget()) {
            if (auto* page = qobject_cast<QScrollArea*>(up))
                page->ensureWidgetVisible(header);
        }
        QCoreApplication::processEvents();
        QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(40, header->height() / 2));
        ASSERT_TRUE(qmtest::waitUntil([&] { return disclosure->isExpanded() != before; }));
        ASSERT_TRUE(qmtest::waitUntil([&] { return header->hasFocus(); }))
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        EXPECT_FALSE(VTFocusRing::isVisible(header)) << "a ring after a click";
        pressKey(Qt::Key_Space);
        EXPECT_TRUE(qmtest::waitUntil([&] { return disclosure->isExpanded() == before; }));
        EXPECT_TRUE(header->hasFocus());
        EXPECT_TRUE(VTFocusRing::isVisible(header)) << "no ring after the key";
        app.closeSettingsAndDialogs();
    }
}

// ---- Return and the ring agree in every alert and sheet ------------------------------------

namespace {

// An alert of the app: how it is opened (true when from the keyboard), its
// buttons in the order they are tried (one that destroys last), and the
// one it opens on.
struct AlertCase
{
    const char* name;
    const char* alert;
    std::function<bool(KeyboardApp&)> open;
    std::vector<const char*> buttons;
    const char* opening;
    std::function<void(KeyboardApp&)> prepare = {};
};

// Moves the keyboard by Tab within the active window until `target` has it.
bool tabTo(QWidget* target, int most = 40)
{
    for (int i = 0; i < most && target && QApplication::focusWidget() != target; ++i)
        pressKey(Qt::Key_Tab);
    return target && QApplication::focusWidget() == target;
}

} // namespace

// Each alert opens with the keyboard on its default button, or on Cancel
// where the default destroys something; wherever the keyboard is moved
// among its buttons, Return presses the button that shows the ring.
TEST(AlertsAndSheets, everyAlertOpensOnItsSafeButtonAndReturnPressesTheButtonWithTheRing)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    // The delete questions, each opening on Cancel, where Return cancels.
    std::vector<AlertCase> cases;
    for (const DeleteQuestion& question : deleteQuestions()) {
        cases.push_back(AlertCase {question.name, question.alert, question.open,
            {question.cancel, question.destroy}, question.cancel, question.prepare});
    }
    for (const AlertCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardApp app;
        if (c.prepare)
            c.prepare(app);
        for (const char* button : c.buttons) {
            SCOPED_TRACE(button);
            const bool byKeyboard = c.open(app);
            QPointer<VTAlert> alert = activeAlert(QString::fromLatin1(c.alert));
            ASSERT_TRUE(alert);
            QWidget* opening = QApplication::focusWidget();
            EXPECT_EQ(opening ? opening->objectName() : QString(), QString::fromLatin1(c.opening));
            if (byKeyboard && opening) {
                EXPECT_TRUE(VTFocusRing::isVisible(opening));
            }
            QString pressed;
            QObject::connect(alert, &VTAlert::buttonClicked, alert,
                [&pressed](VTButton* b) { pressed = b->objectName(); });
            // The ring on the button: reached by Tab, round the row where
            // it is the one the alert opened on.
            VTButton* target = find<VTButton>(alert, QString::fromLatin1(button));
            ASSERT_TRUE(target);
            if (target == opening && alert->buttons().size() > 1)
                pressKey(Qt::Key_Tab);
            ASSERT_TRUE(tabTo(target, 4));
            EXPECT_TRUE(VTFocusRing::isVisible(target));
            pressKey(Qt::Key_Return);
            EXPECT_TRUE(closed(alert));
            EXPECT_EQ(pressed, QString::fromLatin1(button));
            app.closeSettingsAndDialogs();
            ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
        }
    }
}

// The quit question opens with the ring on its default, "End Session and
// Quit"; Return presses whichever of its buttons shows the ring, and
// Escape keeps the app running.
TEST(AlertsAndSheets, theQuitQuestionOpensOnEndSessionAndQuitAndReturnPressesTheButtonWithTheRing)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    using Reply = QuellmarchAppDelegate::TerminationReply;
    struct Case
    {
        const char* name;
        // How the keyboard moves from where the question opens, then the key.
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        const char* ring;
        Reply reply;
        QStringList calls;
    };
    const Case cases[] = {
        {"Escape", {{Qt::Key_Escape, Qt::NoModifier}}, nullptr, Reply::cancel, {}},
        {"Return as it opens", {{Qt::Key_Return, Qt::NoModifier}}, "quitAlert.end", Reply::terminateNow,
            {QStringLiteral("endSession"), QStringLiteral("prepareForTermination")}},
        {"keypad Enter as it opens", {{Qt::Key_Enter, Qt::NoModifier}}, "quitAlert.end", Reply::terminateNow,
            {QStringLiteral("endSession"), QStringLiteral("prepareForTermination")}},
        {"Return on Keep Vantorelle Running",
            {{Qt::Key_Tab, Qt::ShiftModifier}, {Qt::Key_Return, Qt::NoModifier}}, "quitAlert.keep",
            Reply::cancel, {}},
        {"Return on Quit and Mark Session Interrupted",
            {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}}, "quitAlert.interrupt",
            Reply::terminateNow, {QStringLiteral("prepareForTermination")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellHarness h;
        h.launch();
        h.manager().setOnboardingPresented(false);
        h.app->start();
        ASSERT_TRUE(qmtest::activate(h.app->mainWindow()));
        qmtest::SessionSpec spec;
        spec.start = h.wall.now().addingSeconds(-600);
        spec.status = StudySessionStatus::running;
        SessionManagerTestAccess::setActiveSession(
            h.manager(), qmtest::addSession(*h.app->dependencies().modelContext(), spec));
        // The person was at the keyboard when the question came (Ctrl+Q).
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift")});
        QCoreApplication::processEvents();
        QString opening;
        bool openingRing = false;
        QString ring;
        QTimer::singleShot(0, [&] {
            VTAlert* alert = activeAlert(QStringLiteral("quitAlert"));
            if (!alert)
                return;
            QWidget* focus = QApplication::focusWidget();
            opening = focus ? focus->objectName() : QString();
            openingRing = focus && VTFocusRing::isVisible(focus);
            for (std::size_t i = 0; i < c.keys.size(); ++i) {
                if (i + 1 == c.keys.size()) {
                    QWidget* at = QApplication::focusWidget();
                    ring = at && VTFocusRing::isVisible(at) ? at->objectName() : QString();
                }
                pressKey(c.keys[i].first, c.keys[i].second);
            }
        });
        const Reply reply = h.app->delegate().decideTermination();
        EXPECT_EQ(opening, QStringLiteral("quitAlert.end"));
        EXPECT_TRUE(openingRing);
        if (c.ring) {
            EXPECT_EQ(ring, QString::fromLatin1(c.ring));
        }
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(h.control->calls, c.calls);
    }
}

// In the sheets, too, Return and keypad Enter press the button that shows
// the ring, not the sheet's default action: Done in the summary and in
// Review Unclassified, Back in the setup assistant, the prompt's other
// answers, Cancel in Reset with RESET typed, the recovery panel's Review.
TEST(AlertsAndSheets, inEverySheetReturnPressesTheButtonWithTheRing)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    struct Case
    {
        const char* name;
        // Opens the sheet and returns it once it has the keyboard.
        std::function<QWidget*(KeyboardApp&)> open;
        QStringList buttons; // the first one the sheet has is tried
        Qt::Key key;
        // What the press did, beyond the button saying it was pressed.
        std::function<void(KeyboardApp&)> check = {};
    };
    const auto active = [](QWidget* sheet) -> QWidget* {
        return sheet && qmtest::waitUntil([&] { return sheet->isActiveWindow(); }) ? sheet : nullptr;
    };
    const auto summary = [active](KeyboardApp& app) -> QWidget* {
        app.show<TodayView>(SidebarDestination::today);
        SessionManagerTestAccess::setPendingPostSession(
            app.h.manager(), app.h.app->dependencies().modelContext()->fetchSessions()->front());
        return active(app.view().postSessionSheet());
    };
    const auto unclassified = [active](KeyboardApp& app) -> QWidget* {
        auto* today = app.show<TodayView>(SidebarDestination::today);
        today->openReviewUnclassified();
        return active(today->reviewSheet());
    };
    const auto assistant = [active](KeyboardApp& app) -> QWidget* {
        // At the privacy step, with Back to go to.
        app.h.manager().preferences().setOnboardingLastStep(1);
        app.h.manager().setOnboardingPresented(true);
        return active(app.view().onboardingSheet());
    };
    const Case cases[] = {
        {"the summary's Done by Return", summary, {QStringLiteral("summary.done")}, Qt::Key_Return,
            [](KeyboardApp& app) {
                EXPECT_FALSE(app.h.manager().pendingPostSession());
                EXPECT_TRUE(qobject_cast<TodayView*>(app.view().destinationView()));
            }},
        {"the summary's View Session Review by keypad Enter", summary, {QStringLiteral("summary.review")},
            Qt::Key_Enter,
            [](KeyboardApp& app) {
                EXPECT_FALSE(app.h.manager().pendingPostSession());
                EXPECT_TRUE(qobject_cast<ReplayView*>(app.view().destinationView()));
            }},
        {"Review Unclassified's Done by Return", unclassified, {QStringLiteral("reviewUnclassified.done")},
            Qt::Key_Return,
            [](KeyboardApp& app) {
                auto* today = qobject_cast<TodayView*>(app.view().destinationView());
                EXPECT_TRUE(qmtest::waitUntil([&] { return !today->reviewSheet(); }));
            }},
        {"Review Unclassified's Done by keypad Enter", unclassified,
            {QStringLiteral("reviewUnclassified.done")}, Qt::Key_Enter,
            [](KeyboardApp& app) {
                auto* today = qobject_cast<TodayView*>(app.view().destinationView());
                EXPECT_TRUE(qmtest::waitUntil([&] { return !today->reviewSheet(); }));
            }},
        {"the setup assistant's Back", assistant, {QStringLiteral("onboarding.back")}, Qt::Key_Return,
            [](KeyboardApp& app) {
                // Back at the name step, the one before privacy.
                EXPECT_EQ(app.h.manager().preferences().onboardingLastStep(), 8);
                EXPECT_TRUE(app.h.manager().isOnboardingPresented());
            }},
        {"the no-input prompt's other answer",
            [active](KeyboardApp& app) -> QWidget* {
                auto* today = app.show<TodayView>(SidebarDestination::today);
                NoInputClassificationPrompt prompt;
                prompt.id = QUuid::createUuid();
                prompt.sessionID = app.h.app->dependencies().modelContext()->fetchSessions()->front()->id();
                prompt.startDate = app.h.wall.now().addingSeconds(-600);
                prompt.endDate = app.h.wall.now();
                SessionManagerTestAccess::setPendingNoInputPrompt(app.h.manager(), prompt);
                return active(today->promptSheet());
            },
            {QStringLiteral("keepSessionButton"), QStringLiteral("leaveUnconfirmedButton")}, Qt::Key_Return},
        {"Reset's Cancel with RESET typed",
            [active](KeyboardApp& app) -> QWidget* {
                auto* settings = app.openSettings(QuellmarchSettingsCategory::data);
                auto* reset = find<VTButton>(settings, QStringLiteral("settings.data.reset"));
                if (!reset)
                    return nullptr;
                reset->click();
                QWidget* sheet = nullptr;
                qmtest::waitUntil([&] {
                    sheet = QApplication::activeWindow();
                    return sheet && sheet->objectName() == QStringLiteral("settings.resetSheet");
                });
                if (!active(sheet))
                    return nullptr;
                for (const Qt::Key key : {Qt::Key_R, Qt::Key_E, Qt::Key_S, Qt::Key_E, Qt::Key_T})
                    pressKey(key, Qt::ShiftModifier);
                return sheet;
            },
            {QStringLiteral("settings.resetCancel")}, Qt::Key_Return,
            [](KeyboardApp& app) { EXPECT_EQ(app.storedSessions(), 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardApp app;
        QWidget* sheet = c.open(app);
        ASSERT_TRUE(sheet);
        VTButton* target = nullptr;
        for (const QString& name : c.buttons) {
            if (!target)
                target = find<VTButton>(sheet, name);
        }
        ASSERT_TRUE(target);
        std::map<QString, int> pressed;
        for (VTButton* button : sheet->findChildren<VTButton*>()) {
            QObject::connect(button, &VTButton::clicked, button,
                [&pressed, name = button->objectName()] { ++pressed[name]; });
        }
        const QString name = target->objectName();
        ASSERT_TRUE(tabTo(target));
        ASSERT_TRUE(VTFocusRing::isVisible(target));
        pressKey(c.key);
        EXPECT_EQ(pressed, (std::map<QString, int> {{name, 1}}));
        if (c.check)
            c.check(app);
    }
}

// ---- Return presses the control with the ring, in every window ------------------------------

namespace {

// Whether `control` has the keyboard and shows it: the kit's ring, or the
// focus frame the platform's style draws on its own button or list once the
// keyboard has moved focus in the window.
bool showsFocus(QWidget* control)
{
    if (VTFocusRing::isVisible(control))
        return true;
    return control && control->hasFocus()
        && (control->inherits("QPushButton") || control->inherits("QComboBox"))
        && control->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// Closes the first pop-up (a menu or a list) that opens while it lives and
// tells whether it was `control`'s: a button's menu runs until it closes,
// inside the key press that opened it.
class PopupCatcher
{
public:
    explicit PopupCatcher(QWidget* control)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, control] {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup)
                return;
            auto* button = qobject_cast<QToolButton*>(control);
            m_caught = true;
            m_ofControl = (button && popup == button->menu()) || popup->parentWidget() == control;
            if (auto* list = qobject_cast<QComboBox*>(control); list && m_ofControl)
                list->hidePopup();
            else
                popup->close();
            m_timer.stop();
        });
        m_timer.start();
    }

    bool caught() const { return m_caught; }
    bool ofControl() const { return m_ofControl; }

private:
    QTimer m_timer;
    bool m_caught = false;
    bool m_ofControl = false;
};

// Moves the keyboard by Tab in the window of `root` (brought to the front)
// onto the control of this name in `root`, and returns it. Looked up at each
// stop: a page may build its controls again as it shows.
QWidget* tabOnto(QWidget* root, const char* name, int most = 60)
{
    if (!root || (QApplication::activePopupWidget() != root->window() && !qmtest::activate(root->window())))
        return nullptr;
    for (int i = 0; i < most; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->objectName() == QLatin1String(name) && root->isAncestorOf(focus))
            return focus;
        pressKey(Qt::Key_Tab);
    }
    return nullptr;
}

} // namespace

// Outside alerts and sheets too, Return and keypad Enter press the control
// that shows the ring, as Space does, and nothing else: Today's template
// chips and Manage (no session starts), the live card's Pause, Resume and End
// Session, History's Clear and menu buttons, the review's Actions and a raw-log
// row's classification, the settings' JSON…, CSV…, Create… and a pop-up list,
// the tray panel's Open. A menu button, list or classification opens its pop-up. Subject keeps its own Return
// (the session starts), and a button that took the keyboard from a click, with no ring, leaves Return to its
// window.
TEST(ReturnKeys, returnAndKeypadEnterPressTheControlWithTheRingInEveryWindow)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    FakeFileChooser chooser;
    KeyboardApp app(3, &chooser);
    SessionManager& manager = app.h.manager();
    // Nothing open over the main window, and no session or summary.
    const auto calm = [&app] {
        app.closeSettingsAndDialogs();
        if (QWidget* panel = app.h.app->delegate().statusItemController()->popover())
            panel->close();
        app.h.app->mainWindow()->show();
    };
    const auto idle = [&](KeyboardApp& a) {
        calm();
        if (manager.activeSession())
            manager.endSession();
        if (manager.pendingPostSession())
            manager.dismissPostSessionSummary();
        calm();
        return qmtest::activate(a.h.app->mainWindow());
    };
    // Today's form, ready to start (the form's Return would start it).
    const auto setupForm = [&](KeyboardApp& a) -> SessionSetupView* {
        if (!idle(a))
            return nullptr;
        auto* today = a.show<TodayView>(SidebarDestination::today);
        SessionSetupView* form = nullptr;
        qmtest::waitUntil([&] { return (form = today ? today->findChild<SessionSetupView*>() : nullptr); });
        auto* start = find<QWidget>(form, QStringLiteral("startButton"));
        auto* subject = find<QLineEdit>(form, QStringLiteral("subjectField"));
        if (start && subject && !start->isEnabled())
            QTest::keyClicks(subject, QStringLiteral("Optics"));
        return start && start->isEnabled() ? form : nullptr;
    };
    const auto inForm = [&](const char* name) {
        return [&, name](KeyboardApp& a) -> QWidget* { return tabOnto(setupForm(a), name); };
    };
    const auto noSession = [&] { return !manager.activeSession(); };
    // The live card, the session running or paused.
    const auto liveCard = [&](const char* name, bool paused) {
        return [&, name, paused](KeyboardApp& a) -> QWidget* {
            calm();
            if (!manager.activeSession()
                && !manager.startSession(
                    StartSessionRequest {.subject = QStringLiteral("Optics"), .duration = 1500}))
                return nullptr;
            if (paused != (manager.activeSession()->status() == StudySessionStatus::paused))
                paused ? manager.pause() : manager.resume();
            auto* today = a.show<TodayView>(SidebarDestination::today);
            qmtest::waitUntil([&] {
                QWidget* control = find<QWidget>(today, QString::fromLatin1(name));
                return control && control->isVisible();
            });
            return tabOnto(today, name);
        };
    };
    const auto status = [&] {
        return manager.activeSession() ? std::optional(manager.activeSession()->status()) : std::nullopt;
    };
    const auto inHistory = [&](const char* name, const char* search = nullptr) {
        return [&, name, search](KeyboardApp& a) -> QWidget* {
            if (!idle(a))
                return nullptr;
            auto* history = a.show<HistoryView>(SidebarDestination::history);
            if (!history)
                return nullptr;
            history->setSearchText(search ? QString::fromLatin1(search) : QString());
            qmtest::waitUntil([&] {
                QWidget* control = find<QWidget>(history, QString::fromLatin1(name));
                return control && control->isVisible();
            });
            return tabOnto(history, name);
        };
    };
    // The review's raw log, the keyboard on its first row's classification.
    const auto inRawLog = [&](KeyboardApp& a) -> QWidget* {
        if (!idle(a))
            return nullptr;
        a.view().openReplay(a.h.app->dependencies().modelContext()->fetchSessions()->front());
        auto* review = qobject_cast<ReplayView*>(a.view().destinationView());
        if (!review)
            return nullptr;
        review->setShowsActivityDetails(true);
        review->setActivityMode(replay::ActivityMode::raw);
        if (!qmtest::waitUntil([&] { return review->rawLog() && review->rawLog()->isVisible(); }))
            return nullptr;
        return tabOnto(review, "review.rawLog", 80);
    };
    const auto inSettings = [&](QuellmarchSettingsCategory category, const char* name) {
        return [&, category, name](KeyboardApp& a) -> QWidget* {
            if (!idle(a))
                return nullptr;
            return tabOnto(a.openSettings(category), name);
        };
    };
    const auto asked = [&](const char* suffix) {
        return [&, suffix](KeyboardApp&) {
            const bool shown = qmtest::waitUntil([&] { return chooser.isOpen(); })
                && chooser.lastRequest().defaultSuffix == QString::fromLatin1(suffix);
            chooser.cancel();
            return shown;
        };
    };

    struct Case
    {
        const char* name;
        // Brings the keyboard onto the control, in the active window.
        std::function<QWidget*(KeyboardApp&)> prepare;
        Qt::Key key;
        // What Space there does, seen after the key; none: the control's
        // pop-up opens.
        std::function<bool(KeyboardApp&)> did = {};
        // Whether the control is pressed (a button with the ring).
        bool presses = true;
    };
    const Case cases[] = {
        {"Return on a template chip", inForm("templateChip"), Qt::Key_Return,
            [&](KeyboardApp& a) {
                auto* form = a.view().findChild<SessionSetupView*>();
                return noSession()
                    && find<QLineEdit>(form, QStringLiteral("subjectField"))->text()
                    == QStringLiteral("Chemistry")
                    && find<QWidget>(form, QStringLiteral("selectedTemplateBadge"));
            }},
        {"keypad Enter on Manage", inForm("manageTemplatesChip"), Qt::Key_Enter,
            [&](KeyboardApp&) {
                return qmtest::waitUntil([] {
                    auto* library = qobject_cast<SessionTemplateLibraryView*>(QApplication::activeWindow());
                    return library && library->isVisible();
                }) && noSession();
            }},
        {"Return in Subject", inForm("subjectField"), Qt::Key_Return,
            [&](KeyboardApp&) { return qmtest::waitUntil([&] { return !noSession(); }); }, false},
        {"Return on Pause", liveCard("today.liveCard.primary", false), Qt::Key_Return,
            [&](KeyboardApp&) {
                return qmtest::waitUntil([&] { return status() == StudySessionStatus::paused; });
            }},
        {"keypad Enter on Resume", liveCard("today.liveCard.primary", true), Qt::Key_Enter,
            [&](KeyboardApp&) {
                return qmtest::waitUntil([&] { return status() == StudySessionStatus::running; });
            }},
        {"Return on Resume clicked with the pointer: no ring, nothing",
            [&](KeyboardApp& a) -> QWidget* {
                QWidget* pause = liveCard("today.liveCard.primary", false)(a);
                if (!pause)
                    return nullptr;
                // The keyboard elsewhere, then a click on Pause brings it there unseen.
                a.view().sidebar()->row(SidebarDestination::today)->setFocus(Qt::TabFocusReason);
                QTest::mouseClick(pause, Qt::LeftButton);
                return pause->hasFocus() && !VTFocusRing::isVisible(pause)
                        && status() == StudySessionStatus::paused
                    ? pause
                    : nullptr;
            },
            Qt::Key_Return, [&](KeyboardApp&) { return status() == StudySessionStatus::paused; }, false},
        {"Return on End Session", liveCard("today.liveCard.end", false), Qt::Key_Return,
            [&](KeyboardApp&) { return qmtest::waitUntil(noSession); }},
        {"Return on History's Clear", inHistory("history.clearFilters", "Organic"), Qt::Key_Return,
            [&](KeyboardApp& a) {
                auto* history = qobject_cast<HistoryView*>(a.view().destinationView());
                return history && history->model().searchText.isEmpty();
            }},
        {"Return on History's Filter", inHistory("history.filterMenuButton"), Qt::Key_Return},
        {"keypad Enter on History's sort", inHistory("history.sortMenuButton"), Qt::Key_Enter},
        {"Return on the review's Actions",
            [&](KeyboardApp& a) -> QWidget* {
                if (!idle(a))
                    return nullptr;
                a.view().openReplay(a.h.app->dependencies().modelContext()->fetchSessions()->front());
                QCoreApplication::processEvents();
                return tabOnto(a.view().destinationView(), "review.actions");
            },
            Qt::Key_Return},
        {"Return on a raw-log row's classification", inRawLog, Qt::Key_Return},
        {"keypad Enter on a raw-log row's classification", inRawLog, Qt::Key_Enter},
        {"Return on JSON…", inSettings(QuellmarchSettingsCategory::data, "settings.data.exportJSON"),
            Qt::Key_Return, asked("json")},
        {"keypad Enter on CSV…", inSettings(QuellmarchSettingsCategory::data, "settings.data.exportCSV"),
            Qt::Key_Enter, asked("csv")},
        {"Return on Create…", inSettings(QuellmarchSettingsCategory::data, "settings.data.createBackup"),
            Qt::Key_Return, asked("quellmarchbackup")},
        {"Return on a pop-up list", inSettings(QuellmarchSettingsCategory::general, "settings.dailyGoal"),
            Qt::Key_Return, {}, false},
        {"Return on the tray panel's Open",
            [&](KeyboardApp& a) -> QWidget* {
                if (!idle(a))
                    return nullptr;
                a.h.app->mainWindow()->hide();
                a.h.app->delegate().statusItemController()->showPopover();
                QWidget* panel = a.h.app->delegate().statusItemController()->popover();
                QWidget* open = find<QWidget>(panel, QStringLiteral("panel.open"));
                if (!open || !qmtest::waitUntil([&] { return QApplication::activePopupWidget() == panel; }))
                    return nullptr;
                return tabTo(open, 12) ? open : nullptr;
            },
            Qt::Key_Return,
            [&](KeyboardApp& a) {
                return qmtest::waitUntil([&] { return a.h.app->mainWindow()->isVisible(); });
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = c.prepare(app);
        ASSERT_TRUE(control);
        if (c.presses || !qobject_cast<QAbstractButton*>(control)) {
            ASSERT_TRUE(showsFocus(control) || control->inherits("QLineEdit"))
                << qmtest::describeWidget(control).toStdString();
        }
        std::map<QString, int> pressed;
        QObject counters;
        for (QAbstractButton* button : control->window()->findChildren<QAbstractButton*>()) {
            QObject::connect(button, &QAbstractButton::pressed, &counters,
                [&pressed, name = button->objectName()] { ++pressed[name]; });
        }
        const bool hadSession = !noSession();
        // The page may build the control again in answer to the key.
        const QString name = control->objectName();
        const bool button = qobject_cast<QAbstractButton*>(control) != nullptr;
        std::optional<PopupCatcher> popup;
        if (!c.did)
            popup.emplace(control);
        pressKey(c.key);
        if (c.did) {
            EXPECT_TRUE(c.did(app)) << "keyboard at "
                                    << qmtest::describeWidget(QApplication::focusWidget()).toStdString()
                                    << "; " << manager.lastError().value_or(QString()).toStdString();
        } else {
            EXPECT_TRUE(qmtest::waitUntil([&] { return popup->caught(); })) << "no pop-up opened";
            EXPECT_TRUE(popup->ofControl());
            EXPECT_EQ(hadSession, !noSession());
        }
        // Nothing else pressed; the control itself at most once (a window's
        // own Space may act for it without pressing it).
        if (!c.presses || !button) {
            EXPECT_EQ(pressed, (std::map<QString, int> {}));
        } else if (!pressed.empty()) {
            EXPECT_EQ(pressed, (std::map<QString, int> {{name, 1}}));
        }
    }
}

// ---- a menu opened from the keyboard --------------------------------------------------------

// A menu opened by Space, Return or keypad Enter on its button opens with its
// first item highlighted, as Down there does, so that one Return chooses it:
// the review's Actions (its first item edits the session) and History's
// folded Actions (its first selects sessions). Opened by a click it shows no
// highlight.
TEST(MenuKeys, aMenuOpenedFromTheKeyboardHighlightsItsFirstItemSoOneReturnChoosesIt)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    const auto reviewActions = [](KeyboardApp& a) -> QWidget* {
        a.closeSettingsAndDialogs();
        a.view().openReplay(a.h.app->dependencies().modelContext()->fetchSessions()->front());
        QCoreApplication::processEvents();
        return tabOnto(a.view().destinationView(), "review.actions");
    };
    const auto editorOpened = [](KeyboardApp& a) {
        QDialog* sheet = nullptr;
        const bool opened = qmtest::waitUntil([&] {
            sheet = qobject_cast<QDialog*>(QApplication::activeWindow());
            return sheet && sheet->objectName() == QLatin1String("review.editorSheet");
        });
        a.closeSettingsAndDialogs();
        return opened;
    };
    const auto historyActions = [](KeyboardApp& a) -> QWidget* {
        QWidget* window = a.h.app->mainWindow();
        window->resize(window->minimumSize());
        auto* history = a.show<HistoryView>(SidebarDestination::history);
        if (!history || !qmtest::waitUntil([history] { return history->actionsFolded(); }))
            return nullptr;
        return tabOnto(history, "history.actionsMenuButton");
    };
    const auto selecting = [](KeyboardApp& a) {
        auto* history = qobject_cast<HistoryView*>(a.view().destinationView());
        const bool selecting = history && history->model().isSelecting;
        if (history)
            history->exitSelectionMode();
        return selecting;
    };
    struct Case
    {
        const char* name;
        std::function<QWidget*(KeyboardApp&)> prepare;
        // No key: a click on the button.
        std::optional<Qt::Key> key;
        const char* firstItem;
        // What choosing the first item did.
        std::function<bool(KeyboardApp&)> chosen;
    };
    const Case cases[] = {
        {"Space on the review's Actions", reviewActions, Qt::Key_Space, "Edit Subject, Goal, and Notes",
            editorOpened},
        {"Return on the review's Actions", reviewActions, Qt::Key_Return, "Edit Subject, Goal, and Notes",
            editorOpened},
        {"a click on the review's Actions", reviewActions, std::nullopt, nullptr, {}},
        {"Return on History's Actions", historyActions, Qt::Key_Return, "Select Sessions", selecting},
        {"keypad Enter on History's Actions", historyActions, Qt::Key_Enter, "Select Sessions", selecting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* button = c.prepare(app);
        ASSERT_TRUE(button);
        ASSERT_TRUE(VTFocusRing::isVisible(button));
        // The menu runs inside the key or click that opened it: it is read,
        // once it has settled, and answered from there, with Return (or
        // Escape after a click).
        bool opened = false;
        QString highlighted;
        QTimer reader;
        reader.setInterval(20);
        QObject::connect(&reader, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            reader.stop();
            opened = true;
            QTest::qWait(200);
            highlighted = menu->activeAction() ? menu->activeAction()->text() : QString();
            pressKey(c.key ? Qt::Key_Return : Qt::Key_Escape);
        });
        reader.start();
        if (c.key) {
            pressKey(*c.key);
        } else {
            clickOnScreen(button->mapToGlobal(button->rect().center()));
        }
        ASSERT_TRUE(qmtest::waitUntil([&] { return opened; })) << "no menu opened";
        ASSERT_TRUE(qmtest::waitUntil([] { return !QApplication::activePopupWidget(); }));
        if (c.key) {
            EXPECT_EQ(highlighted, QString::fromUtf8(c.firstItem));
            EXPECT_TRUE(c.chosen(app)) << "the first Return did not choose it";
        } else {
            EXPECT_EQ(highlighted, QString()) << "a menu opened by the pointer shows a highlight";
        }
    }
}

// ---- nothing takes the keyboard out of sight ---------------------------------------------

// Up and Down move the keyboard along a sidebar's rows and stop at its ends
// (Qt's button handed Down from the last row to the pane's first control,
// the name field, text selected, for the next Space to replace); Left and
// Right stay. In the settings window and in the main window's sidebar.
TEST(SettingsKeys, arrowKeysKeepTheKeyboardInTheSidebar)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    app.h.manager().preferences().setFirstName(QStringLiteral("Ada"));
    QuellmarchSettingsView* settings = app.openSettings(QuellmarchSettingsCategory::general);
    ASSERT_TRUE(settings);
    const auto row = [settings](QuellmarchSettingsCategory c) -> QWidget* { return settings->sidebarRow(c); };
    using C = QuellmarchSettingsCategory;
    const std::tuple<const char*, QWidget*, Qt::Key, QWidget*> cases[] {
        {"Down from the last row", row(C::about), Qt::Key_Down, row(C::about)},
        {"Right from the last row", row(C::about), Qt::Key_Right, row(C::about)},
        {"Up from the last row", row(C::about), Qt::Key_Up, row(C::data)},
        {"Down from the first row", row(C::general), Qt::Key_Down, row(C::tracking)},
        {"Up from the first row", row(C::general), Qt::Key_Up, row(C::general)},
        {"Left from the first row", row(C::general), Qt::Key_Left, row(C::general)},
    };
    for (const auto& [name, from, key, to] : cases) {
        SCOPED_TRACE(name);
        from->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(qmtest::waitUntil([from = from] { return from->hasFocus(); }));
        pressKey(key);
        EXPECT_EQ(QApplication::focusWidget(), to)
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(VTFocusRing::isVisible(to));
        // A Space there chooses the row; the name stays.
        pressKey(Qt::Key_Space);
        EXPECT_EQ(app.h.manager().preferences().firstName(), QStringLiteral("Ada"));
    }
    app.h.app->settingsWindow()->close();

    ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
    VantorelleSidebar* sidebar = app.view().sidebar();
    QWidget* last = sidebar->row(SidebarDestination::settings);
    last->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(qmtest::waitUntil([&] { return last->hasFocus(); }));
    pressKey(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), last)
        << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
    pressKey(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), sidebar->row(SidebarDestination::insights))
        << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
}

// A choice from a pop-up list made by keyboard that rebuilds its group (the
// daily goal's Custom, which brings its own row) leaves the keyboard on the
// list, where it was on the screen, rather than on the sidebar's first row.
TEST(SettingsKeys, aChoiceFromAListByKeyboardKeepsTheKeyboardOnTheList)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    PreferencesStore& preferences = app.h.manager().preferences();
    preferences.setDailyStudyGoalMinutes(0);
    QuellmarchSettingsView* settings = app.openSettings(QuellmarchSettingsCategory::general);
    ASSERT_TRUE(settings);
    auto* list = find<QComboBox>(settings, QStringLiteral("settings.dailyGoal"));
    ASSERT_TRUE(list);
    settings->sidebarRow(QuellmarchSettingsCategory::general)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo(list));
    const int scrolled = settings->detailScrollArea()->verticalScrollBar()->value();
    // Space opens the list; End and Return choose its last item, Custom.
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(qmtest::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    pressKey(Qt::Key_End);
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(qmtest::waitUntil([] { return !QApplication::activePopupWidget(); }));
    EXPECT_FALSE(SettingsSectionsState::isPresetGoal(preferences.dailyStudyGoalMinutes()));
    EXPECT_TRUE(
        qmtest::waitUntil([&] { return find(settings, QStringLiteral("settings.customGoal")) != nullptr; }));
    EXPECT_TRUE(qmtest::waitUntil([] {
        return QApplication::focusWidget()
            && QApplication::focusWidget()->objectName() == QLatin1String("settings.dailyGoal");
    })) << "the keyboard back on the goal's menu";
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->objectName(), QStringLiteral("settings.dailyGoal"))
        << qmtest::describeWidget(focus).toStdString();
    EXPECT_TRUE(focus->isVisible());
    EXPECT_TRUE(focus->hasFocus());
    EXPECT_FALSE(settings->focusedCategory()) << "a sidebar row shows the ring";
    EXPECT_EQ(settings->detailScrollArea()->verticalScrollBar()->value(), scrolled);
}

// Undo puts the keyboard back where it was before the deletion: on the
// restored session's row on Today and in History's list (one row, or the
// first of two deleted together), on the review's Actions; with its ring.
TEST(UndoBanner, undoGivesTheKeyboardBackToTheRestoredRowOrTheReviewsActions)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    struct Case
    {
        const char* name;
        // Deletes by keyboard; returns the place the keyboard comes back to
        // as its object name and the deleted session.
        std::function<QUuid(KeyboardApp&)> remove;
        const char* place;
    };
    const Case cases[] = {
        {"Today's Recent row",
            [](KeyboardApp& app) {
                RecentSessionRow* row = firstRecentRow(app.show<TodayView>(SidebarDestination::today));
                if (!row)
                    return QUuid();
                const QUuid id = row->session()->id();
                if (!askAboutARecentRow(app, false)
                    || !confirmByKeyboard("sheet.deleteConfirmation", "deleteConfirmation.delete"))
                    return QUuid();
                return id;
            },
            "today.recentRow"},
        {"the review",
            [](KeyboardApp& app) {
                auto* review = app.show<ReplayView>(SidebarDestination::replay);
                if (!review)
                    return QUuid();
                const QUuid id = app.view().selectedSession()->id();
                find(review, QStringLiteral("review.actions"))->setFocus(Qt::TabFocusReason);
                review->requestDeletion();
                return confirmByKeyboard("review.deleteConfirmation", "review.confirmDelete") ? id : QUuid();
            },
            "review.actions"},
        {"History's second row",
            [](KeyboardApp& app) {
                auto* history = app.show<HistoryView>(SidebarDestination::history);
                if (!history)
                    return QUuid();
                history->list()->setFocus(Qt::TabFocusReason);
                pressKey(Qt::Key_Down);
                const auto current = history->list()->currentSession();
                if (!current || current == history->filtered().front())
                    return QUuid();
                pressKey(Qt::Key_Delete);
                return confirmByKeyboard("history.deleteConfirmation", "history.confirmDelete")
                    ? current->id()
                    : QUuid();
            },
            "history.list"},
        {"History's first two rows, selected",
            [](KeyboardApp& app) {
                auto* history = app.show<HistoryView>(SidebarDestination::history);
                if (!history || history->filtered().size() < 3)
                    return QUuid();
                const auto first = history->filtered()[0];
                history->enterSelectionMode();
                history->activate(first);
                history->activate(history->filtered()[1]);
                history->list()->setFocus(Qt::TabFocusReason);
                pressKey(Qt::Key_Home);
                if (history->list()->currentSession() != first)
                    return QUuid();
                pressKey(Qt::Key_Delete);
                return confirmByKeyboard("history.bulkDeleteConfirmation", "history.confirmBulkDelete")
                    ? first->id()
                    : QUuid();
            },
            "history.list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardApp app;
        const QUuid deleted = c.remove(app);
        ASSERT_FALSE(deleted.isNull());
        ASSERT_TRUE(qmtest::waitUntil([&] { return app.view().undoBanner(); }));
        ASSERT_TRUE(qmtest::waitUntil([&] { return app.h.app->mainWindow()->isActiveWindow(); }));
        QWidget* undo = find(app.view().undoBanner(), QStringLiteral("undoBanner.undo"));
        ASSERT_TRUE(tabTo(undo, 1));
        pressKey(Qt::Key_Space);
        ASSERT_TRUE(qmtest::waitUntil([&] { return !app.view().undoBanner(); }));
        ASSERT_EQ(app.storedSessions(), 3);
        QWidget* back = nullptr;
        EXPECT_TRUE(qmtest::waitUntil([&] {
            back = QApplication::focusWidget();
            return back && back->objectName() == QString::fromLatin1(c.place);
        })) << qmtest::describeWidget(back).toStdString();
        if (!back || back->objectName() != QString::fromLatin1(c.place))
            continue;
        EXPECT_TRUE(back->isVisible());
        EXPECT_TRUE(VTFocusRing::isVisible(back));
        if (auto* row = qobject_cast<RecentSessionRow*>(back)) {
            EXPECT_EQ(row->session()->id(), deleted);
        } else if (auto* list = qobject_cast<HistorySessionList*>(back)) {
            // The ring on the restored row, the one the keys go on from.
            const auto current = list->currentSession();
            ASSERT_TRUE(current);
            EXPECT_EQ(current->id(), deleted) << current->subject().toStdString();
            HistorySessionRow* row = list->rowFor(deleted);
            EXPECT_TRUE(row && row->showsFocusRing());
        } else {
            EXPECT_EQ(app.view().selectedSession()->id(), deleted);
        }
        // Tab goes on from there, in the page (History's list is its last stop).
        if (qobject_cast<HistorySessionList*>(back))
            continue;
        pressKey(Qt::Key_Tab);
        EXPECT_FALSE(app.view().sidebar()->isAncestorOf(QApplication::focusWidget()))
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
    }
}

// Select hands the keyboard to the selection bar that takes its place (not
// on down the window, to the search field); Done and Escape leave selection
// mode, the keyboard back on Select; Escape from the list leaves it there.
TEST(HistoryKeys, selectAndDoneKeepTheKeyboardOnTheSelectionControlsAndEscapeIsDone)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    auto* history = app.show<HistoryView>(SidebarDestination::history);
    ASSERT_TRUE(history);
    ASSERT_FALSE(history->actionsFolded());
    QWidget* select = find(history, QStringLiteral("history.select"));
    QWidget* selectAll = find(history, QStringLiteral("history.selectAll"));
    QWidget* done = find(history, QStringLiteral("history.done"));
    ASSERT_TRUE(select && selectAll && done);
    const auto keyboardOn = [](QWidget* expected) {
        QWidget* focus = QApplication::focusWidget();
        return focus == expected && VTFocusRing::isVisible(focus);
    };
    struct Step
    {
        const char* name;
        QWidget* from;
        Qt::Key key;
        bool selecting;
        QWidget* to;
    };
    const Step steps[] {
        {"Space on Select", select, Qt::Key_Space, true, selectAll},
        {"Space on Done", done, Qt::Key_Space, false, select},
        {"Space on Select again", select, Qt::Key_Space, true, selectAll},
        {"Escape on Select All", selectAll, Qt::Key_Escape, false, select},
        {"Space on Select once more", select, Qt::Key_Space, true, selectAll},
        {"Escape from the list", history->list(), Qt::Key_Escape, false, history->list()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(tabTo(step.from));
        pressKey(step.key);
        EXPECT_EQ(history->model().isSelecting, step.selecting);
        EXPECT_TRUE(keyboardOn(step.to)) << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
    }
}

// With the subject list opened, a change of week (by the pointer on the
// week's arrow, the keyboard still on "Show fewer", or by keyboard on the
// arrow) leaves the page where it is and the keyboard on the week's
// controls: the new week's list is built closed, and its "Show fewer" gone.
TEST(InsightsKeys, changingTheWeekNeverMovesThePageAndKeepsTheKeyboardOnTheWeekControls)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    // Three weeks of daily sessions, each of its own subject.
    KeyboardApp app(21);
    QWidget* insights = app.show<QWidget>(SidebarDestination::insights);
    ASSERT_TRUE(insights);
    QWidget* previous = nullptr;
    ASSERT_TRUE(qmtest::waitUntil(
        [&] { return (previous = find(insights, QStringLiteral("insights.previousWeek"))) != nullptr; }));
    QScrollBar* page = nullptr;
    for (QuellmarchPage* p : insights->findChildren<QuellmarchPage*>()) {
        if (p->isVisible())
            page = p->verticalScrollBar();
    }
    ASSERT_TRUE(page);
    // A whole week before this one, with seven subjects.
    ASSERT_TRUE(tabTo(previous));
    pressKey(Qt::Key_Space);
    for (const char* by : {"the pointer", "the keyboard"}) {
        SCOPED_TRACE(by);
        // The list opened by keyboard: the keyboard stays on its toggle.
        QWidget* toggle = nullptr;
        ASSERT_TRUE(qmtest::waitUntil(
            [&] { return (toggle = find(insights, QStringLiteral("insights.subjectToggle"))) != nullptr; }));
        ASSERT_TRUE(tabTo(toggle));
        pressKey(Qt::Key_Space);
        QWidget* fewer = QApplication::focusWidget();
        ASSERT_TRUE(fewer);
        EXPECT_EQ(fewer->objectName(), QStringLiteral("insights.subjectToggle"));
        ASSERT_EQ(
            qobject_cast<QAbstractButton*>(fewer) ? qobject_cast<QAbstractButton*>(fewer)->text() : QString(),
            QStringLiteral("Show fewer"));
        // Back to the top, where the arrows are; the keyboard stays below.
        pressKey(Qt::Key_Home, Qt::ControlModifier);
        ASSERT_TRUE(qmtest::waitUntil([&] { return page->value() == 0; }));
        ASSERT_EQ(QApplication::focusWidget(), fewer);
        int before = page->value();
        if (QString::fromLatin1(by) == QStringLiteral("the pointer")) {
            clickOnScreen(previous->mapToGlobal(previous->rect().center()));
            QTest::qWait(300);
        } else {
            ASSERT_TRUE(tabTo(previous));
            before = page->value();
            pressKey(Qt::Key_Space);
        }
        EXPECT_TRUE(qmtest::waitUntil([&] {
            QWidget* toggleNow = find(insights, QStringLiteral("insights.subjectToggle"));
            auto* button = qobject_cast<QAbstractButton*>(toggleNow);
            return button && button->text() != QStringLiteral("Show fewer");
        })) << "the week did not change";
        QTest::qWait(300);
        EXPECT_EQ(page->value(), before) << "the page moved";
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == previous || focus == find(insights, QStringLiteral("insights.nextWeek")))
            << qmtest::describeWidget(focus).toStdString();
        if (QString::fromLatin1(by) == QStringLiteral("the pointer")) {
            EXPECT_FALSE(VTFocusRing::isVisible(focus)) << "a click draws no ring";
        }
    }
}

// The page scrolls on a week with content and not on an empty one: its
// scroll bar comes and goes, and the header's controls keep their place, so
// that the arrow clicked again and again at one place moves one week a click.
TEST(InsightsKeys, theWeekArrowsKeepTheirPlaceAsThePagesScrollBarComesAndGoes)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    // Three weeks of daily sessions; the weeks before them are empty.
    KeyboardApp app(21);
    // Narrower than the page's widest content, which then follows the window.
    QWidget* window = app.h.app->mainWindow();
    window->resize(1180, 690);
    ASSERT_TRUE(qmtest::waitUntil([&] { return window->width() == 1180; }));
    auto* insights = app.show<InsightsDestinationView>(SidebarDestination::insights);
    ASSERT_TRUE(insights);
    // Found again each time: the page may build its parts anew.
    const auto control = [&](const char* name) { return find(insights, QString::fromLatin1(name)); };
    ASSERT_TRUE(qmtest::waitUntil([&] {
        QWidget* previous = control("insights.previousWeek");
        return previous && previous->isVisible();
    }));
    ASSERT_TRUE(control("insights.moreActions"));
    QScrollBar* page = nullptr;
    for (QuellmarchPage* p : insights->findChildren<QuellmarchPage*>())
        page = p->verticalScrollBar();
    ASSERT_TRUE(page);
    ASSERT_TRUE(qmtest::waitUntil([&] { return page->isVisible(); })) << "this week's page does not scroll";
    const auto onScreen = [&](const char* name) {
        QWidget* w = control(name);
        return w ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : QRect();
    };
    const QRect previousAt = onScreen("insights.previousWeek");
    const QRect nextAt = onScreen("insights.nextWeek");
    const QRect moreAt = onScreen("insights.moreActions");
    const auto weekStart
        = [&] { return insights->analytics().selected()->week.start.secondsSinceReferenceDate(); };
    // Back past the weeks with content into empty ones, then forward again.
    bool sawEmpty = false;
    for (const auto& [arrow, clicks, step] : {std::tuple {previousAt, 6, -1}, std::tuple {nextAt, 6, +1}}) {
        for (int click = 0; click < clicks; ++click) {
            SCOPED_TRACE(::testing::Message() << (step < 0 ? "back " : "forward ") << click + 1);
            const double before = weekStart();
            clickOnScreen(arrow.center());
            ASSERT_TRUE(qmtest::waitUntil([&] { return weekStart() != before; }))
                << "the click at the arrow's place missed it";
            EXPECT_EQ(step < 0 ? weekStart() < before : weekStart() > before, true);
            // Each control back where it was once the page has laid itself
            // out: the layouts and the scroll bar the new week asked for are
            // done, and the controls stay there on two looks in a row. Until
            // then they may still stand where the last week had them, and the
            // next click would meet them on their way.
            int inPlace = 0;
            EXPECT_TRUE(qmtest::waitUntil([&] {
                QCoreApplication::sendPostedEvents();
                const bool placed = onScreen("insights.previousWeek") == previousAt
                    && onScreen("insights.nextWeek") == nextAt && onScreen("insights.moreActions") == moreAt;
                inPlace = placed ? inPlace + 1 : 0;
                return inPlace >= 2;
            })) << "the arrows at "
                << onScreen("insights.previousWeek").x() << " and " << onScreen("insights.nextWeek").x()
                << ", were at " << previousAt.x() << " and " << nextAt.x() << "; More actions at "
                << onScreen("insights.moreActions").x() << ", was at " << moreAt.x();
            sawEmpty = sawEmpty || insights->analytics().selected()->completedSessionCount == 0;
        }
    }
    EXPECT_TRUE(sawEmpty) << "no empty week on the way";
    EXPECT_FALSE(insights->analytics().canGoNext()) << "not back at this week";
}

// Every Tab stop of the template editor (its switches on), of the session's
// Edit sheet (its notes among them) and of the live card with the
// studying-away tip shows the ring in the ring's own colour, apart from the
// control's own parts of that colour (a switch that is on).
TEST(KeyboardWalks, theTemplateEditorAndTheLiveCardWithItsTipDrawTheRingAtEveryStop)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    // Every change of look is drawn at once: the pictures compare end states.
    VTAppearance::instance().setReduceMotion(true);
    const QColor ring = VTFocusRing::color.resolved();
    {
        SCOPED_TRACE("the template editor");
        auto* today = app.show<TodayView>(SidebarDestination::today);
        ASSERT_TRUE(today);
        today->setupForm()->showTemplates();
        SessionTemplateLibraryView* library = today->setupForm()->templateLibrary();
        ASSERT_TRUE(library);
        ASSERT_TRUE(qmtest::waitUntil([&] { return library->isActiveWindow(); }));
        library->openEditor(std::nullopt);
        QWidget* editor = library->editor();
        ASSERT_TRUE(editor);
        ASSERT_TRUE(qmtest::waitUntil([&] { return editor->window()->isActiveWindow(); }));
        // A break, and every switch on.
        for (QCheckBox* box : editor->findChildren<QCheckBox*>())
            box->setChecked(true);
        QCoreApplication::processEvents();
        const qmtest::KeyboardWalk walk
            = qmtest::walkTabStops(editor->window(), {.scope = editor, .ringColour = ring});
        EXPECT_TRUE(walk.passed()) << walk.report().toStdString();
        editor->window()->close();
        library->window()->close();
    }
    {
        SCOPED_TRACE("the session's Edit sheet");
        ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
        auto* review = app.show<ReplayView>(SidebarDestination::replay);
        ASSERT_TRUE(review);
        review->editDetails();
        QWidget* editor = nullptr;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            editor = QApplication::activeWindow();
            return editor && editor->objectName() == QStringLiteral("review.editorSheet");
        }));
        const qmtest::KeyboardWalk walk = qmtest::walkTabStops(editor, {.ringColour = ring});
        EXPECT_TRUE(walk.passed()) << walk.report().toStdString();
        editor->close();
    }
    {
        SCOPED_TRACE("the live card with the tip");
        ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
        SessionManager& manager = app.h.manager();
        ASSERT_FALSE(manager.preferences().hasSeenPassiveStudyIntroduction());
        ASSERT_TRUE(manager.startSession(
            StartSessionRequest {.subject = QStringLiteral("Optics"), .duration = 1500}));
        auto* today = app.show<TodayView>(SidebarDestination::today);
        QWidget* away = nullptr;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            away = find(today, QStringLiteral("passiveStudyButton"));
            return away && away->isVisible();
        }));
        ASSERT_TRUE(tabTo(away));
        pressKey(Qt::Key_Space);
        QWidget* tipClose = nullptr;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            tipClose = find(today, QStringLiteral("dismissTipButton"));
            return tipClose && tipClose->isVisible();
        }));
        QWidget* card = find(today, QStringLiteral("today.liveCard"));
        ASSERT_TRUE(card);
        const qmtest::KeyboardWalk walk
            = qmtest::walkTabStops(app.h.app->mainWindow(), {.scope = card, .ringColour = ring});
        EXPECT_TRUE(walk.passed()) << walk.report().toStdString();
        // The tip closed by keyboard hands the keyboard to the bar's button
        // above it, not on down to End Session.
        ASSERT_TRUE(tabTo(tipClose));
        pressKey(Qt::Key_Space);
        EXPECT_FALSE(tipClose->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), away)
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(VTFocusRing::isVisible(away));
    }
    VTAppearance::instance().setReduceMotion(false);
}

// ---- the keyboard stays where the student sees it -------------------------------------------

// Escape on a pop-up list of the settings, opened by Space or Return,
// closes the list and nothing else: the settings window stays in front with
// the keyboard on the list, with its ring, and the next keys act there.
TEST(SettingsKeys, escapeOnAnOpenPopUpListClosesOnlyTheList)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    QWidget* settingsWindow = nullptr;
    for (const Qt::Key opener : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(opener == Qt::Key_Space ? "opened by Space" : "opened by Return");
        QuellmarchSettingsView* settings = app.openSettings(QuellmarchSettingsCategory::general);
        ASSERT_TRUE(settings);
        settingsWindow = settings->window();
        auto* list = qobject_cast<QComboBox*>(tabOnto(settings, "settings.dailyGoal"));
        ASSERT_TRUE(list);
        ASSERT_TRUE(showsFocus(list));
        const int chosen = list->currentIndex();
        pressKey(opener);
        ASSERT_TRUE(qmtest::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(qmtest::waitUntil([] { return !QApplication::activePopupWidget(); }));
        // Whatever the window manager does about it comes within a moment.
        QTest::qWait(300);
        EXPECT_TRUE(settingsWindow->isVisible());
        EXPECT_EQ(QApplication::activeWindow(), settingsWindow)
            << qmtest::describeWidget(QApplication::activeWindow()).toStdString();
        EXPECT_EQ(QApplication::focusWidget(), list)
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(showsFocus(list));
        EXPECT_EQ(list->currentIndex(), chosen);
        // The next key acts in the settings.
        pressKey(Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        EXPECT_TRUE(next && next != list && next->window() == settingsWindow)
            << qmtest::describeWidget(next).toStdString();
        app.h.app->settingsWindow()->close();
        ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
    }
}

// A sheet opened from a button of the main window gives the keyboard back
// to that button when it closes, by its own button or by Escape, with its
// ring: the student goes on from where they were. Where what was done in the
// sheet rebuilt the button (a template created in the library), the button
// in its place takes it.
TEST(SheetKeys, aClosingSheetGivesTheKeyboardBackToTheButtonThatOpenedIt)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    SessionTemplateStore& store = app.h.app->dependencies().templateStore();
    const auto form = [&]() -> QWidget* {
        auto* today = app.show<TodayView>(SidebarDestination::today);
        SessionSetupView* setup = nullptr;
        qmtest::waitUntil([&] { return (setup = today ? today->findChild<SessionSetupView*>() : nullptr); });
        return setup;
    };
    const auto createTemplate = [&](const char* name) {
        EXPECT_FALSE(store.create(QString::fromLatin1(name), QStringLiteral("Physics"), 1500,
            SessionTimingMode::timer, QString(), std::nullopt, true, false));
    };
    struct Case
    {
        const char* name;
        const char* opener;
        // Done in the library while it is open.
        std::function<void()> meanwhile;
        Qt::Key close;
        // The control that has the keyboard afterwards.
        const char* after;
        std::function<void()> before = {};
    };
    const Case cases[] = {
        {"Manage, closed with Done", "manageTemplatesChip", [] {}, Qt::Key_Space, "manageTemplatesChip"},
        {"Manage, a template created, closed with Escape", "manageTemplatesChip",
            [&] { createTemplate("Essay"); }, Qt::Key_Escape, "manageTemplatesChip"},
        {"Create Template, the template created, closed with Done", "createTemplateChip",
            [&] { createTemplate("Problem set"); }, Qt::Key_Space, "templateChip",
            [&] {
                while (!store.templates().isEmpty())
                    EXPECT_FALSE(store.deleteTemplate(store.templates().front().id));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before();
        ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
        QWidget* opener = tabOnto(form(), c.opener);
        ASSERT_TRUE(opener);
        pressKey(Qt::Key_Space);
        SessionTemplateLibraryView* library = nullptr;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            return (library = qobject_cast<SessionTemplateLibraryView*>(QApplication::activeWindow()));
        }));
        const QPointer<QWidget> open(library);
        c.meanwhile();
        if (c.close == Qt::Key_Space) {
            ASSERT_TRUE(tabTo(find<QWidget>(library, QStringLiteral("doneButton"))));
        }
        pressKey(c.close);
        ASSERT_TRUE(qmtest::waitUntil([&] { return !open || !open->isVisible(); }));
        ASSERT_TRUE(
            qmtest::waitUntil([&] { return QApplication::activeWindow() == app.h.app->mainWindow(); }));
        EXPECT_TRUE(qmtest::waitUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus->objectName() == QLatin1String(c.after) && showsFocus(focus);
        })) << "the keyboard and its ring on "
            << c.after << ", found " << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
    }
}

// The review's Edit Session, opened from Actions and saved by keyboard with a
// new subject: the review is built again, and its Actions button takes the
// keyboard back with its ring. Also where a session started from elsewhere
// while the sheet was open (the review's list changed): the page held for
// the typed sheet is built anew once it is saved.
TEST(SheetKeys, savingTheEditedSessionGivesTheKeyboardBackToTheReviewsActions)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    SessionManager& manager = app.h.manager();
    struct Case
    {
        const char* name;
        const char* subject;
        // Done while the typed sheet is open.
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"nothing else changes", "Optics lab", [] {}},
        {"a session started meanwhile", "Optics exam",
            [&] {
                ASSERT_TRUE(manager.startSession(
                    StartSessionRequest {.subject = QStringLiteral("Optics"), .duration = 1500}))
                    << manager.lastError().value_or(QString()).toStdString();
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reviewed = app.h.app->dependencies().modelContext()->fetchSessions()->front();
        app.view().openReplay(reviewed);
        QCoreApplication::processEvents();
        ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
        ASSERT_TRUE(tabOnto(app.view().destinationView(), "review.actions"));
        QPointer<QWidget> page = app.view().destinationView();
        // The menu runs until it closes, inside the key that opened it: its
        // first item, highlighted as it opens, is chosen by keyboard from
        // there.
        QTimer chooser;
        chooser.setInterval(20);
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            if (!qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                return;
            chooser.stop();
            pressKey(Qt::Key_Return);
        });
        chooser.start();
        pressKey(Qt::Key_Space);
        QDialog* sheet = nullptr;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            sheet = qobject_cast<QDialog*>(QApplication::activeWindow());
            return sheet && sheet->objectName() == QLatin1String("review.editorSheet");
        }));
        const QPointer<QDialog> open(sheet);
        auto* subject = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(subject);
        subject->clear();
        QTest::keyClicks(subject, QString::fromLatin1(c.subject));
        ASSERT_NO_FATAL_FAILURE(c.meanwhile());
        QCoreApplication::processEvents();
        ASSERT_TRUE(open && open->isVisible());
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(qmtest::waitUntil([&] { return !open || !open->isVisible(); }));
        ASSERT_TRUE(
            qmtest::waitUntil([&] { return QApplication::activeWindow() == app.h.app->mainWindow(); }));
        EXPECT_TRUE(qmtest::waitUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus->objectName() == QLatin1String("review.actions") && showsFocus(focus);
        })) << "the keyboard and its ring on review.actions, found "
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(reviewed->subject(), QString::fromLatin1(c.subject));
    }
}

// The local PDF's label, edited from the review's raw log with the page
// scrolled down and its details open, and saved by keyboard after a session
// started meanwhile: the review built anew with the new list opens as it
// was left, its details open, scrolled where it was, and the raw log's new
// copy has the keyboard on the same row, with its ring.
TEST(SheetKeys, savingTheLocalPDFLabelAfterTheReviewWasRebuiltKeepsTheKeyboardOnItsRow)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    SessionManager& manager = app.h.manager();
    const auto reviewed = app.h.app->sessions()->sessions().back();
    ASSERT_FALSE(reviewed->segments().empty());
    const QUuid segment = reviewed->segments().front()->id();
    app.view().openReplay(reviewed);
    QCoreApplication::processEvents();
    auto* replay = qobject_cast<ReplayView*>(app.view().destinationView());
    ASSERT_TRUE(replay);
    ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
    replay->setShowsActivityDetails(true);
    replay->setActivityMode(replay::ActivityMode::raw);
    ASSERT_TRUE(qmtest::waitUntil([&] { return replay->rawLog() && replay->rawLog()->isVisible(); }));
    ASSERT_TRUE(tabOnto(replay, "review.rawLog"));
    ASSERT_EQ(replay->rawLog()->focusedSegment(), segment);
    QScrollBar* bar = replay->page()->verticalScrollBar();
    ASSERT_TRUE(qmtest::waitUntil([&] { return bar->maximum() > 0; })) << "a page too short to scroll";
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    QCoreApplication::processEvents();

    // As the row's menu does.
    replay->editPDFLabel(segment);
    const QPointer<QDialog> sheet = replay->pdfLabelSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == sheet; }));
    QWidget* field = find(sheet.data(), QStringLiteral("pdfLabel.field"));
    ASSERT_TRUE(field);
    ASSERT_TRUE(qmtest::waitUntil([&] { return field->hasFocus(); }))
        << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
    for (const Qt::Key key : {Qt::Key_X, Qt::Key_Y})
        pressKey(key);
    const QPointer<QWidget> page = app.view().destinationView();
    ASSERT_TRUE(
        manager.startSession(StartSessionRequest {.subject = QStringLiteral("Optics"), .duration = 1500}))
        << manager.lastError().value_or(QString()).toStdString();
    QCoreApplication::processEvents();
    ASSERT_TRUE(sheet && sheet->isVisible());
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(qmtest::waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    ASSERT_TRUE(qmtest::waitUntil(
        [&] { return app.view().destinationView() && app.view().destinationView() != page.data(); }, 5000))
        << "the review was not built anew";
    auto* fresh = qobject_cast<ReplayView*>(app.view().destinationView());
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(qmtest::waitUntil(
        [&] {
            QWidget* focus = QApplication::focusWidget();
            return fresh->rawLog() && focus == fresh->rawLog() && showsFocus(focus);
        },
        5000))
        << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(fresh->showsActivityDetails());
    ASSERT_TRUE(fresh->rawLog());
    EXPECT_EQ(fresh->rawLog()->focusedSegment(), segment);
    EXPECT_EQ(fresh->page()->verticalScrollBar()->value(), scrolled);
}

// A session runs, so History's rows are read again every second, with the
// pointer resting over the list: the Filter menu opened by Return, Down to
// Subject, Right into its picker, Down to the first subject and Return choose
// that subject, however the rows are refreshed meanwhile.
TEST(HistoryKeys, aFilterIsChosenByKeyboardWhileTheRowsOfARunningSessionRefresh)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    SessionManager& manager = app.h.manager();
    ASSERT_TRUE(
        manager.startSession(StartSessionRequest {.subject = QStringLiteral("Optics"), .duration = 1500}))
        << manager.lastError().value_or(QString()).toStdString();
    auto* history = app.show<HistoryView>(SidebarDestination::history);
    ASSERT_TRUE(history);
    ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
    QWidget* list = history->list()->viewport();
    ASSERT_TRUE(qmtest::waitUntil([&] { return list->isVisible(); }));
    const QPoint over = list->mapToGlobal(QPoint(list->width() - 60, list->height() / 2));
    QProcess::execute(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
    QWidget* filter = tabOnto(history, "history.filterMenuButton");
    ASSERT_TRUE(filter);
    const QStringList subjects = history->model().subjectOptions();
    ASSERT_GE(subjects.size(), 2);

    // The menu runs inside the key that opened it: the keys that follow are
    // pressed from there, each once the one before has been taken in.
    int step = 0;
    QTimer keys;
    keys.setInterval(50);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        keys.stop();
        switch (step++) {
        case 0:
            pressKey(Qt::Key_Down);
            break;
        case 1:
            pressKey(Qt::Key_Right);
            break;
        case 2:
            // The rows refresh, as each tick of the running session has
            // them, and the list follows the pointer's hover again: ten
            // seconds of a running session (a menu takes the first few
            // moves of a still pointer for a shaking hand).
            for (int tick = 0; tick < 10; ++tick) {
                history->refresh();
                for (int i = 0; i < 3; ++i) {
                    QCoreApplication::sendPostedEvents();
                    QTest::qWait(20);
                }
            }
            pressKey(Qt::Key_Down);
            break;
        default:
            pressKey(Qt::Key_Return);
            return;
        }
        keys.start();
    });
    keys.start();
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(qmtest::waitUntil([&] { return !QApplication::activePopupWidget(); }));
    keys.stop();
    EXPECT_EQ(history->model().subjectFilter, subjects.at(1));
    EXPECT_EQ(QApplication::focusWidget(), filter);
}

// ---- a sheet's typing and the settings window's navigation ----------------------------

// The student types in a sheet of the main window's page, goes to the
// settings window and presses a Navigate key there: the sheet keeps the
// typing, the page stays, and the sheet comes forward with the keyboard
// (Edit Session's notes on History, Ctrl+1; a new template's name and
// subject on Today, Ctrl+3). Saving it then stores what was typed.
TEST(SheetTyping, aNavigateKeyInTheSettingsWindowKeepsTheTypedSheetAndBringsItForward)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    const auto type = [](const QString& word) {
        for (const QChar c : word)
            pressKey(static_cast<Qt::Key>(c.toUpper().unicode()));
    };
    for (const bool templateEditor : {false, true}) {
        SCOPED_TRACE(templateEditor ? "a new template on Today, Ctrl+3" : "Edit Session on History, Ctrl+1");
        KeyboardApp app;
        QPointer<QDialog> sheet;
        SidebarDestination page;
        if (templateEditor) {
            auto* today = app.show<TodayView>(page = SidebarDestination::today);
            ASSERT_TRUE(today);
            today->setupForm()->showTemplates();
            auto* library = qobject_cast<SessionTemplateLibraryView*>(today->setupForm()->templateLibrary());
            ASSERT_TRUE(library);
            ASSERT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == library; }));
            library->openEditor(std::nullopt);
            sheet = library->editor();
        } else {
            auto* history = app.show<HistoryView>(page = SidebarDestination::history);
            ASSERT_TRUE(history);
            history->editSession(app.h.app->sessions()->sessions().front());
            sheet = history->editorSheet();
        }
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == sheet; }));
        QLineEdit* name = find<QLineEdit>(sheet, QStringLiteral("nameField"));
        QLineEdit* subject = find<QLineEdit>(sheet, QStringLiteral("subjectField"));
        auto* notes = find<QPlainTextEdit>(sheet, QStringLiteral("editor.notes"));
        if (templateEditor) {
            ASSERT_TRUE(name && subject);
            ASSERT_TRUE(qmtest::waitUntil([&] { return name->hasFocus(); }));
            type(QStringLiteral("optics"));
            pressKey(Qt::Key_Tab);
            ASSERT_TRUE(subject->hasFocus());
            type(QStringLiteral("physics"));
            ASSERT_EQ(name->text(), QStringLiteral("optics"));
            ASSERT_EQ(subject->text(), QStringLiteral("physics"));
        } else {
            ASSERT_TRUE(notes);
            notes->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(qmtest::waitUntil([&] { return notes->hasFocus(); }));
            type(QStringLiteral("lens"));
            ASSERT_EQ(notes->toPlainText(), QStringLiteral("lens"));
        }
        QWidget* pageShown = app.view().destinationView();

        ASSERT_TRUE(app.openSettings(QuellmarchSettingsCategory::general));
        pressKey(templateEditor ? Qt::Key_3 : Qt::Key_1, Qt::ControlModifier);
        EXPECT_TRUE(qmtest::waitUntil([&] { return sheet && QApplication::activeWindow() == sheet; }))
            << qmtest::describeWidget(QApplication::activeWindow()).toStdString();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(app.view().destination(), page);
        EXPECT_EQ(app.view().destinationView(), pageShown);
        // The keys go on into the sheet, where the student left them.
        if (templateEditor) {
            EXPECT_EQ(name->text(), QStringLiteral("optics"));
            type(QStringLiteral("s"));
            EXPECT_EQ(subject->text(), QStringLiteral("physicss"));
        } else {
            type(QStringLiteral("es"));
            EXPECT_EQ(notes->toPlainText(), QStringLiteral("lenses"));
        }
        pressKey(Qt::Key_Return, templateEditor ? Qt::NoModifier : Qt::ControlModifier);
        EXPECT_TRUE(qmtest::waitUntil([&] { return !sheet || !sheet->isVisible(); }));
        if (templateEditor) {
            const auto& templates = app.h.app->dependencies().templateStore().templates();
            EXPECT_TRUE(std::any_of(templates.begin(), templates.end(), [](const SessionTemplate& t) {
                return t.name == QStringLiteral("optics") && t.subject == QStringLiteral("physicss");
            }));
        } else {
            EXPECT_EQ(app.h.app->sessions()->sessions().front()->notesStorage().value_or(QString()),
                QStringLiteral("lenses"));
        }
        app.closeSettingsAndDialogs();
    }
}

// The student types notes in the review's Edit Session when a session is
// started from elsewhere (the tray): the list the review was built with
// changes, yet the sheet stays open with the typing; once it is saved the
// review is built anew with the new list, and the notes are stored.
TEST(SheetTyping, aChangeOfTheSessionListKeepsTheReviewsTypedSheet)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    auto* replay = app.show<ReplayView>(SidebarDestination::replay);
    ASSERT_TRUE(replay);
    const auto reviewed = app.h.app->sessions()->sessions().front();
    replay->editDetails();
    QPointer<QDialog> sheet = replay->editorSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == sheet; }));
    auto* notes = find<QPlainTextEdit>(sheet, QStringLiteral("editor.notes"));
    ASSERT_TRUE(notes);
    notes->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(qmtest::waitUntil([&] { return notes->hasFocus(); }));
    for (const Qt::Key key : {Qt::Key_L, Qt::Key_E, Qt::Key_N, Qt::Key_S})
        pressKey(key);
    ASSERT_EQ(notes->toPlainText(), QStringLiteral("lens"));
    QPointer<QWidget> page = app.view().destinationView();

    SessionManager& manager = app.h.manager();
    ASSERT_TRUE(
        manager.startSession(StartSessionRequest {.subject = QStringLiteral("Optics"), .duration = 1500}))
        << manager.lastError().value_or(QString()).toStdString();
    QCoreApplication::processEvents();
    ASSERT_EQ(app.h.app->sessions()->sessions().size(), 4u);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(app.view().destinationView(), page.data());
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("lens"));
    EXPECT_TRUE(qmtest::waitUntil([&] { return notes->hasFocus(); }))
        << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
    pressKey(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(qmtest::waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    EXPECT_EQ(reviewed->notesStorage().value_or(QString()), QStringLiteral("lens"));
    // The review that waited for the sheet follows the list now.
    EXPECT_TRUE(qmtest::waitUntil(
        [&] { return app.view().destinationView() && app.view().destinationView() != page.data(); }));
    EXPECT_EQ(app.view().destination(), SidebarDestination::replay);
}

// The student types in a sheet of the main window and ends the running
// session from the tray's menu: the summary comes over that sheet with the
// keyboard and answers it (Tab moves its ring, Escape closes it); then the
// sheet has the keyboard again, on the field typed in, and the next keys go
// on there. (Edit Session on History and on the review, the template editor
// over the library, the local PDF's label.)
TEST(SheetTyping, theSummaryOverATypedSheetTakesTheKeysAndGivesThemBackToTheSheet)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    const auto stored = [](KeyboardApp& app) { return app.h.app->sessions()->sessions().back(); };
    const auto review = [&](KeyboardApp& app) {
        app.view().openReplay(stored(app));
        QCoreApplication::processEvents();
        return qobject_cast<ReplayView*>(app.view().destinationView());
    };
    struct Case
    {
        const char* name;
        // Opens the sheet; `sessionFirst`: once the session runs (the
        // library is Today's, shown only without one).
        std::function<QDialog*(KeyboardApp&)> open;
        const char* field;
        bool sessionFirst = true;
    };
    const Case cases[] = {
        {"Edit Session on History",
            [&](KeyboardApp& app) -> QDialog* {
                auto* history = app.show<HistoryView>(SidebarDestination::history);
                if (!history)
                    return nullptr;
                history->editSession(stored(app));
                return history->editorSheet();
            },
            "editor.notes"},
        {"Edit Session on the review",
            [&](KeyboardApp& app) -> QDialog* {
                ReplayView* replay = review(app);
                if (!replay)
                    return nullptr;
                replay->editDetails();
                return replay->editorSheet();
            },
            "editor.notes"},
        {"the template editor over the library",
            [&](KeyboardApp& app) -> QDialog* {
                auto* today = app.show<TodayView>(SidebarDestination::today);
                if (!today || !today->setupForm())
                    return nullptr;
                today->setupForm()->showTemplates();
                SessionTemplateLibraryView* library = today->setupForm()->templateLibrary();
                if (!library || !qmtest::waitUntil([&] { return QApplication::activeWindow() == library; }))
                    return nullptr;
                library->openEditor(std::nullopt);
                return library->editor();
            },
            "nameField", false},
        {"the local PDF's label",
            [&](KeyboardApp& app) -> QDialog* {
                ReplayView* replay = review(app);
                if (!replay || stored(app)->segments().empty())
                    return nullptr;
                replay->editPDFLabel(stored(app)->segments().front()->id());
                return replay->pdfLabelSheet();
            },
            "pdfLabel.field"},
    };
    const auto textOf = [](QWidget* field) {
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->text();
        if (auto* text = qobject_cast<QPlainTextEdit*>(field))
            return text->toPlainText();
        return QString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardApp app;
        SessionManager& manager = app.h.manager();
        const auto startSession = [&] {
            ASSERT_TRUE(manager.startSession(
                StartSessionRequest {.subject = QStringLiteral("Optics"), .duration = 1500}))
                << manager.lastError().value_or(QString()).toStdString();
            QCoreApplication::processEvents();
        };
        if (c.sessionFirst) {
            ASSERT_NO_FATAL_FAILURE(startSession());
        }
        const QPointer<QDialog> sheet = c.open(app);
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == sheet; }));
        QWidget* field = find(sheet.data(), QString::fromLatin1(c.field));
        ASSERT_TRUE(field);
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(qmtest::waitUntil([&] { return field->hasFocus(); }));
        for (const Qt::Key key : {Qt::Key_X, Qt::Key_Y})
            pressKey(key);
        const QString typed = textOf(field);
        ASSERT_TRUE(typed.endsWith(QStringLiteral("xy"))) << typed.toStdString();
        if (!c.sessionFirst) {
            ASSERT_NO_FATAL_FAILURE(startSession());
        }
        ASSERT_TRUE(sheet && sheet->isVisible());
        ASSERT_TRUE(manager.activeSession());

        app.h.monotonic.advance(90);
        app.h.wall.advance(90);
        QAction* end = app.h.app->delegate().statusItemController()->contextMenu()->findChild<QAction*>(
            QStringLiteral("statusItem.endSession"));
        ASSERT_TRUE(end);
        end->trigger();
        QPointer<QDialog> summary;
        EXPECT_TRUE(qmtest::waitUntil([&] {
            summary = app.view().postSessionSheet();
            return summary && QApplication::activeWindow() == summary;
        })) << qmtest::describeWidget(QApplication::activeWindow()).toStdString();
        ASSERT_TRUE(summary);
        // Its own keys answer: Tab stays in it, Escape closes it.
        pressKey(Qt::Key_Tab);
        EXPECT_TRUE(QApplication::focusWidget() && QApplication::focusWidget()->window() == summary)
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        pressKey(Qt::Key_Escape);
        EXPECT_TRUE(qmtest::waitUntil([&] { return !summary || !summary->isVisible(); }));
        EXPECT_FALSE(manager.pendingPostSession());

        ASSERT_TRUE(sheet && sheet->isVisible());
        EXPECT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == sheet; }))
            << qmtest::describeWidget(QApplication::activeWindow()).toStdString();
        EXPECT_TRUE(qmtest::waitUntil([&] { return field->hasFocus(); }))
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        for (const Qt::Key key : {Qt::Key_Q, Qt::Key_Z})
            pressKey(key);
        EXPECT_EQ(textOf(field), typed + QStringLiteral("qz"));
        app.closeSettingsAndDialogs();
    }
}

// ---- the settings window brought back ----------------------------------------------

// With the settings window minimised, Ctrl+, in the main window and its
// File ▸ Settings… bring it back out of the taskbar, active.
TEST(SettingsWindowReturn, ctrlCommaAndTheMenuBringTheMinimisedSettingsBack)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "File, Settings…" : "Ctrl+,");
        KeyboardApp app;
        ASSERT_TRUE(app.openSettings(QuellmarchSettingsCategory::general));
        QWidget* settings = app.h.app->settingsWindow();
        settings->showMinimized();
        // Out of sight once the window manager took it to the taskbar.
        ASSERT_TRUE(qmtest::waitUntil(
            [&] { return settings->isMinimized() && !settings->windowHandle()->isExposed(); }));
        QWidget* main = app.h.app->mainWindow();
        ASSERT_TRUE(qmtest::activate(main));
        if (byMenu) {
            auto* action = main->findChild<QAction*>(QStringLiteral("command.settings"));
            ASSERT_TRUE(action);
            action->trigger();
        } else {
            pressKey(Qt::Key_Comma, Qt::ControlModifier);
        }
        EXPECT_TRUE(qmtest::waitUntil([&] {
            return !settings->isMinimized() && QApplication::activeWindow() == settings;
        })) << "minimised: "
            << settings->isMinimized()
            << ", active: " << qmtest::describeWidget(QApplication::activeWindow()).toStdString();
        app.closeSettingsAndDialogs();
    }
}

// ---- the keyboard back where a sheet was opened ---------------------------------------

// A template edited from its row's "•••" and saved by keyboard: its row is
// built anew, and the keyboard goes back to that row's "•••", not to another
// row's.
TEST(SheetKeys, savingATemplateFromItsRowGivesTheKeyboardBackToThatRowsActions)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    SessionTemplateStore& store = app.h.app->dependencies().templateStore();
    for (const char* name : {"Essay", "Problem set"})
        ASSERT_FALSE(store.create(QString::fromLatin1(name), QStringLiteral("Physics"), 1500,
            SessionTimingMode::timer, QString(), std::nullopt, true, false));
    ASSERT_EQ(store.templates().size(), 3);
    for (const int edited : {0, 1}) {
        SCOPED_TRACE(edited == 0 ? "the first row" : "the middle row");
        const QUuid id = store.templates().at(edited).id;
        const QString name = store.templates().at(edited).name;
        auto* today = app.show<TodayView>(SidebarDestination::today);
        ASSERT_TRUE(today);
        today->setupForm()->showTemplates();
        SessionTemplateLibraryView* library = nullptr;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            return (library = qobject_cast<SessionTemplateLibraryView*>(QApplication::activeWindow()));
        }));
        QWidget* row = library->rowFor(id);
        ASSERT_TRUE(row);
        QWidget* actions = find<QWidget>(row, QStringLiteral("actionsButton"));
        ASSERT_TRUE(actions);
        actions->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Space);
        QMenu* menu = nullptr;
        ASSERT_TRUE(qmtest::waitUntil(
            [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        pressKey(Qt::Key_Return);
        QPointer<QDialog> sheet;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            sheet = library->editor();
            return sheet && QApplication::activeWindow() == sheet;
        }));
        QLineEdit* field = find<QLineEdit>(sheet, QStringLiteral("nameField"));
        ASSERT_TRUE(field);
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(qmtest::waitUntil([&] { return field->hasFocus(); }));
        pressKey(Qt::Key_End);
        pressKey(Qt::Key_S);
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(qmtest::waitUntil([&] { return !sheet || !sheet->isVisible(); }));
        ASSERT_EQ(store.templates().at(edited).name, name + u's');
        ASSERT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == library; }));
        QWidget* focus = nullptr;
        EXPECT_TRUE(qmtest::waitUntil([&] {
            focus = QApplication::focusWidget();
            return focus && focus->objectName() == QLatin1String("actionsButton") && library->rowFor(id)
                && library->rowFor(id)->isAncestorOf(focus);
        })) << qmtest::describeWidget(focus).toStdString();
        EXPECT_TRUE(showsFocus(focus));
        app.closeSettingsAndDialogs();
    }
}

// "Use" in the template library leaves the keyboard where a template chip
// does: in Goal when the template has none, else in Subject, whichever
// control opened the library and however Use is pressed. The library,
// as it closes, gives the keyboard back to the control that opened it.
TEST(SheetKeys, usingATemplateFromTheLibraryPutsTheKeyboardWhereAChipDoes)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    struct Case
    {
        const char* name;
        const char* used;
        bool byKeyboard;
        const char* lands;
    };
    const Case cases[] = {
        {"no goal, Manage clicked with the caret in Subject, Use clicked", "Essay", false, "goalField"},
        {"no goal, Manage and Use by keyboard", "Essay", true, "goalField"},
        {"a goal, Manage and Use by keyboard", "Lab report", true, "subjectField"},
    };
    KeyboardApp app;
    SessionTemplateStore& store = app.h.app->dependencies().templateStore();
    ASSERT_FALSE(store.create(QStringLiteral("Essay"), QStringLiteral("History"), 1500,
        SessionTimingMode::timer, QString(), std::nullopt, true, false));
    const auto centre = [](QWidget* w) { return w->mapToGlobal(w->rect().center()); };
    QWidget* main = app.h.app->mainWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* today = app.show<TodayView>(SidebarDestination::today);
        ASSERT_TRUE(today);
        ASSERT_TRUE(qmtest::activate(main));
        SessionSetupView* form = today->setupForm();
        auto* subject = find<QLineEdit>(form, QStringLiteral("subjectField"));
        ASSERT_TRUE(qmtest::waitUntil([&] { return subject->hasFocus(); }));
        QWidget* manage = nullptr;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            return (manage = find(form, QStringLiteral("manageTemplatesChip"))) && manage->isVisible();
        }));
        if (c.byKeyboard) {
            ASSERT_TRUE(tabTo(manage));
            pressKey(Qt::Key_Space);
        } else {
            clickOnScreen(centre(manage));
        }
        QPointer<SessionTemplateLibraryView> library;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            library = form->templateLibrary();
            return library && QApplication::activeWindow() == library;
        }));
        const auto templates = store.templates();
        const auto used = std::find_if(templates.begin(), templates.end(),
            [&](const SessionTemplate& t) { return t.name == QLatin1String(c.used); });
        ASSERT_NE(used, templates.end());
        QWidget* use = find(library->rowFor(used->id), QStringLiteral("useButton"));
        ASSERT_TRUE(use);
        if (c.byKeyboard) {
            ASSERT_TRUE(tabTo(use));
            pressKey(Qt::Key_Space);
        } else {
            clickOnScreen(centre(use));
        }
        ASSERT_TRUE(qmtest::waitUntil([&] { return !library || !library->isVisible(); }));
        ASSERT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == main; }));
        EXPECT_EQ(subject->text(), used->subject);
        QWidget* lands = find(form, QString::fromLatin1(c.lands));
        EXPECT_TRUE(qmtest::waitUntil([&] { return QApplication::focusWidget() == lands; }))
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        // Nothing moves it on afterwards.
        QTest::qWait(200);
        EXPECT_EQ(QApplication::focusWidget(), lands)
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
    }
}

// The Settings window's Data sheets (Reset's dialog, Restore's preview) give
// the keyboard back to the button that opened them however they were opened
// and closed: by keyboard or pointer, with the student away in another
// window meanwhile, or with the page rebuilt under the sheet (a session
// started and ended). With a session still running, which disables that
// button, to the control of the page nearest it (after Delete all's
// question too); once the window is closed and opened again with Ctrl+,,
// anew on General, to General's row. Never to a row of another page, where
// Return would switch pages. The ring shows when the sheet was closed by
// keyboard.
TEST(SheetKeys, aDataSheetOfTheSettingsWindowGivesTheKeyboardBackToItsButton)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    enum class Close { keyboard, pointer, awayMeanwhile, rebuiltMeanwhile, rebuiltThenAway, sessionRunning };
    struct Sheet
    {
        const char* name;
        const char* opener;
        const char* cancel;
        // An alert, tried with a session started meanwhile only.
        bool alert = false;
    };
    const Sheet sheets[] = {
        {"Reset", "settings.data.reset", "settings.resetCancel"},
        {"Restore's preview", "settings.data.restoreBackup", "restorePreview.cancel"},
        {"Delete all's question", "settings.data.deleteAll", "settings.deleteAllCancel", true},
    };
    const std::pair<const char*, Close> closes[] = {
        {"closed by Escape", Close::keyboard},
        {"closed by a click on Cancel", Close::pointer},
        {"another window in front meanwhile", Close::awayMeanwhile},
        {"the page rebuilt meanwhile", Close::rebuiltMeanwhile},
        {"the page rebuilt, then another window in front meanwhile", Close::rebuiltThenAway},
        {"a session started in the main window meanwhile and still running", Close::sessionRunning},
    };
    QTemporaryDir folder;
    const QString backup = folder.filePath(QStringLiteral("mine.quellmarchbackup"));
    const auto centre = [](QWidget* w) { return w->mapToGlobal(w->rect().center()); };
    for (const Sheet& sheet : sheets) {
        for (const bool byKeyboard : {true, false}) {
            for (const auto& [closeName, close] : closes) {
                if (sheet.alert && close != Close::sessionRunning)
                    continue;
                SCOPED_TRACE(std::string(sheet.name)
                    + (byKeyboard ? ", opened by keyboard, " : ", opened by pointer, ") + closeName);
                FakeFileChooser chooser;
                KeyboardApp app(3, &chooser);
                chooser.setImmediateAnswer(std::optional<QString>(backup));
                // Reached as a person does: the Data row clicked, or by keys.
                QuellmarchSettingsView* settings = app.openSettings(QuellmarchSettingsCategory::general);
                ASSERT_TRUE(settings);
                QWidget* window = settings->window();
                if (!QFile::exists(backup)) {
                    settings->setCategory(QuellmarchSettingsCategory::data);
                    find<VTButton>(settings, QStringLiteral("settings.data.createBackup"))->click();
                    ASSERT_TRUE(qmtest::waitUntil([&] { return QFile::exists(backup); }));
                    settings->setCategory(QuellmarchSettingsCategory::general);
                    ASSERT_TRUE(qmtest::activate(window));
                }
                VTNavigationRow* dataRow = settings->sidebarRow(QuellmarchSettingsCategory::data);
                if (byKeyboard) {
                    ASSERT_TRUE(tabTo(dataRow));
                    pressKey(Qt::Key_Return);
                } else {
                    clickOnScreen(centre(dataRow));
                }
                VTButton* opener = nullptr;
                ASSERT_TRUE(qmtest::waitUntil([&] {
                    return (opener = find<VTButton>(settings, QString::fromLatin1(sheet.opener)))
                        && opener->isVisible();
                }));
                if (byKeyboard) {
                    ASSERT_TRUE(tabTo(opener));
                    pressKey(Qt::Key_Space);
                } else {
                    // Scrolled to, as a person does before clicking it.
                    auto* detail = find<QScrollArea>(settings, QStringLiteral("settings.detail"));
                    ASSERT_TRUE(qmtest::waitUntil([&] {
                        detail->ensureWidgetVisible(opener);
                        return opener->visibleRegion().boundingRect() == opener->rect();
                    }));
                    clickOnScreen(centre(opener));
                }
                QPointer<QWidget> open;
                ASSERT_TRUE(qmtest::waitUntil([&] {
                    open = QApplication::activeWindow();
                    return open && open != window && find(open, QString::fromLatin1(sheet.cancel));
                }));
                if (close == Close::rebuiltMeanwhile || close == Close::rebuiltThenAway) {
                    SessionManager& manager = app.h.manager();
                    ASSERT_TRUE(manager.startSession(
                        StartSessionRequest {.subject = QStringLiteral("Optics"), .duration = 1500}));
                    QCoreApplication::processEvents();
                    manager.endSession();
                    QCoreApplication::processEvents();
                    for (QWidget* w : QApplication::topLevelWidgets()) {
                        if (w != open && w->isVisible() && w->isModal() && w->windowType() == Qt::Dialog)
                            qobject_cast<QDialog*>(w)->reject();
                    }
                    ASSERT_TRUE(
                        qmtest::waitUntil([&] { return open && QApplication::activeWindow() == open; }));
                }
                if (close == Close::awayMeanwhile || close == Close::rebuiltThenAway
                    || close == Close::sessionRunning) {
                    ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
                    if (close == Close::sessionRunning) {
                        // Typed into Today's form and started with Return.
                        auto* today = qobject_cast<TodayView*>(app.view().destinationView());
                        ASSERT_TRUE(today);
                        auto* subject = find<QLineEdit>(today, QStringLiteral("subjectField"));
                        ASSERT_TRUE(subject);
                        subject->setFocus(Qt::TabFocusReason);
                        for (const Qt::Key key :
                            {Qt::Key_O, Qt::Key_P, Qt::Key_T, Qt::Key_I, Qt::Key_C, Qt::Key_S})
                            pressKey(key);
                        pressKey(Qt::Key_Return);
                        ASSERT_TRUE(
                            qmtest::waitUntil([&] { return app.h.manager().activeSession() != nullptr; }));
                    }
                    // As a taskbar click on the Settings window does.
                    QProcess::execute(QStringLiteral("xdotool"),
                        {QStringLiteral("windowactivate"), QString::number(window->winId())});
                    ASSERT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == open; }))
                        << qmtest::describeWidget(QApplication::activeWindow()).toStdString();
                }
                if (close == Close::pointer)
                    clickOnScreen(centre(find(open, QString::fromLatin1(sheet.cancel))));
                else
                    pressKey(Qt::Key_Escape);
                ASSERT_TRUE(qmtest::waitUntil([&] { return !open || !open->isVisible(); }));
                ASSERT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == window; }));
                QWidget* opened = find(settings, QString::fromLatin1(sheet.opener));
                if (close == Close::sessionRunning) {
                    // The button is disabled: a control of the same page, beside
                    // the notice that says why.
                    ASSERT_FALSE(opened->isEnabled());
                    auto* detail = find<QScrollArea>(settings, QStringLiteral("settings.detail"));
                    const auto onThePage = [&] {
                        QWidget* focus = QApplication::focusWidget();
                        return focus && focus->isEnabled() && detail->isAncestorOf(focus)
                            && settings->category() == QuellmarchSettingsCategory::data;
                    };
                    EXPECT_TRUE(qmtest::waitUntil(onThePage))
                        << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
                    EXPECT_TRUE(qmtest::waitUntil([&] { return showsFocus(QApplication::focusWidget()); }));
                    EXPECT_FALSE(settings->focusedCategory().has_value());
                    // Escape closes the window; Ctrl+, in the main window opens it again.
                    pressKey(Qt::Key_Escape);
                    ASSERT_TRUE(qmtest::waitUntil([&] { return !window->isVisible(); }));
                    ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
                    pressKey(Qt::Key_Comma, Qt::ControlModifier);
                    ASSERT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == window; }));
                    // Closed, the settings open again anew, on General, with
                    // the keyboard on the row of the page they show, where
                    // Return keeps that page.
                    settings = window->findChild<QuellmarchSettingsView*>();
                    ASSERT_TRUE(settings);
                    EXPECT_TRUE(qmtest::waitUntil([&] {
                        return QApplication::focusWidget()
                            == settings->sidebarRow(QuellmarchSettingsCategory::general);
                    })) << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
                    EXPECT_EQ(settings->category(), QuellmarchSettingsCategory::general);
                    app.h.manager().endSession();
                    QCoreApplication::processEvents();
                    app.closeSettingsAndDialogs();
                    continue;
                }
                EXPECT_TRUE(qmtest::waitUntil([&] { return QApplication::focusWidget() == opened; }))
                    << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
                if (close != Close::pointer) {
                    EXPECT_TRUE(qmtest::waitUntil([&] { return showsFocus(opened); }));
                }
                EXPECT_FALSE(settings->focusedCategory().has_value());
                app.closeSettingsAndDialogs();
            }
        }
    }
}

// ---- pop-up lists change only by a choice in their opened list --------------------------

namespace {

// The preferences as stored, read from the user-defaults file.
QByteArray storedPreferences(const KeyboardApp& app)
{
    QFile file(app.h.home() + QStringLiteral("/config/Quellmarch/user-defaults-v1.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A pop-up list where the student meets it: shown in its active window, the
// keyboard elsewhere; and what its choice changes beside the preferences.
struct PickerPlace
{
    const char* name;
    std::function<QComboBox*(KeyboardApp&)> open;
};

QComboBox* settingsPicker(KeyboardApp& app, QuellmarchSettingsCategory category, const char* name)
{
    QuellmarchSettingsView* settings = app.openSettings(category);
    if (!settings)
        return nullptr;
    // The keyboard on the sidebar, away from the list.
    settings->sidebarRow(category)->setFocus(Qt::TabFocusReason);
    return find<QComboBox>(settings, QString::fromLatin1(name));
}

std::vector<PickerPlace> pickerPlaces()
{
    using C = QuellmarchSettingsCategory;
    return {
        {"Settings, General, Daily study goal",
            [](KeyboardApp& app) { return settingsPicker(app, C::general, "settings.dailyGoal"); }},
        {"Settings, General, Default length",
            [](KeyboardApp& app) { return settingsPicker(app, C::general, "settings.defaultLength"); }},
        {"Settings, Tracking, Auto-pause after computer sleep",
            [](KeyboardApp& app) { return settingsPicker(app, C::tracking, "settings.longSleep"); }},
        {"Settings, Shortcuts, the hot key's modifiers",
            [](KeyboardApp& app) {
                app.h.manager().preferences().setGlobalHotkeyEnabled(true);
                return settingsPicker(app, C::shortcuts, "settings.hotkeyModifiers");
            }},
        {"the setup assistant, Sessions start at",
            [](KeyboardApp& app) -> QComboBox* {
                app.h.manager().preferences().setOnboardingLastStep(4);
                app.h.manager().setOnboardingPresented(true);
                QDialog* sheet = nullptr;
                if (!qmtest::waitUntil(
                        [&] { return (sheet = app.view().onboardingSheet()) && sheet->isVisible(); }, 5000)
                    || !qmtest::activate(sheet))
                    return nullptr;
                return find<QComboBox>(sheet, QStringLiteral("onboarding.defaultDuration"));
            }},
        {"the review's session picker",
            [](KeyboardApp& app) -> QComboBox* {
                // The session in the middle of the list.
                const auto sessions = app.h.app->dependencies().modelContext()->fetchSessions();
                for (const auto& session : sessions.value_or(std::vector<std::shared_ptr<StudySession>> {})) {
                    app.view().openReplay(session);
                    QCoreApplication::processEvents();
                    auto* review = qobject_cast<ReplayView*>(app.view().destinationView());
                    QComboBox* list = review ? review->picker() : nullptr;
                    if (list && list->currentIndex() > 0 && list->currentIndex() < list->count() - 1) {
                        app.view().sidebar()->row(SidebarDestination::history)->setFocus(Qt::TabFocusReason);
                        return list;
                    }
                }
                return nullptr;
            }},
    };
}

// What a list's choice changes: the stored preferences, its shown choice,
// and the session the window reviews.
struct PickerOutcome
{
    QByteArray preferences;
    int shown = -1;
    QString reviewed;

    // A list no longer there (the review built anew for another session)
    // shows no choice.
    static PickerOutcome now(KeyboardApp& app, const QPointer<QComboBox>& list)
    {
        auto* review = qobject_cast<ReplayView*>(app.view().destinationView());
        return {storedPreferences(app), list ? list->currentIndex() : -2,
            review && review->session() ? review->session()->id().toString() : QString()};
    }
    bool operator==(const PickerOutcome&) const = default;
};

void PrintTo(const PickerOutcome& o, std::ostream* out)
{
    *out << "{shown " << o.shown << ", reviewed " << o.reviewed.toStdString() << ", preferences "
         << o.preferences.toStdString() << "}";
}

// Chooses the list's second option where its choice is the first or the
// last, so that a step either way would show.
void middleChoice(QComboBox* list)
{
    if (list->currentIndex() > 0 && list->currentIndex() < list->count() - 1)
        return;
    list->setCurrentIndex(1);
    Q_EMIT list->activated(1);
    QCoreApplication::processEvents();
}

QAbstractScrollArea* scrollingAround(QWidget* widget)
{
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area;
    }
    return nullptr;
}

} // namespace

// The wheel turned over a list, down and up, changes no choice and stores
// nothing: it scrolls what holds the list, where that scrolls, and leaves
// the keyboard where it was.
TEST(PickerInput, theWheelOverAListScrollsWhatHoldsItAndChangesNoChoice)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    for (const PickerPlace& place : pickerPlaces()) {
        SCOPED_TRACE(place.name);
        KeyboardApp app;
        const QPointer<QComboBox> list = place.open(app);
        ASSERT_TRUE(list);
        ASSERT_TRUE(qmtest::waitUntil([&] { return list->isVisible() && list->window()->isActiveWindow(); }));
        QWidget* keyboard = QApplication::focusWidget();
        ASSERT_NE(keyboard, list);
        middleChoice(list);
        const PickerOutcome before = PickerOutcome::now(app, list);
        const QPointer<QAbstractScrollArea> area = scrollingAround(list);
        for (const int notches : {3, -3}) {
            SCOPED_TRACE(notches > 0 ? "down" : "up");
            ASSERT_TRUE(list) << "the list was built anew: its choice changed";
            int scrolled = -1;
            bool canScroll = false;
            ASSERT_TRUE(area) << "the page was built anew";
            if (auto* scroll = qobject_cast<QScrollArea*>(area.data())) {
                scroll->ensureWidgetVisible(list);
                QCoreApplication::processEvents();
                scrolled = area->verticalScrollBar()->value();
                canScroll = notches > 0 ? scrolled < area->verticalScrollBar()->maximum() : scrolled > 0;
            }
            qmtest::turnWheel(list->mapToGlobal(list->rect().center()), notches);
            if (canScroll) {
                EXPECT_TRUE(qmtest::waitUntil(
                    [&] { return !area || area->verticalScrollBar()->value() != scrolled; }, 5000))
                    << "waited for the page around the list to scroll";
            }
            QTest::qWait(100);
            EXPECT_EQ(PickerOutcome::now(app, list), before);
            EXPECT_EQ(QApplication::focusWidget(), keyboard)
                << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
            EXPECT_FALSE(QApplication::activePopupWidget());
        }
        app.closeSettingsAndDialogs();
    }
}

// On a closed list with the keyboard, Up, Down, Space and Return open it and
// change nothing; Home, End, the page keys, Left, Right and typed letters
// and digits change nothing either. Escape closes the opened list as it was.
TEST(PickerInput, keysOnAClosedListOpenItOrChangeNothing)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    for (const PickerPlace& place : pickerPlaces()) {
        SCOPED_TRACE(place.name);
        KeyboardApp app;
        const QPointer<QComboBox> list = place.open(app);
        ASSERT_TRUE(list);
        ASSERT_TRUE(qmtest::waitUntil([&] { return list->isVisible() && list->window()->isActiveWindow(); }));
        middleChoice(list);
        const PickerOutcome before = PickerOutcome::now(app, list);
        list->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(qmtest::waitUntil([&] { return list->hasFocus(); }));
        for (const Qt::Key key :
            {Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Left, Qt::Key_Right,
                Qt::Key_1, Qt::Key_2, Qt::Key_4, Qt::Key_6, Qt::Key_9, Qt::Key_O, Qt::Key_S}) {
            SCOPED_TRACE(QKeySequence(key).toString().toStdString());
            ASSERT_TRUE(list) << "the list was built anew: its choice changed";
            list->setFocus(Qt::TabFocusReason);
            pressKey(key);
            EXPECT_FALSE(QApplication::activePopupWidget());
            EXPECT_EQ(PickerOutcome::now(app, list), before);
        }
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Space, Qt::Key_Return}) {
            SCOPED_TRACE(QKeySequence(key).toString().toStdString());
            ASSERT_TRUE(list) << "the list was built anew: its choice changed";
            list->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(qmtest::waitUntil([&] { return list->hasFocus(); }));
            pressKey(key);
            EXPECT_TRUE(qmtest::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }))
                << "waited for the list to open";
            EXPECT_EQ(PickerOutcome::now(app, list), before);
            pressKey(Qt::Key_Escape);
            ASSERT_TRUE(qmtest::waitUntil([] { return !QApplication::activePopupWidget(); }));
            EXPECT_EQ(PickerOutcome::now(app, list), before);
        }
        app.closeSettingsAndDialogs();
    }
}

// Opened again by Ctrl+, or File ▸ Settings…, the settings window puts the
// keyboard on its category's row in the sidebar, whatever control last had
// it (the hot key's modifiers): Down then moves along the sidebar and
// stores nothing.
TEST(SettingsKeys, openedAgainTheSettingsPutTheKeyboardOnTheirCategorysRow)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "File, Settings…" : "Ctrl+,");
        KeyboardApp app;
        app.h.manager().preferences().setGlobalHotkeyEnabled(true);
        QuellmarchSettingsView* settings = app.openSettings(QuellmarchSettingsCategory::shortcuts);
        ASSERT_TRUE(settings);
        QWidget* window = settings->window();
        auto* modifiers = find<QComboBox>(settings, QStringLiteral("settings.hotkeyModifiers"));
        ASSERT_TRUE(modifiers);
        ASSERT_TRUE(tabTo(modifiers));
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(qmtest::waitUntil([&] { return !window->isVisible(); }));
        const QByteArray before = storedPreferences(app);
        QWidget* main = app.h.app->mainWindow();
        ASSERT_TRUE(qmtest::activate(main));
        if (byMenu) {
            auto* action = main->findChild<QAction*>(QStringLiteral("command.settings"));
            ASSERT_TRUE(action);
            action->trigger();
        } else {
            pressKey(Qt::Key_Comma, Qt::ControlModifier);
        }
        ASSERT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == window; }));
        // Closed, the settings opened again are new.
        settings = window->findChild<QuellmarchSettingsView*>();
        ASSERT_TRUE(settings);
        QWidget* row = settings->sidebarRow(settings->category());
        EXPECT_TRUE(qmtest::waitUntil([&] { return QApplication::focusWidget() == row; }))
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(VTFocusRing::isVisible(row));
        pressKey(Qt::Key_Down);
        EXPECT_EQ(storedPreferences(app), before);
        EXPECT_FALSE(QApplication::activePopupWidget());
        EXPECT_NE(QApplication::focusWidget(), modifiers);
        EXPECT_TRUE(qobject_cast<VTNavigationRow*>(QApplication::focusWidget()))
            << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
        app.closeSettingsAndDialogs();
    }
}

// Closed by Escape, Ctrl+W or the window manager's close (Alt+F4 under
// openbox), the settings open again (Ctrl+, in the main window) as a new
// window does: on General, at the top of its page, with the keyboard and its
// ring on General's row. Only put behind the main window and brought
// forward again, they keep the category and the place scrolled to.
TEST(SettingsWindowReturn, closedTheSettingsOpenAgainOnGeneralAtTheTopAndBehindKeepWhatTheyShow)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    struct Case
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    };
    const Case cases[] {
        {"Escape", Qt::Key_Escape, Qt::NoModifier, true},
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier, true},
        {"the window manager's close, Alt+F4", Qt::Key_F4, Qt::AltModifier, true},
        {"put behind the main window", Qt::Key_unknown, Qt::NoModifier, false},
    };
    KeyboardApp app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QuellmarchSettingsView> settings = app.openSettings(QuellmarchSettingsCategory::shortcuts);
        ASSERT_TRUE(settings);
        QWidget* window = settings->window();
        QScrollBar* bar = settings->detailScrollArea()->verticalScrollBar();
        ASSERT_TRUE(qmtest::waitUntil([&] { return bar->maximum() > 0; }))
            << "the Shortcuts page fits the window: nothing to scroll";
        QWidget* page = settings->detailScrollArea()->viewport();
        qmtest::turnWheel(page->mapToGlobal(page->rect().center()), 6);
        ASSERT_TRUE(qmtest::waitUntil([&] { return bar->value() > 0; }));
        const int scrolled = bar->value();

        if (c.closes) {
            pressKey(c.key, c.modifiers);
            ASSERT_TRUE(qmtest::waitUntil([&] { return !window->isVisible(); }));
        }
        ASSERT_TRUE(qmtest::activate(app.h.app->mainWindow()));
        pressKey(Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == window; }))
            << qmtest::describeWidget(QApplication::activeWindow()).toStdString();
        auto* shown = window->findChild<QuellmarchSettingsView*>();
        ASSERT_TRUE(shown);
        if (c.closes) {
            EXPECT_EQ(shown->category(), QuellmarchSettingsCategory::general);
            EXPECT_EQ(shown->detailScrollArea()->verticalScrollBar()->value(), 0);
            QWidget* general = shown->sidebarRow(QuellmarchSettingsCategory::general);
            EXPECT_TRUE(qmtest::waitUntil([&] { return QApplication::focusWidget() == general; }))
                << qmtest::describeWidget(QApplication::focusWidget()).toStdString();
            EXPECT_TRUE(VTFocusRing::isVisible(general));
        } else {
            EXPECT_EQ(shown, settings.data());
            EXPECT_EQ(shown->category(), QuellmarchSettingsCategory::shortcuts);
            EXPECT_EQ(shown->detailScrollArea()->verticalScrollBar()->value(), scrolled);
        }
        app.closeSettingsAndDialogs();
    }
}

// A custom daily goal typed equal to a preset (44.5 minutes is 45) takes
// the custom field away: the keyboard goes to the goal's list that takes
// its place, and the next keys typed store no name.
TEST(SettingsKeys, aCustomGoalThatBecomesAPresetLeavesTheKeyboardOnTheGoalsList)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    KeyboardApp app;
    PreferencesStore& preferences = app.h.manager().preferences();
    preferences.setFirstName(QStringLiteral("Ada"));
    preferences.setDailyStudyGoalMinutes(50);
    QuellmarchSettingsView* settings = app.openSettings(QuellmarchSettingsCategory::general);
    ASSERT_TRUE(settings);
    auto* field = find<QLineEdit>(settings, QStringLiteral("settings.customGoal"));
    ASSERT_TRUE(field);
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(qmtest::waitUntil([&] { return field->hasFocus(); }));
    field->selectAll();
    for (const Qt::Key key : {Qt::Key_4, Qt::Key_4, Qt::Key_Period, Qt::Key_5, Qt::Key_Return})
        pressKey(key);
    ASSERT_TRUE(qmtest::waitUntil([&] { return preferences.dailyStudyGoalMinutes() == 45; }));
    ASSERT_TRUE(qmtest::waitUntil([&] { return !find(settings, QStringLiteral("settings.customGoal")); }));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->objectName(), QStringLiteral("settings.dailyGoal"))
        << qmtest::describeWidget(focus).toStdString();
    const QByteArray before = storedPreferences(app);
    for (const Qt::Key key : {Qt::Key_B, Qt::Key_O, Qt::Key_B})
        pressKey(key);
    EXPECT_EQ(preferences.firstName(), QStringLiteral("Ada"));
    EXPECT_EQ(preferences.dailyStudyGoalMinutes(), 45);
    EXPECT_EQ(storedPreferences(app), before);
}

// ---- a window that opens by itself -----------------------------------------------

// The question about time without input comes just as the settings open
// (Ctrl+, pressed and the settings not yet given the keyboard by the window
// manager, which still tells the main window), or while a key is held down
// in the settings' name field. Either way it waits: the settings get the
// keyboard and every key typed, nothing answers the question, and it takes
// the keyboard once the settings close.
TEST(UnaskedSheets, theQuestionComingAsTheSettingsOpenOrWhileAKeyIsHeldLeavesThemEveryKey)
{
    if (!qmtest::runsOnXcb())
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
    for (const bool keyHeld : {false, true}) {
        SCOPED_TRACE(keyHeld ? "a key held in the name field" : "as the settings open");
        KeyboardApp app;
        SessionManager& manager = app.h.manager();
        ASSERT_TRUE(manager.startSession(
            StartSessionRequest {.subject = QStringLiteral("Optics"), .duration = 1500}));
        auto* today = app.show<TodayView>(SidebarDestination::today);
        ASSERT_TRUE(today);
        ASSERT_TRUE(
            qmtest::waitUntil([&] { return QApplication::activeWindow() == app.h.app->mainWindow(); }));
        NoInputClassificationPrompt prompt;
        prompt.id = QUuid::createUuid();
        prompt.sessionID = manager.activeSession()->id();
        prompt.startDate = app.h.wall.now().addingSeconds(-600);
        prompt.endDate = app.h.wall.now();

        QLineEdit* name = nullptr;
        const auto nameField = [&] {
            name = find<QLineEdit>(app.h.app->settingsWindow(), QStringLiteral("settings.firstName"));
            return name != nullptr;
        };
        if (!keyHeld) {
            // In one go, as the menu's key does it and the engine's tick
            // follows before the desktop has answered.
            app.h.app->openSettings();
            SessionManagerTestAccess::setPendingNoInputPrompt(manager, prompt);
        } else {
            ASSERT_TRUE(app.openSettings(QuellmarchSettingsCategory::general));
            ASSERT_TRUE(nameField());
            name->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(qmtest::waitUntil([&] { return name->hasFocus(); }));
            ASSERT_TRUE(qmtest::waitForKeyboardOn(QString(), app.h.app->settingsWindow()->winId()))
                << qmtest::describeKeyboard(QString()).toStdString();
            ASSERT_TRUE(qmtest::holdKey(Qt::Key_A));
            auto release = qScopeGuard([] { qmtest::releaseKey(Qt::Key_A); });
            ASSERT_TRUE(qmtest::waitUntil([&] { return name->text().startsWith(u'a'); }));
            SessionManagerTestAccess::setPendingNoInputPrompt(manager, prompt);
            ASSERT_TRUE(
                qmtest::waitUntil([&] { return today->promptSheet() && today->promptSheet()->isVisible(); }));
            // Held past the X server's delay (on a busy machine), the key
            // repeats into the field until it is let go; the field is read
            // below once the last of those repeats is in.
            release.dismiss();
            qmtest::releaseKey(Qt::Key_A);
        }
        const QPointer<QDialog> question = today->promptSheet();
        ASSERT_TRUE(question);
        QWidget* settings = app.h.app->settingsWindow();
        ASSERT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == settings; }))
            << qmtest::describeWidget(QApplication::activeWindow()).toStdString();
        ASSERT_TRUE(qmtest::waitUntil([&] { return question->isVisible(); }));
        if (!name) {
            ASSERT_TRUE(nameField());
            name->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(qmtest::waitUntil([&] { return name->hasFocus(); }));
        }
        const QString held = name->text();
        EXPECT_EQ(held.count(u'a'), held.size()) << held.toStdString();
        for (const Qt::Key key : {Qt::Key_B, Qt::Key_Return})
            pressKey(key);
        EXPECT_EQ(QApplication::activeWindow(), settings);
        EXPECT_EQ(name->text(), held + QStringLiteral("b"));
        ASSERT_TRUE(manager.pendingNoInputPrompt()) << "a key answered the question";
        EXPECT_EQ(manager.pendingNoInputPrompt()->id, prompt.id);

        // The student closes the settings: the question takes the keyboard.
        pressKey(Qt::Key_Escape);
        EXPECT_TRUE(qmtest::waitUntil([&] { return QApplication::activeWindow() == question; }))
            << qmtest::describeWidget(QApplication::activeWindow()).toStdString();
        app.closeSettingsAndDialogs();
    }
}
