// Writes a PNG of every screen state that the tests cover, for people to look
// at: <build>/screenshots/<area>/<name>.png. Offscreen, with DejaVu alone, a
// fixed locale and zone, so two runs give the same files.
//
// With --check (on a real display: xcb, with a window manager) each screen is
// shown in a window of its own as the app opens it and at its minimum size,
// and the layout check's findings fail the run:
//   qm_screenshots --check <folder>
#include "app/design/containers/VTSheet.h"
#include "app/platform/linux/windows/X11FrameExtents.h"
#include "app/shell/ShellAppearance.h"
#include "tests/screens/ScreenshotWriter.h"

#include <QApplication>
#include <QTextStream>
#include <QToolTip>
#include <QWidget>

int main(int argc, char** argv)
{
    bool checks = false;
    for (int i = 1; i < argc; ++i)
        checks = checks || qstrcmp(argv[i], "--check") == 0;
    if (!checks && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeAll(QStringLiteral("--check"));
    const QString root = arguments.size() > 1 ? arguments.at(1) : QStringLiteral(QM_SCREENSHOT_DIR);

    ScreenshotWriter writer(root);
    writer.setChecksLayout(checks);
    // The app's own style, font and palette, and its knowledge of the window
    // manager's frames, as the app sets them at start.
    if (checks) {
        // Over a desktop theme that gives tooltips a light palette of their
        // own, as Qt's platform themes may: the app's look holds all the same.
        QPalette desktopToolTips;
        desktopToolTips.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xff));
        desktopToolTips.setColor(QPalette::ToolTipText, QColor(0x20, 0x20, 0x20));
        QToolTip::setPalette(desktopToolTips);
        ShellAppearance::applyPalette();
    }
    if (checks && QGuiApplication::platformName() == QLatin1String("xcb")) {
        vtSetFrameEstimator([](QWidget* window, QList<QRect>& placesWhileAnswering) {
            return platform::requestFrameExtents(
                static_cast<unsigned long>(window->winId()), &placesWhileAnswering);
        });
    }
    // QM_SCREENS=Review,Settings draws only those areas' screens, for a
    // quicker look at one.
    const QStringList only = qEnvironmentVariable("QM_SCREENS").split(u',', Qt::SkipEmptyParts);
    const std::pair<const char*, void (*)(ScreenshotWriter&)> areas[] {
        {"Insights", writeInsightsScreens},
        {"Receipt", writeReceiptScreens},
        {"ReceiptPreview", writeReceiptPreviewScreens},
        {"Review", writeReviewScreens},
        {"History", writeHistoryScreens},
        {"SessionSetup", writeSessionSetupScreens},
        {"Settings", writeSettingsScreens},
        {"SettingsPanes", writeSettingsPanesScreens},
        {"SetupTest", writeSetupTestScreens},
        {"Shell", writeShellScreens},
        {"StudyingAway", writeStudyingAwayScreens},
        {"Diagnostics", writeDiagnosticsScreens},
        {"Data", writeDataScreens},
        {"Today", writeTodayScreens},
        {"SessionEnd", writeSessionEndScreens},
        {"Onboarding", writeOnboardingScreens},
    };
    for (const auto& [name, write] : areas) {
        if (only.isEmpty() || only.contains(QLatin1String(name)))
            write(writer);
    }

    QTextStream(stdout) << writer.written() << " screenshots in " << root << Qt::endl;
    if (checks)
        QTextStream(stdout) << writer.checked() << " layouts checked, " << writer.failed() << " findings"
                            << Qt::endl;
    return writer.failed() == 0 && writer.written() > 0 ? 0 : 1;
}
