/*
 * Reports clock sets and time-zone changes as signals, from two independent sources set up in the
 * constructor. The clock side waits on a timerfd through a socket notifier and arms it again after
 * each notice. The zone side gets file and folder notices and compares the zone's identity with
 * the last one seen, so unrelated changes in the folder stay silent. Both need a running event
 * loop.
 */
#include "app/platform/linux/clock/LinuxSystemClockChangeSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>
#include <sys/timerfd.h>
#include <unistd.h>

namespace platform {

LinuxSystemClockChangeSource::LinuxSystemClockChangeSource(const QString& zoneFile, QObject* parent)
    : SystemClockChangeProviding(parent)
    , m_zoneFile(zoneFile)
{
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0 && arm()) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(
            m_notifier, &QSocketNotifier::activated, this, &LinuxSystemClockChangeSource::readClockNotice);
    } else if (m_fd >= 0) {
        ::close(m_fd);
        // With -1, isWatchingClock() reports false and the destructor doesn't close the descriptor
        // again. The zone side still works.
        m_fd = -1;
    }

    // This baseline is what zonePathChanged() compares the first notice with.
    m_zoneIdentity = zoneIdentity();
    m_watcher = new QFileSystemWatcher(this);
    const QFileInfo info(m_zoneFile);
    if (info.exists() || info.isSymLink())
        m_watcher->addPath(m_zoneFile);
    if (info.dir().exists())
        m_watcher->addPath(info.dir().absolutePath());
    connect(
        m_watcher, &QFileSystemWatcher::fileChanged, this, &LinuxSystemClockChangeSource::zonePathChanged);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
        &LinuxSystemClockChangeSource::zonePathChanged);
}

LinuxSystemClockChangeSource::~LinuxSystemClockChangeSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LinuxSystemClockChangeSource::arm()
{
    // An absolute expiry far in the future: the timer itself never fires,
    // only a set of the clock cancels it.
    itimerspec spec {};
    spec.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    return ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void LinuxSystemClockChangeSource::readClockNotice()
{
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
    // The descriptor is non-blocking, so a wake-up with nothing to read ends here.
    if (n < 0 && errno == EAGAIN)
        return;
    const bool cancelled = n < 0 && errno == ECANCELED;
    // Armed before the signal is emitted, so the timer is already set while the handlers run.
    arm();
    if (cancelled)
        emit systemClockChanged();
}

QByteArray LinuxSystemClockChangeSource::zoneIdentity() const
{
    // The link's target names the zone; a copied file is told by its bytes.
    const QFileInfo info(m_zoneFile);
    if (info.isSymLink())
        return info.symLinkTarget().toUtf8();
    QFile file(m_zoneFile);
    // A missing or unreadable file has an empty identity, so its disappearance counts as a change,
    // and so does its return.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 65536 bytes are read and compared.
    return file.read(1 << 16);
}

void LinuxSystemClockChangeSource::zonePathChanged()
{
    // A replaced file drops out of the watch list: watch the new one.
    if (!m_watcher->files().contains(m_zoneFile) && QFileInfo::exists(m_zoneFile))
        m_watcher->addPath(m_zoneFile);
    const QByteArray identity = zoneIdentity();
    if (identity == m_zoneIdentity)
        return;
    m_zoneIdentity = identity;
    emit timeZoneChanged();
}

} // namespace platform
