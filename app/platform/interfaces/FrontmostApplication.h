#pragma once

#include <QString>

namespace platform {

// The application that owns the active window.
struct FrontmostApplication
{
    // Display name (the desktop entry's Name); may be empty when nothing names it.
    QString name;
    // The bundle identifier the rules use, taken from the window itself (its
    // WM_CLASS, Flatpak id or executable, through the alias table of
    // well-known programs) so that it stays the same whether or not a desktop
    // entry names the program; "com.quellmarch.Quellmarch" for our own windows.
    QString bundleIdentifier;
    // The desktop-entry id it was matched to, empty when none matched.
    QString desktopEntryId;
    // Process id from _NET_WM_PID, 0 when the window does not say.
    qint64 processId = 0;
    // The identifier that entry gives (its id, or its alias), where that
    // differs from bundleIdentifier: rules and the built-in table written
    // under it still apply. Empty otherwise.
    QString entryBundleIdentifier;

    friend bool operator==(const FrontmostApplication&, const FrontmostApplication&) = default;
};

} // namespace platform
