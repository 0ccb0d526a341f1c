#pragma once

#include "bridge/BrowserBridgeStore.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>
#include <sys/types.h>

namespace bridgetest {

// A real bridge folder under a fresh temporary folder, removed afterwards.
struct TempBridge
{
    TempBridge();
    QString path(const QString& relative) const { return root + QLatin1Char('/') + relative; }

    std::unique_ptr<QTemporaryDir> dir;
    QString root;
    bridge::BrowserBridgeStore store;
};

// The permission bits of the entry itself (not of a link's target); -1 when missing.
int modeOf(const QString& path);
bool isSymlink(const QString& path);
bool isDirectory(const QString& path);
bool exists(const QString& path);

// Entry names of a folder, sorted; hidden ones only when asked.
QStringList names(const QString& folder, bool withHidden = true);

bool write(const QString& path, const QByteArray& bytes);
bool makeLink(const QString& target, const QString& link);
bool makeFolder(const QString& path);

// 2026-01-01 00:00:00 UTC.
Date january2026();

QUuid uuidFrom(const char* text);

} // namespace bridgetest

#include <ostream>

// Readable failure messages for Qt texts and bytes.
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
