#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <sys/types.h>

// Careful I/O for the app's small files (settings, templates, the browser
// bridge): reads never follow a final symbolic link nor block on a special
// file and stop at a size cap; whole files are replaced in one step through
// a hidden temporary file and rename(2). Errors are errno values, never
// exceptions.
namespace safefile {

// Closes a descriptor when it goes out of scope (a negative one is ignored).
class FdCloser
{
public:
    explicit FdCloser(int fd)
        : m_fd(fd)
    { }
    ~FdCloser();
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int m_fd;
};

enum class ReadStatus {
    data, // `data` holds the whole file
    missing, // nothing at the path (ENOENT)
    notRegular, // a symbolic link (ELOOP), a folder (EISDIR) or a FIFO, device or socket (EINVAL)
    tooLarge, // more bytes than the cap (EFBIG)
    unreadable, // any other failure; `error` says why
};

struct ReadResult
{
    ReadStatus status = ReadStatus::unreadable;
    QByteArray data;
    int error = 0; // 0 with data, else an errno value as listed above

    bool hasData() const { return status == ReadStatus::data; }
    // A link, a non-regular entry or a system error: something is there but
    // it cannot be read as the file.
    bool refused() const { return status == ReadStatus::notRegular || status == ReadStatus::unreadable; }
};

// Reads the regular file at `path` if it holds at most `limit` bytes. The
// entry is checked without following a link before it is opened (so a
// device is never opened), and again on the open descriptor; one byte past
// the cap is read to tell a file that grew in between.
ReadResult readRegularFile(const QString& path, qint64 limit);

// The same for `name` relative to the open folder `directoryFd` (or to the
// working folder with AT_FDCWD).
ReadResult readRegularFileAt(int directoryFd, const char* name, qint64 limit);

// Writes all `size` bytes, retrying after signals and short writes. Returns
// 0, or the errno value of the failed write.
int writeAll(int fd, const char* data, std::size_t size);
int writeAll(int fd, const QByteArray& data);

// The step of an atomic write that failed.
enum class WriteStep {
    none, // it succeeded
    name, // the final or temporary name is not a plain file name (EINVAL)
    create, // the temporary file could not be created
    write, // writing the bytes
    permissions, // setting the mode on the descriptor
    flush, // fsync of the temporary file
    close, // closing it
    replace, // rename(2) over the final name
};

struct AtomicWriteOptions
{
    // The mode of the final file, exact whatever the umask.
    mode_t mode = 0600;
    // The temporary name is prefix + an upper-case UUID + suffix. The prefix
    // defaults to "." + the final name + "."; a leading dot is added to one
    // without it, so listings that skip hidden entries never see it.
    QString temporaryPrefix;
    QString temporarySuffix = QStringLiteral(".tmp");
    // fsync the temporary file before the rename.
    bool flush = true;
    // fsync the folder after the rename, best effort (a failure there does
    // not fail the write: the new file is already in place).
    bool syncFolder = true;
    // Swap the new file in for an existing regular file (renameat2 with
    // RENAME_EXCHANGE) and then remove the old one, instead of renaming over
    // it: ext4 starts writing out the new file's data at once when a rename
    // replaces a file, which is wasted on files rewritten every few seconds
    // without flush. Readers still see the old or the new file, never none.
    // Anything else at the final name, or a file system without the swap,
    // takes the rename.
    bool exchangeWithExistingFile = false;
    // Let go of the replaced file on a thread of the process's pool instead
    // of in the rename. Freeing a file's blocks can wait for the disk (ext4
    // mounted with discard trims them before the call returns); a file
    // rewritten at every change of activity should not make the caller wait
    // for that. What ends at the final name is the same either way.
    bool releaseReplacedFileInBackground = false;
};

struct AtomicWriteResult
{
    WriteStep step = WriteStep::none;
    int error = 0; // errno of the failed step

    bool ok() const { return step == WriteStep::none; }
};

// Replaces `finalName` in `folder` with `bytes` in one step: a temporary file
// beside it is created exclusively (O_EXCL | O_NOFOLLOW) with the final mode,
// written, given the mode through its descriptor, flushed, closed and renamed
// over the final name. A link at the final name is replaced as an entry, never
// followed. On any failure the temporary file is removed and whatever was at
// the final name is left as it was.
AtomicWriteResult writeAtomically(const QString& folder, const QString& finalName, const QByteArray& bytes,
    const AtomicWriteOptions& options = {});

// The mode of a document the user chose to save: 0666 less the process's
// umask, as any other program's new file gets.
mode_t documentMode();

// One sentence for a failed write of `finalName`, in the system's words:
// "Could not save “<name>”: <reason>." (the reason from strerror).
QString describeWriteFailure(const AtomicWriteResult& result, const QString& finalName);

} // namespace safefile
