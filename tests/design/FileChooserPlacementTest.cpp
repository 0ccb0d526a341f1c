#include "app/design/containers/VTSheet.h"
#include "app/design/panels/FileChooser.h"
#include "tests/design/WindowManagerStall.h"
#include "tests/support/Waiting.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

QFileDialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->objectName() == QStringLiteral("fileChooserDialog") && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Where `window` lies with the frame the window manager drew round it.
QRect framed(const QWidget* window)
{
    return window->geometry().marginsAdded(window->windowHandle()->frameMargins());
}

// The framed place once three readings a little apart agree.
QRect settled(const QWidget* window)
{
    QRect last;
    int same = 0;
    for (int i = 0; i < 40 && same < 3; ++i) {
        QTest::qWait(100);
        const QRect now = framed(window);
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

} // namespace

struct PanelCase
{
    const char* name;
    bool save;
    // How long the window manager is stopped as the panel opens: 0, or past
    // the time the app holds a window it opens where it placed it.
    int stalledMs;
};

class FileChooserPlacement : public ::testing::TestWithParam<PanelCase>
{ };

// On a display whose window manager frames windows with a title bar, the
// save and open panels open as every sheet does: their frame centred over
// the frame of the window they are for (Qt's own place for them guessed the
// frame and stood 20 px higher), also where a busy window manager frames
// the panel only long after it was shown (it stood where the guessed frame
// put it).
TEST_P(FileChooserPlacement, PanelsOpenCentredFrameOverFrameOverTheWindowTheyAreFor)
{
    const PanelCase& c = GetParam();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a display with a window manager";
    WindowManagerStall stall;
    if (c.stalledMs > 0 && !stall.available())
        GTEST_SKIP() << "needs the window manager's process";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QWidget window;
    window.setWindowTitle(QStringLiteral("Owner"));
    window.resize(560, 420);
    window.move(90, 70);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return framed(&window) != window.geometry(); }, qmtest::patientWaitMs));
    const QRect owner = settled(&window);
    QtFileChooser chooser;
    const FileChooserRequest request {.title = QStringLiteral("Export Vantorelle Data"),
        .nameFilter = QStringLiteral("JSON (*.json)"),
        .startDirectory = folder.path()};
    if (c.stalledMs > 0)
        stall.stop();
    if (c.save)
        chooser.chooseSaveLocation(request, &window, [](std::optional<QString>) {});
    else
        chooser.chooseExistingFile(request, &window, [](std::optional<QString>) {});
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    if (c.stalledMs > 0) {
        // The app runs on while the window manager is stopped.
        QTest::qWait(c.stalledMs);
        stall.resume();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, qmtest::patientWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return framed(dialog) != dialog->geometry(); }, qmtest::patientWaitMs));
    const QRect panel = settled(dialog);
    QRect expected = panel;
    expected.moveCenter(owner.center());
    expected = vtFitInside(expected, window.screen()->availableGeometry());
    EXPECT_LE(std::abs(panel.center().x() - expected.center().x()), 1)
        << panel.x() << "," << panel.y() << " over " << owner.x() << "," << owner.y();
    EXPECT_LE(std::abs(panel.center().y() - expected.center().y()), 1)
        << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height() << " over "
        << owner.x() << "," << owner.y() << " " << owner.width() << "x" << owner.height();
    static_cast<QDialog*>(dialog)->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog() == nullptr; }, qmtest::patientWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Panels, FileChooserPlacement,
    ::testing::Values(PanelCase {"save", true, 0}, PanelCase {"open", false, 0},
        PanelCase {"saveFramedLate", true, 1800}, PanelCase {"openFramedLate", false, 1800}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });
