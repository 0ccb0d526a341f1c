// The Tracking, Classifications, Privacy and Data panes in light and dark:
// Chrome ready, and needing setup with the bridge error and the disclosure
// open; Tracking during a session; both starter lists; Privacy's tools with
// a notice; Data during a session and after a failure; the reset sheet.
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/settings/BrowsersPaneModel.h"
#include "app/settings/view/BrowsersSettingsPane.h"
#include "app/shell/ui/ShellAppearance.h"
#include "tests/screens/ScreenshotWriter.h"
#include "tests/settings/SettingsPanesFixture.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

template<typename F> void inBothLooks(F&& shoot)
{
    for (const auto& [mode, suffix] : {std::pair {VTAppearance::Mode::light, u"light"_s},
             std::pair {VTAppearance::Mode::dark, u"dark"_s}}) {
        VTAppearance::instance().setMode(mode);
        ShellAppearance::applyPalette();
        QApplication::processEvents();
        shoot(suffix);
    }
    VTAppearance::instance().setMode(VTAppearance::Mode::light);
    ShellAppearance::applyPalette();
}

void shootView(ScreenshotWriter& writer, const QString& name, QWidget* view, QSize size)
{
    view->resize(size);
    view->show();
    QElapsedTimer eased;
    eased.start();
    while (eased.elapsed() < 200)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    settingstest::settle();
    inBothLooks([&](const QString& look) {
        writer.write(u"settings"_s, name + u'-' + look, ScreenshotWriter::png(view));
    });
}

std::unique_ptr<QuellmarchSettingsView> opened(
    settingstest::PanesFixture& f, QuellmarchSettingsCategory category)
{
    auto view = f.panesView();
    settingstest::select(*view, category);
    settingstest::settle();
    return view;
}

} // namespace

void writeSettingsPanesScreens(ScreenshotWriter& writer)
{
    using Category = QuellmarchSettingsCategory;
    {
        settingstest::PanesFixture f;
        f.installChrome();
        f.registerHost();
        f.writeReadiness(true);
        auto view = opened(f, Category::tracking);
        shootView(writer, u"tracking-chrome-ready"_s, view.get(), {880, 1300});
        f.startSession();
        settingstest::settle();
        shootView(writer, u"tracking-during-session"_s, view.get(), {880, 1400});
    }
    {
        settingstest::PanesFixture f;
        f.coordinator().requestShowLocalPDF(QUuid::createUuid(), u"com.google.Chrome"_s, QUuid::createUuid());
        auto view = opened(f, Category::tracking);
        view->browsersPane()->model().setShowsDiagnostics(true);
        view->state().setShowsTrackingAdvanced(true);
        shootView(writer, u"tracking-setup-required-open"_s, view.get(), {880, 2000});
    }
    {
        settingstest::PanesFixture f;
        auto view = opened(f, Category::classifications);
        view->state().setShowsStarterApplications(true);
        view->state().setShowsStarterWebsites(true);
        view->state().clearWebsiteRules();
        shootView(writer, u"classifications-starter-lists"_s, view.get(), {880, 3100});
    }
    {
        settingstest::PanesFixture f;
        auto view = opened(f, Category::privacy);
        view->state().setShowsDiagnosticsDetail(true);
        f.mailOpens = false;
        view->state().sendFeedback();
        shootView(writer, u"privacy-diagnostics-open"_s, view.get(), {880, 1250});
    }
    {
        settingstest::PanesFixture f;
        f.startSession();
        auto view = opened(f, Category::data);
        shootView(writer, u"data-during-session"_s, view.get(), {880, 1150});
    }
    {
        settingstest::PanesFixture f;
        auto view = opened(f, Category::data);
        view->state().exportAllSessions(SettingsExportFormat::csv);
        f.actions.answer(
            SettingsActionOutcome::failed(u"You don’t have permission to save the file in the folder."_s));
        shootView(writer, u"data-export-failed"_s, view.get(), {880, 1150});
        view->state().beginReset();
        settingstest::settle();
        QDialog* sheet = view->sections()->resetSheet();
        if (sheet) {
            QTest::keyClicks(sheet->findChild<QLineEdit*>(u"settings.resetField"_s), u"RESET"_s);
            sheet->adjustSize();
            settingstest::settle();
            inBothLooks([&](const QString& look) {
                writer.write(u"settings"_s, u"reset-sheet-"_s + look, ScreenshotWriter::png(sheet));
            });
            view->state().setShowsReset(false);
            settingstest::settle();
        }
    }
}
