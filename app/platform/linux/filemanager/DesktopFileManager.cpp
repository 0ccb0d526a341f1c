/*
 * Shows files and folders through a D-Bus call, with DesktopOpener as the second way. The public
 * methods only choose the D-Bus method and the fallback folder; ask() sends the call and passes
 * `finished` to one of the two ways.
 */
#include "app/platform/linux/filemanager/DesktopFileManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>

namespace platform {

DesktopFileManager::DesktopFileManager(
    const QDBusConnection& sessionBus, std::chrono::milliseconds openingGrace)
    : m_bus(sessionBus)
    , m_openingGrace(openingGrace)
{ }

void DesktopFileManager::revealFile(const QString& path, Finished finished)
{
    ask(QStringLiteral("ShowItems"), path, QFileInfo(path).absolutePath(), std::move(finished));
}

void DesktopFileManager::openFolder(const QString& path, Finished finished)
{
    ask(QStringLiteral("ShowFolders"), path, path, std::move(finished));
}

void DesktopFileManager::ask(
    const QString& method, const QString& path, const QString& folder, Finished finished)
{
    if (!finished)
        finished = [](bool) {};
    if (!m_bus.isConnected()) {
        DesktopOpener::open(folder, std::move(finished), m_openingGrace);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, service, method);
    call << QStringList {QUrl::fromLocalFile(path).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs));
    // The lambda holds copies and not `this`, so the answer may outlive this object.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [folder, finished = std::move(finished), grace = m_openingGrace](QDBusPendingCallWatcher* answered) {
            if (answered->isError())
                DesktopOpener::open(folder, finished, grace);
            else
                finished(true);
            // The watcher has no parent and is still emitting here, hence deleteLater().
            answered->deleteLater();
        });
}

} // namespace platform
