#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace host {

// Starts the app for the extension: through its desktop entry, else the
// "Quellmarch" program beside the host. Never waits for the app, never hands
// it the host's standard streams (they are the browser's pipe), and passes
// nothing from a request on: the command comes from the entry alone and no
// shell is involved.
class ApplicationLauncher
{
public:
    static constexpr char desktopEntryName[] = "com.quellmarch.Quellmarch.desktop";
    static constexpr char fallbackProgramName[] = "Quellmarch";

    // `applicationFolders` are searched in order for the desktop entry.
    ApplicationLauncher(QStringList applicationFolders, QString fallbackProgram);

    // The XDG "applications" folders, and the program beside this executable.
    static ApplicationLauncher systemDefault();

    // The first readable entry in the folders, or nothing.
    std::optional<QString> findDesktopEntry() const;

    // The command line of an entry's "Exec" key in its "[Desktop Entry]"
    // group, split by the desktop-entry quoting rules, with field codes
    // dropped. Nothing when there is no such key or it does not parse.
    static std::optional<QStringList> execArguments(const QByteArray& desktopEntry);
    static std::optional<QStringList> splitExec(const QString& exec);

    // Starts the app detached; false when nothing could be started.
    bool launch() const;

private:
    QStringList m_applicationFolders;
    QString m_fallbackProgram;
};

} // namespace host
