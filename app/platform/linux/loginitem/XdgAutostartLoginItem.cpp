/*
 * Reports and switches starting at login through .desktop files in the XDG autostart directories.
 * The disk is the only record of the state: each query reads the files again, so a change made
 * elsewhere shows at the next call. The user's file settles the answer when it exists, and the
 * system-wide directories are searched only without one. Switching on, and shadowing a system-wide
 * entry, both go through one writer that replaces the user's file as a whole.
 */
#include "app/platform/linux/loginitem/XdgAutostartLoginItem.h"

#include "app/platform/linux/applications/DesktopEntry.h"
#include "common/files/AppPaths.h"
#include "common/files/DesktopEntryText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {

bool isEnabledEntry(const QString& path)
{
    QFile file(path);
    // An entry that cannot be read counts as switched off, not as an error.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    // GNOME's switch for an autostart entry it keeps but does not run.
    for (const QByteArray& line : text.split('\n'))
        if (line.trimmed().replace(" ", "") == "X-GNOME-Autostart-enabled=false")
            return false;
    const auto entry = DesktopEntry::parse(path);
    if (!entry || entry->hidden)
        return false;
    // Finding a program that can run keeps an entry left behind by a removed application from
    // counting as registered.
    QString program = entry->execProgram();
    if (program.isEmpty())
        return false;
    // A bare name such as "foo" is looked up on PATH; findExecutable gives an empty string when
    // nothing matches, which the last line turns into false.
    if (!QDir::isAbsolutePath(program))
        program = QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    return !program.isEmpty() && info.isFile() && info.isExecutable();
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath, QString desktopId, QString name)
    : m_executablePath(std::move(executablePath))
    , m_desktopId(std::move(desktopId))
    , m_name(std::move(name))
{ }

QString XdgAutostartLoginItem::userEntryPath() const
{
    return QDir(paths::configHome()).filePath(QStringLiteral("autostart/%1.desktop").arg(m_desktopId));
}

QString XdgAutostartLoginItem::systemEntryPath() const
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    // The first directory that has the file wins: with "/etc/xdg:/opt/xdg", the one in /opt/xdg is
    // returned only if /etc/xdg has none. Relative directories are passed over.
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString candidate = QDir(dir).filePath(QStringLiteral("autostart/%1.desktop").arg(m_desktopId));
        if (QDir::isAbsolutePath(dir) && QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

LoginItemState XdgAutostartLoginItem::state()
{
    const QString user = userEntryPath();
    // The user's entry, even a Hidden one, overrides any system-wide entry.
    if (QFileInfo::exists(user))
        return isEnabledEntry(user) ? LoginItemState::registered : LoginItemState::notRegistered;
    const QString system = systemEntryPath();
    return !system.isEmpty() && isEnabledEntry(system) ? LoginItemState::registered
                                                       : LoginItemState::notRegistered;
}

bool XdgAutostartLoginItem::writeUserEntry(const QByteArray& contents)
{
    const QString path = userEntryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a return before
    // that leaves an existing entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(contents) != contents.size())
        return false;
    return file.commit();
}

bool XdgAutostartLoginItem::registerItem()
{
    QString executable
        = m_executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : m_executablePath;
    // The session starts the entry from a working directory of its own, so a relative path would
    // not lead back to the program.
    executable = QFileInfo(executable).absoluteFilePath();
    const QFileInfo info(executable);
    if (executable.isEmpty() || !info.isFile() || !info.isExecutable())
        return false;
    // The path is quoted as an Exec argument first and escaped as a value second, because a reader
    // undoes the two in the opposite order. Passing all the texts to one arg() call keeps a "%2"
    // inside the name from being filled in.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Icon=%3\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(desktopentry::escapeValue(m_name),
                                 desktopentry::escapeValue(desktopentry::quoteExecArgument(executable)),
                                 desktopentry::escapeValue(m_desktopId));
    return writeUserEntry(text.toUtf8());
}

bool XdgAutostartLoginItem::unregisterItem()
{
    const QString user = userEntryPath();
    // exists() follows links and is false for a dangling one, so the link itself is tested too.
    if (QFileInfo::exists(user) || QFileInfo(user).isSymLink()) {
        if (!QFile::remove(user))
            return false;
    }
    if (systemEntryPath().isEmpty())
        return true;
    // A system-wide entry can only be switched off by shadowing it.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nHidden=true\n")
                             .arg(desktopentry::escapeValue(m_name));
    return writeUserEntry(text.toUtf8());
}

} // namespace platform
