// The setup assistant as a user sees it, in light and dark, over the real
// engine: every step, each readiness display, the Chrome row's states, each
// test-session display and result warning, classification with and without
// candidates (one with a 200-character application name), and both endings.
#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/browser/NativeHostRegistrationChecker.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/model/ActivitySegment.h"
#include "app/settings/onboarding/view/OnboardingView.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/ShellAppearance.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/screens/ScreenshotWriter.h"
#include "tests/shell/ShellHarness.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;
using S = OnboardingStep;

namespace {

const QString area = u"onboarding"_s;

// One launched app with its assistant at `step`.
struct Shots
{
    ScreenshotWriter& writer;
    shelltest::ShellHarness h;

    // The stored step and `extra` are pasted into one JSON object, so `extra` has to begin with a
    // comma and hold whole key and value pairs. The defaults are written before launch() so that
    // the app finds them as it starts; changing them later would not move the assistant to `step`.
    Shots(ScreenshotWriter& w, int step, const QByteArray& extra = {})
        : writer(w)
    {
        h.useEngine = true;
        h.writeUserDefaults("{\"onboarding.lastStep\":" + QByteArray::number(step) + extra + "}");
        h.launch();
        h.app->start();
        settle();
    }
    static void settle()
    {
        // With no event loop running, processEvents() leaves objects given to deleteLater() alive,
        // so their deletion is sent by hand. The second pass handles what the deletions themselves
        // posted.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    OnboardingView* view()
    {
        // Looked up anew on each call instead of being kept. Callers use the result at once, so
        // the assistant's sheet has to be open.
        return h.app->mainWindowView()->onboardingSheet()->findChild<OnboardingView*>();
    }
    SessionManager& manager() { return h.manager(); }
    // Writes two pictures, for `welcome` the names welcome-light and welcome-dark, and leaves the
    // app in the light look so that whatever follows starts from the same state.
    void shoot(const QString& name)
    {
        settle();
        QDialog* sheet = h.app->mainWindowView()->onboardingSheet();
        sheet->resize(OnboardingView::idealWidth, OnboardingView::idealHeight);
        for (const auto& [mode, suffix] : {std::pair {VTAppearance::Mode::light, u"light"_s},
                 std::pair {VTAppearance::Mode::dark, u"dark"_s}}) {
            // Mode first, then palette, then the pending events: the sheet has to have taken up
            // both before it is grabbed.
            VTAppearance::instance().setMode(mode);
            ShellAppearance::applyPalette();
            settle();
            writer.write(area, name + u'-' + suffix, ScreenshotWriter::png(sheet));
        }
        VTAppearance::instance().setMode(VTAppearance::Mode::light);
        ShellAppearance::applyPalette();
    }
    void advance(double seconds)
    {
        // Both harness clocks move by the same amount, and the tick is given by hand so that the
        // manager notices. The scenes move the clocks only here, so a pause or a switch between
        // two calls takes no session time.
        h.monotonic.advance(seconds);
        h.wall.setNow(h.wall.now().addingSeconds(seconds));
        SessionManagerTestAccess::tick(manager());
        settle();
    }
    void switchTo(const QString& name, const QString& bundle)
    {
        // Both sides are told, the harness's frontmost application and the manager; with only one
        // of them they would disagree about which program is in front.
        h.frontmost.activate(name, bundle);
        SessionManagerTestAccess::activateApplication(manager(), name, bundle);
        settle();
    }
    const BrowserTrackingCoordinator& tracking()
    {
        return *dynamic_cast<const BrowserTrackingCoordinator*>(h.app->dependencies().browserTracking());
    }
};

void registerChromeHost()
{
    // The manifest goes where the checker itself looks, with the checker's own description and
    // origin, so the two cannot drift apart. /bin/sh exists on Unix-like systems, so `path` names
    // a real program. Without a path, or when the file cannot be opened, this returns quietly and
    // the caller goes on without a manifest.
    const auto path = NativeHostRegistrationChecker().manifestPath(bridge::SupportedBrowser::googleChrome);
    if (!path)
        return;
    QDir().mkpath(QFileInfo(*path).absolutePath());
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(
        QJsonDocument(QJsonObject {
                          {u"name"_s, u"com.quellmarch.browser_host"_s},
                          {u"description"_s, NativeHostRegistrationChecker::description},
                          {u"path"_s, u"/bin/sh"_s},
                          {u"type"_s, u"stdio"_s},
                          {u"allowed_origins"_s, QJsonArray {NativeHostRegistrationChecker::allowedOrigin()}},
                      })
            .toJson());
}

void introductionAndPreferences(ScreenshotWriter& writer)
{
    {
        Shots s(writer, 0);
        for (const auto& [step, name] : {std::pair {S::welcome, "welcome"}, std::pair {S::name, "name"},
                 std::pair {S::privacy, "privacy"}, std::pair {S::studyModes, "study-modes"}}) {
            // The list above has to follow the assistant's own order: the loop only moves forward
            // and has no other way out than reaching `step`.
            while (s.view()->step() != step)
                s.view()->goToNextStep();
            s.shoot(QString::fromLatin1(name));
        }
    }
    {
        Shots s(writer, 8, R"(,"personalisation.firstName":"Maximiliana Konstantinopoulou-Wetherby")");
        s.shoot(u"name-40-characters"_s);
    }
    {
        Shots s(writer, 4, R"(,"tracking.browser.enabled":false)");
        s.shoot(u"preferences-browser-off"_s);
    }
    {
        Shots s(writer, 4);
        s.shoot(u"preferences"_s);
    }
}

void readiness(ScreenshotWriter& writer)
{
    using A = platform::NotificationAuthorizationState;
    struct Case
    {
        // `preference` is pasted into the defaults as bare JSON, hence the texts "true" and
        // "false" instead of a bool.
        A state;
        const char* preference;
        bool skipped;
        const char* name;
    };
    const Case cases[] = {
        {A::notDetermined, "false", false, "readiness-not-determined"},
        {A::notDetermined, "false", true, "readiness-not-determined-skipped"},
        {A::authorized, "true", false, "readiness-enabled"},
        {A::authorized, "false", false, "readiness-available"},
        {A::denied, "false", false, "readiness-denied"},
        {A::denied, "false", true, "readiness-denied-skipped"},
        {A::unavailable, "false", false, "readiness-unavailable"},
    };
    for (const Case& c : cases) {
        Shots s(writer, 2, QByteArray(R"(,"notifications.enabled":)") + c.preference);
        // The app has already started, so the new state needs the retry below to reach the page.
        // Declining comes after the retry, so that the skip applies to the state being pictured.
        s.h.notifications.setAuthorizationState(c.state);
        s.view()->retryNotificationPermission();
        if (c.skipped)
            s.view()->declineNotifications();
        s.shoot(QString::fromLatin1(c.name));
    }
}

void browsers(ScreenshotWriter& writer)
{
    // One app goes through all these states, each built on the one before, so the order of the
    // steps matters.
    Shots s(writer, 3);
    s.shoot(u"browsers-setup-required"_s);
    s.h.applications.install({.bundleIdentifier = u"com.google.Chrome"_s, .displayName = u"Google Chrome"_s});
    registerChromeHost();
    // Chrome and its manifest both have to be in place before this check, which makes the page
    // look again.
    s.view()->checkBrowsersAgain();
    s.shoot(u"browsers-connecting"_s);
    // The event is stamped with the harness's clock, which the app runs on, and not with the real
    // time.
    s.tracking().statusService().recordEvent(
        bridge::SupportedBrowser::googleChrome, s.h.wall.now(), std::nullopt);
    s.view()->checkBrowsersAgain();
    s.shoot(u"browsers-ready"_s);
    s.manager().startSession({.subject = u"Chemistry"_s, .duration = 1800});
    s.shoot(u"browsers-recording"_s);
    s.manager().setBrowserTrackingPaused(true);
    s.shoot(u"browsers-paused"_s);
    // The session started above is still there, with browser tracking paused, while the assistant
    // walks on to its last step.
    while (s.view()->step() != S::complete)
        s.view()->goToNextStep();
    s.shoot(u"complete-chrome-connected"_s);
}

void testSession(ScreenshotWriter& writer)
{
    {
        Shots s(writer, 5);
        s.shoot(u"test-intro"_s);
        // Started through the manager and not through the assistant, so the page meets a session
        // that is not its own test.
        s.manager().startSession({.subject = u"History"_s, .duration = 1800});
        s.shoot(u"test-intro-another-session"_s);
    }
    {
        // Unrecorded activity: part of the minute has no segment.
        Shots s(writer, 5);
        // Set before the test begins, so that Preview is already in front when the session starts.
        s.h.frontmost.activate(u"Preview"_s, u"com.apple.Preview"_s);
        s.view()->beginTestSession();
        s.shoot(u"test-running"_s);
        s.switchTo(u"Pages"_s, u"com.apple.iWork.Pages"_s);
        s.view()->togglePauseTestSession();
        s.shoot(u"test-paused"_s);
        s.view()->togglePauseTestSession();
        // 30 s leave the one-minute test running; the next 31 s bring it to 61 s, past its end, so
        // completeTestSession() is not called here.
        s.advance(30);
        s.advance(31);
        s.shoot(u"test-result"_s);
        const auto session = s.view()->testSession();
        const auto& segments = session->segments();
        if (!segments.empty()) {
            // Duration and end lose the same 5 s so that they still agree: a segment of 60 s
            // becomes 55 s. The session's own length is not touched, which leaves 5 s that no
            // segment covers.
            const auto& last = segments.back();
            last->setDuration(std::max(0.0, last->duration() - 5));
            last->setEndDate(last->endDate().addingSeconds(-5));
            s.h.app->dependencies().modelContext()->save();
        }
        // Leaving the step and entering it again lets the page take in the shortened segment.
        s.view()->goBack();
        s.view()->goToNextStep();
        s.shoot(u"test-result-unrecorded"_s);
    }
    {
        Shots s(writer, 5);
        // The app's own bundle is in front for the whole 61 s, so the test ends with no other
        // program recorded and the next step has nothing to offer.
        s.h.frontmost.activate(u"Vantorelle"_s, u"com.quellmarch.Quellmarch"_s);
        s.view()->beginTestSession();
        s.advance(61);
        s.shoot(u"test-result-app-itself"_s);
        s.view()->goToNextStep();
        s.shoot(u"classification-nothing-to-classify"_s);
    }
}

void classification(ScreenshotWriter& writer)
{
    {
        Shots s(writer, 6);
        s.shoot(u"classification-no-test-session"_s);
    }
    {
        Shots s(writer, 5);
        s.h.frontmost.activate(QString(200, u'W'), u"org.example.wide"_s);
        s.view()->beginTestSession();
        s.advance(20);
        s.switchTo(u"Tool Two"_s, u"org.example.two"_s);
        s.advance(20);
        s.switchTo(u"Spreadsheet"_s, u"org.example.three"_s);
        s.advance(10);
        // 20 + 20 + 10 s make 50 s, short of the minute, so the test is ended by hand.
        s.view()->completeTestSession();
        s.view()->goToNextStep();
        s.shoot(u"classification-candidates"_s);
        s.view()->goToNextStep();
        s.shoot(u"complete"_s);
    }
}

} // namespace

void writeOnboardingScreens(ScreenshotWriter& writer)
{
    ShellAppearance appearance(nullptr);
    // Keeps an animation from being caught halfway in a picture. It is set back at the end because
    // the appearance instance is shared by the whole process.
    VTAppearance::instance().setReduceMotion(true);
    introductionAndPreferences(writer);
    readiness(writer);
    browsers(writer);
    testSession(writer);
    classification(writer);
    VTAppearance::instance().setReduceMotion(false);
}
