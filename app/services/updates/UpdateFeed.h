#pragma once

#include "app/services/updates/Updater.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

// The Vantorelle Updater's feed: a JSON document
//   {"formatVersion": 1, "releases": [{"version": "1.2.0", "build": "120"}, ...]}
// Versions are one to eight dot-separated whole numbers; "build" is
// optional, digits only. Entries the reader does not understand are skipped,
// so a later feed may add kinds of entries.
namespace updateFeed {

inline constexpr int formatVersion = 1;
// A feed is a short list; anything larger is refused unread.
inline constexpr qint64 maximumBytes = 256 * 1024;
inline constexpr qsizetype maximumReleases = 1000;

// The numbers of a version text, or nothing when it is not one.
std::optional<QList<quint32>> parseVersion(const QString& text);
// Below zero, zero or above zero as `a` is older than, the same as or newer
// than `b`; missing trailing numbers count as 0 ("1.2" equals "1.2.0").
int compareVersions(const QList<quint32>& a, const QList<quint32>& b);

// The releases of a feed document, or why it cannot be read.
std::variant<QList<UpdateItem>, QString> parse(const QByteArray& document);

// The newest release that is newer than the running version and build: a
// higher version, or the same version with a higher build number when both
// builds are numbers. Nothing when none is.
std::optional<UpdateItem> newestAfter(
    const QList<UpdateItem>& releases, const QString& version, const QString& build);

} // namespace updateFeed
