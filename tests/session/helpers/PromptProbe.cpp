// The no-input prompt on a real display, for the tests: a running session
// whose stretch without input raised the prompt, under a window of the app.
// Commands on stdin, one per line:
//   present  shows the prompt as the Today screen does and prints
//            "presented <window id>";
//   report   prints "pending=<0|1> visible=<0|1> modal=<0|1> active=<0|1>"
//            (whether the app has the keyboard).
// Prints "ready <main window id>" once its window is shown; exits when stdin
// closes.
#include "app/session/view/NoInputClassificationPromptView.h"
#include "app/shell/DesktopWindowHooks.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/support/ProbeProcess.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <cstdio>

using namespace enginetest;

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void advance(EngineHarness& h, double seconds)
{
    h.monotonic.advance(seconds);
    h.wall.setNow(h.wall.now().addingSeconds(seconds));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The windows that open by themselves ask the desktop as in the app.
    connectUnaskedWindowsToTheDesktop();
    EngineHarness h;
    if (!h.context)
        return 3;
    h.useMemoryCheckpoints = true;
    h.preferences.setOnboardingCompletedVersion(1);
    h.build();
    SessionManager& manager = *h.manager;
    StartSessionRequest request;
    request.subject = QStringLiteral("Organic chemistry");
    request.timingMode = SessionTimingMode::openEnded;
    request.studyMode = StudySessionMode::mixedStudy;
    if (!manager.startSession(request))
        return 4;
    // Ten minutes without input after a minute of it; input comes back.
    h.idle.setSeconds(0);
    advance(h, 60);
    SessionManagerTestAccess::tick(manager);
    advance(h, 600);
    h.idle.setSeconds(600);
    SessionManagerTestAccess::tick(manager);
    advance(h, 1);
    h.idle.setSeconds(0);
    SessionManagerTestAccess::tick(manager);
    if (!manager.pendingNoInputPrompt())
        return 5;

    QLabel window(QStringLiteral("Today"));
    window.setWindowTitle(QStringLiteral("Vantorelle"));
    window.resize(640, 480);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs))
        return 6;
    say(QStringLiteral("ready %1").arg(window.winId()));

    QPointer<NoInputClassificationPromptView> prompt;
    qmtest::readStandardInputLines(
        &app,
        [&](const QByteArray& command) {
            if (command == "present" && !prompt && manager.pendingNoInputPrompt()) {
                prompt
                    = new NoInputClassificationPromptView(manager, *manager.pendingNoInputPrompt(), &window);
                prompt->setAttribute(Qt::WA_DeleteOnClose);
                prompt->present();
                say(QStringLiteral("presented %1").arg(prompt->winId()));
            } else if (command == "report") {
                say(QStringLiteral("pending=%1 visible=%2 modal=%3 active=%4")
                        .arg(manager.pendingNoInputPrompt() ? 1 : 0)
                        .arg(prompt && prompt->isVisible() ? 1 : 0)
                        .arg(prompt && prompt->windowModality() != Qt::NonModal ? 1 : 0)
                        .arg(QGuiApplication::applicationState() == Qt::ApplicationActive ? 1 : 0));
            }
        },
        [&] { app.quit(); });
    return app.exec();
}
