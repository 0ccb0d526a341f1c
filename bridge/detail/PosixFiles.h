#pragma once

#include "bridge/BridgeError.h"
#include "common/Result.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The file-system primitives under the bridge store. The bridge directory is
// where untrusted data meets the app, so: no read follows a final symbolic
// link, sizes are checked before reading and again on the open descriptor, a
// folder that is a link is refused rather than changed through, and whole
// files are replaced by a hidden temporary file and rename(2).
namespace bridge::detail {

QByteArray nativePath(const QString& path);

// The bytes of the regular file `name` (relative to `directoryFd`, or a path
// with AT_FDCWD), at most `limit` of them. Folders, links and other
// non-regular entries give malformedEnvelope, more than `limit` bytes
// payloadTooLarge; a missing entry gives the system's error.
Result<QByteArray, BridgeError> readBoundedAt(int directoryFd, const char* name, std::int64_t limit);

// Creates the folder and any missing parents with mode 0700 and sets 0700 on
// it when it already existed. A link or a file at that path is refused.
Result<void, BridgeError> ensureDirectory(const QString& path);

// Replaces `target` in one step: the bytes go to ".<name>.<UUID>.temporary"
// beside it (created exclusively, 0600), which is then renamed over the
// target. The temporary file never survives the call.
Result<void, BridgeError> writeAtomically(const QByteArray& bytes, const QString& target);

// The visible entries of one folder, opened without following a link.
class DirectoryListing
{
public:
    struct Entry
    {
        QByteArray name;
        bool statusKnown = false;
        bool isRegularFile = false;
        std::int64_t size = 0;
    };

    // Nothing when the folder is missing, is a link or cannot be read.
    static std::optional<DirectoryListing> open(const QString& path, bool withStatus);

    DirectoryListing(DirectoryListing&& other) noexcept;
    DirectoryListing& operator=(DirectoryListing&&) = delete;
    DirectoryListing(const DirectoryListing&) = delete;
    ~DirectoryListing();

    int fd() const { return m_fd; }
    std::vector<Entry>& entries() { return m_entries; }

    // Removes the entry (a folder with everything in it, never following a
    // link); false when something could not be removed.
    bool remove(const QByteArray& name) const;

private:
    explicit DirectoryListing(int fd)
        : m_fd(fd)
    { }
    int m_fd = -1;
    std::vector<Entry> m_entries;
};

// The text after the last "." of a name ("event" for "a.event"); empty when
// there is none or the name starts with its only dot.
QByteArray pathExtension(const QByteArray& name);

// 32 bytes from the system's secure random source; nothing when it fails.
std::optional<QByteArray> secureRandomBytes(std::size_t count);

} // namespace bridge::detail
