// Rendering a receipt on the main thread: the 2x PNG that Save, Copy and Share
// use, the PDF export (render plus pdfData), and the 1x preview image.
#include "app/receipts/view/ReceiptRenderer.h"
#include "tests/support/ReceiptFixtures.h"

#include <benchmark/benchmark.h>

namespace {

// Locale and time zone are passed explicitly, so the text drawn on the receipt does not follow the
// settings of the machine.
const QLocale english(QLocale::English, QLocale::UnitedKingdom);
const QTimeZone berlin("Europe/Berlin");

// The content is built once before the loop, so the time covers rendering alone. The third
// argument of `render` is the scale, 2 here.
void BM_SessionReceiptPng2x(benchmark::State& state)
{
    const ReceiptContent content = receiptfixtures::fullSession();
    for (auto _ : state) {
        auto result = ReceiptRenderer::render(content, ReceiptTheme::light, 2, english, berlin);
        if (!result.ok())
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SessionReceiptPng2x)->Unit(benchmark::kMillisecond);

void BM_SessionReceiptPdf(benchmark::State& state)
{
    const ReceiptContent content = receiptfixtures::fullSession();
    for (auto _ : state) {
        // The render belongs to the timed part, since an export needs it before `pdfData` can run.
        const auto rendered = ReceiptRenderer::render(content, ReceiptTheme::light, 2, english, berlin);
        if (!rendered.ok()) {
            state.SkipWithError("render failed");
            // Leaves the loop before `value()` is called on a result that holds no receipt.
            break;
        }
        auto pdf = ReceiptRenderer::pdfData(rendered.value());
        if (!pdf.ok())
            state.SkipWithError("pdf failed");
        benchmark::DoNotOptimize(pdf);
    }
}
BENCHMARK(BM_SessionReceiptPdf)->Unit(benchmark::kMillisecond);

void BM_SessionReceiptPreview1x(benchmark::State& state)
{
    const ReceiptContent content = receiptfixtures::fullSession();
    for (auto _ : state) {
        // Differs from the PNG case in the dark theme as well as the scale, so the two times do
        // not compare scale alone.
        auto result = ReceiptRenderer::render(content, ReceiptTheme::dark, 1, english, berlin);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SessionReceiptPreview1x)->Unit(benchmark::kMillisecond);

void BM_DailyReceiptPng2x(benchmark::State& state)
{
    // Uses the daily receipt's content instead of a session's, with the theme and scale of the
    // session PNG.
    const ReceiptContent content = receiptfixtures::daily(12);
    for (auto _ : state) {
        auto result = ReceiptRenderer::render(content, ReceiptTheme::light, 2, english, berlin);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DailyReceiptPng2x)->Unit(benchmark::kMillisecond);

} // namespace
