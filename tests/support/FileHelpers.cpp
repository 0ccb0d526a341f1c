/*
 * Gives tests plain answers about the file system: a bool, bytes, a mode or a list of names. Paths
 * handed straight to a system call go through encoded first, and the four questions about a single
 * entry share statEntry, so they agree on what counts as present. Failure comes back as false, -1
 * or an empty value.
 */
#include "tests/support/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace qmtest {

namespace {

bool statEntry(const QString& path, struct stat* st)
{
    // The encoded bytes are a temporary that lives until the whole expression ends, long enough
    // for lstat to read them.
    return ::lstat(encoded(path).constData(), st) == 0;
}

} // namespace

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    // The result of mkpath is not looked at: a folder that could not be made shows up as a failed
    // open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

bool writeExecutable(const QString& path, const QByteArray& contents)
{
    // Permissions are set only after a complete write, and exactly to 0700, whatever the umask
    // gave the new file.
    return writeAll(path, contents)
        && QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

int modeOf(const QString& path)
{
    struct stat st
    { };
    return statEntry(path, &st) ? static_cast<int>(st.st_mode & 07777) : -1;
}

bool entryExists(const QString& path)
{
    struct stat st
    { };
    return statEntry(path, &st);
}

bool isSymlink(const QString& path)
{
    struct stat st
    { };
    return statEntry(path, &st) && S_ISLNK(st.st_mode);
}

bool isDirectory(const QString& path)
{
    struct stat st
    { };
    return statEntry(path, &st) && S_ISDIR(st.st_mode);
}

QStringList entries(const QString& folder, bool withHidden)
{
    // QDir::System is what lists dangling links, sockets and pipes.
    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    if (withHidden)
        filters |= QDir::Hidden;
    QStringList list = QDir(folder).entryList(filters);
    // Sorts by character code, so "B" comes before "a" in any locale.
    std::sort(list.begin(), list.end());
    return list;
}

bool makeLink(const QString& target, const QString& link)
{
    return ::symlink(encoded(target).constData(), encoded(link).constData()) == 0;
}

bool makeFolder(const QString& path)
{
    return QDir().mkpath(path);
}

} // namespace qmtest
