// The frame on both pipes, with readers and writers held in memory.
#include "host/NativeHostResponse.h"
#include "host/NativeMessaging.h"
#include "tests/host/HostProcess.h"

#include <gtest/gtest.h>

using namespace host;

namespace {

// The largest body allowed in both directions; the tests use 16384 as the last good size and 16385
// as the first bad one.
constexpr qsizetype limit = 16384;

// Hands out its bytes at most `chunk` at a time and counts what was taken.
struct ScriptedInput
{
    QByteArray bytes;
    qsizetype chunk = 1;
    qsizetype taken = 0;

    ByteReader reader()
    {
        // The reader keeps a pointer to this object, which must therefore outlive it. Position is
        // kept in `taken`, so a second reader goes on where the first stopped.
        return [this](char* buffer, qint64 count) -> qint64 {
            // Once all bytes are handed out this is 0, which stands for the end of the input.
            const qsizetype n = std::min({qsizetype(count), chunk, bytes.size() - taken});
            std::memcpy(buffer, bytes.constData() + taken, n);
            taken += n;
            return n;
        };
    }
};

struct RecordedOutput
{
    QByteArray bytes;
    int calls = 0;
    // Zero-based index of the one call that fails; -1 matches none.
    int failingCall = -1;

    ByteWriter writer()
    {
        return [this](const char* data, qint64 count) {
            // The count also rises on the failing call, so later calls succeed again.
            if (calls++ == failingCall)
                return false;
            bytes.append(data, count);
            return true;
        };
    }
};

} // namespace

TEST(Framing, JoinsAFrameDeliveredOneByteAtATime)
{
    ScriptedInput input {hosttest::frame("{\"a\":1}") + hosttest::frame("[]"), 1};
    EXPECT_EQ(readMessage(input.reader(), limit), QByteArray("{\"a\":1}"));
    EXPECT_EQ(readMessage(input.reader(), limit), QByteArray("[]"));
    EXPECT_FALSE(readMessage(input.reader(), limit));
}

TEST(Framing, RefusesALengthBeforeReadingItsBody)
{
    // An empty body, one byte over the limit, and the largest prefix, which would turn into -1 in
    // a signed 32-bit integer.
    for (const quint32 length : {0u, 16385u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(length);
        ScriptedInput input {hosttest::lengthPrefix(length) + QByteArray(20000, 'x'), 4096};
        EXPECT_FALSE(readMessage(input.reader(), limit));
        // Only the prefix was taken although up to 4096 bytes were on offer.
        EXPECT_EQ(input.taken, 4);
    }
    ScriptedInput exact {hosttest::lengthPrefix(16384) + QByteArray(16384, ' '), 1000};
    const auto body = readMessage(exact.reader(), limit);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->size(), 16384);
}

TEST(Framing, DiscardsAPartialFrame)
{
    // The whole frame has 4 + 7 = 11 bytes, so nine leave the body two short.
    ScriptedInput input {hosttest::frame("{\"a\":1}").left(9), 2};
    EXPECT_FALSE(readMessage(input.reader(), limit));
}

TEST(Framing, DropsAReplyOverTheLimitWhole)
{
    RecordedOutput exact;
    writeMessage(exact.writer(), QByteArray(16384, 'x'), limit);
    EXPECT_EQ(exact.bytes, hosttest::lengthPrefix(16384) + QByteArray(16384, 'x'));

    RecordedOutput over;
    writeMessage(over.writer(), QByteArray(16385, 'x'), limit);
    EXPECT_TRUE(over.bytes.isEmpty());
    // Not even the prefix may go out, since a length without its body would make the receiver
    // misread whatever follows.
    EXPECT_EQ(over.calls, 0);
}

TEST(Framing, WritesNoBodyAfterAFailedPrefix)
{
    RecordedOutput output;
    output.failingCall = 0;
    writeMessage(output.writer(), "{}", limit);
    EXPECT_EQ(output.calls, 1);
    EXPECT_TRUE(output.bytes.isEmpty());
}

TEST(Framing, GoesOnAfterADroppedReplyOrAFailedWrite)
{
    ScriptedInput input {hosttest::frame("big") + hosttest::frame("first") + hosttest::frame("second"), 64};
    RecordedOutput output;
    // Call 0 belongs to "first" only because the oversized reply to "big" never reaches the
    // writer.
    output.failingCall = 0; // the prefix of the reply to "first"
    QStringList seen;
    serveMessages(
        input.reader(), output.writer(),
        [&seen](const QByteArray& body) {
            seen.append(QString::fromLatin1(body));
            NativeHostResponse response;
            response.nativeHostVersion = QStringLiteral("0.3.0");
            // The error text alone is longer than the limit, whatever the other fields add.
            if (body == "big")
                response.error = QString(17000, QLatin1Char('e'));
            else
                response.error = QString::fromLatin1(body);
            return response;
        },
        limit);
    // Each request reached the handler, although only the last reply got through.
    EXPECT_EQ(seen, (QStringList {"big", "first", "second"}));
    ScriptedInput written {output.bytes, 4096};
    const auto reply = readMessage(written.reader(), limit);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->contains("\"error\":\"second\""));
    EXPECT_FALSE(readMessage(written.reader(), limit));
}
