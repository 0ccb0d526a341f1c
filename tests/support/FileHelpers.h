#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reading, writing and looking at files the way the tests check them: entries
// are looked at with lstat, so a symbolic link is seen as itself, never as
// its target.
namespace qmtest {

// A path as the system's calls take it.
QByteArray encoded(const QString& path);

// Reads a whole file; empty when it cannot be read.
QByteArray readAll(const QString& path);

// Writes a whole file, creating parent folders; false on failure.
bool writeAll(const QString& path, const QByteArray& bytes);

// Writes a program (a script with its #! line) that only its owner may run.
bool writeExecutable(const QString& path, const QByteArray& contents);

// The permission bits (07777) of the entry itself; -1 when there is none.
int modeOf(const QString& path);

// Whether an entry of any kind is there (a dangling link counts).
bool entryExists(const QString& path);
bool isSymlink(const QString& path);
bool isDirectory(const QString& path);

// The names in a folder, sorted, hidden ones included unless told otherwise.
QStringList entries(const QString& folder, bool withHidden = true);

bool makeLink(const QString& target, const QString& link);
bool makeFolder(const QString& path);

} // namespace qmtest
