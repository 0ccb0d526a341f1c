// The real program under Xvfb and openbox: it shows its window, quits in
// order on a signal, lets a second launch raise it and go, and shows the
// failure screen when its store cannot be opened.
#include "tests/platform/support/PlatformTestSupport.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// org.kde.StatusNotifierWatcher as a desktop's panel offers it: it records
// the items that register.
class FakeStatusNotifierWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

    // The bus name of each item, as registered.
    QStringList registered;

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        // An item registers with its object path or with its bus name.
        registered << (service.startsWith(u'/') ? message.service() : service);
        m_items << service;
    }
    void RegisterStatusNotifierHost(const QString&) { }

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

class AppProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto missing = qmtest::missingTool({u"Xvfb"_qs, u"openbox"_qs, u"xdotool"_qs}))
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        ASSERT_TRUE(m_x.start());
        ASSERT_TRUE(m_x.startWindowManager());
        m_env = m_x.environment();
        m_env.insert(u"XDG_DATA_HOME"_qs, m_home.path() + u"/data"_qs);
        m_env.insert(u"XDG_CONFIG_HOME"_qs, m_home.path() + u"/config"_qs);
        m_env.insert(u"XDG_RUNTIME_DIR"_qs, m_home.path() + u"/run"_qs);
        m_env.insert(u"QUELLMARCH_BRIDGE_DIR"_qs, m_home.path() + u"/bridge"_qs);
        m_env.remove(u"QT_QPA_PLATFORM"_qs);
        m_env.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        QDir().mkpath(m_home.path() + u"/run"_qs);
        QFile::setPermissions(m_home.path() + u"/run"_qs,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The first run's assistant is done, so that only the main window shows.
        QDir().mkpath(m_home.path() + u"/config/Quellmarch"_qs);
        QFile defaults(m_home.path() + u"/config/Quellmarch/user-defaults-v1.json"_qs);
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"formatVersion":1,"values":{"onboarding.completedVersion":1}})");
    }

    void start(QProcess& process)
    {
        process.setProcessEnvironment(m_env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(QM_APP_PROGRAM), {});
        ASSERT_TRUE(process.waitForStarted());
    }

    // A start of the program took over ten seconds when it was built with the
    // sanitizers and ran beside the rest of the suite; the waits end as soon
    // as it is done.
    static constexpr int programStartMs = 30000;

    bool windowShown(int timeoutMs = programStartMs)
    {
        return qmtest::waitUntil(
            [&] {
                return m_x.xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs});
            },
            timeoutMs);
    }

    bool lockHeld() const
    {
        return QFile::exists(m_home.path() + u"/run/Quellmarch"_qs)
            && !QDir(m_home.path() + u"/run/Quellmarch"_qs)
                    .entryList(QDir::Files | QDir::Hidden | QDir::System)
                    .isEmpty();
    }

    qmtest::TemporaryFolder m_home;
    qmtest::XServer m_x;
    QProcessEnvironment m_env;
};

} // namespace

TEST_F(AppProcess, showsItsWindowAndQuitsInOrderOnSigterm)
{
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    EXPECT_TRUE(QFile::exists(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs));
    const QString state = m_home.path() + u"/bridge/state.json"_qs;
    EXPECT_TRUE(qmtest::waitUntil([&] { return QFile::exists(state); }, 5000));
    // Chrome's manifest in the configuration home names this build's host
    // program and allows the one extension.
    const QString manifest
        = m_home.path() + u"/config/google-chrome/NativeMessagingHosts/com.quellmarch.browser_host.json"_qs;
    ASSERT_TRUE(qmtest::waitUntil([&] { return QFile::exists(manifest); }, 5000));
    {
        QFile file(manifest);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        ASSERT_TRUE(json.is_object());
        EXPECT_EQ(json.value("name", ""), "com.quellmarch.browser_host");
        const QString host = QString::fromStdString(json.value("path", ""));
        EXPECT_TRUE(host.endsWith(u"/QuellmarchBrowserHost"_qs)) << host.toStdString();
        EXPECT_TRUE(QFileInfo(host).isExecutable()) << host.toStdString();
        ASSERT_TRUE(json.contains("allowed_origins"));
        EXPECT_EQ(json["allowed_origins"].size(), 1u);
    }
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(5000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    // The bridge no longer says that the app runs.
    EXPECT_FALSE(QFile::exists(state));
    // The lock is released: a new copy starts as the first one.
    QProcess again;
    start(again);
    ASSERT_TRUE(windowShown());
    ::kill(pid_t(again.processId()), SIGINT);
    ASSERT_TRUE(again.waitForFinished(5000));
    EXPECT_EQ(again.exitCode(), 0);
}

TEST_F(AppProcess, aSecondLaunchRaisesTheFirstAndExits)
{
    QProcess first;
    start(first);
    ASSERT_TRUE(windowShown());
    ASSERT_TRUE(
        m_x.xdotool({u"search"_qs, u"--name"_qs, u"^Vantorelle$"_qs, u"windowminimize"_qs, u"%@"_qs}));
    ASSERT_TRUE(qmtest::waitUntil(
        [&] {
            return !m_x.xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs});
        },
        5000));

    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(programStartMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(windowShown());
    EXPECT_EQ(first.state(), QProcess::Running);
    ::kill(pid_t(first.processId()), SIGHUP);
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(AppProcess, anUnopenableStoreShowsTheFailureScreenAndQuitsAtOnce)
{
    QDir().mkpath(m_home.path() + u"/data/Quellmarch/Quellmarch.store"_qs);
    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    // File ▸ Quit (Ctrl+Q) needs no answer without a store.
    ASSERT_TRUE(m_x.xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs,
        u"windowactivate"_qs, u"--sync"_qs}));
    ASSERT_TRUE(m_x.xdotool({u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+q"_qs}));
    ASSERT_TRUE(app.waitForFinished(5000));
    EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(AppProcess, theTrayItemRegistersWithTheWatcherAndActivateOpensThePanel)
{
    qmtest::FakeDesktopBus bus;
    ASSERT_TRUE(bus.start({u"--notifications"_qs}));
    QDBusConnection watcherBus = QDBusConnection::connectToBus(bus.address(), u"watcher"_qs);
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcherBus.registerObject(u"/StatusNotifierWatcher"_qs, &watcher,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
            | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(watcherBus.registerService(u"org.kde.StatusNotifierWatcher"_qs));
    m_env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus.address());

    QProcess app;
    start(app);
    ASSERT_TRUE(windowShown());
    ASSERT_TRUE(qmtest::waitUntil([&] { return !watcher.registered.isEmpty(); }, 10000));
    const auto visibleWindows = [&] {
        QProcess search;
        search.setProcessEnvironment(m_x.environment());
        search.start(u"xdotool"_qs, {u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Vantorelle$"_qs});
        search.waitForFinished(5000);
        return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size();
    };
    const int before = visibleWindows();
    QDBusMessage activate = QDBusMessage::createMethodCall(watcher.registered.constFirst(),
        u"/StatusNotifierItem"_qs, u"org.kde.StatusNotifierItem"_qs, u"Activate"_qs);
    activate << 10 << 10;
    watcherBus.call(activate, QDBus::Block, 5000);
    EXPECT_TRUE(qmtest::waitUntil([&] { return visibleWindows() > before; }, 5000));

    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(5000));
    EXPECT_EQ(app.exitCode(), 0);
    QDBusConnection::disconnectFromBus(u"watcher"_qs);
}

TEST(DesktopEntry, passesDesktopFileValidate)
{
    if (qmtest::missingTool({u"desktop-file-validate"_qs}))
        GTEST_SKIP() << "desktop-file-validate is not installed";
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(u"desktop-file-validate"_qs, {QStringLiteral(QM_DESKTOP_ENTRY)});
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    EXPECT_TRUE(validate.readAll().trimmed().isEmpty());
}

#include "AppProcessTest.moc"
