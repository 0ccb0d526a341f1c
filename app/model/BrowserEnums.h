#pragma once

#include "app/model/RawValueEnum.h"

#include <span>

// Browser-side kinds that the stored activity records name.

// Where a stretch of activity was observed.
enum class ActivitySourceType { application, browserFallback, website, localPDF, system };

// Where a local PDF's label came from.
enum class BrowserPDFLabelSource { filename, manual };

// The browsers that browser tracking knows, in table order.
enum class SupportedBrowser { googleChrome, microsoftEdge, brave, arc, opera, vivaldi, safari, firefox };

template<> struct RawValueTraits<ActivitySourceType>
{
    using E = ActivitySourceType;
    static constexpr std::array cases {
        E::application, E::browserFallback, E::website, E::localPDF, E::system};
    static constexpr std::array<std::string_view, 5> rawValues {
        "application", "browserFallback", "website", "localPDF", "system"};
};

template<> struct RawValueTraits<BrowserPDFLabelSource>
{
    using E = BrowserPDFLabelSource;
    static constexpr std::array cases {E::filename, E::manual};
    static constexpr std::array<std::string_view, 2> rawValues {"filename", "manual"};
};

template<> struct RawValueTraits<SupportedBrowser>
{
    using E = SupportedBrowser;
    static constexpr std::array cases {
        E::googleChrome, E::microsoftEdge, E::brave, E::arc, E::opera, E::vivaldi, E::safari, E::firefox};
    static constexpr std::array<std::string_view, 8> rawValues {
        "googleChrome", "microsoftEdge", "brave", "arc", "opera", "vivaldi", "safari", "firefox"};
    static constexpr std::array<std::string_view, 8> bundleIdentifiers {"com.google.Chrome",
        "com.microsoft.edgemac", "com.brave.Browser", "company.thebrowser.Browser", "com.operasoftware.Opera",
        "com.vivaldi.Vivaldi", "com.apple.Safari", "org.mozilla.firefox"};
    static constexpr std::array<std::string_view, 8> displayNames {
        "Google Chrome", "Microsoft Edge", "Brave", "Arc", "Opera", "Vivaldi", "Safari", "Firefox"};
};

namespace storedValue {

// A missing or unknown activity source reads as plain application activity.
inline ActivitySourceType activitySource(const std::optional<QString>& raw)
{
    if (!raw)
        return ActivitySourceType::application;
    return fromRawValue<ActivitySourceType>(*raw).value_or(ActivitySourceType::application);
}

} // namespace storedValue

namespace browser {

// The browser's canonical bundle identifier, e.g. "com.google.Chrome".
inline QString bundleIdentifier(SupportedBrowser b)
{
    const auto v = RawValueTraits<SupportedBrowser>::bundleIdentifiers[static_cast<std::size_t>(b)];
    return QString::fromLatin1(v.data(), static_cast<qsizetype>(v.size()));
}

// The name shown to the user, e.g. "Google Chrome".
inline QString displayName(SupportedBrowser b)
{
    const auto v = RawValueTraits<SupportedBrowser>::displayNames[static_cast<std::size_t>(b)];
    return QString::fromLatin1(v.data(), static_cast<qsizetype>(v.size()));
}

// The first browser in table order whose bundle identifier equals the text
// exactly (case-sensitive, no trimming).
inline std::optional<SupportedBrowser> fromBundleIdentifier(QStringView text)
{
    const auto& ids = RawValueTraits<SupportedBrowser>::bundleIdentifiers;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (text == QLatin1StringView(ids[i].data(), static_cast<qsizetype>(ids[i].size())))
            return RawValueTraits<SupportedBrowser>::cases[i];
    }
    return std::nullopt;
}

// The browsers for which extension status and diagnostics are computed.
inline constexpr std::array<SupportedBrowser, 1> trackedBrowsers {SupportedBrowser::googleChrome};

} // namespace browser
