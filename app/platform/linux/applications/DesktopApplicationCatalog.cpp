/*
 * Finds the installed application behind a bundle identifier, describes it, and launches it or
 * opens URLs. Details, icons and launching go through installedEntry(), which accepts only entries
 * whose program can be run; the programEntry() lookups skip that check and are looser about letter
 * case. Versions are cached per executable, and the icon file lookup is cleared when the index
 * generation has moved on. Both caches fill on demand.
 */
#include "app/platform/linux/applications/DesktopApplicationCatalog.h"

#include "app/platform/linux/applications/BundleIdentifierAliases.h"
#include "app/platform/linux/applications/DesktopEntryIndex.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <vector>

namespace platform {

// Returns the absolute path of a runnable file, or an empty string. "firefox" is searched for in
// PATH, "/usr/bin/firefox" is checked as it stands, and "bin/firefox" is refused.
QString resolveExecutable(const QString& program)
{
    if (program.isEmpty())
        return {};
    QString path = program;
    if (!QDir::isAbsolutePath(program)) {
        if (program.contains(QLatin1Char('/')))
            return {}; // relative paths depend on the caller's folder
        path = QStandardPaths::findExecutable(program);
    }
    const QFileInfo info(path);
    // Directories usually carry the execute bit too, so isExecutable() alone would accept them.
    return !path.isEmpty() && info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

namespace {

// "1:120.0.6099.109-1" -> "120.0.6099.109"
QString upstreamVersion(QString version)
{
    // The epoch ends at the first colon and the revision starts at the last dash, so "2.0-rc1-3"
    // keeps its inner dash and gives "2.0-rc1". A dash in first place is left alone, as cutting
    // there would leave nothing.
    const qsizetype colon = version.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        version = version.mid(colon + 1);
    const qsizetype dash = version.lastIndexOf(QLatin1Char('-'));
    if (dash > 0)
        version = version.left(dash);
    return version;
}

std::optional<QString> appStreamVersion(const DesktopEntry& entry)
{
    // The patterns are tried in this order below the data directory the entry came from; a file
    // without a usable version lets the next one have its turn.
    const QStringList candidates {
        QStringLiteral("metainfo/%1.metainfo.xml"),
        QStringLiteral("metainfo/%1.appdata.xml"),
        QStringLiteral("appdata/%1.appdata.xml"),
        QStringLiteral("metainfo/%1.desktop.metainfo.xml"),
        QStringLiteral("appdata/%1.desktop.appdata.xml"),
    };
    for (const QString& pattern : candidates) {
        QFile file(QDir(entry.dataDirectory).filePath(pattern.arg(entry.id)));
        // A missing file has size 0 and fails to open; one above 4 MiB is skipped unread.
        if (file.size() > 4 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        bool inReleases = false;
        // Malformed XML also makes atEnd() true, so a broken file ends the loop and the next
        // candidate is tried.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("releases"))
                inReleases = true;
            else if (xml.isEndElement() && xml.name() == QLatin1String("releases"))
                inReleases = false;
            else if (inReleases && xml.isStartElement() && xml.name() == QLatin1String("release")) {
                // Releases are listed newest first.
                const QString version = xml.attributes().value(QLatin1String("version")).toString().trimmed();
                // A release without a version is passed over, and the next one listed answers.
                if (!version.isEmpty())
                    return version;
            }
        }
    }
    return std::nullopt;
}

// The Debian package that installed `filePath`, from the package file lists.
QString owningPackage(const QString& dpkgDirectory, const QString& filePath)
{
    // The lists are compared as raw bytes, so the path is put into the file system's encoding
    // once, up front.
    const QByteArray needle = QFile::encodeName(QFileInfo(filePath).absoluteFilePath());
    QDirIterator it(
        QDir(dpkgDirectory).filePath(QStringLiteral("info")), {QStringLiteral("*.list")}, QDir::Files);
    while (it.hasNext()) {
        const QString list = it.next();
        QFile file(list);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            if (file.readLine().trimmed() == needle) {
                // completeBaseName() cuts only the last suffix: "python3.11.list" gives
                // "python3.11", where baseName() would give "python3".
                QString package = QFileInfo(list).completeBaseName();
                return package.section(QLatin1Char(':'), 0, 0); // drop ":amd64"
            }
        }
    }
    return {};
}

std::optional<QString> dpkgVersion(const QString& dpkgDirectory, const QString& package)
{
    QFile status(QDir(dpkgDirectory).filePath(QStringLiteral("status")));
    // An empty package name means that no file list claimed the desktop file.
    if (package.isEmpty() || !status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Set anew at each "Package:" line, so a "Version:" line counts only within the wanted
    // package's own block. Both field names are 8 characters long with their colon, hence mid(8).
    bool inPackage = false;
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
        if (line.startsWith("Package:"))
            inPackage = line.mid(8).trimmed() == package.toUtf8();
        else if (inPackage && line.startsWith("Version:"))
            return upstreamVersion(QString::fromUtf8(line.mid(8).trimmed()));
    }
    return std::nullopt;
}

} // namespace

// The index is kept by reference and must outlive the catalog. The icon roots are taken from its
// data directories once, here.
DesktopApplicationCatalog::DesktopApplicationCatalog(DesktopEntryIndex& index, QString dpkgDirectory)
    : m_index(index)
    , m_dpkgDirectory(dpkgDirectory.isEmpty() ? QStringLiteral("/var/lib/dpkg") : std::move(dpkgDirectory))
    , m_iconFiles(IconFileLookup::rootsFor(index.dataDirectories()))
{
    connect(&m_index, &DesktopEntryIndex::changed, this, &ApplicationCatalogProviding::applicationsChanged);
}

// Returns the first matching entry whose program exists. `executable` may be null and is written
// only on success.
std::optional<DesktopEntry> DesktopApplicationCatalog::installedEntry(
    const QString& bundleIdentifier, QString* executable)
{
    const QString trimmed = bundleIdentifier.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // All matches are gathered before any is checked, so a stale entry does not hide a working
    // one: if "com.google.Chrome" has lost its program, "google-chrome" can still answer.
    std::vector<std::optional<DesktopEntry>> found;
    for (const QString& id : bundleAliases::desktopIdCandidates(trimmed))
        found.push_back(m_index.byId(id));
    // A program's identifier comes from its window, which may name it
    // otherwise than its entry does: the entry it would be matched to then.
    found.push_back(m_index.byStartupWMClass(trimmed));
    found.push_back(m_index.byExecutableName(trimmed));
    for (const auto& entry : found) {
        if (!entry)
            continue;
        // TryExec, when given, decides whether the program is present; otherwise the program of
        // the Exec line does.
        const QString program
            = resolveExecutable(entry->tryExec.isEmpty() ? entry->execProgram() : entry->tryExec);
        if (program.isEmpty())
            continue; // a desktop file left behind by an uninstalled program
        // With TryExec set, the path reported is still that of the Exec program. It can be empty
        // although the entry is accepted.
        if (executable)
            *executable = entry->tryExec.isEmpty() ? program : resolveExecutable(entry->execProgram());
        return entry;
    }
    return std::nullopt;
}

std::optional<ApplicationInfo> DesktopApplicationCatalog::application(const QString& bundleIdentifier)
{
    QString executable;
    const auto entry = installedEntry(bundleIdentifier, &executable);
    if (!entry)
        return std::nullopt;
    ApplicationInfo info;
    // The caller's identifier is kept, only trimmed; desktopEntryId tells which entry answered for
    // it.
    info.bundleIdentifier = bundleIdentifier.trimmed();
    info.desktopEntryId = entry->id;
    info.displayName = entry->name;
    // Without a name in the entry, the built-in name table is asked, and the entry's id is the
    // last resort.
    if (info.displayName.isEmpty())
        info.displayName
            = bundleAliases::displayNameForBundleIdentifier(info.bundleIdentifier).value_or(entry->id);
    info.iconName = entry->icon;
    info.executable = executable;
    info.desktopFilePath = entry->filePath;
    info.version = readVersion(*entry, executable);
    return info;
}

std::optional<DesktopEntry> DesktopApplicationCatalog::programEntry(const QString& bundleIdentifier)
{
    const QString trimmed = bundleIdentifier.trimmed();
    // Our own identifier is not looked up: programIdentifier() then returns it unchanged and
    // programName() returns an empty string.
    if (trimmed.isEmpty() || trimmed == QLatin1String(bundleAliases::ownBundleIdentifier))
        return std::nullopt;
    // The lookups run from exact to loose: alias ids, window class, id without regard to case,
    // executable name without regard to case. The first hit wins, even if its program is gone.
    for (const QString& id : bundleAliases::desktopIdCandidates(trimmed)) {
        if (auto entry = m_index.byId(id))
            return entry;
    }
    if (auto entry = m_index.byStartupWMClass(trimmed))
        return entry;
    if (auto entry = m_index.byIdIgnoringCase(trimmed))
        return entry;
    return m_index.byExecutableNameIgnoringCase(trimmed);
}

QString DesktopApplicationCatalog::programIdentifier(const QString& bundleIdentifier)
{
    const auto entry = programEntry(bundleIdentifier);
    // Different ids of one program end up the same: an entry "google-chrome-stable" gives
    // "com.google.Chrome". Without an entry the input comes back as it was, untrimmed.
    return entry ? bundleAliases::bundleIdentifierFor(entry->id) : bundleIdentifier;
}

QString DesktopApplicationCatalog::programName(const QString& bundleIdentifier)
{
    const auto entry = programEntry(bundleIdentifier);
    if (!entry)
        return {};
    if (!entry->name.isEmpty())
        return entry->name;
    return bundleAliases::displayNameForBundleIdentifier(bundleAliases::bundleIdentifierFor(entry->id))
        .value_or(QString());
}

bool DesktopApplicationCatalog::isInstalled(const QString& bundleIdentifier)
{
    return installedEntry(bundleIdentifier, nullptr).has_value();
}

std::optional<QString> DesktopApplicationCatalog::readVersion(
    const DesktopEntry& entry, const QString& executable)
{
    const QFileInfo program(executable);
    const QDateTime modified = program.exists() ? program.lastModified() : QDateTime();
    const auto known = m_versions.constFind(executable);
    // A record holds only for the same modification time and desktop file, so an update that
    // replaces the executable forces a new read. Entries that share an executable replace each
    // other's record.
    if (!executable.isEmpty() && modified.isValid() && known != m_versions.constEnd()
        && known->modified == modified && known->desktopFilePath == entry.filePath)
        return known->version;
    // AppStream data goes first; the fallback may read through the package file lists line by
    // line.
    auto version = appStreamVersion(entry);
    if (!version)
        version = dpkgVersion(m_dpkgDirectory, owningPackage(m_dpkgDirectory, entry.filePath));
    // A missing version is stored as well, so the long search is not repeated for programs that
    // have none.
    if (!executable.isEmpty() && modified.isValid())
        m_versions.insert(executable, KnownVersion {modified, entry.filePath, version});
    return version;
}

namespace {
// Icons (and the icon theme behind them) exist only in a GUI application.
bool isGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

QIcon DesktopApplicationCatalog::icon(const QString& bundleIdentifier)
{
    if (!isGuiApplication())
        return {};
    // Our own identifier may also name another installed copy; the running
    // program's icon is the one that belongs to it.
    if (bundleIdentifier.trimmed() == QLatin1String(bundleAliases::ownBundleIdentifier)) {
        const QIcon own = QGuiApplication::windowIcon();
        // A null window icon falls through to the installed entry's icon.
        if (!own.isNull())
            return own;
    }
    const auto entry = installedEntry(bundleIdentifier, nullptr);
    if (!entry || entry->icon.isEmpty())
        return {};
    const QString file = iconFile(entry->icon);
    return file.isEmpty() ? QIcon() : QIcon(file);
}

QString DesktopApplicationCatalog::iconFile(const QString& iconName)
{
    // The cache is emptied at the first lookup after an index change, not at the change itself.
    if (m_iconGeneration != m_index.generation()) {
        m_iconGeneration = m_index.generation();
        m_iconFiles.clear();
    }
    // Qt knows the desktop's current theme; with none set, hicolor answers.
    return m_iconFiles.find(iconName, QIcon::themeName());
}

QIcon DesktopApplicationCatalog::contentTypeIcon(const QString& mimeType)
{
    if (!isGuiApplication())
        return {};
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType.trimmed());
    if (!type.isValid())
        return {};
    // The type's own icon ("application-pdf"), else the generic one of its
    // family ("x-office-document"), which more themes carry.
    for (const QString& name : {type.iconName(), type.genericIconName()})
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    return {};
}

bool DesktopApplicationCatalog::openApplication(const QString& bundleIdentifier, const QStringList& urls)
{
    const auto entry = installedEntry(bundleIdentifier, nullptr);
    if (!entry)
        return false;
    auto arguments = entry->launchArguments(urls);
    if (!arguments || arguments->isEmpty())
        return false;
    // takeFirst() removes the program from the list, so what remains is exactly the arguments to
    // pass on.
    const QString program = resolveExecutable(arguments->takeFirst());
    if (program.isEmpty())
        return false;
    // A folder that does not exist is replaced by an empty string, which makes the new process
    // start in ours.
    const QString workingDirectory = QFileInfo(entry->path).isDir() ? entry->path : QString();
    // Started directly, never through a shell: no argument is interpreted twice.
    return QProcess::startDetached(program, *arguments, workingDirectory);
}

bool DesktopApplicationCatalog::openUrl(const QUrl& url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    // QDesktopServices needs a QGuiApplication; without one, xdg-open is started instead.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QDesktopServices::openUrl(url);
    const QString opener = resolveExecutable(QStringLiteral("xdg-open"));
    // True here means only that the opener was started, not that it could open the URL.
    return !opener.isEmpty() && QProcess::startDetached(opener, {url.toString(QUrl::FullyEncoded)});
}

} // namespace platform
