#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>

// What every fuzz target shares: a private folder per process, a whole-tree
// snapshot to tell what an input changed on disk, and one way to report a
// broken invariant. A broken invariant aborts, so libFuzzer saves the input
// as a finding exactly as it does for a crash.
namespace fuzzsupport {

// Prints the invariant (and a detail, when given) and aborts.
[[noreturn]] void fail(const char* invariant, const QByteArray& detail = QByteArray());

inline void require(bool holds, const char* invariant, const QByteArray& detail = QByteArray())
{
    if (!holds)
        fail(invariant, detail);
}

// The same with a detail that is worked out only when the invariant breaks,
// so that checking stays cheap for the millions of inputs where it holds.
template<std::invocable Detail> void require(bool holds, const char* invariant, Detail&& detail)
{
    if (!holds)
        fail(invariant, detail());
}

// A folder under the system's temporary folder, made on first use and removed
// when the process exits normally. HOME, the XDG folders and TMPDIR point into
// "home" inside it, so that a write to any of the user's standard places
// lands where the targets look for it.
class Sandbox
{
public:
    // The one sandbox of this process.
    static Sandbox& instance();

    const QString& path() const { return m_path; }
    QString path(const QString& relative) const { return m_path + QLatin1Char('/') + relative; }

    // True when the sandbox holds nothing but entries named in `allowed` at
    // its top and "home" is empty: nothing went anywhere else.
    bool holdsOnly(const QStringList& allowed) const;

private:
    Sandbox();
    QString m_path;
};

// One entry of a folder tree.
struct Entry
{
    enum class Kind { file, folder, link, other };
    Kind kind = Kind::other;
    unsigned mode = 0;
    QByteArray bytes; // a file's content or a link's target

    friend bool operator==(const Entry&, const Entry&) = default;
};

// Every entry under `folder` (hidden ones included), keyed by its path
// relative to the folder. Empty when the folder is missing.
using Tree = std::map<QByteArray, Entry>;
Tree snapshot(const QString& folder);

// Keeps a snapshot up to date at the cost of the changes alone: inotify
// reports every entry created, removed, renamed, written or given other
// permissions in the watched folders, and only those entries are looked at
// again. Folders that appear later are not watched; when one does, or the
// event queue overflows, the whole tree is read afresh.
class TreeWatch
{
public:
    // Watches `root` and the given folders below it (relative paths).
    TreeWatch(const QString& root, QList<QByteArray> folders);
    ~TreeWatch();
    TreeWatch(const TreeWatch&) = delete;
    TreeWatch& operator=(const TreeWatch&) = delete;

    // Applies to `tree` every change since the last call.
    void update(Tree& tree);

private:
    void watchAll();

    QString m_root;
    QList<QByteArray> m_folders;
    int m_fd = -1;
    std::map<int, QByteArray> m_folderOfWatch;
};

// The paths whose entries differ between two snapshots, for messages.
QByteArray describeDifference(const Tree& before, const Tree& after);

// Removes everything inside `folder` (never following a link) and makes sure
// the folder exists with mode 0700.
void resetFolder(const QString& folder);

// Removes a file, a link or a folder with everything in it; aborts when it
// cannot.
void removePath(const QString& path);

// Creates or replaces a file with mode 0600; aborts when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);

// Brings the tree under `root` from `current` to `wanted`, touching only what
// differs: entries not wanted or of another kind are removed, missing and
// changed ones made (folders through `makeFolder`, files with mode 0600).
void bringTree(const QString& root, const Tree& current, const Tree& wanted,
    const std::function<bool(const QString&)>& makeFolder);

// A copy of the input that owns its bytes.
inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace fuzzsupport
