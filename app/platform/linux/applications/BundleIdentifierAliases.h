#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The fixed table that maps well-known Linux desktop-entry ids (distribution
// packages, vendor packages, Flatpak and Snap ids) to the bundle identifiers
// that the built-in classification table and SupportedBrowser use, so that a
// rule or a browser check written for "com.google.Chrome" also matches Chrome
// installed as "google-chrome.desktop".
namespace bundleAliases {

inline constexpr const char* ownBundleIdentifier = "com.quellmarch.Quellmarch";

// Bundle identifier for a desktop-entry id (with or without ".desktop"),
// compared without regard to letter case; nullopt when the id is not in the table.
std::optional<QString> bundleIdentifierForDesktopId(const QString& desktopId);

// The bundle identifier to report for a desktop-entry id: its alias, else the
// id itself (without ".desktop").
QString bundleIdentifierFor(const QString& desktopId);

// Desktop-entry ids to try, in order, when looking an application up by
// bundle identifier: the identifier itself, then every id of the table that
// maps to it.
QStringList desktopIdCandidates(const QString& bundleIdentifier);

// A readable name for a table entry, used when no desktop entry names it.
std::optional<QString> displayNameForBundleIdentifier(const QString& bundleIdentifier);

struct Alias
{
    const char* desktopId;
    const char* bundleIdentifier;
};
// The whole table, for listing and tests.
const Alias* table(int* count);

} // namespace bundleAliases
} // namespace platform
