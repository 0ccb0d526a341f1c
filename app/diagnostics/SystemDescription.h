#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// How the diagnostics name the system they run on, in the summary, the
// report, the feedback mail and the setup test: one description for all.
struct SystemDescription
{
    // "Linux debian 12 (kernel 6.1.0-18-amd64)".
    QString operatingSystem;
    // "x86-64 (x86_64)", "ARM64 (arm64)" or "Unknown", fixed by the build.
    QString architecture;

    // The running system: os-release ("/etc/os-release", else
    // "/usr/lib/os-release") and uname(2).
    static SystemDescription current();

    // "Linux <ID> <VERSION_ID> (kernel <release>)" from the text of an
    // os-release file. A field that is missing, empty or holds characters
    // os-release does not allow in it (anything but a-z, 0-9, ".", "_", "-")
    // is left out; so is the whole name without a file: "Linux (kernel <release>)".
    // PRETTY_NAME is not used: Debian's holds a "/".
    static QString operatingSystemText(
        const std::optional<QByteArray>& osRelease, const QString& kernelRelease);
    static QString buildArchitecture();
};
