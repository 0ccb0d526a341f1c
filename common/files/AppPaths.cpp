/*
 * Works out where the program keeps its data, configuration and runtime files, and creates private
 * folders for them. An absolute XDG variable wins; otherwise the data and configuration paths come
 * from the user's home folder and the runtime path from a per-user temporary folder. The path
 * functions for data and configuration just build text, so a caller must create the folders
 * separately, for example with ensurePrivateDirectory.
 */
#include "common/files/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paths {

namespace {

// Unset, empty and relative values all give an empty text, which callers take as "use the
// default"; the XDG specification asks for relative paths to be ignored.
QString absoluteEnv(const char* name)
{
    const QString v = qEnvironmentVariable(name);
    if (v.isEmpty() || !QDir::isAbsolutePath(v))
        return QString();
    return QDir::cleanPath(v);
}

} // namespace

// Asks the user database first, so a changed HOME does not move the result. QDir::homePath()
// serves when there is no entry, no folder in it, or the entry does not fit the buffer.
QString realHomeDirectory()
{
    const uid_t uid = getuid();
    struct passwd pwd
    { };
    struct passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &pwd, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir
        && result->pw_dir[0] != '\0') {
        return QDir::cleanPath(QString::fromLocal8Bit(result->pw_dir));
    }
    return QDir::cleanPath(QDir::homePath());
}

QString dataHome()
{
    const QString env = absoluteEnv("XDG_DATA_HOME");
    return env.isEmpty() ? realHomeDirectory() + QStringLiteral("/.local/share") : env;
}

QString configHome()
{
    const QString env = absoluteEnv("XDG_CONFIG_HOME");
    return env.isEmpty() ? realHomeDirectory() + QStringLiteral("/.config") : env;
}

QString runtimeDirectory()
{
    const QString env = absoluteEnv("XDG_RUNTIME_DIR");
    if (!env.isEmpty())
        return env;
    return privateTemporaryDirectory().value_or(QDir::tempPath());
}

QString dataPath(const QString& relative)
{
    return dataHome() + QLatin1Char('/') + relative;
}

QString configPath(const QString& relative)
{
    return configHome() + QLatin1Char('/') + relative;
}

// Calls itself for a missing parent, so the chain is built from the topmost missing folder down.
bool ensurePrivateDirectory(const QString& path)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    struct stat st
    { };
    if (lstat(native.constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return false; // a link or a file where the folder should be
        if (st.st_uid == getuid() && (st.st_mode & 0777) != 0700)
            return chmod(native.constData(), 0700) == 0;
        return true;
    }
    if (errno != ENOENT)
        return false;
    // Missing parents are created private too, as XDG asks for the folders it names.
    const QString parent = QDir::cleanPath(path + QStringLiteral("/.."));
    if (parent != QDir::cleanPath(path) && !QFileInfo::exists(parent)) {
        if (!ensurePrivateDirectory(parent))
            return false;
    }
    // EEXIST means something appeared since the first lstat; the second one checks that it is a
    // folder.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The umask can take bits away from mkdir's mode, so the exact 0700 is set here.
    return chmod(native.constData(), 0700) == 0;
}

std::optional<QString> privateTemporaryDirectory()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/quellmarch-") + QString::number(getuid());
    const QByteArray native = QFile::encodeName(dir);
    struct stat st
    { };
    if (lstat(native.constData(), &st) != 0) {
        if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return std::nullopt;
        if (lstat(native.constData(), &st) != 0)
            return std::nullopt;
    }
    // The name is predictable and the temporary folder is usually shared, so an entry that is a
    // link, a file or another user's folder is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return std::nullopt;
    if ((st.st_mode & 0777) != 0700 && chmod(native.constData(), 0700) != 0)
        return std::nullopt;
    return dir;
}

} // namespace paths
