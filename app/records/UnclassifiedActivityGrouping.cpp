#include "app/records/UnclassifiedActivityGrouping.h"

#include "app/model/ActivitySegment.h"
#include "common/values/Uuid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Kind = UnclassifiedActivityGroup::Kind;

const QString localPDFTitle = QStringLiteral("Local PDF");

bool isWebsiteActivity(const ActivitySegmentFields& s)
{
    return storedValue::activitySource(s.activitySourceRawValue) == ActivitySourceType::website
        && s.hostname.has_value();
}

bool isLocalPDFActivity(const ActivitySegmentFields& s)
{
    return storedValue::activitySource(s.activitySourceRawValue) == ActivitySourceType::localPDF
        && s.pdfIdentifier.has_value();
}

const QString& browserKey(const ActivitySegmentFields& s)
{
    return s.browserBundleIdentifier ? *s.browserBundleIdentifier : s.bundleIdentifier;
}

Kind kindOf(const ActivitySegmentFields& s)
{
    if (isWebsiteActivity(s))
        return Kind::website;
    if (isLocalPDFActivity(s))
        return Kind::localPDF;
    return Kind::application;
}

QString idOf(Kind kind, const ActivitySegmentFields& s, ProgramIdentifiers& programs)
{
    switch (kind) {
    case Kind::website:
        return QStringLiteral("website|") + browserKey(s) + u'|' + *s.hostname;
    case Kind::localPDF:
        return QStringLiteral("localPDF|") + browserKey(s) + u'|' + uuid::toText(*s.pdfIdentifier);
    case Kind::application:
        break;
    }
    return QStringLiteral("application|") + programs.of(s.bundleIdentifier) + u'|'
        + programs.shownName(s.bundleIdentifier, s.applicationName);
}

UnclassifiedActivityGroup candidate(
    Kind kind, QString id, const ActivitySegmentFields& s, ProgramIdentifiers& programs)
{
    UnclassifiedActivityGroup g;
    g.id = std::move(id);
    g.kind = kind;
    g.bundleIdentifier = s.bundleIdentifier;
    switch (kind) {
    case Kind::website:
        g.title = *s.hostname;
        g.subtitle = s.applicationName;
        g.hostname = s.hostname;
        g.browserBundleIdentifier = browserKey(s);
        break;
    case Kind::localPDF:
        g.title = s.pdfDisplayLabelStorage.value_or(localPDFTitle);
        g.subtitle = s.applicationName;
        g.browserBundleIdentifier = browserKey(s);
        g.pdfIdentifier = s.pdfIdentifier;
        break;
    case Kind::application:
        g.title = programs.shownName(s.bundleIdentifier, s.applicationName);
        g.subtitle = s.bundleIdentifier;
        break;
    }
    return g;
}

// UTF-16 code units compared so that the order is that of code points:
// surrogates (U+D800 to U+DFFF) encode code points above U+FFFF, so they
// must sort after U+E000 to U+FFFF rather than before.
int codePointCompare(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        auto rank = [](char16_t c) -> int {
            if (c >= 0xE000)
                return c - 0x800;
            if (c >= 0xD800)
                return c + 0x2000;
            return c;
        };
        return rank(x) < rank(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

const QStringList& UnclassifiedActivityGrouping::segmentFieldNames()
{
    static const QStringList names {QStringLiteral("duration"), QStringLiteral("applicationName"),
        QStringLiteral("bundleIdentifier"), QStringLiteral("classificationRawValue"),
        QStringLiteral("isInactive"), QStringLiteral("activitySourceRawValue"),
        QStringLiteral("browserBundleIdentifier"), QStringLiteral("hostname"),
        QStringLiteral("pdfIdentifier"), QStringLiteral("pdfDisplayLabelStorage")};
    return names;
}

void UnclassifiedActivityGrouping::add(const ActivitySegmentFields& segment, const QUuid& sessionID)
{
    // After every position a caller can give (those number their sessions
    // from 0) and after the segments filed before.
    const SegmentListPosition last {std::numeric_limits<std::size_t>::max(), 0, m_nextInFilingOrder, 0};
    m_nextInFilingOrder += 1.0;
    add(segment, sessionID, last);
}

void UnclassifiedActivityGrouping::add(
    const ActivitySegmentFields& segment, const QUuid& sessionID, const SegmentListPosition& position)
{
    if (segment.isInactive
        || storedValue::classification(segment.classificationRawValue)
            != ActivityClassification::unclassified)
        return;
    const Kind kind = kindOf(segment);
    QString id = idOf(kind, segment, m_programs);
    auto it = m_groups.find(id);
    if (it == m_groups.end()) {
        UnclassifiedActivityGroup group = candidate(kind, id, segment, m_programs);
        it = m_groups.insert(id, Filed {std::move(group), position});
    } else if (position < it->labelledBy) {
        // An earlier segment of the group: its labels, the counts so far.
        auto& group = it->group;
        UnclassifiedActivityGroup labels = candidate(kind, std::move(id), segment, m_programs);
        labels.segmentCount = group.segmentCount;
        labels.totalDuration = group.totalDuration;
        labels.sessionCount = group.sessionCount;
        labels.sessionIDs = std::move(group.sessionIDs);
        group = std::move(labels);
        it->labelledBy = position;
    }
    auto& group = it->group;
    group.segmentCount += 1;
    const double duration = segment.duration;
    group.totalDuration += (std::isnan(duration) || duration < 0.0) ? 0.0 : duration;
    group.sessionIDs.insert(sessionID);
    group.sessionCount = group.sessionIDs.size();
}

std::vector<UnclassifiedActivityGroup> UnclassifiedActivityGrouping::sortedGroups() const
{
    std::vector<UnclassifiedActivityGroup> groups;
    groups.reserve(std::size_t(m_groups.size()));
    for (const auto& filed : m_groups)
        groups.push_back(filed.group);
    // The composed titles once each, not once per comparison.
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i)
        keys.emplace_back(groups[i].title.normalized(QString::NormalizationForm_C), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& x, const auto& y) {
        const auto& a = groups[x.second];
        const auto& b = groups[y.second];
        if (a.totalDuration != b.totalDuration)
            return a.totalDuration > b.totalDuration;
        if (const int c = codePointCompare(x.first, y.first); c != 0)
            return c < 0;
        return a.id < b.id;
    });
    std::vector<UnclassifiedActivityGroup> sorted;
    sorted.reserve(groups.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(groups[key.second]));
    return sorted;
}

bool UnclassifiedActivityGrouping::matches(const ActivitySegmentFields& segment,
    const UnclassifiedActivityGroup& group, ProgramIdentifiers* programs)
{
    ProgramIdentifiers separate(nullptr);
    ProgramIdentifiers& known = programs ? *programs : separate;
    switch (group.kind) {
    case Kind::application:
        return !isWebsiteActivity(segment) && !isLocalPDFActivity(segment)
            && (segment.bundleIdentifier == group.bundleIdentifier
                || known.same(segment.bundleIdentifier, group.bundleIdentifier))
            && known.shownName(segment.bundleIdentifier, segment.applicationName) == group.title;
    case Kind::website:
        return isWebsiteActivity(segment) && segment.hostname == group.hostname
            && group.browserBundleIdentifier && browserKey(segment) == *group.browserBundleIdentifier;
    case Kind::localPDF:
        return isLocalPDFActivity(segment) && segment.pdfIdentifier == group.pdfIdentifier
            && group.browserBundleIdentifier && browserKey(segment) == *group.browserBundleIdentifier;
    }
    return false;
}

size_t qHash(const UnclassifiedActivityGroup& group, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, group.id);
    seed = combine(seed, toRawValue(group.kind));
    seed = combine(seed, group.title);
    seed = combine(seed, group.subtitle);
    seed = combine(seed, group.bundleIdentifier);
    seed = combine(seed, group.hostname.value_or(QString()));
    seed = combine(seed, group.hostname.has_value());
    seed = combine(seed, group.browserBundleIdentifier.value_or(QString()));
    seed = combine(seed, group.browserBundleIdentifier.has_value());
    seed = combine(seed, group.pdfIdentifier.value_or(QUuid()));
    seed = combine(seed, group.pdfIdentifier.has_value());
    seed = combine(seed, group.segmentCount);
    seed = combine(seed, group.totalDuration);
    seed = combine(seed, group.sessionCount);
    seed = combine(seed, qHashRangeCommutative(group.sessionIDs.cbegin(), group.sessionIDs.cend()));
    return seed;
}
