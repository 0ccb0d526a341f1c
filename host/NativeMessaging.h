#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace host {

struct NativeHostResponse;

// The browser's native-messaging frame, the same both ways: a 4-byte unsigned
// length in native byte order, then that many bytes of UTF-8 JSON.

// Reads up to `count` bytes into `buffer`: the number read, 0 at end of input,
// below 0 on failure. May return fewer bytes than asked.
using ByteReader = std::function<qint64(char* buffer, qint64 count)>;
// Writes all `count` bytes; false on failure.
using ByteWriter = std::function<bool(const char* data, qint64 count)>;

// Blocking reads and writes on a descriptor; interrupted calls are retried.
ByteReader descriptorReader(int fd);
ByteWriter descriptorWriter(int fd);

// Exactly `count` bytes, joined from as many reads as it takes; nothing when
// the input ends or a read fails first.
std::optional<QByteArray> readExactly(const ByteReader& read, qsizetype count);

// The body of the next frame. Nothing at the end of input, on a failed read,
// for a partial prefix or body, and for a length of 0 or over `maximumBytes`;
// such a length is refused before a single byte of the body is read.
std::optional<QByteArray> readMessage(const ByteReader& read, qsizetype maximumBytes);

// Writes one frame: the length as one write, then the body. A body over
// `maximumBytes` is dropped whole, never cut; write failures are ignored.
void writeMessage(const ByteWriter& write, const QByteArray& body, qsizetype maximumBytes);
void writeResponse(const ByteWriter& write, const NativeHostResponse& response, qsizetype maximumBytes);

using RequestHandler = std::function<NativeHostResponse(const QByteArray& body)>;

// Answers request after request, each before the next is read, until
// readMessage gives nothing.
void serveMessages(
    const ByteReader& read, const ByteWriter& write, const RequestHandler& handle, qsizetype maximumBytes);

} // namespace host
