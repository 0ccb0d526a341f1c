// The session review of a 12-hour session of 3,000 segments over a real
// engine: the page's first paint, opening the raw log, scrolling it, a
// click on the timeline, a reclassification until the page is drawn again,
// and reviewing the running session for one engine tick.
#include "app/design/containers/QuellmarchPage.h"
#include "app/model/ActivitySegment.h"
#include "app/review/view/ReplayView.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

// Times a ReplayView against an engine built in the same process. Five of the benchmarks store one
// long finished session, open a view on it and drive that view through its own methods, while the
// last starts a live session and moves fake clocks by hand. Setup before each loop stays out of
// the figures. Painting is forced inside the loops, because Qt would otherwise defer it past the
// measured work.
constexpr int segmentCount = 3000;
constexpr double sessionLength = 12 * 3600.0;

// Owns the engine and the stored session that a view reads, so it has to outlive each view it
// hands out. Benchmarks declare it first, which makes it the last to be destroyed.
struct LongSession
{
    LongSession()
    {
        engine.useMemoryCheckpoints = true;
        engine.preferences.setOnboardingCompletedVersion(1);
        engine.build();
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = QStringLiteral("Thesis");
        f.timingModeStorage = QStringLiteral("timer");
        f.plannedDuration = sessionLength;
        f.startDate = enginetest::wallAt(0);
        f.endDate = enginetest::wallAt(sessionLength);
        f.statusRawValue = QStringLiteral("completed");
        f.timerDuration = sessionLength;
        f.calculationVersionStorage = 3;
        session = engine.context->insert(std::make_shared<StudySession>(f));
        // 43,200 s over 3,000 segments gives 14.4 s each.
        const double length = sessionLength / segmentCount;
        // "focused" stands twice, so two segments in five are focused. Both i % 10 == 4 and i % 10
        // == 9 land on index 4, which makes the website segments and the inactive ones
        // unclassified.
        const char* classes[] = {"focused", "focused", "distracting", "neutral", "unclassified"};
        for (int i = 0; i < segmentCount; ++i) {
            ActivitySegment::Fields g;
            g.id = QUuid::createUuid();
            g.startDate = f.startDate.addingSeconds(i * length);
            // Computed from the index rather than summed up, so each end equals the next start
            // exactly: segment 0 ends at 14.4 s, where segment 1 begins.
            g.endDate = f.startDate.addingSeconds((i + 1) * length);
            g.duration = length;
            g.applicationName = QStringLiteral("App %1").arg(i % 7);
            g.bundleIdentifier = QStringLiteral("com.example.app%1").arg(i % 7);
            g.classificationRawValue = QString::fromLatin1(classes[i % 5]);
            g.isInactive = i % 10 == 9;
            g.activitySourceRawValue
                = i % 10 == 4 ? QStringLiteral("website") : QStringLiteral("application");
            if (i % 10 == 4)
                g.hostname = QStringLiteral("site%1.example").arg(i % 3);
            // No other pointer to the segment is kept here; it stays reachable only through its
            // link to the session.
            std::make_shared<ActivitySegment>(g)->setSession(session);
        }
        // Stops the run, since figures taken over a session that was not stored would mean
        // nothing.
        if (!engine.context->save())
            std::abort();
    }

    std::unique_ptr<ReplayView> view()
    {
        ReplayViewServices services {.sessionManager = *engine.manager,
            .preferences = engine.preferences,
            .modelContext = engine.context.get()};
        auto v = std::make_unique<ReplayView>(
            services, session, std::vector {session}, [](const auto&) {}, [] {});
        v->resize(1180, 900);
        return v;
    }

    enginetest::EngineHarness engine;
    std::shared_ptr<StudySession> session;
};

// repaint() draws at once instead of queuing an update, and processEvents() then handles what
// showing and drawing left in the queue. On a widget already visible, show() changes nothing but
// the repaint still happens.
void paint(QWidget* widget)
{
    widget->show();
    widget->repaint();
    QCoreApplication::processEvents();
}

void BM_FirstPaint(benchmark::State& state)
{
    LongSession s;
    // The view is destroyed at the end of each round, so its teardown counts along with building
    // and painting.
    for (auto _ : state) {
        auto view = s.view();
        paint(view.get());
    }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

void BM_OpenRawLog(benchmark::State& state)
{
    LongSession s;
    auto view = s.view();
    paint(view.get());
    for (auto _ : state) {
        view->setShowsActivityDetails(true);
        view->setActivityMode(replay::ActivityMode::raw);
        paint(view.get());
        // Puts the view back to grouped and closed off the clock, so that each round has the full
        // switch to make.
        state.PauseTiming();
        view->setShowsActivityDetails(false);
        view->setActivityMode(replay::ActivityMode::grouped);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenRawLog)->Unit(benchmark::kMillisecond);

void BM_ScrollRawLogOneFrame(benchmark::State& state)
{
    LongSession s;
    auto view = s.view();
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    paint(view.get());
    QScrollBar* bar = view->page()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // Wraps round at the end of the log: with a maximum of 1000, step 960 gives 960 and step
        // 1080 gives 80. The lower bound of 1 avoids a modulo by zero when there is nothing to
        // scroll.
        bar->setValue((step += 120) % std::max(1, bar->maximum()));
        view->page()->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollRawLogOneFrame)->Unit(benchmark::kMillisecond);

void BM_TimelineClick(benchmark::State& state)
{
    LongSession s;
    auto view = s.view();
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    paint(view.get());
    const QUuid a = s.session->segments()[1500]->id();
    for (auto _ : state) {
        // The selection is asked for anew each round, because the previous toggle may have changed
        // it.
        view->timeline()->toggleSelection(a, view->timeline()->isSelected(a));
        view->repaint();
    }
}
BENCHMARK(BM_TimelineClick)->Unit(benchmark::kMillisecond);

void BM_ReclassificationToRepaint(benchmark::State& state)
{
    LongSession s;
    auto view = s.view();
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    paint(view.get());
    // Taken in turn, so that no round asks for the class the previous one has just set.
    const char* items[] = {"menu.focused.session", "menu.distracting.session"};
    int turn = 0;
    for (auto _ : state) {
        // The menu is made without a parent, so the pointer must delete it each round. Its action
        // is triggered directly and the menu is never shown.
        std::unique_ptr<QMenu> menu(view->rawLog()->makeClassificationMenu(0, nullptr));
        menu->findChild<QAction*>(QString::fromLatin1(items[turn++ % 2]))->trigger();
        view->refresh();
        view->repaint();
    }
}
BENCHMARK(BM_ReclassificationToRepaint)->Unit(benchmark::kMillisecond);

void BM_RunningSessionTick(benchmark::State& state)
{
    enginetest::EngineHarness engine;
    engine.useMemoryCheckpoints = true;
    engine.preferences.setOnboardingCompletedVersion(1);
    engine.build();
    StartSessionRequest request;
    request.subject = QStringLiteral("Live");
    request.timingMode = SessionTimingMode::openEnded;
    engine.manager->startSession(request);
    ReplayViewServices services {.sessionManager = *engine.manager,
        .preferences = engine.preferences,
        .modelContext = engine.context.get()};
    auto session = engine.manager->activeSession();
    ReplayView view(
        services, session, {session}, [](const auto&) {}, [] {});
    view.resize(1180, 900);
    paint(&view);
    int i = 0;
    for (auto _ : state) {
        // Another application every tick: the open stretch closes and a new one starts.
        engine.frontmost.activate(
            QStringLiteral("App %1").arg(i % 5), QStringLiteral("com.example.app%1").arg(i % 5));
        ++i;
        // Both clocks move by the same second before the tick, so the engine finds one second
        // elapsed without real waiting.
        engine.monotonic.advance(1);
        engine.wall.setNow(engine.wall.now().addingSeconds(1));
        SessionManagerTestAccess::tick(*engine.manager);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RunningSessionTick)->Unit(benchmark::kMillisecond);

} // namespace
