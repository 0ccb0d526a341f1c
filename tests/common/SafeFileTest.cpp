/*
 * Checks capped reading, complete writing and atomic replacing of files in real temporary folders,
 * with failures provoked through the kernel: wrong kinds of entry, signals, a read-only
 * descriptor, a file size limit. The atomic write tests compare the outcome, the folder listing
 * and the contents, so a failed write must show both its step and that the old entry survived.
 * Some tests change the umask, signal handling or limits, or count open descriptors. Those belong
 * to the whole process, so such tests must not run beside others in the same process.
 */
#include "common/files/SafeFile.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using safefile::ReadStatus;
using safefile::WriteStep;
using namespace qmtest;

// Sets the process-wide umask and puts the old one back at the end of the scope. umask() returns
// the previous mask as it sets the new one, which is where m_previous comes from. Copies are
// forbidden because each would restore the mask once more, at a time of its own.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask)
        : m_previous(::umask(mask))
    { }
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

// GoogleTest builds a new fixture for each test, so m_dir starts out fresh and the listings can be
// compared with exact names. path() only joins strings, so a name such as "occupied/inside"
// reaches into a subfolder.
class SafeFileTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QString folder() const { return m_dir.path(); }

    TemporaryFolder m_dir;
};

} // namespace

TEST_F(SafeFileTest, ReadTellsEachKindOfEntryApart)
{
    ASSERT_TRUE(qmtest::writeAll(path(QStringLiteral("plain")), "abc"));
    ASSERT_TRUE(qmtest::writeAll(path(QStringLiteral("empty")), ""));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("plain")), path(QStringLiteral("link"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), path(QStringLiteral("dangling"))));
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("folder")));
    // Opening a FIFO for reading would wait for a writer: this must return.
    ASSERT_EQ(::mkfifo(encoded(path(QStringLiteral("fifo"))).constData(), 0600), 0);

    // Both the status and the errno value are expected; data stays empty for every status other
    // than ReadStatus::data.
    struct Case
    {
        const char* name;
        ReadStatus status;
        int error;
        QByteArray data;
    };
    const Case cases[] = {
        {"plain", ReadStatus::data, 0, "abc"},
        {"empty", ReadStatus::data, 0, ""},
        {"missing", ReadStatus::missing, ENOENT, ""},
        {"link", ReadStatus::notRegular, ELOOP, ""},
        {"dangling", ReadStatus::notRegular, ELOOP, ""},
        {"folder", ReadStatus::notRegular, EISDIR, ""},
        {"fifo", ReadStatus::notRegular, EINVAL, ""},
        {"plain/below", ReadStatus::unreadable, ENOTDIR, ""},
    };
    // Each case is read twice, by its full path and by its name relative to this descriptor, and
    // both ways must agree.
    const int directoryFd = ::open(encoded(folder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directoryFd, 0);
    // A link gives ELOOP whether or not its target exists, so the target plays no part.
    // "plain/below" counts as unreadable and not as missing, since a file stands where a folder is
    // needed (ENOTDIR).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto byPath = safefile::readRegularFile(path(QLatin1String(c.name)), 1024);
        EXPECT_EQ(byPath.status, c.status);
        EXPECT_EQ(byPath.error, c.error);
        EXPECT_EQ(byPath.data, c.data);
        // Only an entry that is in the way counts as refused; a missing one does not, so callers
        // can treat it as a normal start.
        EXPECT_EQ(byPath.refused(), c.status == ReadStatus::notRegular || c.status == ReadStatus::unreadable);

        const auto byFolder = safefile::readRegularFileAt(directoryFd, c.name, 1024);
        EXPECT_EQ(byFolder.status, c.status);
        EXPECT_EQ(byFolder.error, c.error);
        EXPECT_EQ(byFolder.data, c.data);
    }
    ::close(directoryFd);
}

TEST_F(SafeFileTest, ReadTakesExactlyTheCap)
{
    struct Case
    {
        qint64 cap;
        qsizetype size;
        ReadStatus status;
    };
    const Case cases[] = {
        {0, 0, ReadStatus::data}, {0, 1, ReadStatus::tooLarge}, {4096, 4095, ReadStatus::data},
        {4096, 4096, ReadStatus::data}, {4096, 4097, ReadStatus::tooLarge},
        {1, 1 << 20, ReadStatus::tooLarge}, {-5, 0, ReadStatus::data}, // a negative cap reads as zero
    };
    // The cap itself still fits and one byte more does not: with 4096, a file of 4096 bytes is
    // read and one of 4097 is too large. With a cap of 0 an empty file is still data.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cap " << c.cap << ", size " << c.size);
        QByteArray bytes(c.size, Qt::Uninitialized);
        // The repeating alphabet makes the content depend on the position, so bytes that are
        // shifted or lost show up in the comparison.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        const QString file = path(QStringLiteral("capped"));
        ASSERT_TRUE(qmtest::writeAll(file, bytes));
        const auto read = safefile::readRegularFile(file, c.cap);
        EXPECT_EQ(read.status, c.status);
        if (c.status == ReadStatus::data) {
            EXPECT_EQ(read.data, bytes);
            EXPECT_EQ(read.error, 0);
        } else {
            // A file over the cap yields no bytes at all, not its first part, so a caller cannot
            // mistake a cut-off file for a whole one.
            EXPECT_TRUE(read.data.isEmpty());
            EXPECT_EQ(read.error, EFBIG);
        }
    }
}

namespace {

// Raised in the handler on the writer thread and read by the test thread, hence atomic.
std::atomic<int> interruptions {0};

// The handler has to exist for the signal to interrupt a write: an ignored signal would not, and
// the default action of SIGUSR2 ends the process.
void countInterruption(int)
{
    interruptions.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

// A blocking write into a full pipe is cut short by every signal (no
// SA_RESTART here): each byte must still arrive once and in order.
TEST_F(SafeFileTest, WriteAllSurvivesSignalsAndShortWrites)
{
    struct sigaction action
    { };
    action.sa_handler = countInterruption;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    struct sigaction previous
    { };
    ASSERT_EQ(::sigaction(SIGUSR2, &action, &previous), 0);

    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // Eight MiB is far more than a pipe holds by default, so the writer has to block again and
    // again while the signals arrive.
    QByteArray sent(8 << 20, Qt::Uninitialized);
    // The i * 7 part alone repeats every 256 bytes; i / 251 shifts it, so lost or doubled blocks
    // show. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 after the cast.
    for (qsizetype i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i * 7 + i / 251);

    std::promise<pthread_t> started;
    std::promise<void> release;
    std::future<void> released = release.get_future();
    int writeResult = -1;
    std::thread writer([&] {
        started.set_value(::pthread_self());
        // The write end is closed right after this, which is what ends the reading loop: read
        // returns 0 only when no writer is left.
        writeResult = safefile::writeAll(fds[1], sent);
        ::close(fds[1]);
        released.wait(); // stays alive while it may still be signalled
    });
    // Waits until the thread runs and has handed over its own id, so the first signal has a valid
    // target.
    const pthread_t writerThread = started.get_future().get();

    QByteArray received;
    received.reserve(sent.size());
    char chunk[16384];
    for (;;) {
        ::pthread_kill(writerThread, SIGUSR2);
        // Each round sends one signal and then drains at most 16 KiB, which makes room for the
        // next part of the write. The whole transfer takes at least 512 rounds.
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        ASSERT_GE(n, 0);
        if (n == 0)
            break;
        received.append(chunk, n);
    }
    // The thread may end only now, after the last pthread_kill. The join must come before
    // writeResult is read, as it is a plain int set by that thread.
    release.set_value();
    writer.join();
    ::close(fds[0]);
    ::sigaction(SIGUSR2, &previous, nullptr);

    EXPECT_EQ(writeResult, 0);
    // Without at least one handled signal the test would pass without having tested an
    // interruption.
    EXPECT_GT(interruptions.load(), 0);
    EXPECT_TRUE(received == sent);
}

TEST_F(SafeFileTest, WriteAllReportsTheFailure)
{
    const QString file = path(QStringLiteral("read-only"));
    ASSERT_TRUE(qmtest::writeAll(file, "x"));
    const int fd = ::open(encoded(file).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The descriptor is open for reading only, so the kernel refuses the write, and the errno
    // value comes back as the result.
    EXPECT_EQ(safefile::writeAll(fd, QByteArray("abc")), EBADF);
    EXPECT_EQ(safefile::writeAll(fd, QByteArray()), 0); // nothing to write is no failure
    ::close(fd);
}

TEST_F(SafeFileTest, AtomicWriteGivesTheExactModeAndLeavesOnlyTheFile)
{
    struct Case
    {
        mode_t umask;
        mode_t mode;
    };
    // A umask that takes away the owner's write bit shows the mode is set
    // through the descriptor, not left to open(2).
    const Case cases[] = {{0277, 0600}, {0077, 0640}, {0022, 0600}};
    // Under umask 0277, open(2) with mode 0600 would create the file as 0400; under 0077, a mode
    // of 0640 would become 0600. The last pair loses nothing to its umask and serves as the plain
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask << ", mode " << c.mode);
        TemporaryFolder dir;
        ASSERT_TRUE(dir.isValid());
        safefile::AtomicWriteOptions options;
        options.mode = c.mode;
        safefile::AtomicWriteResult result;
        {
            // The mask covers the write alone: the folder is made before it, and under 0277 a new
            // folder would lack the owner's write bit.
            ScopedUmask mask(c.umask);
            result = safefile::writeAtomically(dir.path(), QStringLiteral("state.json"), "{}\n", options);
        }
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(result.error, 0);
        EXPECT_EQ(entries(dir.path()), QStringList {QStringLiteral("state.json")});
        EXPECT_EQ(modeOf(dir.path() + QStringLiteral("/state.json")), static_cast<int>(c.mode));
        EXPECT_EQ(qmtest::readAll(dir.path() + QStringLiteral("/state.json")), QByteArray("{}\n"));
    }
}

TEST_F(SafeFileTest, AtomicWriteReplacesAFileAndALinkAsEntries)
{
    const QString target = path(QStringLiteral("data.json"));
    ASSERT_TRUE(qmtest::writeAll(target, "old"));
    struct stat before
    { };
    // The inode number is noted before the write. The old file stays in place until the new one
    // takes over its name, so both exist at once and cannot share a number.
    ASSERT_EQ(::lstat(encoded(target).constData(), &before), 0);

    // No flush and no folder sync: the caller gave up durability, not
    // correctness.
    safefile::AtomicWriteOptions quick;
    quick.flush = false;
    quick.syncFolder = false;
    ASSERT_TRUE(safefile::writeAtomically(folder(), QStringLiteral("data.json"), "new", quick).ok());
    struct stat after
    { };
    ASSERT_EQ(::lstat(encoded(target).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino); // a new file, not the old one rewritten
    EXPECT_EQ(safefile::readRegularFile(target, 16).data, QByteArray("new"));

    const QString elsewhere = path(QStringLiteral("elsewhere"));
    ASSERT_TRUE(qmtest::writeAll(elsewhere, "untouched"));
    ASSERT_TRUE(QFile::link(elsewhere, path(QStringLiteral("linked.json"))));
    ASSERT_TRUE(safefile::writeAtomically(folder(), QStringLiteral("linked.json"), "mine").ok());
    EXPECT_EQ(qmtest::readAll(elsewhere), QByteArray("untouched"));
    // readRegularFile refuses links, so a status of data proves that the entry is now a regular
    // file in place of the link.
    const auto replaced = safefile::readRegularFile(path(QStringLiteral("linked.json")), 16);
    EXPECT_EQ(replaced.status, ReadStatus::data);
    EXPECT_EQ(replaced.data, QByteArray("mine"));

    EXPECT_EQ(entries(folder()),
        (QStringList {
            QStringLiteral("data.json"), QStringLiteral("elsewhere"), QStringLiteral("linked.json")}));
}

TEST_F(SafeFileTest, AnExchangingWriteReplacesLikeARename)
{
    safefile::AtomicWriteOptions swapping;
    swapping.flush = false;
    swapping.syncFolder = false;
    swapping.exchangeWithExistingFile = true;
    // With this umask a file created as 0640 would end up as 0600, so the group's read bit shows
    // that the mode was set explicitly.
    ScopedUmask mask(077);
    swapping.mode = 0640;

    const QString target = path(QStringLiteral("state.json"));
    // Missing, then an existing file twice over: a new file each time, with
    // the exact mode, and nothing else left in the folder.
    for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second"), QByteArray("third!")}) {
        SCOPED_TRACE(bytes.toStdString());
        struct stat before
        { };
        // False only in the first round, when there is no old inode to compare with.
        const bool existed = ::lstat(encoded(target).constData(), &before) == 0;
        ASSERT_TRUE(safefile::writeAtomically(folder(), QStringLiteral("state.json"), bytes, swapping).ok());
        struct stat after
        { };
        ASSERT_EQ(::lstat(encoded(target).constData(), &after), 0);
        if (existed) {
            EXPECT_NE(before.st_ino, after.st_ino);
        }
        // The mask 07777 takes in the setuid, setgid and sticky bits too, so none of them may be
        // set.
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(safefile::readRegularFile(target, 16).data, bytes);
        EXPECT_EQ(entries(folder()), QStringList {QStringLiteral("state.json")});
    }

    // A link is replaced as an entry, never followed.
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    ASSERT_TRUE(qmtest::writeAll(elsewhere, "untouched"));
    ASSERT_TRUE(QFile::link(elsewhere, path(QStringLiteral("linked.json"))));
    ASSERT_TRUE(safefile::writeAtomically(folder(), QStringLiteral("linked.json"), "mine", swapping).ok());
    EXPECT_EQ(qmtest::readAll(elsewhere), QByteArray("untouched"));
    EXPECT_EQ(safefile::readRegularFile(path(QStringLiteral("linked.json")), 16).data, QByteArray("mine"));

    // A folder at the final name is refused as by the rename, and kept.
    ASSERT_TRUE(qmtest::writeAll(path(QStringLiteral("occupied/inside")), "kept"));
    // An exchange of names on Linux can also swap a file with a folder. If that happened here, the
    // write would succeed and the folder would lose its name.
    const auto refused = safefile::writeAtomically(folder(), QStringLiteral("occupied"), "new", swapping);
    EXPECT_EQ(refused.step, WriteStep::replace);
    EXPECT_EQ(refused.error, EISDIR);
    EXPECT_EQ(qmtest::readAll(path(QStringLiteral("occupied/inside"))), QByteArray("kept"));
    EXPECT_EQ(entries(folder()),
        (QStringList {QStringLiteral("elsewhere"), QStringLiteral("linked.json"), QStringLiteral("occupied"),
            QStringLiteral("state.json")}));
}

TEST_F(SafeFileTest, AWriteThatLetsGoOfTheOldFileElsewhereReplacesLikeARenameAndKeepsNoDescriptor)
{
    safefile::AtomicWriteOptions releasing;
    releasing.flush = false;
    releasing.syncFolder = false;
    releasing.releaseReplacedFileInBackground = true;
    // Every entry of /proc/self/fd stands for one open descriptor of this process, and the filter
    // counts those that lead to files. The test runner may hold some itself, so only the
    // difference between two counts means anything.
    const auto openDescriptors
        = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size(); };
    // Work left in the pool by an earlier test could close a descriptor between the two counts and
    // upset the comparison.
    QThreadPool::globalInstance()->waitForDone();
    const auto descriptorsBefore = openDescriptors();

    const QString target = path(QStringLiteral("checkpoint.json"));
    // Missing, then a file replaced twice while a reader holds the first.
    ASSERT_TRUE(
        safefile::writeAtomically(folder(), QStringLiteral("checkpoint.json"), "first", releasing).ok());
    // An open descriptor keeps a file's content alive after its name is gone, so the reader must
    // still see "first" after two replacements.
    QFile reader(target);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    for (const QByteArray& bytes : {QByteArray("second"), QByteArray("third!")}) {
        SCOPED_TRACE(bytes.toStdString());
        ASSERT_TRUE(
            safefile::writeAtomically(folder(), QStringLiteral("checkpoint.json"), bytes, releasing).ok());
        EXPECT_EQ(safefile::readRegularFile(target, 16).data, bytes);
        EXPECT_EQ(entries(folder()), QStringList {QStringLiteral("checkpoint.json")});
    }
    EXPECT_EQ(reader.readAll(), QByteArray("first")); // the replaced file, whole
    // The reader's own descriptor has to be gone before the final count.
    reader.close();

    // A FIFO is replaced as an entry, without blocking on it; a link too,
    // never followed; a folder is refused as by the rename, and kept.
    ASSERT_EQ(::mkfifo(encoded(path(QStringLiteral("pipe"))).constData(), 0600), 0);
    ASSERT_TRUE(safefile::writeAtomically(folder(), QStringLiteral("pipe"), "plain", releasing).ok());
    EXPECT_EQ(safefile::readRegularFile(path(QStringLiteral("pipe")), 16).data, QByteArray("plain"));
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    ASSERT_TRUE(qmtest::writeAll(elsewhere, "untouched"));
    ASSERT_TRUE(QFile::link(elsewhere, path(QStringLiteral("linked.json"))));
    ASSERT_TRUE(safefile::writeAtomically(folder(), QStringLiteral("linked.json"), "mine", releasing).ok());
    EXPECT_EQ(qmtest::readAll(elsewhere), QByteArray("untouched"));
    ASSERT_TRUE(qmtest::writeAll(path(QStringLiteral("occupied/inside")), "kept"));
    const auto refused = safefile::writeAtomically(folder(), QStringLiteral("occupied"), "new", releasing);
    EXPECT_EQ(refused.step, WriteStep::replace);
    EXPECT_EQ(qmtest::readAll(path(QStringLiteral("occupied/inside"))), QByteArray("kept"));

    // Every file let go of is closed once the pool has run.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

TEST_F(SafeFileTest, FailedAtomicWritesLeaveTheOldEntryAndNoTemporary)
{
    ASSERT_TRUE(qmtest::writeAll(path(QStringLiteral("a-file")), "plain"));
    // No folder is made beforehand, so this also relies on writeAll to create "occupied".
    ASSERT_TRUE(qmtest::writeAll(path(QStringLiteral("occupied/inside")), "kept"));

    struct Case
    {
        QString folder;
        QString name;
        WriteStep step;
        int error;
    };
    const Case cases[] = {
        // A folder at the final name: rename(2) refuses to put a file there.
        {folder(), QStringLiteral("occupied"), WriteStep::replace, EISDIR},
        {path(QStringLiteral("a-file")), QStringLiteral("x.json"), WriteStep::create, ENOTDIR},
        {path(QStringLiteral("absent")), QStringLiteral("x.json"), WriteStep::create, ENOENT},
        {folder(), QString(), WriteStep::name, EINVAL},
        {folder(), QStringLiteral("."), WriteStep::name, EINVAL},
        {folder(), QStringLiteral(".."), WriteStep::name, EINVAL},
        {folder(), QStringLiteral("a/b.json"), WriteStep::name, EINVAL},
    };
    // The step tells how far a write got. The name cases use a folder that exists, so the name
    // alone is turned down. The create cases have a file or nothing where the folder should be.
    // Only the replace case fails with a finished temporary file that must be removed again.
    for (const Case& c : cases) {
        SCOPED_TRACE((c.folder + QLatin1Char(' ') + c.name).toStdString());
        const auto result = safefile::writeAtomically(c.folder, c.name, "new");
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.step, c.step);
        EXPECT_EQ(result.error, c.error);
        // All cases share one folder, so the listing is checked after each write, not just at the
        // end.
        EXPECT_EQ(entries(folder()), (QStringList {QStringLiteral("a-file"), QStringLiteral("occupied")}));
        EXPECT_EQ(entries(path(QStringLiteral("occupied"))), QStringList {QStringLiteral("inside")});
        EXPECT_EQ(qmtest::readAll(path(QStringLiteral("occupied/inside"))), QByteArray("kept"));
        EXPECT_EQ(qmtest::readAll(path(QStringLiteral("a-file"))), QByteArray("plain"));
    }
}

// A file size limit makes the write itself fail after the temporary file
// exists (this works as root too).
TEST_F(SafeFileTest, AWriteThatFailsHalfwayKeepsTheOldFile)
{
    const QString target = path(QStringLiteral("settings.json"));
    ASSERT_TRUE(qmtest::writeAll(target, "old settings"));

    struct rlimit previousLimit
    { };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previousLimit;
    // Only the soft limit is lowered, so it can be raised again without privileges. Of the 4096
    // bytes, 16 still fit, so the failure comes after a short write has already put something into
    // the temporary file.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result
        = safefile::writeAtomically(folder(), QStringLiteral("settings.json"), QByteArray(4096, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    // The limit goes back first, since a write over it under the default handler would end the
    // process. Both are restored before the checks, whose output may itself go to a file.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result.step, WriteStep::write);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_EQ(entries(folder()), QStringList {QStringLiteral("settings.json")});
    EXPECT_EQ(qmtest::readAll(target), QByteArray("old settings"));
}

namespace {

// The names created in `folder` while `write` runs, seen through inotify.
QStringList namesCreatedDuring(const QString& folder, const std::function<void()>& write)
{
    // Nonblocking, so that the reading loop ends when the queue is empty instead of waiting for
    // another event.
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch must stand before write() runs, as earlier events are not reported. IN_CREATE
    // leaves out names that arrive by a rename, so a final name put in place that way is not
    // listed.
    if (fd < 0 || ::inotify_add_watch(fd, encoded(folder).constData(), IN_CREATE) < 0) {
        ADD_FAILURE() << "inotify unavailable";
        return {};
    }
    write();
    QStringList names;
    // The bytes are read as inotify_event structures, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An event without a name has a length of zero and nothing to decode.
            if (event->len > 0)
                names.append(QFile::decodeName(event->name));
            // Events vary in size: a 16-byte header, then len bytes holding the name and its zero
            // padding. A name of 50 characters is padded to 64, so the next event starts 80 bytes
            // further on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(fd);
    return names;
}

} // namespace

TEST_F(SafeFileTest, TemporaryNamesAreHiddenUniqueAndGone)
{
    const QRegularExpression uuid(
        QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    struct Case
    {
        QString prefix;
        QString suffix;
        QString expectedPrefix;
    };
    const Case cases[] = {
        {QString(), QStringLiteral(".tmp"), QStringLiteral(".out.json.")}, // the default
        {QStringLiteral(".out-"), QStringLiteral(".temporary"), QStringLiteral(".out-")},
        {QStringLiteral("visible-"), QStringLiteral(".part"),
            QStringLiteral(".visible-")}, // the dot is added
    };
    // The file left by one case is still there for the next, so its first write replaces that file
    // instead of creating the name.
    for (const Case& c : cases) {
        SCOPED_TRACE((c.expectedPrefix + c.suffix).toStdString());
        safefile::AtomicWriteOptions options;
        options.temporaryPrefix = c.prefix;
        options.temporarySuffix = c.suffix;
        // Two writes with the same options and the same final name, so only the generated middle
        // part can keep their temporary names apart.
        const QStringList created = namesCreatedDuring(folder(), [&] {
            EXPECT_TRUE(safefile::writeAtomically(folder(), QStringLiteral("out.json"), "1", options).ok());
            EXPECT_TRUE(safefile::writeAtomically(folder(), QStringLiteral("out.json"), "2", options).ok());
        });
        // One creation for each write: the final name must not be created directly, or it would be
        // counted here too.
        ASSERT_EQ(created.size(), 2);
        EXPECT_NE(created[0], created[1]);
        for (const QString& name : created) {
            ASSERT_TRUE(name.startsWith(c.expectedPrefix)) << name.toStdString();
            ASSERT_TRUE(name.endsWith(c.suffix)) << name.toStdString();
            // With the default prefix and suffix a name has 10 + 36 + 4 = 50 characters, and the
            // middle is the 36 that start at position 10.
            const QString middle
                = name.mid(c.expectedPrefix.size(), name.size() - c.expectedPrefix.size() - c.suffix.size());
            // The pattern is not anchored, so the length check is needed to make the match cover
            // the whole middle: 32 upper-case hexadecimal digits and 4 dashes.
            EXPECT_TRUE(uuid.match(middle).hasMatch() && middle.size() == 36) << name.toStdString();
        }
        EXPECT_EQ(entries(folder()), QStringList {QStringLiteral("out.json")});
        EXPECT_EQ(qmtest::readAll(path(QStringLiteral("out.json"))), QByteArray("2"));
    }

    // A suffix with a slash would put the temporary file elsewhere.
    safefile::AtomicWriteOptions options;
    options.temporarySuffix = QStringLiteral("/x");
    // The final name was accepted in the loop above, so the refusal can only come from the suffix.
    // The file must keep the "2" of the last good write.
    EXPECT_EQ(
        safefile::writeAtomically(folder(), QStringLiteral("out.json"), "3", options).step, WriteStep::name);
    EXPECT_EQ(qmtest::readAll(path(QStringLiteral("out.json"))), QByteArray("2"));
}
