// The History destination over the reference store (5,000 sessions,
// 1,000,000 segments) and the real engine with fake clocks: the page to its
// first paint (with the figures the store keeps beside the sessions, and
// without them, as after a restore of everything), a search keystroke, a
// filter change and a sort change to the repaint, one scrolled frame, the
// memory that scrolling to the end adds, and the page's share of a running
// session's tick.
#include "app/model/ActivitySegment.h"
#include "app/review/HistoryMetricsWarmUp.h"
#include "app/review/view/HistorySessionList.h"
#include "app/review/view/HistoryView.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/FirstPaint.h"
#include "bench/support/ReferenceStore.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <ctime>
#include <unistd.h>

namespace {

// The engine over the reference store's working copy; "now" is the
// store's Sunday evening.
struct Engine
{
    Engine()
    {
        h.context = ModelContext::open(qmbench::ReferenceStore::shared().workingCopy());
        h.useMemoryCheckpoints = true;
        h.defaults.setValue(QStringLiteral("metrics.derivedRevision"), 1);
        h.preferences.setOnboardingCompletedVersion(1);
        h.wall.setNow(qmtest::local("Europe/Berlin", 2023, 4, 23, 21, 0));
        h.build();
    }

    // What the main window hands over: all sessions, newest first.
    HistoryView::SessionList sessions()
    {
        auto list = h.context->fetchSessions().value_or(HistoryView::SessionList {});
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a->startDate().secondsSinceReferenceDate() > b->startDate().secondsSinceReferenceDate();
        });
        return list;
    }

    std::unique_ptr<HistoryView> view(
        const HistoryView::SessionList& list, std::shared_ptr<HistorySessionMetrics> metrics = {})
    {
        HistoryViewServices services {.sessionManager = *h.manager, .modelContext = h.context.get()};
        services.wallClock = &h.wall;
        services.metrics = std::move(metrics);
        services.calendar = [] { return AnalyticsCalendar(qmtest::zone("Europe/Berlin"), Qt::Monday); };
        auto v = std::make_unique<HistoryView>(services, list, [](const auto&) {});
        v->resize(1180, 900);
        return v;
    }

    std::unique_ptr<HistoryView> shown(const HistoryView::SessionList& list)
    {
        auto v = view(list);
        v->show();
        QApplication::processEvents();
        return v;
    }

    enginetest::EngineHarness h;
};

// A state change until the page is drawn again.
template<typename Change> void measureRepaints(benchmark::State& state, HistoryView& view, Change change)
{
    int step = 0;
    for (auto _ : state) {
        change(step++);
        view.repaint();
        view.list()->viewport()->repaint();
    }
}

// The figures the store keeps beside the sessions are dropped, as after a
// restore of the whole history or with a build whose calculation changed.
void dropKeptFigures(ModelContext& context)
{
    const QString name = QStringLiteral("bench.keptFigures");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(context.filePath());
        if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("DELETE FROM SessionFigures")))
            qFatal("The kept figures could not be dropped.");
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// From building the page with the fetched list to its first paint; the
// fetch (the main window's query) is reported apart. `keptFigures`: the
// store keeps the figures of every session (History was shown before);
// else none (the first page after a restore of everything shows the rows on
// screen and works out the other sessions' figures afterwards, in slices
// between events). `untilFilled`: on until the summary shows its figures,
// with the first paint and the longest turn of the event loop meanwhile
// (how long a keystroke could wait) reported beside, in wall time.
void measureFirstPaint(benchmark::State& state, bool keptFigures, bool untilFilled = false)
{
    Engine engine;
    if (keptFigures)
        HistorySessionMetrics(engine.h.context.get()).prepare(engine.sessions());
    double fetchMs = 0;
    double firstPaintMs = 0;
    double longestTurnMs = 0;
    for (auto _ : state) {
        if (!keptFigures)
            dropKeptFigures(*engine.h.context);
        QElapsedTimer fetch;
        fetch.start();
        const auto list = engine.sessions();
        fetchMs = double(fetch.nsecsElapsed()) / 1e6;
        qmbench::FirstPaint paint;
        QElapsedTimer timer;
        timer.start();
        auto view = engine.view(list);
        qApp->installEventFilter(&paint);
        view->show();
        firstPaintMs = longestTurnMs = 0;
        while (!paint.painted || (untilFilled && view->figuresPending())) {
            QElapsedTimer turn;
            turn.start();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!paint.painted)
                continue;
            if (firstPaintMs == 0)
                firstPaintMs = double(timer.nsecsElapsed()) / 1e6;
            else
                longestTurnMs = std::max(longestTurnMs, double(turn.nsecsElapsed()) / 1e6);
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        qApp->removeEventFilter(&paint);
    }
    state.counters["fetchMs"] = fetchMs;
    if (untilFilled) {
        state.counters["firstPaintMs"] = firstPaintMs;
        state.counters["longestTurnMs"] = longestTurnMs;
    }
}

} // namespace

static void BM_HistoryToFirstPaint(benchmark::State& state)
{
    measureFirstPaint(state, true);
}
BENCHMARK(BM_HistoryToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_HistoryToFirstPaintWithoutKeptFigures(benchmark::State& state)
{
    measureFirstPaint(state, false);
}
BENCHMARK(BM_HistoryToFirstPaintWithoutKeptFigures)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

static void BM_HistoryFiguresFilledWithoutKeptFigures(benchmark::State& state)
{
    measureFirstPaint(state, false, true);
}
BENCHMARK(BM_HistoryFiguresFilledWithoutKeptFigures)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// As after a restore of everything or the first launch of a build whose
// calculation changed: no figure kept, none known. The composition's
// warm-up runs its slices (each timed: the longest is reported, with the
// whole warm-up's time, its number of slices and of those that took over a
// frame's 16 ms), then History's first page is
// built over the shared figures, as the main window does, to its first
// paint.
static double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

static void BM_HistoryToFirstPaintAfterWarmUp(benchmark::State& state)
{
    Engine engine;
    double warmUpMs = 0;
    double longestSliceMs = 0;
    double longestSliceCpuMs = 0;
    double slicesOverAFrame = 0;
    double slices = 0;
    for (auto _ : state) {
        dropKeptFigures(*engine.h.context);
        auto metrics = std::make_shared<HistorySessionMetrics>(engine.h.context.get());
        warmUpMs = longestSliceMs = longestSliceCpuMs = slicesOverAFrame = slices = 0;
        {
            const auto list = engine.sessions();
            std::size_t from = 0;
            while (from < list.size()) {
                QElapsedTimer slice;
                slice.start();
                const double cpuBefore = threadCpuMs();
                from = metrics->warmUp(list, from, HistoryMetricsWarmUp::sliceBudget);
                const double ms = double(slice.nsecsElapsed()) / 1e6;
                warmUpMs += ms;
                longestSliceMs = std::max(longestSliceMs, ms);
                longestSliceCpuMs = std::max(longestSliceCpuMs, threadCpuMs() - cpuBefore);
                slicesOverAFrame += ms > 16.0 ? 1 : 0;
                ++slices;
            }
        }
        const auto list = engine.sessions();
        qmbench::FirstPaint paint;
        QElapsedTimer timer;
        timer.start();
        auto view = engine.view(list, metrics);
        qApp->installEventFilter(&paint);
        view->show();
        while (!paint.painted)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        qApp->removeEventFilter(&paint);
    }
    state.counters["warmUpMs"] = warmUpMs;
    state.counters["longestSliceMs"] = longestSliceMs;
    state.counters["longestSliceCpuMs"] = longestSliceCpuMs;
    state.counters["slicesOver16Ms"] = slicesOverAFrame;
    state.counters["slices"] = slices;
}
BENCHMARK(BM_HistoryToFirstPaintAfterWarmUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One keystroke of typing and deleting a search: every listed session's
// subject and goal are searched, the summary, the sections and the rows on
// screen follow.
static void BM_SearchKeystroke(benchmark::State& state)
{
    Engine engine;
    auto view = engine.shown(engine.sessions());
    const QString typed = QStringLiteral("chem");
    measureRepaints(state, *view, [&](int step) {
        const int phase = step % (2 * typed.size());
        const int length = phase < typed.size() ? phase + 1 : 2 * typed.size() - phase - 1;
        view->setSearchText(typed.left(length));
    });
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

static void BM_FilterChange(benchmark::State& state)
{
    Engine engine;
    auto view = engine.shown(engine.sessions());
    const HistoryView::DateFilter dates[] = {HistoryView::DateFilter::month, HistoryView::DateFilter::all,
        HistoryView::DateFilter::week, HistoryView::DateFilter::all};
    measureRepaints(state, *view, [&](int step) { view->setDateFilter(dates[step % 4]); });
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond);

// Each of the four orders in turn, "Highest focus" among them.
static void BM_SortChange(benchmark::State& state)
{
    Engine engine;
    auto view = engine.shown(engine.sessions());
    measureRepaints(state, *view, [&](int step) {
        view->setSortOrder(allCases<HistoryView::SortOrder>()[static_cast<std::size_t>(step % 4)]);
    });
}
BENCHMARK(BM_SortChange)->Unit(benchmark::kMillisecond);

static void BM_SortByHighestFocus(benchmark::State& state)
{
    Engine engine;
    auto view = engine.shown(engine.sessions());
    measureRepaints(state, *view, [&](int step) {
        view->setSortOrder(step % 2 ? HistoryView::SortOrder::focus : HistoryView::SortOrder::newest);
    });
}
BENCHMARK(BM_SortByHighestFocus)->Unit(benchmark::kMillisecond);

// One frame of scrolling by 120 points through the whole list: rows that
// come on screen read their session's segments for the timeline.
static void BM_ScrollOneFrame(benchmark::State& state)
{
    Engine engine;
    auto view = engine.shown(engine.sessions());
    QScrollBar* bar = view->list()->verticalScrollBar();
    int y = 0;
    for (auto _ : state) {
        y = (y + 120) % std::max(1, bar->maximum());
        bar->setValue(y);
        view->list()->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollOneFrame)->Unit(benchmark::kMillisecond);

// Resident memory that scrolling from the top to the end adds.
static void BM_ScrollToTheEndMemory(benchmark::State& state)
{
    Engine engine;
    auto view = engine.shown(engine.sessions());
    QScrollBar* bar = view->list()->verticalScrollBar();
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        bar->setValue(0);
        QApplication::processEvents();
        before = qmbench::residentMegabytes();
        for (int y = 0; y <= bar->maximum(); y += 300) {
            bar->setValue(y);
            view->list()->viewport()->repaint();
        }
        QApplication::processEvents();
        after = qmbench::residentMegabytes();
    }
    state.counters["beforeMB"] = before;
    state.counters["afterMB"] = after;
    state.counters["growthMB"] = after - before;
    state.counters["rowWidgets"] = view->list()->rowWidgetCount();
}
BENCHMARK(BM_ScrollToTheEndMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// A running session's tick as the page sees it: the timer and the open
// segment grow, the store reports the change, and the page follows on the
// next turn of the event loop. CPU time of the main thread per tick.
static void BM_RunningSessionTick(benchmark::State& state)
{
    Engine engine;
    const Date start = engine.h.wall.now().addingSeconds(-3600);
    auto session = enginetest::insertRunningSession(*engine.h.context, start, 300, 12.0);
    SessionManagerTestAccess::setActiveSession(*engine.h.manager, session);
    auto view = engine.shown(engine.sessions());
    const auto& last = session->segments().back();
    double cpu = 0;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        const double before = qmbench::threadCpuSeconds();
        session->setTimerDuration(session->timerDuration() + 1);
        last->setDuration(last->duration() + 1);
        // The deferred refresh and the paints it asks for.
        QApplication::processEvents();
        const double spent = qmbench::threadCpuSeconds() - before;
        cpu += spent;
        ++ticks;
        state.SetIterationTime(spent);
    }
    state.counters["cpuMsPerTick"] = ticks ? cpu * 1e3 / double(ticks) : 0;
    SessionManagerTestAccess::setActiveSession(*engine.h.manager, nullptr);
}
BENCHMARK(BM_RunningSessionTick)->UseManualTime()->Unit(benchmark::kMillisecond);

// The list's evaluation alone (filter, order, sections, combined figures)
// over the 5,000 sessions, without widgets.
static void BM_ListEvaluation(benchmark::State& state)
{
    Engine engine;
    auto view = engine.view(engine.sessions());
    const HistoryListModel& model = view->model();
    for (auto _ : state) {
        const auto filtered = model.filteredSessions();
        benchmark::DoNotOptimize(model.dateSections(filtered).size());
        benchmark::DoNotOptimize(model.metrics(filtered).focusedDuration);
    }
}
BENCHMARK(BM_ListEvaluation)->Unit(benchmark::kMillisecond);
