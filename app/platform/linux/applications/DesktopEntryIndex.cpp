#include "app/platform/linux/applications/DesktopEntryIndex.h"

#include "app/platform/linux/applications/FinishedWritesWatch.h"
#include "common/files/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocale>
#include <QSet>

namespace platform {

namespace {

QString applicationsFolder(const QString& dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("applications"));
}

// A folder's watch tells of a file when it is made, not when its writer is
// done with it: an installer that writes an entry in place leaves it empty or
// half written for a moment, and a read then would keep what it found. A file
// changed this recently is watched itself until its writing is over.
constexpr qint64 beingWrittenForSeconds = 10;

// Programs that only wrap the real one say nothing about which application it is.
bool isWrapper(const QString& baseName)
{
    static const QSet<QString> wrappers {QStringLiteral("env"), QStringLiteral("sh"), QStringLiteral("bash"),
        QStringLiteral("flatpak"), QStringLiteral("snap"), QStringLiteral("python3"),
        QStringLiteral("python"), QStringLiteral("java"), QStringLiteral("wine"),
        QStringLiteral("gtk-launch")};
    return wrappers.contains(baseName);
}

} // namespace

DesktopEntryIndex::DesktopEntryIndex(const QStringList& dataDirectories, QObject* parent)
    : QObject(parent)
    , m_dataDirectories(dataDirectories.isEmpty() ? xdgDataDirectories() : dataDirectories)
{ }

DesktopEntryIndex::~DesktopEntryIndex() = default;

QStringList DesktopEntryIndex::xdgDataDirectories()
{
    QStringList dirs;
    dirs << paths::dataHome();
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : system.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir) && !dirs.contains(dir))
            dirs << dir;
    return dirs;
}

void DesktopEntryIndex::ensureBuilt()
{
    if (m_dirty)
        build();
}

void DesktopEntryIndex::build()
{
    m_dirty = false;
    ++m_generation;
    m_byId.clear();
    m_idByLowerId.clear();
    m_idByWMClass.clear();
    m_idByLowerWMClass.clear();
    m_idByExecutable.clear();
    m_idByLowerExecutable.clear();

    watchFolders();

    const QString locale = QLocale::system().name();
    const QDateTime now = QDateTime::currentDateTime();
    QStringList beingWritten;
    QSet<QString> seen; // ids decided by an earlier folder, hidden ones included
    for (const QString& dataDir : m_dataDirectories) {
        const QString root = applicationsFolder(dataDir);
        if (!QFileInfo(root).isDir())
            continue;
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
            QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString file = it.next();
            // The desktop-file id joins subfolders with "-".
            QString id = QDir(root).relativeFilePath(file);
            id.chop(8);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            seen.insert(id);
            // Watched before it is read, so that nothing written after the
            // read goes unheard.
            if (const QDateTime modified = it.fileInfo().lastModified();
                modified.isValid() && modified.secsTo(now) < beingWrittenForSeconds) {
                beingWritten << file;
                if (!m_watcher->files().contains(file))
                    m_watcher->addPath(file);
            }
            auto entry = DesktopEntry::parse(file, locale);
            if (!entry || entry->hidden
                || (!entry->type.isEmpty() && entry->type != QLatin1String("Application")))
                continue;
            entry->id = id;
            entry->dataDirectory = dataDir;
            m_byId.insert(id, *entry);
        }
    }
    QStringList done;
    for (const QString& file : m_watcher->files())
        if (!beingWritten.contains(file))
            done << file;
    if (!done.isEmpty())
        m_watcher->removePaths(done);

    // Secondary keys: the first entry in id order wins, so the choice is stable.
    QStringList ids = m_byId.keys();
    ids.sort();
    // Which entries start each program. Entries that a StartupWMClass names
    // often start one program each with other arguments (a browser's web
    // apps, Wine's programs): the program's name alone says which of them a
    // window belongs to only where one entry claims it, or one plain entry
    // stands among them.
    QHash<QString, QStringList> byExecutable;
    QHash<QString, QStringList> byLowerExecutable;
    for (const QString& id : ids) {
        const DesktopEntry& entry = m_byId[id];
        m_idByLowerId.insert(id.toLower(), id);
        if (!entry.startupWMClass.isEmpty()) {
            if (!m_idByWMClass.contains(entry.startupWMClass))
                m_idByWMClass.insert(entry.startupWMClass, id);
            const QString lower = entry.startupWMClass.toLower();
            if (!m_idByLowerWMClass.contains(lower))
                m_idByLowerWMClass.insert(lower, id);
        }
        for (const QString& program : {entry.tryExec, entry.execProgram()}) {
            const QString base = QFileInfo(program).fileName();
            if (base.isEmpty() || isWrapper(base))
                continue;
            if (QStringList& claim = byExecutable[base]; !claim.contains(id))
                claim << id;
            if (QStringList& claim = byLowerExecutable[base.toLower()]; !claim.contains(id))
                claim << id;
        }
    }
    const auto choose = [this](const QStringList& claim) -> QString {
        for (const QString& id : claim)
            if (m_byId[id].startupWMClass.isEmpty())
                return id;
        return claim.size() == 1 ? claim.first() : QString();
    };
    for (auto it = byExecutable.cbegin(); it != byExecutable.cend(); ++it)
        if (const QString id = choose(*it); !id.isEmpty())
            m_idByExecutable.insert(it.key(), id);
    for (auto it = byLowerExecutable.cbegin(); it != byLowerExecutable.cend(); ++it)
        if (const QString id = choose(*it); !id.isEmpty())
            m_idByLowerExecutable.insert(it.key(), id);
}

QStringList DesktopEntryIndex::watchedFolders() const
{
    QStringList folders;
    for (const QString& dataDir : m_dataDirectories) {
        const QString root = applicationsFolder(dataDir);
        if (QFileInfo(root).isDir()) {
            folders << root;
            QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable,
                QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
            while (it.hasNext())
                folders << it.next();
            continue;
        }
        // Not there yet: the nearest folder above it that is, until it comes.
        QString above = QFileInfo(root).absolutePath();
        while (!QFileInfo(above).isDir() && !QDir(above).isRoot())
            above = QFileInfo(above).absolutePath();
        folders << above;
    }
    folders.removeDuplicates();
    return folders;
}

void DesktopEntryIndex::watchFolders()
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DesktopEntryIndex::folderChanged);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &DesktopEntryIndex::folderChanged);
        m_writes = new FinishedWritesWatch(this);
        connect(m_writes, &FinishedWritesWatch::written, this,
            [this](const QString& folder, const QString& name) {
                if (name.endsWith(QLatin1String(".desktop")))
                    folderChanged(QDir(folder).filePath(name));
            });
    }
    // Folders made at once (an installer's "mkdir -p") may each be there
    // before the watch on the one above them is: look again after every
    // change of the watch, until a look finds nothing new.
    for (int look = 0; look < 16; ++look) {
        const QStringList wanted = watchedFolders();
        const QStringList watched = m_watcher->directories();
        QStringList gone;
        for (const QString& folder : watched)
            if (!wanted.contains(folder))
                gone << folder;
        QStringList added;
        for (const QString& folder : wanted)
            if (!watched.contains(folder))
                added << folder;
        if (gone.isEmpty() && added.isEmpty())
            break;
        if (!gone.isEmpty())
            m_watcher->removePaths(gone);
        if (!added.isEmpty())
            m_watcher->addPaths(added);
    }
    // Entries edited in place are heard in the applications folders themselves.
    QStringList applicationFolders;
    for (const QString& folder : m_watcher->directories()) {
        for (const QString& dataDir : m_dataDirectories) {
            const QString root = applicationsFolder(dataDir);
            if (folder == root || folder.startsWith(root + QLatin1Char('/'))) {
                applicationFolders << folder;
                break;
            }
        }
    }
    m_writes->setFolders(applicationFolders);
}

void DesktopEntryIndex::folderChanged(const QString& path)
{
    // A folder above one that is missing changes with everything else kept
    // there: only a change of the folders to watch says anything.
    const QStringList before = m_watcher->directories();
    watchFolders();
    const QStringList after = m_watcher->directories();
    bool applications
        = QSet<QString>(before.begin(), before.end()) != QSet<QString>(after.begin(), after.end());
    for (const QString& dataDir : m_dataDirectories) {
        const QString root = applicationsFolder(dataDir);
        applications = applications || path == root || path.startsWith(root + QLatin1Char('/'));
    }
    if (!applications)
        return;
    m_dirty = true;
    // Answers kept from the entries as they were are out of date now.
    ++m_generation;
    if (m_changeToTell)
        return;
    m_changeToTell = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changeToTell = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

std::optional<DesktopEntry> DesktopEntryIndex::byId(const QString& id)
{
    ensureBuilt();
    const QString key = id.endsWith(QLatin1String(".desktop")) ? id.chopped(8) : id;
    auto it = m_byId.constFind(key);
    if (it == m_byId.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<DesktopEntry> DesktopEntryIndex::byIdIgnoringCase(const QString& id)
{
    if (auto exact = byId(id))
        return exact;
    const QString key = (id.endsWith(QLatin1String(".desktop")) ? id.chopped(8) : id).toLower();
    auto it = m_idByLowerId.constFind(key);
    return it == m_idByLowerId.constEnd() ? std::nullopt : byId(*it);
}

std::optional<DesktopEntry> DesktopEntryIndex::byStartupWMClass(const QString& wmClass)
{
    ensureBuilt();
    if (wmClass.isEmpty())
        return std::nullopt;
    QString id = m_idByWMClass.value(wmClass);
    if (id.isEmpty())
        id = m_idByLowerWMClass.value(wmClass.toLower());
    return id.isEmpty() ? std::nullopt : byId(id);
}

std::optional<DesktopEntry> DesktopEntryIndex::byExecutableName(const QString& baseName)
{
    ensureBuilt();
    if (baseName.isEmpty())
        return std::nullopt;
    auto it = m_idByExecutable.constFind(baseName);
    return it == m_idByExecutable.constEnd() ? std::nullopt : byId(*it);
}

std::optional<DesktopEntry> DesktopEntryIndex::byExecutableNameIgnoringCase(const QString& name)
{
    if (auto exact = byExecutableName(name))
        return exact;
    if (name.isEmpty())
        return std::nullopt;
    auto it = m_idByLowerExecutable.constFind(name.toLower());
    return it == m_idByLowerExecutable.constEnd() ? std::nullopt : byId(*it);
}

} // namespace platform
