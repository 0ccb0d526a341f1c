#pragma once

#include "app/platform/linux/applications/DesktopEntry.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <optional>

class QFileSystemWatcher;

namespace platform {

class FinishedWritesWatch;

// The installed desktop entries of the XDG data folders ($XDG_DATA_HOME, then
// $XDG_DATA_DIRS), read once and re-read after the application folders change
// (watched with inotify, not polled). An entry in an earlier folder hides one
// with the same id in a later folder, and a Hidden entry hides the id altogether.
//
// From the first read on, every applications folder and its subfolders are
// watched; where a folder does not exist yet, its nearest existing parent is,
// so that a folder made later (the first program a user installs for
// themselves) is watched from the moment it appears. A desktop file changed
// in the last few seconds is watched too, as its writer may not be done, and
// a file written in place in an applications folder is heard as it closes.
class DesktopEntryIndex final : public QObject
{
    Q_OBJECT
public:
    // Empty `dataDirectories` means the XDG folders of the environment.
    explicit DesktopEntryIndex(const QStringList& dataDirectories = {}, QObject* parent = nullptr);
    ~DesktopEntryIndex() override;

    static QStringList xdgDataDirectories();

    std::optional<DesktopEntry> byId(const QString& id);
    // Exact id first, then the same id in another letter case.
    std::optional<DesktopEntry> byIdIgnoringCase(const QString& id);
    std::optional<DesktopEntry> byStartupWMClass(const QString& wmClass);
    // Matches the base name of an entry's TryExec or Exec program. Where
    // several entries start one program, the first without a StartupWMClass
    // answers; where all of them have one, none does, as the program's name
    // cannot tell which of them a window is.
    std::optional<DesktopEntry> byExecutableName(const QString& baseName);
    // The same in any letter case, the exact case first: a window's class
    // often names its program capitalised ("XCalc" for xcalc).
    std::optional<DesktopEntry> byExecutableNameIgnoringCase(const QString& name);

    const QStringList& dataDirectories() const { return m_dataDirectories; }
    // Incremented each time the index is rebuilt or found out of date: an
    // answer kept from an older generation may be stale.
    int generation() const { return m_generation; }
    void invalidate() { m_dirty = true; }

signals:
    // Entries may have come, gone or changed; the next question reads the
    // folders again. Told once for the changes seen in one pass of the
    // event loop.
    void changed();

private:
    void ensureBuilt();
    void build();
    // Watches what watchedFolders() names now.
    void watchFolders();
    // Each applications folder that exists with its subfolders, else the
    // nearest existing folder above it.
    QStringList watchedFolders() const;
    void folderChanged(const QString& path);

    QStringList m_dataDirectories;
    QFileSystemWatcher* m_watcher = nullptr;
    FinishedWritesWatch* m_writes = nullptr;
    bool m_dirty = true;
    bool m_changeToTell = false;
    int m_generation = 0;
    QHash<QString, DesktopEntry> m_byId;
    QHash<QString, QString> m_idByLowerId;
    QHash<QString, QString> m_idByWMClass;
    QHash<QString, QString> m_idByLowerWMClass;
    QHash<QString, QString> m_idByExecutable;
    QHash<QString, QString> m_idByLowerExecutable;
};

} // namespace platform
