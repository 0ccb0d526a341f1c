#include "bridge/BridgeFileStamp.h"

#include <QFile>
#include <cerrno>
#include <ctime>
#include <sys/stat.h>

namespace bridge {

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1000000000;

std::int64_t nanoseconds(const timespec& t)
{
    return std::int64_t(t.tv_sec) * nanosecondsPerSecond + t.tv_nsec;
}

} // namespace

FileStamp FileStamp::of(const QString& path)
{
    FileStamp stamp;
    struct stat st
    { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        stamp.error = errno;
        return stamp;
    }
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.mode = st.st_mode;
    stamp.size = st.st_size;
    stamp.modifiedNanoseconds = nanoseconds(st.st_mtim);
    stamp.changedNanoseconds = nanoseconds(st.st_ctim);
    return stamp;
}

bool FileStamp::isSettled() const
{
    if (error != 0)
        return error == ENOENT;
    // The change time comes from the same real-time clock, so a clock set
    // back only makes a stamp look too recent to trust.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return changedNanoseconds <= nanoseconds(now) - nanosecondsPerSecond;
}

} // namespace bridge
