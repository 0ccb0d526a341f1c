/*
 * Turns inotify's reports of files closed after writing into the written() signal. setFolders()
 * keeps m_folderByWatch in step with the kernel's watches, and readEvents(), run by the socket
 * notifier from the event loop, uses that map to get from a watch number back to its folder. If
 * inotify cannot be opened, setFolders() does nothing and no signal comes.
 */
#include "app/platform/linux/applications/FinishedWritesWatch.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

FinishedWritesWatch::FinishedWritesWatch(QObject* parent)
    : QObject(parent)
    , m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0)
        return; // no watch: entries edited in place are read at the next other change
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FinishedWritesWatch::readEvents);
}

FinishedWritesWatch::~FinishedWritesWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FinishedWritesWatch::setFolders(const QStringList& folders)
{
    if (m_fd < 0)
        return;
    // Folders watched already keep their watch. With A and B watched and B and C wanted, A is
    // removed, B is struck from the set and only C is added below.
    QSet<QString> wanted(folders.begin(), folders.end());
    for (auto it = m_folderByWatch.begin(); it != m_folderByWatch.end();) {
        // Watched already: nothing to add for it.
        if (wanted.remove(*it)) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(m_fd, it.key());
        it = m_folderByWatch.erase(it);
    }
    for (const QString& folder : std::as_const(wanted)) {
        // A folder that cannot be watched is not recorded, so the next setFolders() naming it
        // tries again.
        const int watch
            = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CLOSE_WRITE | IN_ONLYDIR);
        if (watch >= 0)
            m_folderByWatch.insert(watch, folder);
    }
}

void FinishedWritesWatch::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        // The descriptor does not block, so the loop drains what is queued and ends when read()
        // fails with nothing left.
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno == EINTR)
                continue;
            return;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Events vary in length with their name, so the offset moves on before any "continue"
            // below.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            // The kernel sends this once a watch is gone, also when its folder was deleted.
            // Forgetting it lets a folder made again be watched anew.
            if (event->mask & IN_IGNORED) {
                m_folderByWatch.remove(event->wd);
                continue;
            }
            const auto folder = m_folderByWatch.constFind(event->wd);
            if (folder == m_folderByWatch.constEnd() || event->len == 0)
                continue;
            // The index's handler calls setFolders() from within this emit and may change the map,
            // so the iterator is looked up afresh for each event.
            emit written(*folder, QFile::decodeName(event->name));
        }
    }
}

} // namespace platform
