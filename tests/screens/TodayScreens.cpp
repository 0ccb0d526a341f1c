// The Today destination: the idle page on an empty and a full day, the live
// card running, paused and open-ended with the browser note, and the review
// of unclassified activity, in light and dark, over a real engine in a
// temporary folder.
#include "app/design/controls/VTButton.h"
#include "app/design/tokens/VTPalette.h"
#include "app/session/view/PassiveStudyControlBar.h"
#include "app/shell/MainWindowView.h"
#include "app/templates/FileSessionTemplateRepository.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/today/view/ReviewUnclassifiedView.h"
#include "app/today/view/TodayView.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/screens/LayoutCheck.h"
#include "tests/screens/ScreenshotWriter.h"
#include "tests/today/TodayFixtures.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>
#include <functional>

namespace {

const QString area = QStringLiteral("today");

// Two hundred characters of subject, to show how long texts are cut.
const QString longSubject
    = QStringLiteral("Comparative constitutional law seminar reading: federalism, judicial review and the "
                     "separation of powers "
                     "in Germany, the United States and Canada, with notes for the oral exam next Thursday");

// The content pane the main window puts its destinations on.
class Pane final : public QWidget
{
public:
    // The content becomes a child of the pane and is deleted with it, so views can be passed in
    // straight from new.
    explicit Pane(QWidget* content)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the handler returns.
        QPainter(this).fillRect(rect(), VTPalette::contentBackground.resolved());
    }
};

// Presses the studying-away control of the page's card, which shows the tip
// under it the first time.
std::function<void(QWidget&)> studyAwayWithTip(ScreenshotWriter& writer, const char* name)
{
    // The returned function keeps a reference to the writer and the bare pointer to the name, so
    // both must outlive it. Callers pass string literals.
    return [&writer, name](QWidget& page) {
        auto* bar = page.findChild<PassiveStudyControlBar*>();
        if (!bar || !bar->button()) {
            writer.fail(area, QString::fromUtf8(name), QStringLiteral("no studying-away control"));
            return;
        }
        bar->button()->click();
        // Depends on a first use, which holds because each scene starts with an engine and
        // preferences of its own.
        if (!bar->showsFirstUseHelp())
            writer.fail(area, QString::fromUtf8(name), QStringLiteral("no tip"));
    };
}

// Used in a fixed order: construct, adjust the engine's preferences or front application, build(),
// then add or start sessions, then write. Views get references into the scene, so it has to
// outlive them.
struct Scene
{
    Scene()
    {
        engine.useMemoryCheckpoints = true;
        engine.preferences.setOnboardingCompletedVersion(1);
        // A fixed moment, two in the afternoon in the zone the calendar below uses. hoursAgo(5) is
        // then nine the same morning and hoursAgo(30) is eight the morning before, whatever the
        // time of the run.
        engine.wall.setNow(qmtest::local("Europe/Berlin", 2026, 3, 10, 14, 0));
        store = std::make_unique<SessionTemplateStore>(
            FileSessionTemplateRepository::makeDefault(engine.wall), engine.wall);
    }

    // Apart from the constructor, so that a scene can still set a goal, a name or the front
    // application before the engine is made.
    void build() { engine.build(); }

    TodayServices services()
    {
        return TodayServices {
            .sessionManager = *engine.manager,
            .templateStore = *store,
            .preferences = engine.preferences,
            .modelContext = *engine.context,
            .wallClock = engine.wall,
            .monotonicClock = engine.monotonic,
            .browserTracking = engine.browser,
            .browserStatus =
                [this] {
                    // Read from the engine at each call, so a page asks for the current state and
                    // not the one at its creation.
                    LiveBrowserStatus status;
                    status.resolution = engine.browser.currentResolution();
                    status.browserTrackingPaused = engine.browser.browserTrackingPaused();
                    return status;
                },
            .clockChanges = nullptr,
            .calendar = [] { return StudyCalendar(qmtest::zone("Europe/Berlin")); },
        };
    }

    // The session goes to two places: the store, which the engine reads, and the list handed to
    // the page. Leaving out either would make the idle page and the review disagree about what was
    // studied.
    std::shared_ptr<StudySession> add(todaytest::FinishedSession s)
    {
        auto session = todaytest::insertFinished(*engine.context, s);
        engine.context->save();
        sessions.push_back(session);
        return session;
    }

    // Counted from the scene's own clock, so the result shifts once a scene has advanced it.
    Date hoursAgo(double hours) const { return engine.wall.now().addingSeconds(-hours * 3600); }

    // Returns false if the engine refuses the request; callers record that and go on to the
    // picture. On success eight minutes have passed when it returns.
    bool start(const QString& subject, SessionTimingMode timing, const QString& goal = QString())
    {
        StartSessionRequest request;
        request.subject = subject;
        request.goal = goal;
        request.timingMode = timing;
        // A timed session gets 50 minutes; an open-ended one has no length and passes 0.
        request.duration = timing == SessionTimingMode::timer ? 50 * 60 : 0;
        request.studyMode = StudySessionMode::mixedStudy;
        if (!engine.manager->startSession(request))
            return false;
        // Eight steps of 60 seconds with a tick after each, so the engine records steady activity
        // instead of one gap of 480 seconds. Both clocks move together.
        for (int i = 0; i < 8; ++i) {
            engine.monotonic.advance(60);
            engine.wall.advance(60);
            SessionManagerTestAccess::tick(*engine.manager);
        }
        return true;
    }

    void write(ScreenshotWriter& writer, const QString& name, QSize size = {1000, 1100})
    {
        // A new page for each picture, so changes made between two calls, such as another goal or
        // a pause, are in it from the start.
        Pane pane(new TodayView(services(), sessions, {}, {}));
        writer.writeLightAndDark(area, name, &pane, size);
    }

    // The page as the main window holds it, at the sizes the window takes:
    // its smallest, opened on a screen of 1280 by 720 and maximised there,
    // opened on one of 1366 by 768 (as wide as it opens, as tall as that
    // screen holds it framed) and on one of 1440 by 900.
    void writePage(ScreenshotWriter& writer, const QString& name,
        const std::function<void(QWidget&)>& prepare, const QList<QSize>& fits = {})
    {
        Pane pane(new TodayView(services(), sessions, {}, {}));
        // Runs once on the pane before any size is taken, so a button pressed here is not pressed
        // again for each size.
        if (prepare)
            prepare(pane);
        const QSize opening = ScreenshotWriter::pageOpeningSize();
        // Comes to 743, the window height that fits the 768 screen. The page is shortened by as
        // much as the window is: a window opening at 800 would lose 57, and so would the page.
        constexpr int framedOn768 = 768 - 25;
        writer.writePage(area, name, &pane,
            {ScreenshotWriter::pageMinimumSize(), {818, 637}, {978, 640},
                {opening.width(), opening.height() - (MainWindowView::openingHeight - framedOn768)}, opening},
            fits);
    }

    // Offscreen, where pages are not checked: the activity row of the card
    // at each width the window gives the page.
    void checkActivityRow(ScreenshotWriter& writer, const QString& name)
    {
        Pane pane(new TodayView(services(), sessions, {}, {}));
        // The same sizes as in writePage() except the one shortened for the 768 screen.
        for (const QSize size : {ScreenshotWriter::pageMinimumSize(), QSize(818, 637), QSize(978, 640),
                 ScreenshotWriter::pageOpeningSize()}) {
            pane.resize(size);
            pane.show();
            // Layout has to settle at the new size before it is examined; otherwise the findings
            // would be those of the size before.
            QApplication::processEvents();
            for (const QString& finding : layoutCheck::findings(&pane)) {
                // Findings about other parts of the page are passed over. The size is put in
                // front, as in 818x637, to tell which width the row fails at.
                if (finding.contains(QStringLiteral("today.liveCard.activity")))
                    writer.fail(
                        area, name, QStringLiteral("%1x%2: ").arg(size.width()).arg(size.height()) + finding);
            }
        }
        pane.hide();
    }

    // Declared before the store, which is built on the engine's clock, so the engine is destroyed
    // after it.
    enginetest::EngineHarness engine;
    std::unique_ptr<SessionTemplateStore> store;
    TodaySessionList sessions;
};

} // namespace

void writeTodayScreens(ScreenshotWriter& writer)
{
    {
        Scene s;
        s.build();
        s.write(writer, QStringLiteral("idle-no-sessions"));
    }
    {
        Scene s;
        s.engine.preferences.setDailyStudyGoalMinutes(60);
        s.build();
        // Thirty hours back falls on the day before, so there is a history but nothing for today.
        s.add({.subject = QStringLiteral("Statistics"), .start = s.hoursAgo(30), .focused = 1800});
        s.write(writer, QStringLiteral("idle-none-today"));
    }
    {
        Scene s;
        s.engine.preferences.setDailyStudyGoalMinutes(90);
        s.engine.preferences.setFirstName(QStringLiteral("Ada"));
        s.build();
        // The three sessions hold 1500 + 1200 + 900 = 3600 focused seconds, an hour. Even with the
        // distracted and unclassified time they come to 70 minutes, below the goal of 90.
        s.add({.subject = longSubject,
            .goal = QStringLiteral("Chapters 3 and 4"),
            .start = s.hoursAgo(5),
            .focused = 1500,
            .distracted = 300});
        s.add({.subject = QStringLiteral("Organic chemistry"),
            .start = s.hoursAgo(3),
            .focused = 1200,
            .distracted = 120});
        s.add({.subject = QStringLiteral("Spanish vocabulary"),
            .goal = QStringLiteral("Unit 7"),
            .start = s.hoursAgo(1),
            .focused = 900,
            .distracted = 60,
            .unclassified = 120});
        s.write(writer, QStringLiteral("idle-goal-in-progress"));
        // Only the goal changes. The same hour of focus now passes 45 minutes, and the page built
        // by the next write picks that up.
        s.engine.preferences.setDailyStudyGoalMinutes(45);
        s.write(writer, QStringLiteral("idle-goal-reached"));
    }
    {
        Scene s;
        s.engine.preferences.setDailyStudyGoalMinutes(60);
        s.build();
        // 1500 of its 2000 seconds are unclassified, three quarters, which gives the low coverage.
        // The second session brings the interrupted state.
        s.add({.subject = QStringLiteral("Lab report"),
            .start = s.hoursAgo(4),
            .focused = 300,
            .distracted = 200,
            .unclassified = 1500});
        s.add({.subject = longSubject,
            .goal = QString(),
            .start = s.hoursAgo(2),
            .focused = 1200,
            .status = StudySessionStatus::interrupted});
        s.write(writer, QStringLiteral("idle-low-coverage-and-interrupted"));
    }
    {
        Scene s;
        // Set before the session starts, so the card has an application in front to show from the
        // first tick.
        s.engine.frontmost.activate(QStringLiteral("Notes"), QStringLiteral("com.example.Notes"));
        s.build();
        if (!s.start(longSubject, SessionTimingMode::timer, QStringLiteral("Summarise the three systems")))
            writer.fail(area, QStringLiteral("card-running"), QStringLiteral("the session did not start"));
        s.write(writer, QStringLiteral("card-running"));
        s.engine.manager->pause();
        // The pause lasts 95 seconds on both clocks, and a single tick lets the engine take note
        // of it before the picture.
        s.engine.monotonic.advance(95);
        s.engine.wall.advance(95);
        SessionManagerTestAccess::tick(*s.engine.manager);
        s.write(writer, QStringLiteral("card-paused"));
    }
    {
        Scene s;
        // A browser in front is what brings up the browser note; the session has no planned
        // length, so the same picture covers the open-ended card.
        s.engine.frontmost.activate(QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"));
        s.build();
        if (!s.start(QStringLiteral("Reading week"), SessionTimingMode::openEnded))
            writer.fail(
                area, QStringLiteral("card-open-ended-banner"), QStringLiteral("the session did not start"));
        s.write(writer, QStringLiteral("card-open-ended-banner"));
    }
    {
        // The activity row with a Classify button naming what is in front:
        // a browser, a long name and one written right to left. The button
        // gives way first; the row's caption and the name read.
        const std::pair<const char*, QString> programs[] = {
            {"card-classify-browser", QStringLiteral("Google Chrome")},
            {"card-classify-long-name",
                QStringLiteral("Scientific Workbench Professional Edition for Laboratories")},
            {"card-classify-right-to-left",
                QStringLiteral("\u05DE\u05E2\u05D1\u05D3 \u05EA\u05DE\u05DC\u05D9\u05DC\u05D9\u05DD "
                               "\u05DE\u05E7\u05E6\u05D5\u05E2\u05D9 "
                               "\u05DC\u05E1\u05D8\u05D5\u05D3\u05E0\u05D8\u05D9\u05DD")},
        };
        // A scene for each program, so a session never carries over. The identifier is the same
        // for all three, and only the name to be laid out differs.
        for (const auto& [name, program] : programs) {
            Scene s;
            s.engine.frontmost.activate(program, QStringLiteral("org.example.program"));
            s.build();
            if (!s.start(QStringLiteral("Organic chemistry"), SessionTimingMode::timer))
                writer.fail(area, QString::fromUtf8(name), QStringLiteral("the session did not start"));
            s.writePage(writer, QString::fromUtf8(name), {});
            // Done only when the writer does not check layouts itself, so the row is not examined
            // twice.
            if (!writer.checksLayout())
                s.checkActivityRow(writer, QString::fromUtf8(name));
        }
    }
    {
        // Studying away for the first time: the tip under the control makes
        // the card its tallest.
        Scene s;
        s.engine.frontmost.activate(QStringLiteral("Notes"), QStringLiteral("com.example.Notes"));
        s.build();
        if (!s.start(longSubject, SessionTimingMode::timer, QStringLiteral("Summarise the three systems")))
            writer.fail(
                area, QStringLiteral("card-away-with-tip"), QStringLiteral("the session did not start"));
        // The press happens after the session has started, since the control belongs to the live
        // card. No size is passed as one the page must fit, unlike in the next scene.
        s.writePage(
            writer, QStringLiteral("card-away-with-tip"), studyAwayWithTip(writer, "card-away-with-tip"));
    }
    {
        // A subject of one line and no goal: the card, tip and all, fits a
        // page of the window as it opens on a screen of 1440 by 900.
        Scene s;
        s.engine.frontmost.activate(QStringLiteral("Notes"), QStringLiteral("com.example.Notes"));
        s.build();
        if (!s.start(QStringLiteral("Organic chemistry"), SessionTimingMode::timer))
            writer.fail(area, QStringLiteral("card-away-with-tip-short"),
                QStringLiteral("the session did not start"));
        // The opening size is passed as one the page has to fit. That holds only with the short
        // subject and without a goal, so longer texts here would change what is being checked.
        s.writePage(writer, QStringLiteral("card-away-with-tip-short"),
            studyAwayWithTip(writer, "card-away-with-tip-short"), {ScreenshotWriter::pageOpeningSize()});
    }
    {
        Scene s;
        s.build();
        s.add({.subject = longSubject, .start = s.hoursAgo(3), .focused = 300, .unclassified = 900});
        // The second session names its own application, so its 60 unclassified seconds form a
        // group apart from the 900 of the first.
        s.add({.start = s.hoursAgo(2),
            .focused = 300,
            .unclassified = 60,
            .unclassifiedBundle = QStringLiteral("org.example.Terminal")});
        // Built from the manager alone, so it depends on add() having saved the sessions to the
        // store; the scene's list is not used.
        ReviewUnclassifiedView groups(*s.engine.manager);
        writer.writeLightAndDark(area, QStringLiteral("review-groups"), &groups, {700, 580});
    }
    {
        Scene s;
        s.build();
        // The same view with no sessions in the store, which leaves it nothing to review.
        ReviewUnclassifiedView empty(*s.engine.manager);
        writer.writeLightAndDark(area, QStringLiteral("review-empty"), &empty, {700, 580});
    }
}
