#include "app/platform/linux/sharing/DesktopFileSharing.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace platform {

namespace {

// Runs `fallback` when the call fails (no such service, refused, timed out),
// else `answered`.
void onFailure(const QDBusConnection& bus, const QDBusMessage& call, std::function<void()> fallback,
    std::function<void()> answered = {})
{
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [fallback = std::move(fallback), answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
            if (finished->isError())
                fallback();
            else if (answered)
                answered();
            finished->deleteLater();
        });
}

} // namespace

DesktopFileSharing::DesktopFileSharing(const QDBusConnection& sessionBus)
    : m_bus(sessionBus)
{ }

bool DesktopFileSharing::startProgram(const QString& program, const QStringList& arguments)
{
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty())
        return false;
    return QProcess::startDetached(executable, arguments);
}

void DesktopFileSharing::openWith(const QString& path)
{
    const auto openDefault = [path] { startProgram(QStringLiteral("xdg-open"), {path}); };
    // The portal gets the file as a descriptor, never as a path it must trust.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || !m_bus.isConnected()) {
        if (fd >= 0)
            ::close(fd);
        openDefault();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, openUriInterface, QStringLiteral("OpenFile"));
    QVariantMap options {{QStringLiteral("ask"), true}};
    call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(fd)) << options;
    ::close(fd); // the descriptor above holds its own copy
    onFailure(m_bus, call, openDefault);
}

bool DesktopFileSharing::canSendByEmail() const
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty();
}

QStringList DesktopFileSharing::emailArguments(const QString& path)
{
    return {QStringLiteral("--attach"), path};
}

void DesktopFileSharing::sendByEmail(const QString& path)
{
    startProgram(QStringLiteral("xdg-email"), emailArguments(path));
}

void DesktopFileSharing::openFolder(const QString& folder, std::function<void(bool shown)> finished)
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

void DesktopFileSharing::showInFiles(const QString& path, std::function<void(bool shown)> finished)
{
    if (!finished)
        finished = [](bool) {};
    const QString folder = QFileInfo(path).absolutePath();
    const auto fallback = [folder, finished] { openFolder(folder, finished); };
    if (!m_bus.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        fileManagerService, fileManagerPath, fileManagerService, QStringLiteral("ShowItems"));
    call << QStringList {QUrl::fromLocalFile(path).toString()} << QString();
    onFailure(m_bus, call, fallback, [finished] { finished(true); });
}

} // namespace platform
