// Writes a PNG of every screen state that the tests cover, for people to look
// at: <build>/screenshots/<area>/<name>.png. Offscreen, with DejaVu alone, a
// fixed locale and zone, so two runs give the same files.
#include "tests/screens/ScreenshotWriter.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString root = arguments.size() > 1 ? arguments.at(1) : QStringLiteral(QM_SCREENSHOT_DIR);

    ScreenshotWriter writer(root);
    writeInsightsScreens(writer);
    writeReceiptScreens(writer);
    writeReceiptPreviewScreens(writer);
    writeReviewScreens(writer);
    writeHistoryScreens(writer);
    writeSessionSetupScreens(writer);
    writeSettingsScreens(writer);
    writeSettingsPanesScreens(writer);
    writeSetupTestScreens(writer);
    writeShellScreens(writer);
    writeStudyingAwayScreens(writer);
    writeDiagnosticsScreens(writer);
    writeDataScreens(writer);
    writeTodayScreens(writer);
    writeSessionEndScreens(writer);
    writeOnboardingScreens(writer);

    QTextStream(stdout) << writer.written() << " screenshots in " << root << Qt::endl;
    return writer.failed() == 0 && writer.written() > 0 ? 0 : 1;
}
