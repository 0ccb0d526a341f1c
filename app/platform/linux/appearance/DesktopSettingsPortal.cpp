/*
 * Keeps two desktop settings current from the settings portal over D-Bus. The constructor
 * subscribes to SettingChanged and then sends one asynchronous Read per setting; both paths end in
 * apply(), which unwraps the value, stores it and emits a signal only when it differs. A read
 * reply is dropped once its setting has a value.
 */
#include "app/platform/linux/appearance/DesktopSettingsPortal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platform {

namespace {

// The portal wraps values in as many variants as its version likes.
QVariant unwrap(QVariant value)
{
    // A variant holding a variant holding 1 takes two rounds and yields the plain 1; a value that
    // is not wrapped passes through untouched.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

DesktopSettingsPortal::DesktopSettingsPortal(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // QtDBus matches the slot's text as written: no spaces in the signature.
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QDBusMessage)));
    // Reading after subscribing leaves no gap in which a change could go unnoticed.
    read(appearanceNamespace, colorSchemeKey);
    read(interfaceNamespace, animationsKey);
}

DesktopSettingsPortal::~DesktopSettingsPortal() = default;

DesktopSettingsPortal::ColorScheme DesktopSettingsPortal::colorSchemeFromPortal(uint value)
{
    switch (value) {
    case 1:
        return ColorScheme::preferDark;
    case 2:
        return ColorScheme::preferLight;
    default:
        return ColorScheme::noPreference;
    }
}

void DesktopSettingsPortal::read(const QString& nameSpace, const QString& key)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Read"));
    call << nameSpace << key;
    // The call gives up after 2000 ms, which arrives as an error reply and leaves the setting
    // unknown. As a child of this object, the watcher cannot report to a destroyed portal.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, nameSpace, key](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            // A live change may have answered first; it is newer than this read.
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return;
            if (nameSpace == appearanceNamespace && m_colorScheme)
                return;
            if (nameSpace == interfaceNamespace && m_animationsEnabled)
                return;
            apply(nameSpace, key, reply.arguments().constFirst());
        });
}

void DesktopSettingsPortal::settingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 3)
        return;
    apply(arguments.at(0).toString(), arguments.at(1).toString(), arguments.at(2));
}

void DesktopSettingsPortal::apply(const QString& nameSpace, const QString& key, const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    if (nameSpace == appearanceNamespace && key == colorSchemeKey) {
        bool ok = false;
        const uint number = value.toUInt(&ok);
        // A value that is no number still counts as an answer: no preference.
        const ColorScheme scheme = ok ? colorSchemeFromPortal(number) : ColorScheme::noPreference;
        // An unset optional differs from every scheme, so the first answer emits even when it is
        // noPreference.
        if (m_colorScheme != scheme) {
            m_colorScheme = scheme;
            emit colorSchemeChanged();
        }
    } else if (nameSpace == interfaceNamespace && key == animationsKey) {
        // toBool() would also convert numbers and strings; other types are ignored and the last
        // known value stays.
        if (value.typeId() != QMetaType::Bool)
            return;
        const bool enabled = value.toBool();
        if (m_animationsEnabled != enabled) {
            m_animationsEnabled = enabled;
            emit animationsEnabledChanged();
        }
    }
}

} // namespace platform
