#pragma once

#include "common/RawText.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace bridge {

// Header-only (QtCore), so that code which may not link the bridge can still
// name these values.

// The browsers that browser tracking knows, in table order. The case name is
// the browser's identity: it names its readiness file and keys per-browser
// tables.
enum class SupportedBrowser { googleChrome, microsoftEdge, brave, arc, opera, vivaldi, safari, firefox };

} // namespace bridge

template<> struct RawValueTraits<bridge::SupportedBrowser>
{
    using E = bridge::SupportedBrowser;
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

static_assert(RawValueTraits<bridge::SupportedBrowser>::bundleIdentifiers.size()
    == RawValueTraits<bridge::SupportedBrowser>::cases.size());
static_assert(RawValueTraits<bridge::SupportedBrowser>::displayNames.size()
    == RawValueTraits<bridge::SupportedBrowser>::cases.size());

namespace bridge {

// "com.google.Chrome" and so on.
inline QString bundleIdentifier(SupportedBrowser browser)
{
    return rawtext::latin1Text(rawtext::textAt(
        RawValueTraits<SupportedBrowser>::bundleIdentifiers, static_cast<std::size_t>(browser)));
}

// "Google Chrome" and so on.
inline QString displayName(SupportedBrowser browser)
{
    return rawtext::latin1Text(
        rawtext::textAt(RawValueTraits<SupportedBrowser>::displayNames, static_cast<std::size_t>(browser)));
}

// The first browser in table order whose bundle identifier equals the text
// exactly: case-sensitive, no trimming.
inline std::optional<SupportedBrowser> supportedBrowserForBundleIdentifier(QStringView bundleIdentifier)
{
    return rawtext::caseForText(RawValueTraits<SupportedBrowser>::cases,
        RawValueTraits<SupportedBrowser>::bundleIdentifiers, bundleIdentifier);
}

// The browsers for which extension status and diagnostics are computed.
inline constexpr std::array<SupportedBrowser, 1> trackedBrowsers {SupportedBrowser::googleChrome};

} // namespace bridge
