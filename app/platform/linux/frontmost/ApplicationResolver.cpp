#include "app/platform/linux/frontmost/ApplicationResolver.h"

#include "app/platform/linux/applications/BundleIdentifierAliases.h"
#include "app/platform/linux/applications/DesktopEntryIndex.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace platform {

namespace {

QString procPath(qint64 pid, const char* leaf)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(leaf));
}

QString executableName(qint64 pid)
{
    if (pid <= 0)
        return {};
    const QString target = QFileInfo(procPath(pid, "exe")).symLinkTarget();
    if (!target.isEmpty())
        return QFileInfo(target).fileName();
    // Another user's process (or a kernel that hides exe): argv[0] instead.
    QFile cmdline(procPath(pid, "cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray argv0 = cmdline.read(4096).split('\0').value(0);
        return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
    }
    return {};
}

// A Flatpak sandbox names its application in /.flatpak-info.
QString flatpakApplicationId(qint64 pid)
{
    if (pid <= 0)
        return {};
    QFile info(procPath(pid, "root/.flatpak-info"));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    bool inApplication = false;
    for (const QByteArray& raw : info.read(64 * 1024).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inApplication = line == "[Application]";
        else if (inApplication && line.startsWith("name="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

// The identifier a window gives its program by itself, the same whether or
// not a desktop entry for it exists: the Flatpak id, else a name of the alias
// table, else the WM_CLASS (its class where the program names itself there,
// as LibreOffice's modules and programs that use their application id do,
// else its instance), else the executable.
QString windowBundleIdentifier(const WindowFacts& facts, const QString& flatpak, const QString& exe)
{
    if (!flatpak.isEmpty())
        return bundleAliases::bundleIdentifierFor(flatpak);
    for (const QString& candidate : {facts.wmClassInstance, facts.wmClassClass, exe}) {
        if (candidate.isEmpty())
            continue;
        if (auto alias = bundleAliases::bundleIdentifierForDesktopId(candidate))
            return *alias;
    }
    if (!facts.wmClassClass.isEmpty()
        && (facts.wmClassInstance.isEmpty()
            || facts.wmClassClass.compare(facts.wmClassInstance, Qt::CaseInsensitive) != 0))
        return facts.wmClassClass;
    if (!facts.wmClassInstance.isEmpty())
        return facts.wmClassInstance;
    return exe;
}

} // namespace

ApplicationResolver::ApplicationResolver(DesktopEntryIndex& index)
    : ApplicationResolver(index, OwnApplicationIdentity())
{ }

ApplicationResolver::ApplicationResolver(DesktopEntryIndex& index, OwnApplicationIdentity own)
    : m_index(index)
    , m_own(std::move(own))
{
    if (m_own.processId == 0)
        m_own.processId = qint64(::getpid());
}

FrontmostApplication ApplicationResolver::resolve(const WindowFacts& facts)
{
    if (m_cacheGeneration != m_index.generation() || m_cache.size() > 512) {
        m_cache.clear();
        m_cacheGeneration = m_index.generation();
    }
    const QString key = QStringLiteral("%1\x1f%2\x1f%3")
                            .arg(facts.processId)
                            .arg(facts.wmClassInstance, facts.wmClassClass);
    auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        return *it;
    FrontmostApplication result = resolveUncached(facts);
    // Resolving may have built the index for the first time.
    if (m_cacheGeneration != m_index.generation()) {
        m_cache.clear();
        m_cacheGeneration = m_index.generation();
    }
    m_cache.insert(key, result);
    return result;
}

FrontmostApplication ApplicationResolver::resolveUncached(const WindowFacts& facts)
{
    FrontmostApplication app;
    app.processId = facts.processId;
    if (facts.processId != 0 && facts.processId == m_own.processId) {
        app.name = m_own.name;
        app.bundleIdentifier = m_own.bundleIdentifier;
        return app;
    }

    const QString flatpak = flatpakApplicationId(facts.processId);
    const QString exe = executableName(facts.processId);
    app.bundleIdentifier = windowBundleIdentifier(facts, flatpak, exe);

    // The desktop entry names the program and gives it its icon. As desktop
    // shells do, the window's instance is matched to an entry's
    // StartupWMClass before its class: programs that share a class (web apps
    // on their browser's class, Wine programs on "Wine", terminals started
    // with -name) tell themselves apart only by their instance.
    std::optional<DesktopEntry> entry;
    if (!flatpak.isEmpty())
        entry = m_index.byId(flatpak);
    std::optional<DesktopEntry> instanceEntry;
    // The entries that the window's class names, and that its program is.
    std::optional<DesktopEntry> classEntry;
    std::optional<DesktopEntry> programEntry;
    if (!entry) {
        instanceEntry = m_index.byStartupWMClass(facts.wmClassInstance);
        classEntry = m_index.byStartupWMClass(facts.wmClassClass);
        if (!classEntry && !facts.wmClassClass.isEmpty())
            classEntry = m_index.byIdIgnoringCase(facts.wmClassClass);
        if (!exe.isEmpty())
            programEntry = m_index.byExecutableName(exe);
        // An entry that names its program only on its Exec line, for a
        // window that does not tell its process (xcalc's): the window's class
        // is the program's name, as it is matched to StartupWMClass.
        if (!programEntry)
            programEntry = m_index.byExecutableNameIgnoringCase(facts.wmClassClass);
    }
    const std::optional<DesktopEntry>& byClass = classEntry ? classEntry : programEntry;
    if (instanceEntry && (!byClass || byClass->id != instanceEntry->id)
        && app.bundleIdentifier.compare(facts.wmClassInstance, Qt::CaseInsensitive) != 0
        && !bundleAliases::bundleIdentifierForDesktopId(facts.wmClassInstance)) {
        // A program of its own on a class that others share: it is kept
        // under its instance, which the entry's StartupWMClass joins to the
        // entry, and never under the shared class, so that no stretch, name
        // or rule of one is taken for another's.
        app.bundleIdentifier = facts.wmClassInstance;
    }
    if (!entry)
        entry = instanceEntry;
    if (!entry)
        entry = classEntry;
    if (!entry && !facts.wmClassInstance.isEmpty())
        entry = m_index.byIdIgnoringCase(facts.wmClassInstance);
    if (!entry)
        entry = programEntry;
    if (!entry)
        entry = m_index.byExecutableNameIgnoringCase(facts.wmClassInstance);

    if (entry) {
        app.desktopEntryId = entry->id;
        if (const QString byEntry = bundleAliases::bundleIdentifierFor(entry->id);
            byEntry != app.bundleIdentifier)
            app.entryBundleIdentifier = byEntry;
        app.name = entry->name;
    }
    if (app.name.isEmpty())
        app.name = bundleAliases::displayNameForBundleIdentifier(app.bundleIdentifier)
                       .value_or(!facts.wmClassClass.isEmpty() ? facts.wmClassClass : exe);
    return app;
}

} // namespace platform
