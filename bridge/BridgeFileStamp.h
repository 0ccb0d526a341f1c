#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

namespace bridge {

// What lstat(2) tells about one entry of the bridge directory: enough to learn
// that a file or folder has not changed since it was last read, with one
// system call instead of opening and reading it again.
struct FileStamp
{
    int error = 0; // errno of a failed lstat (ENOENT when missing), else 0
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;

    static FileStamp of(const QString& path);

    // File times are coarse: a second change within the same instant as the
    // last one may leave every field as it was. An entry last changed at
    // least a second ago can no longer be changed without a new change time,
    // so only such a stamp proves that nothing changed; a missing entry
    // stays missing until something creates it.
    bool isSettled() const;
};

// What was last read from one entry, standing for the entry for as long as
// its stamp, taken before that read, stays the same and settled.
template<typename T> class StampedRead
{
public:
    template<typename Read> const T& get(const QString& path, Read&& read)
    {
        const FileStamp stamp = FileStamp::of(path);
        if (!m_value || !m_trusted || stamp != m_stamp) {
            m_value = std::forward<Read>(read)();
            m_stamp = stamp;
            m_trusted = stamp.isSettled();
        }
        return *m_value;
    }

    void reset() { m_value.reset(); }

private:
    std::optional<T> m_value;
    FileStamp m_stamp;
    bool m_trusted = false;
};

} // namespace bridge
