/*
 * Translates between browsers and their bundle identifiers or display names through tables in
 * RawTextTraits. The tables are positional: entry i of each must describe the browser whose
 * enumerator has the value i.
 */
#include "shared/browser-bridge/SupportedBrowser.h"

namespace bridge {

namespace {

QString fromView(std::string_view v)
{
    return QString::fromLatin1(v.data(), static_cast<qsizetype>(v.size()));
}

} // namespace

QString bundleIdentifier(SupportedBrowser browser)
{
    return fromView(RawTextTraits<SupportedBrowser>::bundleIdentifiers[static_cast<std::size_t>(browser)]);
}

QString displayName(SupportedBrowser browser)
{
    return fromView(RawTextTraits<SupportedBrowser>::displayNames[static_cast<std::size_t>(browser)]);
}

std::optional<SupportedBrowser> supportedBrowserForBundleIdentifier(QStringView bundleIdentifier)
{
    const auto& ids = RawTextTraits<SupportedBrowser>::bundleIdentifiers;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The whole text must match, case included; a prefix or another capitalisation finds
        // nothing.
        if (bundleIdentifier == QLatin1StringView(ids[i].data(), static_cast<qsizetype>(ids[i].size())))
            return RawTextTraits<SupportedBrowser>::cases[i];
    }
    return std::nullopt;
}

} // namespace bridge
