// The setup test's results sheet (running, all ready, each recommended
// action, a narrow footer with a message, the privacy details open) and the
// diagnostic report preview of a long report, in light and dark.
#include "app/data/view/DiagnosticPreviewView.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/panels/FileChooser.h"
#include "app/design/tokens/VTPalette.h"
#include "app/diagnostics/SetupDiagnosticsViewModel.h"
#include "app/diagnostics/view/SetupTestResultsView.h"
#include "app/model/ModelContext.h"
#include "app/platform/fakes/FakeFrontmostApplicationProvider.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "tests/diagnostics/DiagnosticsFixture.h"
#include "tests/screens/ScreenshotWriter.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

namespace {

const QString area = QStringLiteral("setup-test");
using Notification = platform::NotificationAuthorizationState;

// The window behind a sheet.
class Backdrop : public QWidget
{
public:
    // The layout makes the backdrop the content's parent, so a view created with new and no parent
    // is deleted together with the backdrop; callers delete nothing themselves.
    explicit Backdrop(QWidget* content)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        content->setParent(this);
        layout->addWidget(content);
    }

protected:
    // The colour is resolved at each paint instead of being kept, so one backdrop can be shot in
    // both looks without being rebuilt.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VTPalette::windowBackground.resolved());
    }
};

// Answers the notification state when told to, with the state it is given.
class ScreenNotificationPoster final : public platform::NotificationPosting
{
public:
    Notification authorizationState() override { return state; }
    // With holds set, the callback is stored and left uncalled, so the read stays unanswered and a
    // run that waits for it cannot finish. Otherwise done runs before this function returns.
    void readAuthorizationState(std::function<void(Notification)> done) override
    {
        if (holds)
            held = std::move(done);
        else
            done(state);
    }
    void post(const QString&, const QString&) override { }
    Notification state = Notification::authorized;
    bool holds = false;
    std::function<void(Notification)> held;
};

// Member order matters: preferences needs defaults, notifications needs poster, and the model is
// built from nearly all of them. Destruction runs in reverse, so the model goes first and world,
// whose folder holds the store, goes last.
struct World
{
    World()
    {
        context = ModelContext::open(world.dir.filePath(QStringLiteral("Quellmarch.store")));
        // Both switches start on, so a scene that wants no browser checks has to turn tracking off
        // in its arrange step.
        preferences.setNotificationsEnabled(true);
        preferences.setBrowserTrackingEnabled(true);
        // Built in the body, not in the member list, because it dereferences the context opened
        // just above.
        model = std::make_unique<SetupDiagnosticsViewModel>(*world.coordinator,
            SetupDiagnosticsViewModel::Environment {
                .catalog = world.catalog,
                .frontmost = frontmost,
                .notifications = notifications,
                .preferences = preferences,
                .modelContext = *context,
                .clipboard = world.clipboard,
                .wallClock = world.wall,
                .registration = NativeHostRegistrationChecker(world.dir.filePath(QStringLiteral("home"))),
                .appVersion = QStringLiteral("1.4.0"),
                .appBuild = QStringLiteral("7"),
                .system = world.system,
            });
    }

    diagnosticstest::DiagnosticsWorld world;
    std::unique_ptr<ModelContext> context;
    InMemoryUserDefaults defaults;
    PreferencesStore preferences {defaults};
    platform::FakeFrontmostApplicationProvider frontmost;
    ScreenNotificationPoster poster;
    QuellmarchNotificationService notifications {poster};
    std::unique_ptr<SetupDiagnosticsViewModel> model;
};

// Scrolled to the end, where the action button and the privacy details are.
void scrollToEnd(SetupTestResultsView& view)
{
    auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("setupTestReportScroll"));
    // The content takes its full height and pending layout runs before the bar is read; with an
    // older, smaller maximum the scroll would stop short of the end.
    scroll->widget()->adjustSize();
    QApplication::processEvents();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
}

// Order of a shot: arrange changes the world, the view is built, the model runs, the backdrop is
// shown at its size, and after acts on the finished sheet just before the picture. What the checks
// depend on belongs in arrange, since after comes too late for the run.
void writeSheet(ScreenshotWriter& writer, const QString& name, const std::function<void(World&)>& arrange,
    const std::function<void(World&, SetupTestResultsView&)>& after = {}, QSize size = QSize(700, 660))
{
    World w;
    arrange(w);
    auto* view = new SetupTestResultsView(
        *w.model, [] {}, [](SetupTestAction) {});
    // Declared after the world, so the backdrop and the view inside it are destroyed before the
    // model the view refers to.
    Backdrop backdrop(view);
    w.model->run();
    backdrop.resize(size);
    backdrop.show();
    QApplication::processEvents();
    if (after)
        after(w, *view);
    writer.writeLightAndDark(area, name, &backdrop, size);
}

void writeScreens(ScreenshotWriter& writer)
{
    // The notification answer is held back, which keeps the run from completing.
    writeSheet(writer, QStringLiteral("running"), [](World& w) { w.poster.holds = true; });
    writeSheet(writer, QStringLiteral("all-ready"),
        [](World& w) { w.preferences.setBrowserTrackingEnabled(false); });
    const auto atEnd = [](World&, SetupTestResultsView& view) { scrollToEnd(view); };
    // Chrome is installed but not registered. The next scene adds only registerChrome(), and that
    // one difference moves the recommended action on.
    writeSheet(
        writer, QStringLiteral("action-repair-native-host"), [](World& w) { w.world.installChrome(); },
        atEnd);
    writeSheet(
        writer, QStringLiteral("action-open-chrome-extensions"),
        [](World& w) {
            w.world.installChrome();
            w.world.registerChrome();
        },
        atEnd);
    // Differs from the all-ready scene only in the notification state, so the action shown comes
    // from that alone.
    writeSheet(
        writer, QStringLiteral("action-enable-notifications"),
        [](World& w) {
            w.preferences.setBrowserTrackingEnabled(false);
            w.poster.state = Notification::notDetermined;
        },
        atEnd);
    writeSheet(
        writer, QStringLiteral("action-open-notification-settings"),
        [](World& w) {
            w.preferences.setBrowserTrackingEnabled(false);
            w.poster.state = Notification::unavailable;
        },
        atEnd);
    // The clipboard refuses, so copyReport() after the run fails and leaves its message in the
    // footer, here 620 wide instead of 700.
    writeSheet(
        writer, QStringLiteral("narrow-footer-message"),
        [](World& w) {
            w.world.installChrome();
            w.world.clipboard.refuses = true;
        },
        [](World& w, SetupTestResultsView&) { w.model->copyReport(); }, QSize(620, 660));
    writeSheet(
        writer, QStringLiteral("privacy-details-open"),
        [](World& w) { w.preferences.setBrowserTrackingEnabled(false); },
        [](World& w, SetupTestResultsView& view) {
            w.model->copyReport();
            view.privacyDetails()->setExpanded(true);
            // After the disclosure's animation, scrolled to the paragraph.
            QTest::qWait(VTDisclosure::animationMs + 100);
            // Scrolled only after the wait, because the opening paragraph is still adding height
            // until then and the maximum would be too small.
            scrollToEnd(view);
        });

    // The preview of a long report: the setup test's own text twice over.
    {
        World w;
        w.world.installChrome();
        // The run has to come before the text is put together, as report() is dereferenced at
        // once. The poster answers immediately here, so nothing is held back.
        w.model->run();
        const QString text
            = w.model->report()->diagnosticText + QStringLiteral("\n\n") + w.model->report()->diagnosticText;
        // Declared before the backdrop so that it outlives the preview that uses it.
        FakeFileChooser chooser;
        auto* preview = new DiagnosticPreviewView({w.world.wall.now(), text}, chooser, w.world.clipboard);
        Backdrop backdrop(preview);
        // Copied before the shot, so the picture shows the preview in its state after a copy.
        preview->copy();
        writer.writeLightAndDark(area, QStringLiteral("preview-long-report"), &backdrop, QSize(660, 540));
    }
}

} // namespace

void writeSetupTestScreens(ScreenshotWriter& writer)
{
    writeScreens(writer);
}
