/*
 * Builds the texts and icon keys of one unclassified group's row, each derived from the group
 * alone, with a fallback where a field is empty or absent.
 */
#include "app/today/UnclassifiedGroupText.h"

#include "app/format/VTFormat.h"
#include "common/values/TextMetrics.h"

namespace UnclassifiedGroupText {

QString countsLine(const UnclassifiedActivityGroup& group)
{
    const QString separator = QStringLiteral(" · ");
    return text::counted(group.segmentCount, u"segment", u"segments") + separator
        + VTFormat::compactDuration(group.totalDuration) + separator
        + text::counted(group.sessionCount, u"session", u"sessions");
}

QString subtitle(const UnclassifiedActivityGroup& group)
{
    return group.subtitle.isEmpty() ? QStringLiteral("Unknown application") : group.subtitle;
}

// Falls back to the title, not to the "Unknown application" wording that subtitle() shows to the
// reader.
QString iconApplicationName(const UnclassifiedActivityGroup& group)
{
    return group.subtitle.isEmpty() ? group.title : group.subtitle;
}

QString iconBundleIdentifier(const UnclassifiedActivityGroup& group)
{
    // Tests only whether a browser identifier is present; one that is present but empty is still
    // used.
    return group.browserBundleIdentifier ? *group.browserBundleIdentifier : group.bundleIdentifier;
}

} // namespace UnclassifiedGroupText
