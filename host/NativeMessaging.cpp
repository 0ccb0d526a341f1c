/*
 * Moves length-prefixed messages over byte callbacks: a frame is read, its body goes to the
 * handler, and the reply is framed and written before the next read. The framing functions see
 * just the callbacks, so they work on any source or sink, not only on descriptors.
 */
#include "host/NativeMessaging.h"

#include "host/NativeHostResponse.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace host {

ByteReader descriptorReader(int fd)
{
    // The lambda holds the bare descriptor number, so the descriptor must stay open while the
    // reader is in use, and closing it is left to the caller.
    return [fd](char* buffer, qint64 count) -> qint64 {
        for (;;) {
            const ssize_t n = ::read(fd, buffer, static_cast<size_t>(count));
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    };
}

ByteWriter descriptorWriter(int fd)
{
    return [fd](const char* data, qint64 count) {
        while (count > 0) {
            const ssize_t n = ::write(fd, data, static_cast<size_t>(count));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            // A write may take part of the data: if 60 of 100 bytes went out, the next pass offers
            // the remaining 40.
            data += n;
            count -= n;
        }
        return true;
    };
}

std::optional<QByteArray> readExactly(const ByteReader& read, qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    qsizetype held = 0;
    while (held < count) {
        const qint64 n = read(bytes.data() + held, count - held);
        if (n <= 0)
            return std::nullopt;
        held += static_cast<qsizetype>(n);
    }
    return bytes;
}

std::optional<QByteArray> readMessage(const ByteReader& read, qsizetype maximumBytes)
{
    const std::optional<QByteArray> prefix = readExactly(read, sizeof(std::uint32_t));
    if (!prefix)
        return std::nullopt;
    std::uint32_t length = 0;
    std::memcpy(&length, prefix->constData(), sizeof length);
    // A refused body stays unread in the input, so the stream no longer stands at the start of a
    // frame and reading must not go on.
    if (length == 0 || length > static_cast<std::uint64_t>(maximumBytes))
        return std::nullopt;
    return readExactly(read, static_cast<qsizetype>(length));
}

void writeMessage(const ByteWriter& write, const QByteArray& body, qsizetype maximumBytes)
{
    if (body.size() > maximumBytes)
        return;
    const auto length = static_cast<std::uint32_t>(body.size());
    char prefix[sizeof length];
    std::memcpy(prefix, &length, sizeof length);
    if (!write(prefix, sizeof prefix))
        return;
    write(body.constData(), body.size());
}

void writeResponse(const ByteWriter& write, const NativeHostResponse& response, qsizetype maximumBytes)
{
    writeMessage(write, response.encoded(), maximumBytes);
}

void serveMessages(
    const ByteReader& read, const ByteWriter& write, const RequestHandler& handle, qsizetype maximumBytes)
{
    while (const std::optional<QByteArray> body = readMessage(read, maximumBytes))
        writeResponse(write, handle(*body), maximumBytes);
}

} // namespace host
