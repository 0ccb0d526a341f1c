#include "app/design/containers/WindowPlacement.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Stands in for the window system's answer to whether the window manager
// holds a window, for as long as the test runs.
class TakenOn
{
public:
    TakenOn()
    {
        vtSetTakenOnReader([this](const QWidget*) -> std::optional<bool> { return taken; });
    }
    ~TakenOn() { vtSetTakenOnReader({}); }
    TakenOn(const TakenOn&) = delete;
    TakenOn& operator=(const TakenOn&) = delete;

    bool taken = true;
};

} // namespace

struct LettingGo
{
    const char* name;
    // When the window manager lets go of the hidden window; -1 for never.
    int afterMs;
    // The window is shown again no earlier, and no later.
    int earliestMs;
    int latestMs;
};

class ShowAnew : public ::testing::TestWithParam<LettingGo>
{ };

// A window shown anew is hidden at once (it is on the screen), and shown
// again only once the window manager has let go of it; a window manager
// that never tells so keeps it hidden no longer than the longest wait.
TEST_P(ShowAnew, ShowsTheWindowAgainOnceTheWindowManagerHasLetGoOfIt)
{
    const LettingGo& c = GetParam();
    TakenOn windowManager;
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    bool visibleBeforeHiding = false;
    QElapsedTimer hidden;
    qint64 shownAfterMs = -1;
    vtShowAnew(
        &window, [&] { visibleBeforeHiding = window.isVisible(); },
        [&] {
            shownAfterMs = hidden.elapsed();
            window.show();
        });
    hidden.start();
    EXPECT_TRUE(visibleBeforeHiding);
    EXPECT_FALSE(window.isVisible());
    if (c.afterMs >= 0) {
        QTest::qWait(c.afterMs);
        windowManager.taken = false;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAfterMs >= 0; }, 5000)) << "never shown again";
    EXPECT_GE(shownAfterMs, c.earliestMs);
    EXPECT_LE(shownAfterMs, c.latestMs);
    EXPECT_TRUE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ShowAnew,
    ::testing::Values(LettingGo {"letsGoSoon", 150, 150, 1500}, LettingGo {"neverTells", -1, 1900, 4000}),
    [](const ::testing::TestParamInfo<LettingGo>& info) { return std::string(info.param.name); });
