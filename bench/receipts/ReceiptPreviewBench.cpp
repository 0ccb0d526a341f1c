// The receipt preview as the user meets it, for a finished 12-hour session of
// 3,000 segments: from the presenter's call to the window's first paint (the
// model reads its keys, builds the receipt through the tracking calculation,
// renders it at 1x, and the sheet lays out and paints), and one include
// toggle (four keys written, the receipt built and rendered again, repainted).
#include "app/receipts/preview/ReceiptPreviewPresenter.h"
#include "app/receipts/preview/ReceiptPreviewView.h"
#include "bench/support/BenchSupport.h"
#include "tests/receipts/PreviewTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <benchmark/benchmark.h>

namespace {

constexpr int segmentCount = 3000;
constexpr double sessionSeconds = 12 * 3600.0;

SessionReceiptInput longSession()
{
    SessionReceiptInput in;
    in.id = QUuid::createUuid();
    in.subject = QStringLiteral("Organic chemistry");
    in.goal = QStringLiteral("Mechanisms, chapters 4 to 7");
    in.startDate = previewtest::morning;
    in.timerDuration = sessionSeconds;
    in.endDate = in.startDate.addingSeconds(sessionSeconds);
    in.status = StudySessionStatus::completed;
    in.calculationVersion = TrackingCalculationVersion::v3;
    const ActivityClassification classes[] = {ActivityClassification::focused,
        ActivityClassification::focused, ActivityClassification::distracting, ActivityClassification::neutral,
        ActivityClassification::unclassified};
    const double step = sessionSeconds / segmentCount;
    for (int i = 0; i < segmentCount; ++i) {
        in.samples.push_back(qmtest::sampleOf(in.startDate.addingSeconds(i * step), step, classes[i % 5],
            QStringLiteral("app-%1").arg(i % 40)));
    }
    return in;
}

void BM_PresenterToFirstPaint(benchmark::State& state)
{
    previewtest::Services services;
    const SessionReceiptSource source {longSession()};
    QWidget window;
    window.resize(1100, 900);
    window.show();
    for (auto _ : state) {
        QDialog* sheet = ReceiptPreviewPresenter::present(&window, source, services.services());
        auto* view = sheet->findChild<ReceiptPreviewView*>();
        if (!view || !view->model().previewImage()) {
            state.SkipWithError("the receipt was not built");
            break;
        }
        QCoreApplication::sendPostedEvents();
        sheet->repaint();
        state.PauseTiming();
        delete sheet;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PresenterToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_OneIncludeToggle(benchmark::State& state)
{
    previewtest::Services services;
    QWidget window;
    window.resize(1100, 900);
    window.show();
    QDialog* sheet = ReceiptPreviewPresenter::present(
        &window, SessionReceiptSource {longSession()}, services.services());
    auto* view = sheet->findChild<ReceiptPreviewView*>();
    view->setShowsInspector(true);
    QCoreApplication::sendPostedEvents();
    auto* toggle = sheet->findChild<QCheckBox*>(QStringLiteral("receiptPreview.include.exactTimes"));
    if (!toggle)
        qmbench::fail("no toggle");
    for (auto _ : state) {
        toggle->click();
        sheet->repaint();
    }
    if (!view->model().content())
        state.SkipWithError("the receipt was not built");
    delete sheet;
}
BENCHMARK(BM_OneIncludeToggle)->Unit(benchmark::kMillisecond);

} // namespace
