#pragma once

#include <QString>
#include <optional>

namespace platform {

// An installed application found by bundle identifier.
struct ApplicationInfo
{
    QString bundleIdentifier;
    QString desktopEntryId;
    QString displayName;
    // Icon theme name or absolute file path, from the desktop entry.
    QString iconName;
    // Absolute path of the program the entry runs.
    QString executable;
    // The application's version where it can be read (AppStream metadata or
    // the package database), without a Debian epoch or revision.
    std::optional<QString> version;
    QString desktopFilePath;
};

} // namespace platform
