// The end of a session as the student meets it: the summary of a long,
// busy session up to its first paint, the time-away section of a session
// with many stretches without input, and one frame of the confetti.
#include "app/design/controls/VTText.h"
#include "app/engine/passivestudy/SessionStudyStateEditor.h"
#include "app/session/view/NoInputPeriodsSection.h"
#include "app/session/view/PostSessionSummaryView.h"
#include "app/session/view/VantorelleConfettiOverlay.h"
#include "bench/support/BenchSupport.h"
#include "tests/engine/EngineHarness.h"
#include "tests/session/StoredSessionShape.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

using namespace sessiontest;

struct Engine
{
    Engine()
    {
        h.useMemoryCheckpoints = true;
        h.preferences.setOnboardingCompletedVersion(1);
        h.build();
    }

    std::shared_ptr<StudySession> store(const SessionShape& shape)
    {
        auto session = insertSession(*h.context, h.wall.now().addingSeconds(-shape.timer - 60), shape);
        if (!h.context->save())
            qmbench::fail("the session could not be stored");
        return session;
    }

    enginetest::EngineHarness h;
};

// 12 hours in 3,000 stretches of 14.4 s: the five classes in turn, every
// tenth without input and a distracting website in every seventh.
SessionShape longBusySession()
{
    SessionShape shape;
    shape.timer = 12 * 3600;
    shape.unclassified = 2000.0;
    shape.stretches.clear();
    const QStringList classes {QStringLiteral("focused"), QStringLiteral("focused"),
        QStringLiteral("distracting"), QStringLiteral("neutral"), QStringLiteral("unclassified")};
    const double length = shape.timer / 3000;
    for (int i = 0; i < 3000; ++i) {
        Stretch s {
            i * length, (i + 1) * length, classes[i % classes.size()], QStringLiteral("App %1").arg(i % 23)};
        if (i % 7 == 0) {
            s.classification = QStringLiteral("distracting");
            s.source = QStringLiteral("website");
            s.hostname = QStringLiteral("site%1.example.com").arg(i % 11);
        }
        s.inactive = i % 10 == 9;
        shape.stretches.push_back(s);
    }
    return shape;
}

// Building the sheet from the stored session, showing it and painting it once.
void BM_SummaryTwelveHoursToFirstPaint(benchmark::State& state)
{
    Engine engine;
    const auto session = engine.store(longBusySession());
    // The sheet's window is already on screen; each round builds the summary
    // into it, lays it out and paints it.
    QWidget sheet;
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    sheet.resize(680, 620);
    sheet.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        auto* view = new PostSessionSummaryView(
            *engine.h.manager, session,
            {VantorellePersonalBest::longestFocus, VantorellePersonalBest::longestSession}, false, [] {},
            [] {});
        layout->addWidget(view);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(sheet.grab().size());
        state.PauseTiming();
        delete view;
        // Every round meets the summary's texts for the first time.
        VTText::forgetMeasurements();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SummaryTwelveHoursToFirstPaint)->Unit(benchmark::kMillisecond);

// 500 stretches of six minutes without input between stretches of input,
// every third labelled: the section reads them, lays them out and paints.
void BM_PeriodsSectionFiveHundredToFirstPaint(benchmark::State& state)
{
    Engine engine;
    SessionShape shape;
    shape.stretches.clear();
    double at = 0;
    for (int i = 0; i < 500; ++i) {
        shape.stretches.push_back({at, at + 60});
        Stretch away {at + 60, at + 420};
        away.inactive = true;
        shape.stretches.push_back(away);
        at += 420;
    }
    shape.timer = at;
    const auto session = engine.store(shape);
    const auto periods = SessionStudyStateEditor::noInputPeriods(*session);
    for (std::size_t i = 0; i < periods.size(); i += 3)
        engine.h.manager->relabelNoInputPeriod(session, periods[i], ConfirmedStudyState::passiveStudy);
    // In a scrolling page that is already on screen, as the session review
    // holds it: each round puts a new section in and paints the page.
    QScrollArea page;
    page.setWidgetResizable(true);
    page.resize(680, 800);
    page.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        page.setWidget(new NoInputPeriodsSection(*engine.h.manager, session->id()));
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(page.viewport()->grab().size());
    }
}
BENCHMARK(BM_PeriodsSectionFiveHundredToFirstPaint)->Unit(benchmark::kMillisecond);

// One frame of the burst over a summary-sized area, halfway through.
void BM_ConfettiFrame(benchmark::State& state)
{
    QImage image(680 * 2, 620 * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        VantorelleConfettiOverlay::paintParticles(painter, QSizeF(680, 620), 0.5);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ConfettiFrame)->Unit(benchmark::kMicrosecond);

} // namespace
