// The no-input prompt on a real display with a window manager: it appears
// while the student types in another program without taking the keyboard
// from it or rising over it or raising the app's window, so nothing typed
// there answers it and the program stays in view;
// once the student comes to the app, the prompt is there to answer.
#include "tests/platform/support/PlatformTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PromptProbe
{
public:
    explicit PromptProbe(const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(QM_PROMPT_PROBE), {});
    }
    ~PromptProbe()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }

    // The next line the probe prints that starts with `prefix`, without it.
    QString awaitLine(const QString& prefix, int timeoutMs = 15000)
    {
        const bool found = qmtest::waitUntil(
            [&] {
                while (m_process.canReadLine()) {
                    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                    if (line.startsWith(prefix)) {
                        m_line = line.mid(prefix.size()).trimmed();
                        return true;
                    }
                }
                m_process.waitForReadyRead(50);
                return false;
            },
            timeoutMs);
        return found ? m_line : QString();
    }
    QString ask(const QByteArray& command, const QString& answerPrefix)
    {
        m_process.write(command + '\n');
        return awaitLine(answerPrefix);
    }

private:
    QProcess m_process;
    QString m_line;
};

QString output(const qmtest::XServer& x, const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(x.environment());
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

unsigned long activeWindow(const qmtest::XServer& x)
{
    return output(x, QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).toULong();
}

// The client windows from bottom to top.
QList<unsigned long> stacking(const qmtest::XServer& x)
{
    const QString text = output(
        x, QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<unsigned long> windows;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = id.globalMatch(text); it.hasNext();)
        windows << it.next().captured().toULong(nullptr, 16);
    return windows;
}

QString windowState(const qmtest::XServer& x, unsigned long window)
{
    return output(x, QStringLiteral("xprop"),
        {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
}

} // namespace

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

    PromptProbe probe(environment);
    const unsigned long app = probe.awaitLine(QStringLiteral("ready")).toULong();
    ASSERT_NE(app, 0u);
    ASSERT_TRUE(qmtest::waitUntil([&] { return activeWindow(x) == app; }, 5000));
    // The student works in another program, in front of the app's window.
    const unsigned long editor = x.openWindow(QStringLiteral("editor"), QStringLiteral("Editor"));
    ASSERT_NE(editor, 0u);
    ASSERT_TRUE(
        x.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(editor)}));
    ASSERT_TRUE(qmtest::waitUntil([&] { return activeWindow(x) == editor; }, 5000));
    ASSERT_TRUE(qmtest::waitUntil(
        [&] { return probe.ask("report", QStringLiteral("pending=")).endsWith(QStringLiteral("active=0")); },
        5000));

    const unsigned long prompt = probe.ask("present", QStringLiteral("presented")).toULong();
    ASSERT_NE(prompt, 0u);
    ASSERT_TRUE(qmtest::waitUntil([&] { return stacking(x).contains(prompt); }, 5000));
    // Typing goes on, the Return key and a space among it.
    ASSERT_TRUE(x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
        QStringLiteral("so the integral is ")}));
    ASSERT_TRUE(x.xdotool({QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("space"),
        QStringLiteral("KP_Enter")}));
    QTest::qWait(500);

    EXPECT_EQ(activeWindow(x), editor);
    const QList<unsigned long> order = stacking(x);
    EXPECT_LT(order.indexOf(app), order.indexOf(editor)) << "the app's window stays behind";
    EXPECT_LT(order.indexOf(prompt), order.indexOf(editor)) << "the prompt stays behind the program in front";
    EXPECT_EQ(probe.ask("report", QStringLiteral("pending=")), QStringLiteral("1 visible=1 modal=0 active=0"))
        << "the prompt is shown and unanswered";
    EXPECT_TRUE(windowState(x, prompt).contains(QStringLiteral("_NET_WM_STATE_DEMANDS_ATTENTION")))
        << windowState(x, prompt).toStdString();

    // The student comes to the app: the prompt holds its window and takes
    // the keyboard, and Return gives its recommended answer.
    ASSERT_TRUE(x.xdotool({QStringLiteral("windowactivate"), QString::number(app)}));
    ASSERT_TRUE(qmtest::waitUntil(
        [&] {
            return probe.ask("report", QStringLiteral("pending="))
                == QStringLiteral("1 visible=1 modal=1 active=1");
        },
        5000));
    ASSERT_TRUE(qmtest::waitUntil([&] { return activeWindow(x) == prompt; }, 5000));
    QTest::qWait(300);
    ASSERT_TRUE(x.xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_TRUE(qmtest::waitUntil(
        [&] { return probe.ask("report", QStringLiteral("pending=")).startsWith(QStringLiteral("0 ")); },
        5000));
}
