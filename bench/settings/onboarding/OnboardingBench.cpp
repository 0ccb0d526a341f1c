// The setup assistant at the size of the reference store (5,000 sessions,
// 1,000,000 segments), over fakes for the machine and the clocks. The
// assistant looks up only its own test session, by id, so none of this
// grows with the store.
#include "app/settings/onboarding/view/OnboardingView.h"
#include "app/shell/MainWindowView.h"
#include "bench/support/ReferenceStore.h"
#include "tests/shell/ShellHarness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <benchmark/benchmark.h>

namespace {

// Counts the paint events that reach the widgets of one window.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget* window)
        : m_window(window)
    { }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == m_window)
            ++paints;
        return false;
    }

private:
    QWidget* m_window;
};

// Runs the event loop until `window` has painted once.
void untilFirstPaint(QWidget* window)
{
    PaintCounter counter(window);
    qApp->installEventFilter(&counter);
    QElapsedTimer guard;
    guard.start();
    while (counter.paints == 0 && guard.elapsed() < 5000)
        QApplication::processEvents();
    qApp->removeEventFilter(&counter);
}

struct Launched
{
    Launched()
    {
        harness.useEngine = true;
        harness.writeUserDefaults(R"({"metrics.derivedRevision":1,"onboarding.completedVersion":1})");
        QuellmarchAppOptions options;
        options.storage.storePath = qmbench::ReferenceStore::shared().workingCopy();
        options.trayAvailable = false;
        harness.launch(options);
        harness.app->start();
        QApplication::processEvents();
    }
    MainWindowView& window() { return *harness.app->mainWindowView(); }
    OnboardingView* view() { return window().onboardingSheet()->findChild<OnboardingView*>(); }
    // Opens the assistant ("Run Setup Assistant Again…") and waits for its first paint.
    void open()
    {
        harness.app->runSetupAssistantAgain();
        untilFirstPaint(window().onboardingSheet());
    }
    void close()
    {
        harness.manager().setOnboardingPresented(false);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    shelltest::ShellHarness harness;
};

} // namespace

// "Run Setup Assistant Again…" to the sheet's first paint.
static void BM_OnboardingFirstPaint(benchmark::State& state)
{
    Launched launched;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        launched.open();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        launched.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OnboardingFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// One step change (Continue, then Back at the end), to the sheet's repaint:
// every step's body is built once per round.
static void BM_OnboardingStepChange(benchmark::State& state)
{
    Launched launched;
    launched.open();
    OnboardingView* view = launched.view();
    bool forward = true;
    for (auto _ : state) {
        if (view->step() == OnboardingStep::complete)
            forward = false;
        else if (view->step() == OnboardingStep::welcome)
            forward = true;
        QElapsedTimer timer;
        timer.start();
        if (forward)
            view->goToNextStep();
        else
            view->goBack();
        untilFirstPaint(launched.window().onboardingSheet());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_OnboardingStepChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(90);

// The running test display while the engine publishes a new current
// activity (its four properties): the label and button follow in place.
static void BM_OnboardingRunningDisplayUpdate(benchmark::State& state)
{
    Launched launched;
    // Behind the sheet a plain page, so that only the assistant (and the
    // sidebar) follow the engine: the Today destination's live card has a
    // benchmark of its own.
    launched.window().navigate(SidebarDestination::history);
    launched.open();
    OnboardingView* view = launched.view();
    while (view->step() != OnboardingStep::testSession)
        view->goToNextStep();
    view->beginTestSession();
    QApplication::processEvents();
    if (!view->isRunningTestSession()) {
        state.SkipWithError("the test session did not start");
        return;
    }
    SessionManager& manager = launched.harness.manager();
    bool focused = false;
    for (auto _ : state) {
        focused = !focused;
        SessionManagerTestAccess::updateCurrentActivity(manager, focused ? u"Pages"_qs : u"Tool"_qs,
            focused ? u"com.apple.iWork.Pages"_qs : u"org.example.tool"_qs, false);
    }
    state.counters["label"] = view->currentStateLabel() ? 1 : 0;
}
BENCHMARK(BM_OnboardingRunningDisplayUpdate)->Unit(benchmark::kMicrosecond)->Iterations(2000);
