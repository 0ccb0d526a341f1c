/*
 * Passes a file on to other programs: an application chooser, the mail program or the file
 * manager. Opening tries the desktop portal first and falls back to xdg-open when the file cannot
 * be opened here, the bus is missing or the call fails. Mail goes straight to a detached program,
 * and showing the file is left to the file manager class.
 */
#include "app/platform/linux/sharing/DesktopFileSharing.h"

#include "app/platform/linux/filemanager/DesktopFileManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Runs `fallback` when the call fails (no such service, refused, timed out).
void onFailure(const QDBusConnection& bus, const QDBusMessage& call, std::function<void()> fallback)
{
    // The watcher frees itself when the call ends, at the latest after 10000 ms, when a missing
    // answer becomes an error and the fallback runs.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [fallback = std::move(fallback)](QDBusPendingCallWatcher* finished) {
            if (finished->isError())
                fallback();
            finished->deleteLater();
        });
}

} // namespace

DesktopFileSharing::DesktopFileSharing(
    const QDBusConnection& sessionBus, std::chrono::milliseconds openingGrace)
    : m_bus(sessionBus)
    , m_openingGrace(openingGrace)
{ }

bool DesktopFileSharing::startProgram(const QString& program, const QStringList& arguments)
{
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty())
        return false;
    // True means only that the program started; how it ends is not followed.
    return QProcess::startDetached(executable, arguments);
}

void DesktopFileSharing::openWith(const QString& path)
{
    // The path is captured by value and startProgram() is static, so the fallback can run after
    // this call has returned and the object is gone.
    const auto openDefault = [path] { startProgram(QStringLiteral("xdg-open"), {path}); };
    // The portal gets the file as a descriptor, never as a path it must trust.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so a link
    // goes to xdg-open. A descriptor that was opened must be closed on this way out as well.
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
    // The path stays one argument even when it contains spaces, since no shell splits it.
    return {QStringLiteral("--attach"), path};
}

void DesktopFileSharing::sendByEmail(const QString& path)
{
    startProgram(QStringLiteral("xdg-email"), emailArguments(path));
}

void DesktopFileSharing::showInFiles(const QString& path, std::function<void(bool shown)> finished)
{
    DesktopFileManager(m_bus, m_openingGrace).revealFile(path, std::move(finished));
}

} // namespace platform
