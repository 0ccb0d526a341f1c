#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The fields of a desktop entry's [Desktop Entry] group that the platform
// layer uses. Names are resolved for the current locale when parsed.
struct DesktopEntry
{
    QString id; // desktop-file id without ".desktop", e.g. "org.gnome.Nautilus"
    QString filePath;
    QString dataDirectory; // the XDG data folder it was found under
    QString type;
    QString name;
    QString icon;
    QString exec;
    QString tryExec;
    QString path;
    QString startupWMClass;
    bool hidden = false;
    bool noDisplay = false;
    bool terminal = false;

    // Parses a desktop file; nullopt when it cannot be read or has no
    // [Desktop Entry] group. `locale` is e.g. "de_DE" (empty: unlocalised).
    static std::optional<DesktopEntry> parse(const QString& filePath, const QString& locale = {});

    // The Exec line split into arguments by the desktop-entry quoting rules;
    // nullopt when the quoting is broken.
    static std::optional<QStringList> splitExec(const QString& exec);

    // The program of the Exec line (first argument after an "env VAR=x"
    // prefix), or empty.
    QString execProgram() const;

    // Exec arguments with field codes expanded: %u/%f take the first of
    // `urls`, %U/%F all of them, %i the icon, %c the name, %k the file path;
    // deprecated codes are dropped. nullopt for a broken Exec line.
    std::optional<QStringList> launchArguments(const QStringList& urls) const;
};

} // namespace platform
