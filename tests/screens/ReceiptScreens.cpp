/*
 * Draws receipts and the preview windows around them into pictures. One entry point sends the
 * catalogue's contents and the edge cases through the renderer in three themes and two scales,
 * with no window involved. The other opens a fresh preview view for each scene, lets a small
 * function bring it into the wanted state, and has the writer picture it in light and dark. A
 * receipt that cannot be rendered is recorded as a failure under its picture's name, and the run
 * goes on.
 */
#include "app/design/tokens/VTAppearance.h"
#include "app/receipts/ReceiptBuildError.h"
#include "app/receipts/preview/ReceiptPreviewView.h"
#include "app/receipts/view/ReceiptRenderer.h"
#include "tests/receipts/PreviewTestSupport.h"
#include "tests/screens/ScreenshotWriter.h"
#include "tests/support/ReceiptFixtures.h"

#include <QCoreApplication>
#include <functional>

namespace fx = receiptfixtures;

namespace {

// The layout's edge cases beyond the catalogue's kinds.
std::vector<std::pair<QString, ReceiptContent>> edgeCases()
{
    // Each case starts from a fixture that is complete and changes only what its name says, so a
    // difference in the picture can be traced to that one change.
    std::vector<std::pair<QString, ReceiptContent>> out;
    ReceiptContent scored59 = fx::session(QStringLiteral("Scored 59 s"));
    // 30 + 29 s make 59 s, one second under a minute; the next case has 30 + 30 s and reaches it.
    // 30 of 59 s is 50.8 %, hence the score of 51.
    scored59.metrics = fx::metrics(30, 29);
    scored59.metrics.focusScore = 51;
    out.emplace_back(QStringLiteral("edge-scored-59s"), scored59);
    ReceiptContent scored60 = fx::session(QStringLiteral("Scored 60 s"));
    scored60.metrics = fx::metrics(30, 30);
    out.emplace_back(QStringLiteral("edge-scored-60s"), scored60);
    ReceiptContent coverage50 = fx::session(QStringLiteral("Coverage 50"));
    // 600 of 1200 s are covered, exactly half.
    coverage50.metrics = fx::metrics(300, 300, 600);
    out.emplace_back(QStringLiteral("edge-coverage-50"), coverage50);
    ReceiptContent coverage496 = fx::session(QStringLiteral("Coverage 49.6"));
    // 496 of 1000 s are covered. 49.6 % lies below half but rounds to 50, so the picture shows
    // whether the limit is applied before or after rounding.
    coverage496.metrics = fx::metrics(496, 0, 504);
    out.emplace_back(QStringLiteral("edge-coverage-49.6"), coverage496);
    ReceiptContent noSessions = fx::daily(3);
    noSessions.sessionCount = 0;
    out.emplace_back(QStringLiteral("edge-daily-no-sessions"), noSessions);
    ReceiptContent noDays = fx::weekly();
    // The count is absent here, which is a different case from a count of zero.
    noDays.activeStudyDays.reset();
    out.emplace_back(QStringLiteral("edge-weekly-no-study-days"), noDays);
    ReceiptContent endOnly = fx::session(QStringLiteral("End time only"));
    // Exact times are asked for while the start is missing, so the end is the only time there is
    // to print.
    endOnly.options.includeExactTimes = true;
    endOnly.startTime.reset();
    out.emplace_back(QStringLiteral("edge-end-without-start"), endOnly);
    ReceiptContent emptyGoal = fx::session(QStringLiteral("Empty goal"));
    emptyGoal.goal = QString();
    out.emplace_back(QStringLiteral("edge-empty-goal"), emptyGoal);
    ReceiptContent longSubject = fx::weekly();
    longSubject.subjects = fx::subjects(12);
    // Only the first of the twelve subjects gets the long name, so wrapped and single lines stand
    // in the same list.
    longSubject.subjects[0].subject
        = QStringLiteral("A subject name long enough to need a second line on the receipt");
    out.emplace_back(QStringLiteral("edge-weekly-twelve-subjects-long-name"), longSubject);
    return out;
}

QString themeName(ReceiptTheme theme)
{
    // The light theme leaves the switch and shares the last return, so the function has a result
    // for every value. Without a default label, compilers can warn when a theme is added and not
    // handled here.
    switch (theme) {
    case ReceiptTheme::minimal:
        return QStringLiteral("minimal");
    case ReceiptTheme::dark:
        return QStringLiteral("dark");
    case ReceiptTheme::light:
        break;
    }
    return QStringLiteral("light");
}

} // namespace

void writeReceiptScreens(ScreenshotWriter& writer)
{
    const QString area = QStringLiteral("receipts");
    // Language, region and time zone are fixed, so that dates and numbers do not depend on the
    // machine's settings.
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const QTimeZone berlin("Europe/Berlin");
    auto all = fx::catalogue();
    for (auto& edge : edgeCases())
        all.push_back(std::move(edge));

    for (const auto& [name, content] : all) {
        for (const auto theme : {ReceiptTheme::light, ReceiptTheme::minimal, ReceiptTheme::dark}) {
            for (const int scale : {1, 2}) {
                // The name and theme fill %1 and %2 together, then the scale fills %3, as in
                // edge-scored-59s-dark@2x. The nine edge cases alone give 9 x 3 x 2 = 54 files.
                const QString file = QStringLiteral("%1-%2@%3x").arg(name, themeName(theme)).arg(scale);
                const auto result = ReceiptRenderer::render(content, theme, scale, english, berlin);
                if (result.ok())
                    writer.write(area, file, result.value().pngData);
                else
                    writer.fail(area, file, errorDescription(result.error()));
            }
        }
    }
}

namespace {

// One preview window as the user sees it, after `prepare` has acted on it.
void writePreview(ScreenshotWriter& writer, const QString& name, ReceiptPreviewSource source,
    const std::function<void(ReceiptPreviewView&, previewtest::Services&)>& prepare = {})
{
    // Declared before the view so that it is destroyed after it; the view's model works with these
    // services.
    previewtest::Services services;
    ReceiptPreviewView view(ReceiptPreviewViewModel::make(std::move(source), services.services()));
    if (prepare)
        prepare(view, services);
    // Lets work queued by `prepare` reach the view before it is drawn.
    QCoreApplication::processEvents();
    writer.writeLightAndDark(QStringLiteral("receipt-preview"), name, &view,
        QSize(ReceiptPreviewView::idealWindowWidth, ReceiptPreviewView::idealWindowHeight));
    // The saving scene leaves its file chooser waiting. It is cancelled here, while the view and
    // its model still exist.
    services.chooser.cancel();
}

} // namespace

void writeReceiptPreviewScreens(ScreenshotWriter& writer)
{
    using namespace previewtest;
    VTAppearance::instance().setReduceMotion(true);
    const auto inspector = [](ReceiptPreviewView& view, Services&) { view.setShowsInspector(true); };
    // Two sessions on one day, the second starting 4000 s after the first, so the daily receipt
    // has something to add up.
    const DailyReceiptSource daily {morning,
        {finishedInput(), finishedInput(1500, 300, QStringLiteral("Maths"), morning.addingSeconds(4000))},
        StudyCalendar(qmtest::zone("UTC"))};
    writePreview(writer, QStringLiteral("session"), SessionReceiptSource {finishedInput()});
    writePreview(
        writer, QStringLiteral("session-inspector"), SessionReceiptSource {finishedInput()}, inspector);
    writePreview(writer, QStringLiteral("daily-inspector"), daily, inspector);
    writePreview(writer, QStringLiteral("weekly-inspector"), WeeklyReceiptSource {week(4)}, inspector);
    writePreview(writer, QStringLiteral("feedback-and-error"), SessionReceiptSource {finishedInput()},
        [](ReceiptPreviewView& view, Services&) {
            // Two actions in a row, so that one window shows both the feedback and the error the
            // picture is named for.
            view.model().copyImage();
            view.model().share(nullptr);
        });
    writePreview(writer, QStringLiteral("saving"), SessionReceiptSource {finishedInput()},
        [](ReceiptPreviewView& view, Services&) {
            view.setShowsInspector(true);
            // The chooser is not answered in this scene, so the save is still under way when the
            // picture is taken; writePreview() cancels it afterwards.
            view.model().savePNG();
            QCoreApplication::processEvents();
        });
    SessionReceiptInput active = finishedInput();
    // Only the status differs from a finished session, so the status alone makes the receipt
    // unavailable.
    active.status = StudySessionStatus::running;
    writePreview(writer, QStringLiteral("unavailable"), SessionReceiptSource {active});
    // An empty optional takes the override away instead of forcing motion on.
    VTAppearance::instance().setReduceMotion(std::nullopt);
}
