// The app's windows as a user sees them: the main window on each destination
// with a realistic history, the error and undo banners, the tray panel idle
// and with a session, the start-up failure screen, the recovery sheet, the
// quit alert and the About dialog; each in light and dark.
#include "app/design/containers/VTAlert.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/model/ActivitySegment.h"
#include "app/preferences/PreferencesStore.h"
#include "app/services/updates/VantorelleUpdateController.h"
#include "app/session/view/SessionSetupView.h"
#include "app/shell/LiveSessionList.h"
#include "app/shell/MenuBarPanelView.h"
#include "app/shell/QuellmarchStatusItemController.h"
#include "app/shell/RecoveryPanel.h"
#include "app/shell/ShellAppearance.h"
#include "app/shell/ShellMenus.h"
#include "app/shell/StorageUnavailableView.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/templates/view/SessionTemplateEditorView.h"
#include "app/templates/view/SessionTemplateLibraryView.h"
#include "tests/screens/ScreenshotWriter.h"
#include "tests/shell/ShellHarness.h"
#include "tests/support/study/StoreFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// Three weeks of study: two or three sessions a day on weekdays, segments
// of focused, distracting and neutral work.
void stageHistory(const QString& storePath, Date now)
{
    // A context of its own, released on return, writes the history to disk before the app opens
    // the same path.
    auto context = ModelContext::open(storePath);
    const QStringList subjects {QStringLiteral("Organic chemistry"), QStringLiteral("Linear algebra"),
        QStringLiteral("French vocabulary"), QStringLiteral("Thesis chapter 3")};
    int n = 0;
    // Runs from the oldest day to today, 21 days in a row. Even days get two sessions and odd days
    // three: 11 times 2 plus 10 times 3 makes 52.
    for (int day = 20; day >= 0; --day) {
        for (int k = 0; k < 2 + day % 2; ++k) {
            // Sessions of a day start two hours apart, counted back from now. On day 0 they start
            // 2 and 4 hours ago; on day 1 they start 26, 28 and 30 hours ago. The longest lasts
            // 3900 seconds, less than the 7200 between starts, so none overlap and none reach past
            // now.
            const Date start = now.addingSeconds(-day * 86400.0 - (k + 1) * 7200.0);
            qmtest::SessionSpec spec;
            spec.start = start;
            // Steps through 1500, 2100, 2700, 3300 and 3900 seconds, that is 25 to 65 minutes.
            // Lengths repeat every 5 sessions, subjects every 4 and sections every 7, so no
            // combination comes back within 140 sessions, well beyond the 52 made here.
            spec.length = 1500 + (n % 5) * 600;
            spec.subject = subjects.at(n % subjects.size());
            spec.goal = QStringLiteral("Finish the exercises of section %1").arg(n % 7 + 1);
            auto session = qmtest::addSession(*context, spec);
            // The three segments meet without gaps. For 1500 seconds a third is 500: focused from
            // 0 to 1000, distracting from 1000 to 1250 and neutral from 1250 to 1500.
            const double third = spec.length / 3;
            qmtest::addSegment(session, {.from = 0, .to = third * 2, .classification = "focused"});
            qmtest::addSegment(session,
                {.from = third * 2,
                    .to = third * 2.5,
                    .classification = "distracting",
                    .applicationName = QStringLiteral("Firefox"),
                    .bundleIdentifier = QStringLiteral("org.mozilla.firefox")});
            qmtest::addSegment(
                session, {.from = third * 2.5, .to = spec.length, .classification = "neutral"});
            // Counts across days, not within one, so that the cycles above carry on instead of
            // starting again each morning.
            ++n;
        }
    }
    // One save after the loops; the app reads the store through another context and sees only what
    // was saved.
    context->save();
}

// Calls shoot once for each look with the suffix for the picture's name. The mode is set first,
// then the palette that follows from it, then events are run so that open widgets have taken up
// the change. Because events run here, a widget may close or be deleted between the two calls.
template<typename F> void bothLooks(F&& shoot)
{
    for (const auto& [mode, suffix] : {std::pair {VTAppearance::Mode::light, QStringLiteral("light")},
             std::pair {VTAppearance::Mode::dark, QStringLiteral("dark")}}) {
        VTAppearance::instance().setMode(mode);
        ShellAppearance::applyPalette();
        QApplication::processEvents();
        shoot(suffix);
    }
    // Back to light, so whatever is opened next starts from the same look whichever picture came
    // before.
    VTAppearance::instance().setMode(VTAppearance::Mode::light);
    ShellAppearance::applyPalette();
}

} // namespace

// Each block below has its own harness, so a store, session or banner staged in one does not reach
// the next. The appearance is shared by them all, which is why reduced motion is set once at the
// start and lifted at the end.
void writeShellScreens(ScreenshotWriter& writer)
{
    const QString area = QStringLiteral("shell");
    ShellAppearance appearance(nullptr);
    // Selection and hover changes switch at once, so no shot catches one halfway.
    VTAppearance::instance().setReduceMotion(true);

    {
        shelltest::ShellHarness harness;
        // Staged before launch(), so the app finds the sessions when it opens the store.
        stageHistory(harness.storePath(), harness.wall.now());
        QuellmarchApp& app = harness.launch();
        // Turned off before start(), so that onboarding is not presented when the window comes up.
        harness.manager().setOnboardingPresented(false);
        app.start();
        ShellWindow* window = app.mainWindow();
        MainWindowView* view = app.mainWindowView();
        for (auto [destination, name] : {std::pair {SidebarDestination::today, "main-today"},
                 std::pair {SidebarDestination::history, "main-history"},
                 std::pair {SidebarDestination::insights, "main-insights"},
                 std::pair {SidebarDestination::settings, "main-settings"}}) {
            view->navigate(destination);
            // The name is copied into the lambda by an explicit capture, because a structured
            // binding cannot be captured directly before C++20.
            bothLooks([&, name = name](const QString& look) {
                writer.write(area, QString::fromLatin1(name) + u'-' + look, ScreenshotWriter::png(window));
            });
        }

        // Banners: an error and a pending deletion.
        view->navigate(SidebarDestination::history);
        // Both banners are put into the manager directly, so neither a failing disk nor a real
        // deletion is needed. They stand together in one picture.
        SessionManagerTestAccess::setLastError(
            harness.manager(), QStringLiteral("Study activity could not be saved: database or disk is full"));
        SessionManagerTestAccess::setSessionDeletionUndo(
            harness.manager(), true, QStringLiteral("3 sessions deleted"));
        bothLooks([&](const QString& look) {
            writer.write(area, QStringLiteral("main-banners-") + look, ScreenshotWriter::png(window));
        });
        // Both are withdrawn again, as the same manager serves the panel shots that follow.
        harness.manager().clearLastError();
        SessionManagerTestAccess::setSessionDeletionUndo(harness.manager(), false, std::nullopt);

        // The panel, idle and then with a running timed session.
        auto* status = app.delegate().statusItemController();
        status->showPopover();
        bothLooks([&](const QString& look) {
            writer.write(
                area, QStringLiteral("panel-idle-") + look, ScreenshotWriter::png(status->popover()));
        });
        // Closed before the session is changed and opened again afterwards, so the next picture
        // shows a panel opened on the new state.
        status->popover()->close();
        // Needs the staged history, as it takes the first session of the list. Its fields are
        // rewritten by hand instead of starting a session, so no time has to pass before the card
        // shows progress: 480 seconds of focus in a planned 1500.
        auto session = app.sessions()->sessions().front();
        session->setStatusRawValue(QStringLiteral("running"));
        session->setTimerDuration(600);
        session->setPlannedDuration(1500);
        session->setTimingModeStorage(QStringLiteral("timer"));
        session->setFocusedDuration(480);
        // Made active only after its fields are set, so the manager never holds it half changed.
        SessionManagerTestAccess::setActiveSession(harness.manager(), session);
        SessionManagerTestAccess::updateCurrentActivity(harness.manager(),
            QStringLiteral("Visual Studio Code"), QStringLiteral("com.microsoft.VSCode"), false);
        // Pending updates are delivered before the panel opens, and its own layout is finished
        // before the picture is taken.
        QApplication::processEvents();
        status->showPopover();
        QApplication::processEvents();
        bothLooks([&](const QString& look) {
            writer.write(
                area, QStringLiteral("panel-session-") + look, ScreenshotWriter::png(status->popover()));
        });
        status->popover()->close();
        // Without a goal the card keeps no empty line under the subject.
        session->setGoal(QString());
        QApplication::processEvents();
        status->showPopover();
        QApplication::processEvents();
        // A guarded pointer, because bothLooks() runs events between pictures and the panel may be
        // deleted meanwhile. It turns null then, which is why it is tested again before each
        // picture and before the close.
        if (const QPointer<QWidget> panel = status->popover()) {
            const auto* titles = panel->findChild<VTTextBlock*>(QStringLiteral("panel.sessionTitles"));
            // One line means the subject alone; two would mean that an empty goal still takes up
            // room. A failure is recorded, but the pictures are still taken, so the wrong card can
            // be looked at.
            if (!titles || titles->lines().size() != 1)
                writer.fail(area, QStringLiteral("panel-session-no-goal"),
                    QStringLiteral("the session card keeps a line for the goal"));
            bothLooks([&](const QString& look) {
                if (panel)
                    writer.write(
                        area, QStringLiteral("panel-session-no-goal-") + look, ScreenshotWriter::png(panel));
            });
            if (panel)
                panel->close();
        }

        // The quit alert, shot while it is up.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // Matched by type and object name, since the main window and other top-level
                // widgets are in the same list.
                if (auto* box = qobject_cast<VTAlert*>(w);
                    box && box->objectName() == QStringLiteral("quitAlert")) {
                    bothLooks([&](const QString& look) {
                        writer.write(area, QStringLiteral("quit-alert-") + look, ScreenshotWriter::png(box));
                    });
                    // Answers the alert with its keep button, so the app goes on running for the
                    // About picture.
                    box->findChild<VTButton*>(QStringLiteral("quitAlert.keep"))->click();
                }
            }
        });
        // The zero timer above has to be queued before this call: it fires in the event loop that
        // runs while the alert is up, takes the pictures and presses the button that ends the
        // alert.
        app.delegate().decideTermination();

        // About.
        showAboutPanel(window, app.dependencies().updateController().channelDisplayName());
        // The dialog is looked up by object name among the top-level widgets. The list is a copy,
        // so closing the dialog inside the loop does not disturb it, and hidden ones are passed
        // over.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("about") && w->isVisible()) {
                bothLooks([&](const QString& look) {
                    writer.write(area, QStringLiteral("about-") + look, ScreenshotWriter::png(w));
                });
                w->close();
            }
        }
        // The session made active by hand is taken out again before the harness is torn down at
        // the end of the block.
        SessionManagerTestAccess::setActiveSession(harness.manager(), nullptr);
    }

    // The recovery sheet for a session left running by an unclean exit.
    {
        shelltest::ShellHarness harness;
        QuellmarchApp& app = harness.launch();
        harness.manager().setOnboardingPresented(false);
        app.start();
        qmtest::SessionSpec spec;
        // Starts 5400 seconds ago and lasts 2700, so it ended 45 minutes before now.
        spec.start = harness.wall.now().addingSeconds(-5400);
        spec.length = 2700;
        spec.subject = QStringLiteral("Organic chemistry");
        spec.goal = QStringLiteral("Mechanisms of nucleophilic substitution, chapter 4");
        spec.status = StudySessionStatus::interrupted;
        // Added through the running app's own context, as the app has already started; the history
        // above was written before launch through a separate one.
        auto session = qmtest::addSession(*app.dependencies().modelContext(), spec);
        app.dependencies().modelContext()->save();
        ActiveSessionRecoverySummary summary;
        summary.sessionID = session->id();
        summary.originalState = ActiveSessionCheckpointState::paused;
        summary.startTime = spec.start;
        // The same moment as the session's end, 2700 seconds after its start. The confirmed 2580
        // seconds are two minutes less than that length, and the uncertain 1260 are 21 minutes.
        summary.lastConfirmedActivityAt = spec.start.addingSeconds(2700);
        summary.confirmedDuration = 2580;
        summary.uncertainDuration = 1260;
        summary.recoveredAt = harness.wall.now();
        SessionManagerTestAccess::setPendingRecovery(harness.manager(), session, summary);
        // Gives the window its turn to open the sheet for the pending recovery; the sheet is asked
        // for right after.
        QApplication::processEvents();
        if (QDialog* sheet = app.mainWindowView()->recoverySheet()) {
            // As the app opens it over its window: its size and its heading
            // wrapped as the student first sees them.
            writer.writeOpenedSheet(area, QStringLiteral("recovery"), sheet);
        } else {
            writer.fail(
                area, QStringLiteral("recovery"), QStringLiteral("no recovery sheet for a pending session"));
        }
    }

    // The template editor as the app opens it: from the Today page's setup
    // form, over the template library, over the main window; to create a
    // template and to change one with its break and both availability
    // switches on (its tallest content).
    {
        shelltest::ShellHarness harness;
        QuellmarchApp& app = harness.launch();
        harness.manager().setOnboardingPresented(false);
        app.start();
        SessionTemplateStore& templates = app.dependencies().templateStore();
        // A template of 45 minutes with a 10 minute break and both switches on. The editing
        // picture below opens this one.
        templates.create(QStringLiteral("Exam revision"), QStringLiteral("Mathematics"), 2700,
            SessionTimingMode::timer, QStringLiteral("Past paper 2019, questions 1 to 6"), 600, true, true);
        app.mainWindowView()->navigate(SidebarDestination::today);
        // Today's page gets its events before the form is looked up by name in the window.
        QApplication::processEvents();
        auto* form = app.mainWindow()->findChild<SessionSetupView*>(QStringLiteral("today.sessionSetup"));
        if (!form) {
            writer.fail(area, QStringLiteral("template-editor"), QStringLiteral("no setup form on Today"));
        } else {
            form->showTemplates();
            SessionTemplateLibraryView* library = form->templateLibrary();
            // An empty optional opens the editor for a new template, a filled one opens it on that
            // template. value(0) gives a default template instead of failing if the list is empty.
            const std::pair<const char*, std::optional<SessionTemplate>> modes[]
                = {{"template-editor-new", std::nullopt},
                    {"template-editor-edit", templates.templates().value(0)}};
            for (const auto& [name, editing] : modes) {
                // Tested on each turn, so the failure is recorded under the picture that could not
                // be made. One record is enough, hence the break.
                if (!library) {
                    writer.fail(area, QString::fromLatin1(name), QStringLiteral("no template library"));
                    break;
                }
                library->openEditor(editing);
                if (SessionTemplateEditorView* editor = library->editor()) {
                    writer.writeOpenedSheet(area, QString::fromLatin1(name), editor);
                    // Closed before the next turn opens another. Rejecting may only schedule the
                    // deletion, so the deferred deletes are then sent by hand; otherwise the first
                    // editor could still be there beside the second.
                    editor->reject();
                    // Gone, as it is once the event loop is back.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                } else {
                    writer.fail(area, QString::fromLatin1(name), QStringLiteral("no template editor"));
                }
            }
            if (library)
                library->reject();
            // Lets the closing of the library finish before the harness goes.
            QApplication::processEvents();
        }
    }

    // The start-up failure screen: the store path is a folder.
    {
        shelltest::ShellHarness harness;
        // The folder has to exist before launch(), which then finds a directory where the store
        // file should be and cannot open it.
        QDir().mkpath(harness.storePath());
        QuellmarchApp& app = harness.launch();
        app.start();
        bothLooks([&](const QString& look) {
            writer.write(
                area, QStringLiteral("failure-window-") + look, ScreenshotWriter::png(app.mainWindow()));
        });
        // The panel belongs to the same failed start, so the window and the panel are shown in the
        // same state.
        app.delegate().statusItemController()->showPopover();
        bothLooks([&](const QString& look) {
            writer.write(area, QStringLiteral("failure-panel-") + look,
                ScreenshotWriter::png(app.delegate().statusItemController()->popover()));
        });
    }
    // Lifts the override instead of setting false. The appearance is one shared instance, and
    // screens written after these would otherwise inherit it.
    VTAppearance::instance().setReduceMotion(std::nullopt);
}
