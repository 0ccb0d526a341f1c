#include "app/platform/linux/filemanager/DesktopFileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {

DesktopFileManager::DesktopFileManager(
    std::function<bool(const QUrl&)> openUrl, std::optional<QDBusConnection> bus)
    : m_openUrl(std::move(openUrl))
    , m_bus(std::move(bus))
{
    if (!m_openUrl)
        m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool DesktopFileManager::revealFile(const QString& path)
{
    QDBusConnection bus = m_bus ? *m_bus : QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("ShowItems"));
        call << QStringList {QUrl::fromLocalFile(path).toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return openFolder(QFileInfo(path).absolutePath());
}

bool DesktopFileManager::openFolder(const QString& path)
{
    return m_openUrl(QUrl::fromLocalFile(path));
}

} // namespace platform
