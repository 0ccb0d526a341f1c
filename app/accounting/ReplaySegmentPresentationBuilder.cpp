/*
 * Turns a session's activity segments into review rows by merging neighbours that share a grouping
 * key and lie close together in time. The build drops segments without a positive duration, sorts
 * the rest, learns which bundle identifiers go with each application name, and then walks the
 * sorted list once, extending the last row or starting a new one. The order matters: the walk
 * compares a segment with the last row alone, and the name lookup must be complete before the
 * first key is made. The row methods at the end read the merged segments and need at least one of
 * them, which the build ensures.
 */
#include "app/accounting/ReplaySegmentPresentationBuilder.h"

#include "app/model/SleepActivity.h"
#include "common/values/Duration.h"
#include "common/values/TextMetrics.h"
#include "common/values/Uuid.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// Which neighbours belong together.
struct GroupingKey
{
    QString sessionIdentifier;
    // A kind prefix followed by the parts that tell the activity, such as
    // `website|org.browser|example.org`.
    QString identity;
    QString classification; // the raw value as stored
    // Part of the key, so time without input starts its own row even when the program and the
    // stored classification are the same.
    bool isInactive = false;
    ActivitySourceType activitySource = ActivitySourceType::application;
    std::optional<QString> fallbackReason;

    friend bool operator==(const GroupingKey&, const GroupingKey&) = default;
};

using KnownBundleIdentifiers = QHash<QString, QSet<QString>>;

// "unowned" is not a UUID text, so segments without a session can merge with each other but not
// with those of a session.
QString sessionIdentifier(const ActivitySegmentSnapshot& segment)
{
    return segment.sessionId ? uuid::toText(*segment.sessionId) : QStringLiteral("unowned");
}

// Trimmed, lower-cased, whitespace runs as single blanks.
QString normalizedApplicationName(const QString& name)
{
    return text::collapsedWhitespace(name).toLower();
}

QString normalizedBundleIdentifier(const QString& identifier)
{
    return text::trimmed(identifier).toLower();
}

QString normalizedHost(const std::optional<QString>& hostname)
{
    QString host = text::trimmed(hostname.value_or(QString())).toLower();
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host.isEmpty() ? QStringLiteral("website") : host;
}

QString browserIdentity(const ActivitySegmentSnapshot& segment)
{
    // A present but blank browser identifier does not fall back to the
    // application's bundle identifier.
    const QString identifier = normalizedBundleIdentifier(
        segment.fields.browserBundleIdentifier.value_or(segment.fields.bundleIdentifier));
    if (!identifier.isEmpty())
        return identifier;
    const QString name = normalizedApplicationName(segment.fields.applicationName);
    // The prefix keeps a browser known by its name alone apart from one whose identifier reads the
    // same as that name.
    if (!name.isEmpty())
        return QStringLiteral("name:") + name;
    return QStringLiteral("unknown-browser");
}

// Identified PDFs go by their identifier, so two documents with equal labels stay apart. Without
// one the label decides, compared without regard to case or runs of blanks.
QString pdfPart(const ActivitySegmentSnapshot& segment)
{
    if (segment.fields.pdfIdentifier)
        return uuid::toText(*segment.fields.pdfIdentifier);
    if (segment.fields.pdfDisplayLabelStorage) {
        const QString label = text::trimmed(*segment.fields.pdfDisplayLabelStorage);
        if (!label.isEmpty())
            return normalizedApplicationName(label);
    }
    // An unidentified PDF never merges with another segment.
    return QStringLiteral("anonymous:") + uuid::toText(segment.fields.id);
}

// The session is part of the key, so an identifier learned for a name in one session does not
// settle that name in another.
QString knownKey(const ActivitySegmentSnapshot& segment)
{
    return sessionIdentifier(segment) + QLatin1Char('|')
        + normalizedApplicationName(segment.fields.applicationName);
}

// The program a segment's identifier names: its window's identifier and its
// desktop entry's group as one.
QString programIdentifier(const ActivitySegmentSnapshot& segment, const ProgramNaming& naming)
{
    return normalizedBundleIdentifier(naming.programOf(text::trimmed(segment.fields.bundleIdentifier)));
}

QString applicationIdentity(
    const ActivitySegmentSnapshot& segment, const KnownBundleIdentifiers& known, const ProgramNaming& naming)
{
    const QString bundle = programIdentifier(segment, naming);
    if (!bundle.isEmpty())
        return QStringLiteral("bundle:") + bundle;
    // A segment recorded without a bundle identifier joins its neighbours of
    // the same name when that name maps to one bundle identifier.
    const auto it = known.constFind(knownKey(segment));
    // Two programs that share a name, such as a set of "org.a" and "org.b", leave the choice open,
    // and the segment keeps its name identity. An empty set means that no segment of that name
    // carried an identifier.
    if (it != known.constEnd() && it->size() == 1)
        return QStringLiteral("bundle:") + *it->constBegin();
    const QString name = normalizedApplicationName(segment.fields.applicationName);
    return QStringLiteral("name:") + (name.isEmpty() ? QStringLiteral("unknown application") : name);
}

// Branches on the source alone: a website segment without a host name still takes the website
// branch, with "website" as its host.
QString identity(
    const ActivitySegmentSnapshot& segment, const KnownBundleIdentifiers& known, const ProgramNaming& naming)
{
    switch (segment.activitySource()) {
    case ActivitySourceType::website:
        return QStringLiteral("website|") + browserIdentity(segment) + QLatin1Char('|')
            + normalizedHost(segment.fields.hostname);
    case ActivitySourceType::localPDF:
        return QStringLiteral("pdf|") + browserIdentity(segment) + QLatin1Char('|') + pdfPart(segment);
    // These sources share the prefix, yet do not merge with each other, because the source is a
    // separate member of the key.
    case ActivitySourceType::application:
    case ActivitySourceType::browserFallback:
    case ActivitySourceType::system:
        break;
    }
    return QStringLiteral("application|") + applicationIdentity(segment, known, naming);
}

GroupingKey groupingKey(
    const ActivitySegmentSnapshot& segment, const KnownBundleIdentifiers& known, const ProgramNaming& naming)
{
    return GroupingKey {sessionIdentifier(segment), identity(segment, known, naming),
        segment.fields.classificationRawValue, segment.fields.isInactive, segment.activitySource(),
        segment.fields.browserFallbackReasonRawValue};
}

// Stricter than the source alone, since the host name or PDF identifier must be present too. A
// website segment without a host name therefore counts as an application in the lookup that
// build() fills.
bool isResolvedBrowserResource(const ActivitySegmentSnapshot& segment)
{
    return segment.isWebsiteActivity() || segment.isLocalPDFActivity();
}

} // namespace

namespace ReplaySegmentPresentationBuilder {

QString classificationLabel(ActivityClassification classification)
{
    switch (classification) {
    case ActivityClassification::focused:
        return QStringLiteral("Focused");
    case ActivityClassification::distracting:
        return QStringLiteral("Distracted");
    case ActivityClassification::neutral:
        return QStringLiteral("Neutral");
    case ActivityClassification::unclassified:
        return QStringLiteral("Unclassified");
    case ActivityClassification::ignored:
        return QStringLiteral("Ignored");
    }
    return QStringLiteral("Unclassified");
}

// Shows the host name as stored, because the normalising above serves the key and not the display.
// A website without a host name or a PDF without an identifier falls through to the application's
// name.
QString sourceLabel(const ActivitySegmentSnapshot& segment)
{
    if (segment.activitySource() == ActivitySourceType::website && segment.fields.hostname)
        return *segment.fields.hostname;
    if (segment.activitySource() == ActivitySourceType::localPDF && segment.fields.pdfIdentifier)
        return segment.fields.pdfDisplayLabelStorage.value_or(QStringLiteral("Local PDF"));
    if (!segment.fields.applicationName.isEmpty())
        return sleepActivity::displayedApplicationName(
            segment.fields.bundleIdentifier, segment.fields.applicationName);
    return QStringLiteral("Unknown application");
}

std::vector<ReplayDisplaySegment> build(
    std::vector<ActivitySegmentSnapshot> segments, const ProgramNaming& naming)
{
    struct Entry
    {
        ActivitySegmentSnapshot segment;
        // Made once per segment, so the sort does not format a UUID at each comparison.
        QString idText;
    };
    std::vector<Entry> entries;
    entries.reserve(segments.size());
    for (auto& segment : segments) {
        // A NaN duration fails this test as well and is dropped.
        if (segment.fields.duration > 0.0) {
            // The id must be read before the segment is moved into its entry.
            QString idText = uuid::toText(segment.fields.id);
            entries.push_back(Entry {std::move(segment), std::move(idText)});
        }
    }
    if (entries.empty())
        return {};
    // Start, end, then id text: the same order on every build.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Each field is tested in both directions; when neither date is earlier, the next field
        // decides. This keeps the order strict, as std::sort requires.
        if (isEarlierNaNLast(a.segment.fields.startDate, b.segment.fields.startDate))
            return true;
        if (isEarlierNaNLast(b.segment.fields.startDate, a.segment.fields.startDate))
            return false;
        if (isEarlierNaNLast(a.segment.fields.endDate, b.segment.fields.endDate))
            return true;
        if (isEarlierNaNLast(b.segment.fields.endDate, a.segment.fields.endDate))
            return false;
        return a.idText < b.idText;
    });

    KnownBundleIdentifiers known;
    for (const auto& entry : entries) {
        // Websites and PDFs take their identity from the browser and the resource, so their
        // application names teach the lookup nothing.
        if (isResolvedBrowserResource(entry.segment))
            continue;
        // The subscript creates an empty set for a new name, which is why applicationIdentity()
        // asks for a size of exactly one.
        QSet<QString>& identifiers = known[knownKey(entry.segment)];
        const QString bundle = programIdentifier(entry.segment, naming);
        if (!bundle.isEmpty())
            identifiers.insert(bundle);
    }

    std::vector<ReplayDisplaySegment> rows;
    // The key of the last row. It is not read before the first row exists, and a merge leaves it
    // as it is because the keys are equal.
    GroupingKey lastKey;
    for (auto& entry : entries) {
        GroupingKey key = groupingKey(entry.segment, known, naming);
        if (!rows.empty()) {
            const ActivitySegmentSnapshot& last = rows.back().rawSegments.back();
            // Measured from the end of the segment added last. After an end at 100, a start at
            // 101.25 merges, while one at 101.5 or at 99 begins a new row. A NaN gap fails both
            // comparisons and does not merge.
            const double gap = entry.segment.fields.startDate.secondsSinceReferenceDate()
                - last.fields.endDate.secondsSinceReferenceDate();
            if (key == lastKey && gap >= 0.0 && gap <= mergeGap) {
                // `last` refers into the vector that grows here, so it must not be read after this
                // push.
                rows.back().rawSegments.push_back(std::move(entry.segment));
                continue;
            }
        }
        ReplayDisplaySegment row;
        // Taken before the segment is moved away on the next line.
        row.id = entry.segment.fields.id;
        row.rawSegments.push_back(std::move(entry.segment));
        rows.push_back(std::move(row));
        lastKey = std::move(key);
    }
    for (auto& row : rows) {
        std::stable_sort(row.rawSegments.begin(), row.rawSegments.end(),
            [](const ActivitySegmentSnapshot& a, const ActivitySegmentSnapshot& b) {
                return isEarlierNaNLast(a.fields.startDate, b.fields.startDate);
            });
        // Copied after the sort, so that both lists have the same order.
        row.directSegments = row.rawSegments;
    }
    return rows;
}

} // namespace ReplaySegmentPresentationBuilder

// Compares all segments, so the result does not depend on their order; the list must not be empty.
Date ReplayDisplaySegment::startDate() const
{
    Date earliest = rawSegments.front().fields.startDate;
    for (const auto& segment : rawSegments) {
        if (segment.fields.startDate < earliest)
            earliest = segment.fields.startDate;
    }
    return earliest;
}

Date ReplayDisplaySegment::endDate() const
{
    Date latest = rawSegments.front().fields.endDate;
    for (const auto& segment : rawSegments) {
        if (segment.fields.endDate > latest)
            latest = segment.fields.endDate;
    }
    return latest;
}

// Gaps inside the row do not count: segments of 60 and 30 seconds with a second between them give
// 90.
double ReplayDisplaySegment::totalDuration() const
{
    double total = 0.0;
    for (const auto& segment : rawSegments)
        total = duration::saturatingAdd(total, segment.fields.duration);
    return total;
}

QString ReplayDisplaySegment::displayTitle() const
{
    return ReplaySegmentPresentationBuilder::sourceLabel(rawSegments.front());
}

// The reference points into this row and lasts as long as `rawSegments` is not changed.
const ActivitySegmentSnapshot& ReplayDisplaySegment::representativeSegment() const
{
    return rawSegments.front();
}

// The stored classification is part of the grouping key, so in a built row the first segment
// speaks for all of them.
std::optional<ActivityClassification> ReplayDisplaySegment::dominantClassification() const
{
    return fromRawValue<ActivityClassification>(rawSegments.front().fields.classificationRawValue);
}

QString ReplayDisplaySegment::classificationSummary() const
{
    // Tested before the classification, so time without input reads "Unconfirmed" whatever class
    // is stored with it.
    if (rawSegments.front().fields.isInactive)
        return QStringLiteral("Unconfirmed");
    return ReplaySegmentPresentationBuilder::classificationLabel(
        dominantClassification().value_or(ActivityClassification::unclassified));
}
