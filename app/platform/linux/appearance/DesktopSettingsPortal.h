#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <optional>

namespace platform {

// The desktop's appearance settings as the settings portal
// (org.freedesktop.portal.Settings) publishes them: the colour-scheme
// preference and GNOME's animation switch, read once without waiting and
// then followed live through SettingChanged. Until the portal answers (or
// when there is none) both are unknown, so nothing blocks the start.
class DesktopSettingsPortal final : public QObject
{
    Q_OBJECT

public:
    enum class ColorScheme { noPreference, preferDark, preferLight };

    static inline const QString serviceName = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString colorSchemeKey = QStringLiteral("color-scheme");
    static inline const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString animationsKey = QStringLiteral("enable-animations");

    explicit DesktopSettingsPortal(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~DesktopSettingsPortal() override;

    std::optional<ColorScheme> colorScheme() const { return m_colorScheme; }
    std::optional<bool> animationsEnabled() const { return m_animationsEnabled; }

    // The portal's number for the colour scheme: 1 prefers dark, 2 light,
    // anything else states no preference.
    static ColorScheme colorSchemeFromPortal(uint value);

signals:
    void colorSchemeChanged();
    void animationsEnabledChanged();

private slots:
    // SettingChanged(namespace, key, value), taken as the message so that the
    // value's variant wrapping is ours to undo.
    void settingChanged(const QDBusMessage& message);

private:
    void read(const QString& nameSpace, const QString& key);
    void apply(const QString& nameSpace, const QString& key, const QVariant& value);

    QDBusConnection m_bus;
    std::optional<ColorScheme> m_colorScheme;
    std::optional<bool> m_animationsEnabled;
};

} // namespace platform
