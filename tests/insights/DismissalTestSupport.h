#pragma once

#include <QDir>
#include <QString>

namespace insightstest {

// A folder whose path is exactly `length` characters long, made of nested
// folders under `root`. At 4020 characters the dismissal file's path and its
// temporary sibling's still fit the system's 4095, but a quarantine name
// (66 characters longer than the file's) does not: moving the file aside
// fails for real, whoever runs the test, while saving works.
inline QString deepFolder(const QString& root, qsizetype length = 4020)
{
    QString deep = root + QStringLiteral("/deep");
    while (deep.size() < length - 220)
        deep += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    deep += QLatin1Char('/') + QString(length - deep.size() - 1, QLatin1Char('e'));
    return QDir().mkpath(deep) ? deep : QString();
}

} // namespace insightstest
