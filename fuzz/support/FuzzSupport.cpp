/*
 * Gives the fuzz targets a private place on disk and the means to read, compare and restore what
 * lies in it. The first use of the sandbox makes a temporary folder and points the home and XDG
 * variables into it, so it has to come before the code under test reads them. A snapshot turns a
 * folder into a sorted map from relative path to entry. A watch keeps such a map current from
 * inotify events and falls back to a fresh snapshot when the events do not suffice, and two maps
 * together drive the restore step. File reads and writes that fail abort through fail() instead of
 * returning an error.
 */
#include "fuzz/support/FuzzSupport.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fuzzsupport {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// A folder that cannot be opened gives the same empty list as an empty one, which lets
// resetFolder() start from a missing folder. The names are gathered before any is used, so callers
// may delete entries while they loop, and recursion holds no directory open.
std::vector<QByteArray> entryNames(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

QByteArray readWhole(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st
    { };
    if (fd < 0 || ::fstat(fd, &st) != 0)
        fail("a file of the snapshot can be read", path);
    // One byte more than the size, to see the end in the same read.
    QByteArray bytes(static_cast<qsizetype>(st.st_size) + 1, Qt::Uninitialized);
    qsizetype held = 0;
    for (;;) {
        // A full buffer has to grow before the next read, because a read of zero bytes returns 0
        // and would pass for the end of the file. A file of 10 bytes starts with 11 and never gets
        // here; one whose reported size is 0 starts with 1 and grows to 2, 4, 8 as needed.
        if (held == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + held, static_cast<size_t>(bytes.size() - held));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("a file of the snapshot can be read", path);
        if (n == 0)
            break;
        held += n;
    }
    ::close(fd);
    bytes.truncate(held);
    return bytes;
}

// The entry at `path`; nothing when there is none.
std::optional<Entry> entryAt(const QByteArray& path)
{
    struct stat st
    { };
    // lstat describes a link itself, so a link to a folder is recorded as a link and collect()
    // never descends through it.
    if (::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    Entry entry;
    // Only the permission, set-id and sticky bits are kept here; the file type goes into `kind`.
    // Sockets, pipes and devices keep the default kind and are not opened, since opening a pipe
    // for reading could block.
    entry.mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode)) {
        entry.kind = Entry::Kind::file;
        entry.bytes = readWhole(path);
    } else if (S_ISDIR(st.st_mode)) {
        entry.kind = Entry::Kind::folder;
    } else if (S_ISLNK(st.st_mode)) {
        entry.kind = Entry::Kind::link;
        char target[4096];
        // readlink does not end the target with a zero byte, so the returned length decides how
        // much is copied.
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        if (n > 0)
            entry.bytes = QByteArray(target, n);
    }
    return entry;
}

void collect(const QByteArray& folder, const QByteArray& prefix, Tree& tree)
{
    for (const QByteArray& name : entryNames(folder)) {
        const QByteArray path = folder + '/' + name;
        // Top-level entries get a bare name such as "a" and deeper ones "a/b", without a leading
        // slash. The lookups in TreeWatch::update() and bringTree() rely on this form.
        const QByteArray key = prefix.isEmpty() ? name : prefix + '/' + name;
        const std::optional<Entry> found = entryAt(path);
        if (!found)
            continue;
        const Entry& entry = *found;
        tree[key] = entry;
        if (entry.kind == Entry::Kind::folder)
            collect(path, key, tree);
    }
}

bool removeTree(const QByteArray& path)
{
    // unlink is tried first because it removes a link and leaves its target alone. A path that is
    // already gone counts as removed.
    if (::unlink(path.constData()) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    // Results of the inner removals can be ignored: whatever is left behind makes the rmdir below
    // fail, and that is what the caller sees.
    for (const QByteArray& name : entryNames(path))
        removeTree(path + '/' + name);
    return ::rmdir(path.constData()) == 0;
}

// Kept apart from the sandbox object: exit handlers run after static
// objects are gone.
char sandboxPath[4096];

// Runs on a normal exit only. abort() skips exit handlers, so after fail() the sandbox stays on
// disk and can be looked at.
void removeSandbox()
{
    removeTree(QByteArray(sandboxPath));
}

} // namespace

void fail(const char* invariant, const QByteArray& detail)
{
    std::fprintf(stderr, "\n==== broken invariant: %s\n", invariant);
    if (!detail.isEmpty())
        std::fprintf(stderr, "==== detail: %s\n", detail.constData());
    std::fflush(stderr);
    std::abort();
}

Sandbox& Sandbox::instance()
{
    // Never destroyed, so it outlives every target's own static objects.
    static Sandbox* sandbox = new Sandbox;
    return *sandbox;
}

Sandbox::Sandbox()
{
    // Has to be read before the lines below point TMPDIR at the sandbox's own home. An empty value
    // is treated like an unset one.
    const char* base = std::getenv("TMPDIR");
    QByteArray pattern = QByteArray(base && *base ? base : "/tmp") + "/quellmarch-fuzz-XXXXXX";
    // mkdtemp replaces the X characters in place, so from here on `pattern` holds the real path.
    if (!::mkdtemp(pattern.data()))
        fail("the sandbox folder can be made", pattern);
    m_path = QFile::decodeName(pattern);
    std::snprintf(sandboxPath, sizeof sandboxPath, "%s", pattern.constData());

    // Everything the programs could reach through the environment points
    // into the sandbox, where holdsOnly() sees it.
    const QByteArray home = pattern + "/home";
    if (::mkdir(home.constData(), 0700) != 0)
        fail("the sandbox home can be made", home);
    ::setenv("HOME", home.constData(), 1);
    ::setenv("XDG_DATA_HOME", home.constData(), 1);
    ::setenv("XDG_CONFIG_HOME", home.constData(), 1);
    ::setenv("XDG_CACHE_HOME", home.constData(), 1);
    ::setenv("XDG_STATE_HOME", home.constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.constData(), 1);
    ::setenv("TMPDIR", home.constData(), 1);
    ::unsetenv("QUELLMARCH_BRIDGE_DIR");
    std::atexit(removeSandbox);
}

bool Sandbox::holdsOnly(const QStringList& allowed) const
{
    // Looks at names on the top level only; what lies inside an allowed folder is not examined.
    for (const QByteArray& name : entryNames(native(m_path))) {
        if (name != "home" && !allowed.contains(QFile::decodeName(name)))
            return false;
    }
    return entryNames(native(path(QStringLiteral("home")))).empty();
}

Tree snapshot(const QString& folder)
{
    Tree tree;
    collect(native(folder), QByteArray(), tree);
    return tree;
}

// Changes made before this point are not reported, so the tree later given to update() should come
// from a snapshot taken once the watch exists. The descriptor is non-blocking because update()
// reads until nothing is left.
TreeWatch::TreeWatch(const QString& root, QList<QByteArray> folders)
    : m_root(root)
    , m_folders(std::move(folders))
    , m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0)
        fail("an inotify instance can be made");
    watchAll();
}

TreeWatch::~TreeWatch()
{
    ::close(m_fd);
}

void TreeWatch::watchAll()
{
    constexpr std::uint32_t mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
        | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
    m_folderOfWatch.clear();
    // The empty name stands for the root itself, so that events in it yield bare names as keys.
    QList<QByteArray> all {QByteArray()};
    all.append(m_folders);
    for (const QByteArray& folder : all) {
        const QByteArray path = folder.isEmpty() ? native(m_root) : native(m_root) + '/' + folder;
        const int watch = ::inotify_add_watch(m_fd, path.constData(), mask);
        if (watch >= 0)
            m_folderOfWatch[watch] = folder;
    }
}

void TreeWatch::update(Tree& tree)
{
    std::vector<QByteArray> changed;
    bool rescan = false;
    alignas(inotify_event) char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Advanced before any `continue` below, so a skipped event cannot be read twice. `len`
            // counts the padding after the name as well.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // These events mean that reports were lost or that a watch no longer fits its path.
            // The loop still drains the queue, but the paths gathered are then not used.
            if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                rescan = true;
                continue;
            }
            const auto folder = m_folderOfWatch.find(event->wd);
            if (folder == m_folderOfWatch.end() || event->len == 0)
                continue; // the folder itself; its entry in the parent says the same
            const QByteArray name(event->name);
            changed.push_back(folder->second.isEmpty() ? name : folder->second + '/' + name);
        }
    }
    // A folder nobody watches has appeared: only a full look sees inside it.
    const auto unwatchedFolder = [&](const QByteArray& path, const Entry& entry) {
        return entry.kind == Entry::Kind::folder && !m_folders.contains(path);
    };
    if (!rescan) {
        // One write can report the same path several times. Only the state on disk now matters,
        // not the order of events, so each path is looked at once.
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        for (const QByteArray& path : changed) {
            // Whatever was there goes, with everything below it unless it is
            // a watched folder (whose entries report for themselves).
            tree.erase(path);
            if (!m_folders.contains(path)) {
                // The slash keeps neighbours apart: when "a" goes, "a/b" goes with it but "ab"
                // stays. Sorted keys with a common prefix lie side by side, so the loop can stop
                // at the first one that differs.
                const QByteArray below = path + '/';
                for (auto it = tree.lower_bound(below); it != tree.end() && it->first.startsWith(below);)
                    it = tree.erase(it);
            }
            const std::optional<Entry> entry = entryAt(native(m_root) + '/' + path);
            if (!entry)
                continue;
            if (unwatchedFolder(path, *entry)) {
                rescan = true;
                break;
            }
            tree[path] = *entry;
        }
    }
    if (rescan) {
        // The order matters: watches first, then the drain, then the snapshot. A change made while
        // the snapshot is being read still leaves an event for the next call, while the drained
        // events are older than the snapshot and already covered by it.
        watchAll();
        while (::read(m_fd, buffer, sizeof buffer) > 0) { }
        // Whatever happens from here on is reported again.
        tree = snapshot(m_root);
    }
}

QByteArray describeDifference(const Tree& before, const Tree& after)
{
    QByteArray text;
    // Kind, mode and bytes are all compared, so a change of permissions alone counts. Equal trees
    // give an empty text.
    for (const auto& [path, entry] : before) {
        const auto it = after.find(path);
        if (it == after.end())
            text += "removed " + path + "; ";
        else if (!(it->second == entry))
            text += "changed " + path + "; ";
    }
    for (const auto& [path, entry] : after) {
        if (!before.count(path))
            text += "added " + path + "; ";
    }
    return text;
}

void resetFolder(const QString& folder)
{
    const QByteArray path = native(folder);
    for (const QByteArray& name : entryNames(path)) {
        if (!removeTree(path + '/' + name))
            fail("a sandbox folder can be emptied", path + '/' + name);
    }
    // An existing folder is the usual case and is kept, so an inotify watch on it stays valid. The
    // chmod that follows sets the exact mode for a folder that was there before or was narrowed by
    // the umask.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        fail("a sandbox folder can be made", path);
    ::chmod(path.constData(), 0700);
}

void removePath(const QString& path)
{
    if (!removeTree(native(path)))
        fail("a sandbox entry can be removed", native(path));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray p = native(path);
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The mode given to open applies only to a new file and is cut by the umask; fchmod sets it in
    // both cases.
    if (fd < 0 || ::fchmod(fd, 0600) != 0)
        fail("a sandbox file can be written", p);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("a sandbox file can be written", p);
        done += n;
    }
    ::close(fd);
}

void bringTree(const QString& root, const Tree& current, const Tree& wanted,
    const std::function<bool(const QString&)>& makeFolder)
{
    // Removals come first so that a folder can take the place of a file, or the reverse. Removing
    // "a" takes "a/b" along, and the later turn of "a/b" finds nothing and succeeds. `current` has
    // to match the disk, since entries equal in both maps are not touched.
    for (const auto& [path, entry] : current) {
        const auto it = wanted.find(path);
        if (it == wanted.end() || it->second.kind != entry.kind)
            removePath(root + QLatin1Char('/') + QString::fromLatin1(path));
    }
    // A folder's key sorts before the keys below it, so "a" is made before "a/b" is written.
    for (const auto& [path, entry] : wanted) {
        const auto it = current.find(path);
        if (it != current.end() && it->second == entry)
            continue;
        const QString full = root + QLatin1Char('/') + QString::fromLatin1(path);
        if (entry.kind == Entry::Kind::folder)
            require(makeFolder(full), "the bridge folders can be made");
        else
            writeFile(full, entry.bytes);
    }
}

} // namespace fuzzsupport
