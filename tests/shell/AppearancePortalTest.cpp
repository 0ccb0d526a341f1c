// The appearance follows the desktop's settings portal live: a portal on a
// private session bus answers the first read and then announces changes.
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTPalette.h"
#include "app/platform/linux/appearance/DesktopSettingsPortal.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "app/shell/ApplicationAppearanceController.h"
#include "app/shell/ShellAppearance.h"
#include "tests/platform/support/PlatformTestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QPalette>
#include <functional>
#include <gtest/gtest.h>

namespace {

// org.freedesktop.portal.Settings with two settings.
class FakeSettingsPortal final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Unsigned because the portal sends this setting as a D-Bus uint32; a test sets both fields
    // before the app's portal object exists, so that the first read sees them.
    uint colorScheme = 0;
    bool animations = true;

    // Only sends the signal: colorScheme and animations keep their values, so a later Read would
    // still answer the old ones.
    void change(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        emit SettingChanged(nameSpace, key, QDBusVariant(value));
    }

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        // The value is wrapped in two variants, as the real portal's Read answers, while
        // SettingChanged carries just one; the reader has to cope with both depths.
        if (nameSpace == u"org.freedesktop.appearance"_qs && key == u"color-scheme"_qs)
            return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
        // Any other key gets the animation switch, whatever its namespace.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(animations)));
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

// Announces a change until the app has seen it: the app subscribes to the
// portal's signal while it reads the first values, and a change sent before
// the bus has the subscription reaches nobody (a real portal announces every
// later change again).
bool announceUntil(FakeSettingsPortal& portal, const QString& nameSpace, const QString& key,
    const QVariant& value, const std::function<bool()>& seen)
{
    // The deadline is checked only between rounds, so the last announcement still gets its full
    // 200 ms wait.
    QDeadlineTimer patience(qmtest::patientWaitMs);
    while (!patience.hasExpired()) {
        portal.change(nameSpace, key, value);
        if (qmtest::waitUntil(seen, 200))
            return true;
    }
    return false;
}

// Lightness runs from 0 to 255, so 128 splits it in the middle: a black window (0) counts as dark,
// a white one (255) does not.
bool isDarkPalette()
{
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

class AppearancePortal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed assertion here keeps the test body from running, but TearDown still
        // runs.
        if (qmtest::missingTool({u"dbus-run-session"_qs}))
            GTEST_SKIP() << "dbus-run-session is not installed";
        ASSERT_TRUE(m_bus.start({u"--notifications"_qs}));
        // The fake portal has its own named connection, apart from the one the app's side uses, so
        // reads and signals really cross the bus.
        m_server = QDBusConnection::connectToBus(m_bus.address(), u"portal-server"_qs);
        ASSERT_TRUE(m_server.isConnected());
        ASSERT_TRUE(m_server.registerObject(platform::DesktopSettingsPortal::objectPath, &m_portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        // The name is claimed last: whoever finds the service on the bus also finds its object
        // there.
        ASSERT_TRUE(m_server.registerService(platform::DesktopSettingsPortal::serviceName));
    }

    void TearDown() override
    {
        // VTAppearance is one instance for the whole process, so a mode, scheme provider or motion
        // override left here would leak into the next test.
        VTAppearance::instance().setMode(VTAppearance::Mode::system);
        VTAppearance::instance().setSystemSchemeProvider({});
        VTAppearance::instance().setReduceMotion(std::nullopt);
        QDBusConnection::disconnectFromBus(u"portal-server"_qs);
    }

    qmtest::FakeDesktopBus m_bus;
    // An unconnected placeholder until SetUp assigns the real connection, since QDBusConnection
    // has no default constructor.
    QDBusConnection m_server {QString()};
    FakeSettingsPortal m_portal;
};

} // namespace

TEST_F(AppearancePortal, followsTheColourSchemeAndTheAnimationSwitchLive)
{
    m_portal.colorScheme = 1; // prefers dark
    m_portal.animations = false;
    // Declared before the ShellAppearance that is given its address, so it is destroyed after it.
    platform::DesktopSettingsPortal portal(m_bus.connection());
    ShellAppearance appearance(&portal);
    // Both first reads answer on their own.
    ASSERT_TRUE(qmtest::waitUntil(
        [] { return VTAppearance::instance().isDark() && VTAppearance::instance().reduceMotion(); }));
    EXPECT_TRUE(isDarkPalette());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
        VTPalette::color(VTRole::windowBackground, VTColorScheme::dark));

    // The explicit uint keeps the D-Bus type the same as in Read; a plain 2 would travel as a
    // signed int.
    ASSERT_TRUE(announceUntil(m_portal, u"org.freedesktop.appearance"_qs, u"color-scheme"_qs,
        QVariant::fromValue(uint(2)), [] { return !VTAppearance::instance().isDark(); }));
    EXPECT_FALSE(isDarkPalette());

    // The switch is inverted on its way: animations true means reduceMotion false.
    ASSERT_TRUE(announceUntil(m_portal, u"org.gnome.desktop.interface"_qs, u"enable-animations"_qs,
        QVariant(true), [] { return !VTAppearance::instance().reduceMotion(); }));
}

TEST_F(AppearancePortal, theAppSettingWinsOverTheSystemAndSystemFollowsItAgain)
{
    m_portal.colorScheme = 1;
    platform::DesktopSettingsPortal portal(m_bus.connection());
    ShellAppearance appearance(&portal);
    // The portal's answer must be in before the app setting is tried, or the return to system
    // below could find no dark preference to follow.
    ASSERT_TRUE(qmtest::waitUntil([&] { return portal.colorScheme().has_value(); }));
    InMemoryUserDefaults defaults;
    PreferencesStore preferences(defaults);
    // Stored before the controller is made, so the light look checked next shows that the
    // controller applies the stored setting as it is constructed.
    preferences.setAppearance(QuellmarchAppearance::light);
    ApplicationAppearanceController controller(preferences);
    EXPECT_FALSE(VTAppearance::instance().isDark());
    EXPECT_FALSE(isDarkPalette());
    // The checks that follow don't wait: the change has to reach VTAppearance and the palette
    // within this call.
    preferences.setAppearance(QuellmarchAppearance::system);
    EXPECT_TRUE(VTAppearance::instance().isDark());
    EXPECT_TRUE(isDarkPalette());
}

TEST(DesktopSettingsPortal, portalNumbersMapToSchemes)
{
    using S = platform::DesktopSettingsPortal::ColorScheme;
    EXPECT_EQ(platform::DesktopSettingsPortal::colorSchemeFromPortal(0), S::noPreference);
    EXPECT_EQ(platform::DesktopSettingsPortal::colorSchemeFromPortal(1), S::preferDark);
    EXPECT_EQ(platform::DesktopSettingsPortal::colorSchemeFromPortal(2), S::preferLight);
    // A number outside 0 to 2 counts as no preference.
    EXPECT_EQ(platform::DesktopSettingsPortal::colorSchemeFromPortal(7), S::noPreference);
}

#include "AppearancePortalTest.moc"
