// The no-input prompt on a real display with a window manager: it appears
// while the student types in another program without taking the keyboard
// from it or rising over it or raising the app's window, so nothing typed
// there answers it and the program stays in view;
// once the student comes to the app, the prompt is there to answer.
#include "tests/platform/support/PlatformTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(PromptFocus, appearsWithoutTakingTheKeyboardFromTheProgramInFrontAndWaitsForTheStudent)
{
    if (const auto missing = qmtest::missingTool({QStringLiteral("Xvfb"), QStringLiteral("openbox"),
            QStringLiteral("xdotool"), QStringLiteral("xprop")}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    qmtest::XServer x;
    ASSERT_TRUE(x.start());
    ASSERT_TRUE(x.startWindowManager());
    QProcessEnvironment environment = x.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    qmtest::ProbeProcess probe(QStringLiteral(QM_PROMPT_PROBE), environment);
    const unsigned long app = probe.awaitLine(QStringLiteral("ready")).toULong();
    ASSERT_NE(app, 0u);
    ASSERT_TRUE(qmtest::waitUntil([&] { return x.activeWindow() == app; }));
    // The student works in another program, in front of the app's window.
    const unsigned long editor = x.openWindow(QStringLiteral("editor"), QStringLiteral("Editor"));
    ASSERT_NE(editor, 0u);
    ASSERT_TRUE(
        x.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(editor)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return x.activeWindow() == editor; }));
    ASSERT_TRUE(qmtest::waitUntil([&] {
        return probe.ask("report", QStringLiteral("pending=")).endsWith(QStringLiteral("active=0"));
    }));

    const unsigned long prompt = probe.ask("present", QStringLiteral("presented")).toULong();
    ASSERT_NE(prompt, 0u);
    ASSERT_TRUE(qmtest::waitUntil([&] { return x.stacking().contains(prompt); }));
    // Typing goes on, the Return key and a space among it.
    ASSERT_TRUE(x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
        QStringLiteral("so the integral is ")}));
    ASSERT_TRUE(x.xdotool({QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("space"),
        QStringLiteral("KP_Enter")}));
    QTest::qWait(500);

    EXPECT_EQ(x.activeWindow(), editor);
    const QList<unsigned long> order = x.stacking();
    EXPECT_LT(order.indexOf(app), order.indexOf(editor)) << "the app's window stays behind";
    EXPECT_LT(order.indexOf(prompt), order.indexOf(editor)) << "the prompt stays behind the program in front";
    EXPECT_EQ(probe.ask("report", QStringLiteral("pending=")), QStringLiteral("1 visible=1 modal=0 active=0"))
        << "the prompt is shown and unanswered";
    EXPECT_TRUE(x.windowState(prompt).contains(QStringLiteral("_NET_WM_STATE_DEMANDS_ATTENTION")))
        << x.windowState(prompt).toStdString();

    // The student comes to the app: the prompt holds its window and takes
    // the keyboard, and Return gives its recommended answer.
    ASSERT_TRUE(x.xdotool({QStringLiteral("windowactivate"), QString::number(app)}));
    ASSERT_TRUE(qmtest::waitUntil([&] {
        return probe.ask("report", QStringLiteral("pending="))
            == QStringLiteral("1 visible=1 modal=1 active=1");
    }));
    ASSERT_TRUE(qmtest::waitUntil([&] { return x.activeWindow() == prompt; }));
    QTest::qWait(300);
    ASSERT_TRUE(x.xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_TRUE(qmtest::waitUntil(
        [&] { return probe.ask("report", QStringLiteral("pending=")).startsWith(QStringLiteral("0 ")); }));
}
