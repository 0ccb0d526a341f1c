#include "app/today/UnclassifiedGroupText.h"

#include "app/format/VTFormat.h"

namespace UnclassifiedGroupText {

QString countsLine(const UnclassifiedActivityGroup& group)
{
    const QString separator = QStringLiteral(" · ");
    return QString::number(group.segmentCount)
        + (group.segmentCount == 1 ? QStringLiteral(" segment") : QStringLiteral(" segments")) + separator
        + VTFormat::compactDuration(group.totalDuration) + separator + QString::number(group.sessionCount)
        + (group.sessionCount == 1 ? QStringLiteral(" session") : QStringLiteral(" sessions"));
}

QString subtitle(const UnclassifiedActivityGroup& group)
{
    return group.subtitle.isEmpty() ? QStringLiteral("Unknown application") : group.subtitle;
}

QString iconApplicationName(const UnclassifiedActivityGroup& group)
{
    return group.subtitle.isEmpty() ? group.title : group.subtitle;
}

QString iconBundleIdentifier(const UnclassifiedActivityGroup& group)
{
    return group.browserBundleIdentifier ? *group.browserBundleIdentifier : group.bundleIdentifier;
}

} // namespace UnclassifiedGroupText
