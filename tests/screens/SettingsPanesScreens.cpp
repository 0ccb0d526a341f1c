// The Tracking, Classifications, Privacy and Data panes in light and dark:
// Chrome ready, and needing setup with the bridge error and the disclosure
// open; Tracking during a session; both starter lists; Privacy's tools with
// a notice; Data during a session and after a failure; the reset sheet.
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/services/hotkey/GlobalHotkeyCoordinator.h"
#include "app/settings/BrowsersPaneModel.h"
#include "app/settings/view/BrowsersSettingsPane.h"
#include "app/shell/ShellAppearance.h"
#include "tests/screens/LayoutCheck.h"
#include "tests/screens/ScreenshotWriter.h"
#include "tests/settings/SettingsPanesFixture.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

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

// Each category of the Settings window (under the app's menu bar) and of
// the main window's copy, at their opening and minimum sizes, each chosen
// after scrolling the one before to its end; with a 40-character name, a
// long default subject, a custom goal and Chrome installed but not set up.
// Then the states with the most to say: a session running, the starter
// lists and every disclosure open, a failed update check, a hot-key
// conflict and the reset sheet.
void checkSettingsWindows(ScreenshotWriter& writer)
{
    using Category = QuellmarchSettingsCategory;
    const QString area = u"settings"_s;
    const QSize opening(
        QuellmarchSettingsView::windowOpeningWidth, QuellmarchSettingsView::windowOpeningHeight);
    settingstest::PanesFixture f;
    f.preferences().setFirstName(u"Maximiliane Josephine Alexandra Wittelsb"_s);
    f.preferences().setDailyStudyGoalMinutes(75);
    f.preferences().setDefaultSubject(u"Organic chemistry and biochemistry for the spring examinations"_s);
    f.preferences().setRememberLastSubject(true);
    f.installChrome();

    // A category opens at its top, whatever the one before was scrolled to
    // (a result produced later may scroll its message into view).
    auto justOpened = std::make_shared<bool>(true);
    layoutCheck::addCheck([justOpened](QWidget* window, QStringList& findings) {
        if (!*justOpened)
            return;
        for (auto* view : window->findChildren<QuellmarchSettingsView*>()) {
            const QScrollBar* bar = view->detailScrollArea()->verticalScrollBar();
            if (view->isVisible() && bar->value() != bar->minimum())
                findings << view->objectName()
                        + u": %1 opened scrolled to %2, not at its top"_s.arg(toRawValue(view->category()))
                              .arg(bar->value());
        }
    });
    const auto show = [&](QuellmarchSettingsView& view, const QString& name) {
        if (view.isEmbedded())
            writer.writeLightAndDark(area, name, &view, ScreenshotWriter::pageOpeningSize());
        else
            writer.writeWindow(area, name, &view, opening);
    };
    for (const bool embedded : {false, true}) {
        QuellmarchSettingsView view(f.panesServices(), embedded);
        for (const Category category : allCases<Category>()) {
            if (category != view.category()) {
                QScrollBar* bar = view.detailScrollArea()->verticalScrollBar();
                bar->setValue(bar->maximum());
                view.setCategory(category);
            }
            show(view, toRawValue(category) + (embedded ? u"-embedded"_s : u"-window"_s));
        }
    }
    {
        // Everything open at once.
        QuellmarchSettingsView view(f.panesServices(), false);
        view.state().setShowsTrackingAdvanced(true);
        view.state().setShowsStarterApplications(true);
        view.state().setShowsStarterWebsites(true);
        view.state().setShowsDiagnosticsDetail(true);
        view.setCategory(Category::tracking);
        view.browsersPane()->model().setShowsDiagnostics(true);
        show(view, u"tracking-all-open-window"_s);
        view.setCategory(Category::classifications);
        show(view, u"classifications-starter-lists-window"_s);
        view.setCategory(Category::privacy);
        f.mailOpens = false;
        view.state().sendFeedback();
        *justOpened = false;
        show(view, u"privacy-notice-window"_s);
        *justOpened = true;
    }
    {
        // A failed update check, said in the About pane.
        QuellmarchSettingsView view(f.panesServices(), true);
        view.setCategory(Category::about);
        f.updates->checkForUpdates();
        emit f.updater->abortedWithError(
            {u"The update feed could not be reached: Host not found. Check the network connection."_s});
        show(view, u"about-failed-embedded"_s);
    }
    {
        // The hot key taken by another program.
        f.preferences().setGlobalHotkeyEnabled(true);
        f.h.hotkey.setNextResult(platform::HotkeyRegistrationResult::conflict);
        GlobalHotkeyCoordinator coordinator(f.preferences(), f.h.hotkey, {}, [] {});
        QuellmarchSettingsView view(f.panesServices(), true);
        view.setCategory(Category::shortcuts);
        show(view, u"shortcuts-conflict-embedded"_s);
    }
    {
        // A session running.
        f.startSession(u"Organic chemistry and biochemistry for the spring examinations"_s);
        settingstest::settle();
        for (const Category category : {Category::tracking, Category::data}) {
            QuellmarchSettingsView view(f.panesServices(), false);
            view.setCategory(category);
            show(view, toRawValue(category) + u"-during-session-window"_s);
        }
        f.h.manager().endSession();
        settingstest::settle();
    }
    {
        QuellmarchSettingsView view(f.panesServices(), false);
        view.setCategory(Category::data);
        view.resize(opening);
        view.show();
        view.state().beginReset();
        settingstest::settle();
        if (QDialog* sheet = view.sections()->resetSheet()) {
            QTest::keyClicks(sheet->findChild<QLineEdit*>(u"settings.resetField"_s), u"RESET"_s);
            writer.writeLightAndDark(area, u"reset-sheet"_s, sheet, sheet->size());
            view.state().setShowsReset(false);
            settingstest::settle();
        } else {
            writer.fail(area, u"reset-sheet"_s, u"no sheet"_s);
        }
        view.hide();
    }
}

} // namespace

void writeSettingsPanesScreens(ScreenshotWriter& writer)
{
    using Category = QuellmarchSettingsCategory;
    // On a real display, the windows as the app opens them instead.
    if (writer.checksLayout()) {
        checkSettingsWindows(writer);
        return;
    }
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
