/*
 * Turns JSON bytes into a tree of Value nodes in one recursive pass, and can hand segments to
 * callbacks instead of keeping them. Document::read runs a Parser over its own Storage; value()
 * picks a reader by the first byte, and object() and array() call it again for their children.
 * Finished children wait on a shared stack until their container closes, then move as one block
 * into an arena. A Place passed down the recursion tells which lists the hooks are for. Texts
 * without escapes point into the caller's bytes, which must outlive the tree.
 */
#include "app/data/BackupJsonReader.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace backupJson {

// A 64-bit whole number past 2^53 may be rounded here: 9007199254740993 comes out as
// 9007199254740992. Anything that is not a number gives 0, so a caller that must tell the two
// apart asks isNumber() first.
double Value::number() const
{
    switch (type) {
    case Type::integer:
        return double(integer);
    case Type::unsignedInteger:
        return double(unsignedInteger);
    case Type::floating:
        return floating;
    default:
        return 0;
    }
}

const Value* Value::find(std::string_view name) const
{
    if (type != Type::object)
        return nullptr;
    // From the back, so that the last of repeated keys is met first: in {"a":1,"a":2} the search
    // for a gives 2. The children stay in reading order, so each search is linear.
    for (std::size_t i = length; i-- > 0;) {
        const Value& member = children[i];
        if (member.keyLength == name.size() && std::memcmp(member.key, name.data(), name.size()) == 0)
            return &member;
    }
    return nullptr;
}

namespace {

// Blocks that never move, so that what points into them stays valid; the
// space of a dropped value is used again.
template<typename T> class Arena
{
public:
    // A position to go back to. Marks work like a stack: rewinding to one drops what was allocated
    // after it was taken, and pointers to that must not be used again.
    struct Mark
    {
        std::size_t block = 0;
        std::size_t used = 0;
    };

    // Gives n items side by side in one block, never split over two. The items are not cleared: a
    // block used again still holds what was there, so the caller must write them before reading.
    T* allocate(std::size_t n)
    {
        if (n == 0)
            return nullptr;
        // A block too full for n is left with its tail unused. The blocks after the current one
        // hold only dropped items, since rewind() moves back to an earlier block, so they may be
        // emptied or, when too small, replaced.
        while (m_current < m_blocks.size() && m_blocks[m_current].capacity - m_blocks[m_current].used < n) {
            ++m_current;
            if (m_current < m_blocks.size()) {
                m_blocks[m_current].used = 0;
                if (m_blocks[m_current].capacity < n)
                    m_blocks[m_current] = Block(n);
            }
        }
        if (m_current == m_blocks.size()) {
            // Doubling from a small first block: a short text (a small
            // backup, each fuzzer input) is not charged megabytes of values.
            const std::size_t size
                = m_blocks.empty() ? firstBlockSize : std::min(2 * m_blocks.back().capacity, blockSize);
            // A request larger than the planned size gets a block of exactly its own size.
            // Starting with 300 items makes a block of 300, and the next one holds at least 600;
            // ordinary growth stops at 65536 items.
            m_blocks.emplace_back(std::max(n, size));
        }
        Block& block = m_blocks[m_current];
        T* out = block.items.get() + block.used;
        block.used += n;
        return out;
    }

    Mark mark() const
    {
        if (m_current >= m_blocks.size())
            return {m_current, 0};
        return {m_current, m_blocks[m_current].used};
    }
    void rewind(const Mark& m)
    {
        m_current = m.block;
        if (m_current < m_blocks.size())
            m_blocks[m_current].used = m.used;
    }

private:
    static constexpr std::size_t firstBlockSize = 256;
    static constexpr std::size_t blockSize = 65536;
    struct Block
    {
        explicit Block(std::size_t n)
            : items(new T[n])
            , capacity(n)
        { }
        std::unique_ptr<T[]> items;
        std::size_t capacity;
        std::size_t used = 0;
    };
    std::vector<Block> m_blocks;
    std::size_t m_current = 0;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether any of the eight bytes is a control character, a quote, a
// backslash or not ASCII: each test sets a byte's high bit exactly where the
// byte matches (the classic word-at-a-time tests, exact for bytes below 0x80,
// and bytes from 0x80 up are caught by their own high bit).
bool endsPlainRun(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto zeroByte = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t control = (word - ones * 0x20) & ~word & highs;
    const std::uint64_t quote = zeroByte(word ^ (ones * '"'));
    const std::uint64_t backslash = zeroByte(word ^ (ones * '\\'));
    // Only zero or not zero counts here: a matching byte may borrow from the byte above it and
    // mark that one as well, but a word with no match has no borrow and stays zero.
    return ((control | quote | backslash) | (word & highs)) != 0;
}

// The bytes a text holds as they are: printable ASCII but the quote and the
// backslash.
constexpr std::array<bool, 256> plainInText = [] {
    std::array<bool, 256> table {};
    // 0x7F is plain too, as it is for endsPlainRun(). The two must agree, or a byte would pass or
    // fail by where it falls in a run of eight.
    for (int c = 0x20; c < 0x80; ++c)
        table[std::size_t(c)] = c != '"' && c != '\\';
    return table;
}();

// A double as strtod reads it in the C locale, whatever the process's
// locale: only for numbers out of a double's range, where it tells an
// overflow (infinity) from an underflow (zero or a subnormal).
double strtodC(const char* begin, const char* end)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // strtod_l needs a terminating NUL, which the digits in the middle of the document do not
    // have.
    const std::string text(begin, end);
    return strtod_l(text.c_str(), nullptr, c);
}

// Where the reader stands in the document.
enum class Place : std::uint8_t { other, root, sessions, session, segments, segment };

} // namespace

struct Document::Storage
{
    // Closed children and decoded texts. Both are held behind m_storage, so moving a Document
    // leaves its tree's pointers as they were.
    Arena<Value> values;
    Arena<char> texts;
    // Children of the containers being read, before they move to `values`.
    std::vector<Value> pending;
};

namespace {

class Parser
{
public:
    Parser(const char* begin, const char* end, int maximumDepth, const Hooks& hooks, Arena<Value>& values,
        Arena<char>& texts, std::vector<Value>& pending)
        : m_begin(begin)
        , m_p(begin)
        , m_end(end)
        , m_maximumDepth(maximumDepth)
        , m_hooks(hooks)
        , m_values(values)
        , m_texts(texts)
        , m_pending(pending)
    { }

    bool document(Value& root)
    {
        // A byte order mark is skipped; a part of one is an error.
        if (m_p < m_end && static_cast<unsigned char>(*m_p) == 0xEF) {
            if (m_end - m_p < 3 || static_cast<unsigned char>(m_p[1]) != 0xBB
                || static_cast<unsigned char>(m_p[2]) != 0xBF)
                return false;
            m_p += 3;
        }
        if (!value(Place::root, root))
            return false;
        skipWhitespace();
        // A NUL byte ends the text, as it ends a C string.
        return m_p == m_end || *m_p == '\0';
    }

private:
    void skipWhitespace()
    {
        // Pretty-printed text is indented by runs of spaces.
        constexpr std::uint64_t spaces = 0x2020202020202020ULL;
        while (true) {
            while (m_p < m_end && (*m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
                ++m_p;
            std::uint64_t word = 0;
            while (m_end - m_p >= 8 && (std::memcpy(&word, m_p, 8), word == spaces))
                m_p += 8;
            const char* start = m_p;
            while (m_p < m_end && *m_p == ' ')
                ++m_p;
            if (m_p == start)
                return;
        }
    }

    // Needs m_p at the value or at whitespace before it, and leaves it just past the value on
    // success. On failure m_p and out are left as they happen to be, and the callers pass the
    // false straight up to Document::read.
    bool value(Place place, Value& out)
    {
        skipWhitespace();
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            return object(place, out);
        case '[':
            return array(place, out);
        case '"':
            out.type = Type::string;
            return string(out.text, out.length);
        case 't':
            return literal("true", Type::boolean, true, out);
        case 'f':
            return literal("false", Type::boolean, false, out);
        case 'n':
            return literal("null", Type::null, false, out);
        default:
            return number(out);
        }
    }

    bool literal(std::string_view word, Type type, bool truth, Value& out)
    {
        if (std::size_t(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
            return false;
        m_p += word.size();
        out.type = type;
        out.boolean = truth;
        return true;
    }

    bool number(Value& out)
    {
        const char* start = m_p;
        const bool negative = *m_p == '-';
        if (negative)
            ++m_p;
        if (m_p == m_end)
            return false;
        // A leading zero stands alone. In 012 only the 0 is taken, and the 1 then fails the check
        // for what may follow a value.
        if (*m_p == '0') {
            ++m_p;
        } else if (*m_p >= '1' && *m_p <= '9') {
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        } else {
            return false;
        }
        bool whole = true;
        if (m_p < m_end && *m_p == '.') {
            whole = false;
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            whole = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        // Whole numbers stay whole while they fit, as the library keeps them.
        if (whole && negative) {
            // -9223372036854775808 still fits; one less fails here and goes on to be read as a
            // double. A negative zero written -0 becomes the integer 0.
            std::int64_t v = 0;
            if (const auto r = std::from_chars(start, m_p, v); r.ec == std::errc() && r.ptr == m_p) {
                out.type = Type::integer;
                out.integer = v;
                return true;
            }
        } else if (whole) {
            // Numbers without a sign come out unsigned, even small ones such as 5, so a reader
            // must accept both whole types. The largest that fits is 18446744073709551615;
            // 18446744073709551616 is read as a double.
            std::uint64_t v = 0;
            if (const auto r = std::from_chars(start, m_p, v); r.ec == std::errc() && r.ptr == m_p) {
                out.type = Type::unsignedInteger;
                out.unsignedInteger = v;
                return true;
            }
        }
        double d = 0;
        // from_chars leaves d alone when the number is out of range, hence the second reading.
        // There 1e-400 gives 0, which is kept, and 1e400 gives infinity, which the last line
        // refuses.
        const auto r = std::from_chars(start, m_p, d);
        if (r.ec != std::errc() || r.ptr != m_p)
            d = strtodC(start, m_p);
        out.type = Type::floating;
        out.floating = d;
        // A number past a double's range is refused, not read as infinity.
        return std::isfinite(d);
    }

    // One character of UTF-8 past ASCII, checked as RFC 3629 has it.
    bool multibyte()
    {
        const auto at = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(m_p[i]); };
        // Tests the length before the byte, so a character cut off by the end of the text counts
        // as malformed and nothing past m_end is read.
        const auto in = [&](std::ptrdiff_t i, unsigned lo, unsigned hi) {
            return m_end - m_p > i && at(i) >= lo && at(i) <= hi;
        };
        const unsigned c = at(0);
        // n stays 0 for bytes that cannot start a character: 0x80 to 0xC1 and 0xF5 to 0xFF. The
        // narrower second-byte ranges keep out longer forms than needed (after E0 and F0),
        // surrogates (after ED) and code points past 10FFFF (after F4).
        std::ptrdiff_t n = 0;
        if (c >= 0xC2 && c <= 0xDF)
            n = in(1, 0x80, 0xBF) ? 2 : 0;
        else if (c == 0xE0)
            n = in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            n = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        else if (c == 0xED)
            n = in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
        else if (c == 0xF0)
            n = in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        else if (c >= 0xF1 && c <= 0xF3)
            n = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        else if (c == 0xF4)
            n = in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        m_p += n;
        return n > 0;
    }

    // Puts the digits together from the left: 00e9 gives 0, 0, 14 and then 14 * 16 + 9 = 233. When
    // it fails, out may hold a part of the number.
    bool fourHex(const char* at, unsigned& out) const
    {
        if (m_end - at < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(at[i]);
            if (h < 0)
                return false;
            out = out * 16 + unsigned(h);
        }
        return true;
    }

    // The text of a string whose opening quote is at m_p: a view of the
    // bytes read when it has no escape, else a decoded copy.
    bool string(const char*& text, std::size_t& length)
    {
        // Works in two passes: the first checks the whole string and finds its end, the second
        // decodes and runs only when there was an escape.
        ++m_p;
        const char* start = m_p;
        bool escaped = false;
        while (true) {
            // Plain ASCII is the common case: eight bytes at a time while
            // none of them ends the run.
            while (m_end - m_p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, m_p, 8);
                if (endsPlainRun(word))
                    break;
                m_p += 8;
            }
            while (m_p < m_end && plainInText[static_cast<unsigned char>(*m_p)])
                ++m_p;
            if (m_p == m_end)
                return false;
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"')
                break;
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                if (!multibyte())
                    return false;
                continue;
            }
            // An escape: checked here, decoded below.
            escaped = true;
            if (m_end - m_p < 2)
                return false;
            switch (m_p[1]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                m_p += 2;
                break;
            case 'u': {
                unsigned unit = 0;
                if (!fourHex(m_p + 2, unit))
                    return false;
                m_p += 6;
                // A low surrogate is only good right after a high one, where the next test takes
                // it; met first, it is refused.
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    return false;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    unsigned low = 0;
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u' || !fourHex(m_p + 2, low)
                        || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    m_p += 6;
                }
                break;
            }
            default:
                return false;
            }
        }
        const char* stop = m_p;
        ++m_p;
        if (!escaped) {
            text = start;
            length = std::size_t(stop - start);
            return true;
        }
        // Decoding never makes a text longer.
        char* out = m_texts.allocate(std::size_t(stop - start));
        char* o = out;
        for (const char* q = start; q < stop;) {
            if (*q != '\\') {
                *o++ = *q++;
                continue;
            }
            // No bounds or digits are tested again: the first pass let through only complete
            // escapes, so the results of fourHex() are not looked at.
            const char e = q[1];
            q += 2;
            switch (e) {
            case 'b':
                *o++ = '\b';
                break;
            case 'f':
                *o++ = '\f';
                break;
            case 'n':
                *o++ = '\n';
                break;
            case 'r':
                *o++ = '\r';
                break;
            case 't':
                *o++ = '\t';
                break;
            case 'u': {
                unsigned code = 0;
                fourHex(q, code);
                q += 4;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    unsigned low = 0;
                    fourHex(q + 2, low);
                    q += 6;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                if (code < 0x80) {
                    *o++ = char(code);
                } else if (code < 0x800) {
                    *o++ = char(0xC0 | (code >> 6));
                    *o++ = char(0x80 | (code & 0x3F));
                } else if (code < 0x10000) {
                    *o++ = char(0xE0 | (code >> 12));
                    *o++ = char(0x80 | ((code >> 6) & 0x3F));
                    *o++ = char(0x80 | (code & 0x3F));
                } else {
                    *o++ = char(0xF0 | (code >> 18));
                    *o++ = char(0x80 | ((code >> 12) & 0x3F));
                    *o++ = char(0x80 | ((code >> 6) & 0x3F));
                    *o++ = char(0x80 | (code & 0x3F));
                }
                break;
            }
            default:
                // '"', '\\' and '/' stand for themselves.
                *o++ = e;
            }
        }
        text = out;
        length = std::size_t(o - out);
        return true;
    }

    // close() takes the level off again; a failed enter() leaves it counted, which ends the read
    // anyway. With a limit of 1, [] is read and [[]] refused. The limit also bounds the recursion
    // of value(), and with it the call stack.
    bool enter() { return ++m_depth <= m_maximumDepth; }

    // Moves the children read since `base` into one block of their own.
    void close(std::size_t base, Type type, Value& out)
    {
        // Inner containers have closed already and taken their own children off, so what lies
        // above base belongs to this one: with base 3 and five pending, the last two move.
        // Children that are containers keep pointing to their own blocks.
        const std::size_t n = m_pending.size() - base;
        Value* children = m_values.allocate(n);
        if (n > 0)
            std::memcpy(static_cast<void*>(children), m_pending.data() + base, n * sizeof(Value));
        m_pending.resize(base);
        out.type = type;
        out.length = n;
        out.children = children;
        --m_depth;
    }

    bool object(Place place, Value& out)
    {
        if (!enter())
            return false;
        ++m_p;
        const std::size_t base = m_pending.size();
        skipWhitespace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            close(base, Type::object, out);
            return true;
        }
        while (true) {
            // Also reached after a comma, so that a trailing one, as in {"a":1,}, fails for want
            // of a key.
            skipWhitespace();
            if (m_p == m_end || *m_p != '"')
                return false;
            const char* key = nullptr;
            std::size_t keyLength = 0;
            if (!string(key, keyLength))
                return false;
            skipWhitespace();
            if (m_p == m_end || *m_p != ':')
                return false;
            ++m_p;
            const std::string_view name(key, keyLength);
            // Only the right key in the right object leads on: a "segments" key outside a session
            // is read as plain data and calls no hook.
            Place child = Place::other;
            if (place == Place::root && name == "sessions")
                child = Place::sessions;
            else if (place == Place::session && name == "segments")
                child = Place::segments;
            Value member;
            if (!value(child, member))
                return false;
            member.key = key;
            member.keyLength = std::uint32_t(keyLength);
            m_pending.push_back(member);
            switch (afterItem('}', base, Type::object, out)) {
            case After::next:
                continue;
            case After::closed:
                return true;
            case After::broken:
                return false;
            }
        }
    }

    enum class After { next, closed, broken };
    // After a member or an element: a comma goes on to the next, the closing
    // bracket ends the container (closed into `out`), anything else breaks it.
    After afterItem(char closing, std::size_t base, Type type, Value& out)
    {
        skipWhitespace();
        if (m_p == m_end)
            return After::broken;
        if (*m_p == ',') {
            ++m_p;
            return After::next;
        }
        if (*m_p != closing)
            return After::broken;
        ++m_p;
        close(base, type, out);
        return After::closed;
    }

    bool array(Place place, Value& out)
    {
        if (!enter())
            return false;
        ++m_p;
        const std::size_t base = m_pending.size();
        const Place child = place == Place::sessions ? Place::session
            : place == Place::segments               ? Place::segment
                                                     : Place::other;
        const std::size_t session = m_session;
        // Called before the first element, for an empty list too, and again for each repeat of the
        // key. A receiver that wants the last list has to start over each time.
        if (place == Place::sessions && m_hooks.sessionsStarted)
            m_hooks.sessionsStarted();
        if (place == Place::segments && m_hooks.segmentsStarted)
            m_hooks.segmentsStarted(session);
        skipWhitespace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            close(base, Type::array, out);
            return true;
        }
        for (std::size_t index = 0;; ++index) {
            Value element;
            if (child == Place::segment && m_hooks.segmentRead) {
                // Read, handed over and dropped: the segments are nearly
                // all of a backup.
                const auto values = m_values.mark();
                const auto texts = m_texts.mark();
                if (!value(child, element))
                    return false;
                // The element's children and decoded texts lie in space that is given back right
                // after; the hook must copy what it wants to keep.
                m_hooks.segmentRead(session, index, element);
                m_values.rewind(values);
                m_texts.rewind(texts);
                if (m_hooks.advanced)
                    m_hooks.advanced(std::size_t(m_p - m_begin));
            } else {
                // Set before the session is read, because its segments array takes the number from
                // here for its hooks.
                if (child == Place::session)
                    m_session = index;
                if (!value(child, element))
                    return false;
                m_pending.push_back(element);
                if (child == Place::session && m_hooks.advanced)
                    m_hooks.advanced(std::size_t(m_p - m_begin));
            }
            switch (afterItem(']', base, Type::array, out)) {
            case After::next:
                continue;
            case After::closed:
                return true;
            case After::broken:
                return false;
            }
        }
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    const int m_maximumDepth;
    int m_depth = 0;
    std::size_t m_session = 0;
    const Hooks& m_hooks;
    Arena<Value>& m_values;
    Arena<char>& m_texts;
    // Used as a stack shared by all open containers, each of which remembers where its own part
    // starts.
    std::vector<Value>& m_pending;
};

} // namespace

Document::Document()
    : m_storage(std::make_unique<Storage>())
{ }
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

// The hooks run while reading, so a text found broken near its end has already handed over its
// earlier segments. The caller has to discard them when this returns false.
bool Document::read(const char* begin, const char* end, int maximumDepth, const Hooks& hooks)
{
    m_root = Value();
    Parser parser(begin, end, maximumDepth, hooks, m_storage->values, m_storage->texts, m_storage->pending);
    const bool ok = parser.document(m_root);
    m_storage->pending.clear();
    // Text after a complete root also fails the read, and by then m_root is filled; it goes back
    // to null.
    if (!ok)
        m_root = Value();
    return ok;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace backupJson
