#pragma once

#include <QString>

namespace platform {

// The application that owns the active window.
struct FrontmostApplication
{
    // Display name (the desktop entry's Name); may be empty when nothing names it.
    QString name;
    // The bundle identifier the rules use: the desktop-entry id, or its alias
    // from BundleIdentifierAliases; "com.quellmarch.Quellmarch" for our own windows.
    QString bundleIdentifier;
    // The desktop-entry id it was matched to, empty when none matched.
    QString desktopEntryId;
    // Process id from _NET_WM_PID, 0 when the window does not say.
    qint64 processId = 0;

    friend bool operator==(const FrontmostApplication&, const FrontmostApplication&) = default;
};

} // namespace platform
