#include "app/platform/linux/filemanager/DesktopFileManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace platform {

DesktopFileManager::DesktopFileManager(const QDBusConnection& sessionBus)
    : m_bus(sessionBus)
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
        openWithDefaultApplication(folder, std::move(finished));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, service, method);
    call << QStringList {QUrl::fromLocalFile(path).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [folder, finished = std::move(finished)](QDBusPendingCallWatcher* answered) {
            if (answered->isError())
                openWithDefaultApplication(folder, finished);
            else
                finished(true);
            answered->deleteLater();
        });
}

void DesktopFileManager::openWithDefaultApplication(const QString& folder, Finished finished)
{
    const QString executable = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (executable.isEmpty()) {
        // Answered later, as every other outcome is.
        QTimer::singleShot(0, [finished] { finished(false); });
        return;
    }
    // Kept until xdg-open ends, which may be long after the answer: deleting
    // a running QProcess would kill the program it waits for.
    auto* process = new QProcess;
    auto answered = std::make_shared<bool>(false);
    const auto answer = [answered, finished](bool shown) {
        if (*answered)
            return;
        *answered = true;
        finished(shown);
    };
    QObject::connect(
        process, &QProcess::finished, process, [process, answer](int exitCode, QProcess::ExitStatus status) {
            answer(status == QProcess::NormalExit && exitCode == 0);
            process->deleteLater();
        });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            answer(false);
            process->deleteLater();
        });
    QTimer::singleShot(folderOpeningGrace, process, [answer] { answer(true); });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(executable, {folder});
}

} // namespace platform
