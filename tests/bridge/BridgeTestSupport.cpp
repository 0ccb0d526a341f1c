#include "tests/bridge/BridgeTestSupport.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bridgetest {

TempBridge::TempBridge()
    : dir(std::make_unique<QTemporaryDir>())
    , root(dir->path() + QStringLiteral("/bridge"))
    , store(root)
{
    EXPECT_TRUE(dir->isValid());
}

int modeOf(const QString& path)
{
    struct stat st
    { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

bool isSymlink(const QString& path)
{
    struct stat st
    { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isDirectory(const QString& path)
{
    struct stat st
    { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const QString& path)
{
    struct stat st
    { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QStringList names(const QString& folder, bool withHidden)
{
    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    if (withHidden)
        filters |= QDir::Hidden;
    QStringList list = QDir(folder).entryList(filters);
    std::sort(list.begin(), list.end());
    return list;
}

bool write(const QString& path, const QByteArray& bytes)
{
    return qmtest::writeAll(path, bytes);
}

bool makeLink(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

bool makeFolder(const QString& path)
{
    return QDir().mkpath(path);
}

Date january2026()
{
    return Date::fromUnixSeconds(1767225600.0);
}

QUuid uuidFrom(const char* text)
{
    return QUuid::fromString(QLatin1StringView(text));
}

} // namespace bridgetest
