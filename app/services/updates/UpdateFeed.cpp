/*
 * Reads a JSON feed into a list of releases and picks the newest one after the running version.
 * parse refuses the whole document with a sentence when its frame is wrong, but merely skips
 * single entries it cannot read. newestAfter parses the version texts again and orders them with
 * isNewer, which compares versions first and builds only on a tie. No state is kept between calls.
 */
#include "app/services/updates/UpdateFeed.h"

#include <nlohmann/json.hpp>

namespace updateFeed {

namespace {

constexpr qsizetype maximumVersionParts = 8;
// Nine digits reach at most 999999999, which fits quint32, so toUInt cannot overflow.
constexpr qsizetype maximumPartDigits = 9;

bool isDigits(QStringView text, qsizetype maximumLength)
{
    if (text.isEmpty() || text.size() > maximumLength)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

std::optional<quint64> buildNumber(const QString& build)
{
    // Eighteen digits fit quint64. An empty build gives nothing rather than 0.
    if (!isDigits(build, 18))
        return std::nullopt;
    return build.toULongLong();
}

// Newer than (version, build): see newestAfter.
bool isNewer(const QList<quint32>& version, const QString& build, const QList<quint32>& thanVersion,
    const QString& thanBuild)
{
    const int order = compareVersions(version, thanVersion);
    if (order != 0)
        return order > 0;
    const auto number = buildNumber(build);
    const auto thanNumber = buildNumber(thanBuild);
    // Reached only for equal versions. Build 120 is newer than 119, but an equal, empty or
    // non-numeric build on either side makes the answer false.
    return number && thanNumber && *number > *thanNumber;
}

} // namespace

std::optional<QList<quint32>> parseVersion(const QString& text)
{
    // split keeps empty parts, so "", "1." and "1..2" each yield an empty part that isDigits
    // refuses.
    const QList<QStringView> parts = QStringView(text).split(QLatin1Char('.'));
    if (parts.size() > maximumVersionParts)
        return std::nullopt;
    QList<quint32> numbers;
    for (const QStringView part : parts) {
        if (!isDigits(part, maximumPartDigits))
            return std::nullopt;
        numbers.append(part.toUInt());
    }
    return numbers;
}

int compareVersions(const QList<quint32>& a, const QList<quint32>& b)
{
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        // Parts compare as numbers, not text: for "1.10" and "1.9" the second step sees 10 against
        // 9, so the first is newer.
        const quint32 left = i < a.size() ? a[i] : 0;
        const quint32 right = i < b.size() ? b[i] : 0;
        if (left != right)
            return left < right ? -1 : 1;
    }
    return 0;
}

std::variant<QList<UpdateItem>, QString> parse(const QByteArray& document)
{
    if (document.size() > maximumBytes)
        return QStringLiteral("The update feed is larger than an update feed can be.");
    // The last argument turns exceptions off; malformed text comes back as a discarded value
    // instead.
    const auto json = nlohmann::json::parse(document.begin(), document.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return QStringLiteral("The update feed is not a valid feed document.");
    const auto version = json.find("formatVersion");
    // The type test must precede get, which throws on text. A value of 1.0 is refused too, since
    // it is not an integer in JSON terms here.
    if (version == json.end() || !version->is_number_integer()
        || version->get<std::int64_t>() != formatVersion)
        return QStringLiteral("The update feed has a format this version of Vantorelle cannot read.");
    const auto releases = json.find("releases");
    if (releases == json.end() || !releases->is_array())
        return QStringLiteral("The update feed lists no releases.");
    if (releases->size() > std::size_t(maximumReleases))
        return QStringLiteral("The update feed lists more releases than an update feed can.");

    QList<UpdateItem> items;
    for (const auto& release : *releases) {
        if (!release.is_object())
            continue;
        const auto releaseVersion = release.find("version");
        if (releaseVersion == release.end() || !releaseVersion->is_string())
            continue;
        UpdateItem item {QString::fromStdString(releaseVersion->get<std::string>()), QString()};
        if (!parseVersion(item.version))
            continue;
        const auto build = release.find("build");
        // A missing build is fine and leaves item.build empty. One that is present must be text of
        // 1 to 18 digits, so the number 120 or an empty string drops the entry.
        if (build != release.end()) {
            if (!build->is_string())
                continue;
            item.build = QString::fromStdString(build->get<std::string>());
            if (!isDigits(item.build, 18))
                continue;
        }
        items.append(item);
    }
    return items;
}

std::optional<UpdateItem> newestAfter(
    const QList<UpdateItem>& releases, const QString& version, const QString& build)
{
    const auto current = parseVersion(version);
    // Without a readable running version nothing can be called newer, so no update is offered.
    if (!current)
        return std::nullopt;
    std::optional<UpdateItem> newest;
    std::optional<QList<quint32>> newestVersion;
    for (const UpdateItem& item : releases) {
        const auto itemVersion = parseVersion(item.version);
        if (!itemVersion || !isNewer(*itemVersion, item.build, *current, build))
            continue;
        // The item has already beaten the running version; now it must beat the best so far. On a
        // tie the entry listed first stays.
        if (!newest || isNewer(*itemVersion, item.build, *newestVersion, newest->build)) {
            newest = item;
            newestVersion = itemVersion;
        }
    }
    return newest;
}

} // namespace updateFeed
