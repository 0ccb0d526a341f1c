/*
 * Turns an icon name into a file path by walking icon themes, their folders and the image types,
 * and remembers the answers. A lookup starts in find(), which settles absolute paths and
 * remembered names itself and hands the rest to search(). That asks themeChain() for the order of
 * themes and foldersOf() for each theme's folders, sorted by how well their size suits the
 * preferred one. Both keep what they read from disk per theme, so later names cost only file
 * checks. Ranks depend on the preferred size, which is fixed at construction, so the kept lists
 * stay valid for it.
 */
#include "app/platform/linux/applications/IconFileLookup.h"

#include "common/files/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <optional>

namespace platform {

namespace {

const QString hicolor = QStringLiteral("hicolor");
// The order matters: within one folder a PNG is taken before an SVG or XPM of the same name.
const QLatin1StringView extensions[]
    = {QLatin1StringView(".png"), QLatin1StringView(".svg"), QLatin1StringView(".xpm")};

// Lower ranks are tried first: the preferred size, then drawings that scale,
// then larger images (shrinking looks better than enlarging), then smaller
// ones, and last the single-colour symbolic drawings.
constexpr int scalableRank = 1;
constexpr int smallerRank = 1'000'000;
constexpr int symbolicRank = 3'000'000;

// With 64 preferred, 64 gives 0, 128 gives 66 and 48 gives 1000016. Larger sizes start at 3, so
// they never tie with scalableRank, and the nearest size wins on either side.
int rankOfSize(int size, int preferred)
{
    if (size == preferred)
        return 0;
    return size > preferred ? 2 + (size - preferred) : smallerRank + (preferred - size);
}

// The rank of a folder named like a size: "48x48", "48", "48x48@2", "scalable".
std::optional<int> rankOfFolderName(const QString& name, int preferred)
{
    if (name == QLatin1String("scalable"))
        return scalableRank;
    if (name == QLatin1String("symbolic"))
        return symbolicRank;
    // Only the number before the "x" and the scale digit are captured. "48x48@2" counts as 96
    // pixels, which for a preferred 64 is rank 34. Names that don't fit the pattern, such as
    // "apps", give no rank, which tells the caller to look one level deeper.
    static const QRegularExpression sized(QStringLiteral("^(\\d{1,4})(?:x\\d{1,4})?(?:@(\\d)x?)?$"));
    const auto match = sized.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const int scale = match.capturedView(2).isEmpty() ? 1 : match.capturedView(2).toInt();
    return rankOfSize(match.capturedView(1).toInt() * std::max(1, scale), preferred);
}

QStringList subfolders(const QString& path)
{
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The [Icon Theme] keys and the sections of the folders of an index.theme.
struct ThemeIndex
{
    QStringList inherits;
    QHash<QString, int> rankByFolder;
};

// Parses the whole file into sections first, because the folder list in [Icon Theme] refers to
// sections that come later. A file that can't be opened gives an empty index, and the caller then
// relies on the folders found on disk.
ThemeIndex readThemeIndex(const QString& path, int preferred)
{
    ThemeIndex index;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return index;
    QString section;
    QHash<QString, QHash<QString, QString>> sections;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line with no "=" or with nothing before it is dropped. A key repeated in a section
        // keeps its last value.
        if (equals > 0)
            sections[section].insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    const auto theme = sections.value(QStringLiteral("Icon Theme"));
    // Splits a comma list and drops blank items, so "48x48/apps, ,scalable/apps," gives two
    // folders.
    const auto list = [](const QString& value) {
        QStringList items;
        for (const QString& item : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!item.trimmed().isEmpty())
                items << item.trimmed();
        return items;
    };
    index.inherits = list(theme.value(QStringLiteral("Inherits")));
    const QStringList folders = list(theme.value(QStringLiteral("Directories")))
        + list(theme.value(QStringLiteral("ScaledDirectories")));
    for (const QString& folder : folders) {
        const auto keys = sections.value(folder);
        const int size = keys.value(QStringLiteral("Size")).toInt();
        // A scale that is missing, zero or not a number counts as 1. Size 32 with scale 2 is
        // ranked as 64 pixels.
        const int scale = std::max(1, keys.value(QStringLiteral("Scale"), QStringLiteral("1")).toInt());
        // A scalable folder needs no usable Size; a folder of another type without a positive one
        // is left out here and can still be added by the disk scan.
        if (keys.value(QStringLiteral("Type")) == QLatin1String("Scalable"))
            index.rankByFolder.insert(folder, scalableRank);
        else if (size > 0)
            index.rankByFolder.insert(folder, rankOfSize(size * scale, preferred));
    }
    return index;
}

// The folders of one theme folder, by rank: those its index.theme lists and
// those present on disk in either layout (size/context or context/size).
QHash<QString, int> foldersOfThemeDirectory(const QString& themeDirectory, int preferred)
{
    QHash<QString, int> ranks
        = readThemeIndex(themeDirectory + QStringLiteral("/index.theme"), preferred).rankByFolder;
    for (const QString& first : subfolders(themeDirectory)) {
        const QString firstPath = themeDirectory + QLatin1Char('/') + first;
        if (const auto rank = rankOfFolderName(first, preferred)) {
            // insert() replaces a rank from the index, so the folder's name has the last word:
            // "symbolic/apps", listed there as Scalable, moves from rank 1 to symbolicRank. The
            // size folder itself is added too, for icons lying directly in it.
            ranks.insert(first, *rank);
            for (const QString& second : subfolders(firstPath))
                ranks.insert(first + QLatin1Char('/') + second, *rank);
            continue;
        }
        for (const QString& second : subfolders(firstPath))
            if (const auto rank = rankOfFolderName(second, preferred))
                ranks.insert(first + QLatin1Char('/') + second, *rank);
    }
    return ranks;
}

} // namespace

IconFileLookup::Roots IconFileLookup::rootsFor(const QStringList& dataDirectories)
{
    Roots roots;
    const QString home = paths::realHomeDirectory();
    // Without this check an empty home would add "/.icons" at the root of the file system.
    if (!home.isEmpty())
        roots.iconDirectories << home + QStringLiteral("/.icons");
    for (const QString& folder : dataDirectories) {
        roots.iconDirectories << folder + QStringLiteral("/icons");
        roots.pixmapDirectories << folder + QStringLiteral("/pixmaps");
    }
    const QString systemPixmaps = QStringLiteral("/usr/share/pixmaps");
    // A data folder of /usr/share has already added this path, and a second entry would only
    // repeat the same file checks.
    if (!roots.pixmapDirectories.contains(systemPixmaps))
        roots.pixmapDirectories << systemPixmaps;
    return roots;
}

IconFileLookup::IconFileLookup(Roots roots, int preferredSize)
    : m_roots(std::move(roots))
    , m_preferredSize(preferredSize)
{ }

void IconFileLookup::clear()
{
    m_foldersByTheme.clear();
    m_parentsByTheme.clear();
    m_found.clear();
}

// Returns a reference into the hash, so it should be used before another theme is inserted. A
// theme with no folders is kept as an empty list and isn't scanned again.
const QStringList& IconFileLookup::foldersOf(const QString& theme)
{
    const auto known = m_foldersByTheme.constFind(theme);
    if (known != m_foldersByTheme.cend())
        return *known;
    struct Candidate
    {
        QString path;
        int rank;
        int root;
    };
    std::vector<Candidate> candidates;
    for (int root = 0; root < m_roots.iconDirectories.size(); ++root) {
        const QString themeDirectory = m_roots.iconDirectories.at(root) + QLatin1Char('/') + theme;
        if (!QFileInfo(themeDirectory).isDir())
            continue;
        const auto ranks = foldersOfThemeDirectory(themeDirectory, m_preferredSize);
        for (auto it = ranks.cbegin(); it != ranks.cend(); ++it) {
            const QString path = themeDirectory + QLatin1Char('/') + it.key();
            // An index may list folders that don't exist under this root; they are dropped here,
            // once, instead of being probed for every icon.
            if (QFileInfo(path).isDir())
                candidates.push_back({path, it.value(), root});
        }
    }
    // Rank comes before root, so a 64 pixel folder in a later root beats a 48 pixel one in an
    // earlier root. The path settles ties, since a QHash has no dependable order of its own.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.root != b.root)
            return a.root < b.root;
        return a.path < b.path;
    });
    QStringList folders;
    for (const auto& candidate : candidates)
        folders << candidate.path;
    return *m_foldersByTheme.insert(theme, folders);
}

// The first root with an index.theme decides, even if that file inherits nothing; the others are
// not merged in.
const QStringList& IconFileLookup::parentsOf(const QString& theme)
{
    const auto known = m_parentsByTheme.constFind(theme);
    if (known != m_parentsByTheme.cend())
        return *known;
    QStringList parents;
    for (const QString& root : m_roots.iconDirectories) {
        const QString path = root + QLatin1Char('/') + theme + QStringLiteral("/index.theme");
        if (QFileInfo(path).isFile()) {
            parents = readThemeIndex(path, m_preferredSize).inherits;
            break;
        }
    }
    return *m_parentsByTheme.insert(theme, parents);
}

QStringList IconFileLookup::themeChain(const QString& theme)
{
    // The theme, then what it inherits depth first, and hicolor last.
    QStringList chain;
    QStringList pending;
    if (!theme.isEmpty() && theme != hicolor)
        pending << theme;
    while (!pending.isEmpty()) {
        const QString next = pending.takeFirst();
        // Skipping names already in the chain ends loops such as two themes inheriting each other.
        // hicolor is held back so that it comes once, at the end.
        if (next == hicolor || chain.contains(next) || next.contains(QLatin1Char('/')))
            continue;
        chain << next;
        // Parents go in front of what is waiting, which makes the walk depth first: if A inherits
        // B and C, and B inherits D, the chain is A, B, D, C, hicolor.
        pending = parentsOf(next) + pending;
    }
    chain << hicolor;
    return chain;
}

QString IconFileLookup::search(const QString& name, const QString& themeName)
{
    QString stem = name;
    // Only a known image ending is cut off, so the dots of "org.example.Viewer" stay. "viewer.png"
    // becomes "viewer" and may then be answered by an SVG of the theme.
    for (const auto extension : extensions) {
        if (name.endsWith(extension, Qt::CaseInsensitive)) {
            stem.chop(extension.size());
            break;
        }
    }
    // The theme outweighs the size: a small icon in the chosen theme is returned before an exact
    // fit in hicolor.
    for (const QString& theme : themeChain(themeName)) {
        for (const QString& folder : foldersOf(theme)) {
            for (const auto extension : extensions) {
                const QString path = folder + QLatin1Char('/') + stem + extension;
                if (QFileInfo(path).isFile())
                    return path;
            }
        }
    }
    for (const QString& folder : m_roots.pixmapDirectories) {
        // The name as given is tried first here, which also finds "viewer.PNG", whose ending the
        // lower-case list would miss.
        if (stem != name && QFileInfo(folder + QLatin1Char('/') + name).isFile())
            return folder + QLatin1Char('/') + name;
        for (const auto extension : extensions) {
            const QString path = folder + QLatin1Char('/') + stem + extension;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

QString IconFileLookup::find(const QString& name, const QString& themeName)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (QDir::isAbsolutePath(trimmed))
        return QFileInfo(trimmed).isFile() ? trimmed : QString();
    if (trimmed.contains(QLatin1Char('/')))
        return {};
    // Answers are keyed by icon name alone, so they must go when the theme changes. The folder and
    // parent lists are keyed by theme and stay.
    if (themeName != m_lastTheme) {
        m_found.clear();
        m_lastTheme = themeName;
    }
    const auto known = m_found.constFind(trimmed);
    if (known != m_found.cend())
        return *known;
    const QString path = search(trimmed, themeName);
    // A miss is stored as an empty path, so an icon installed later is seen only after clear() or
    // a change of theme.
    m_found.insert(trimmed, path);
    return path;
}

} // namespace platform
