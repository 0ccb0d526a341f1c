// The main of a widget test that runs on a real display: the program starts
// its own Xvfb with openbox and runs itself again there on xcb, so focus,
// window activation and keys go through an X server and a window manager as
// they do for a person. Listing the tests needs no display. Where Xvfb,
// openbox or xdotool is missing, the tests run offscreen and those that need
// the display skip (qmtest::runsOnXcb()).
#include "tests/platform/support/PlatformTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <cstring>
#include <gmock/gmock.h>

namespace {

constexpr char childMarker[] = "QM_XCB_TEST_CHILD";

bool listsTests(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            return true;
    }
    return false;
}

int runTests(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QM_TEST_BINARY_DIR"))
        qputenv("QM_TEST_BINARY_DIR", QM_DEFAULT_TEST_BINARY_DIR);
    if (qEnvironmentVariableIsEmpty("QM_SOURCE_DIR"))
        qputenv("QM_SOURCE_DIR", QM_DEFAULT_SOURCE_DIR);
    if (qEnvironmentVariableIsSet(childMarker))
        return runTests(argc, argv);

    const auto missing
        = qmtest::missingTool({QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xdotool")});
    if (listsTests(argc, argv) || missing) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return runTests(argc, argv);
    }

    int exitCode = 1;
    {
        QCoreApplication parent(argc, argv);
        qmtest::XServer x;
        // A laptop's screen.
        x.setScreenSize(1440, 900);
        if (!x.start() || !x.startWindowManager()) {
            qWarning("could not start Xvfb with openbox");
            return 1;
        }
        QProcessEnvironment environment = x.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
        // For tests that stall the window manager, as a busy one is.
        environment.insert(
            QStringLiteral("QM_TEST_WINDOW_MANAGER_PID"), QString::number(x.windowManagerProcessId()));
        // The platform's theme and style only, as the app's own checks see them.
        environment.remove(QStringLiteral("QT_STYLE_OVERRIDE"));
        environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList arguments = parent.arguments();
        const QString program = arguments.takeFirst();
        child.start(program, arguments);
        if (!child.waitForStarted() || !child.waitForFinished(-1))
            return 1;
        exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    }
    return exitCode;
}
