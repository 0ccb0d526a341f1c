#pragma once

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// The JSON text of backup files read into a compact tree of values whose
// texts point into the bytes read (only texts with escapes are copied), so
// that a history of hundreds of thousands of records is read without an
// allocation per value. It accepts exactly the texts nlohmann::json's
// strict parser accepts (RFC 8259 with well-formed UTF-8, a leading byte
// order mark skipped, the text ending at a NUL byte) and reads numbers as it
// does: a whole number as a signed or unsigned integer while it fits, else
// as a double; a number too large for a double is refused.
namespace backupJson {

enum class Type : std::uint8_t { null, boolean, integer, unsignedInteger, floating, string, array, object };

struct Value
{
    Type type = Type::null;
    bool boolean = false;
    // A member of an object: its key.
    std::uint32_t keyLength = 0;
    const char* key = nullptr;
    // A text's bytes, or an array's or object's number of children.
    std::size_t length = 0;
    union {
        std::int64_t integer;
        std::uint64_t unsignedInteger;
        double floating;
        const char* text;
        const Value* children;
    };

    Value()
        : integer(0)
    { }

    bool isNull() const { return type == Type::null; }
    bool isBoolean() const { return type == Type::boolean; }
    bool isString() const { return type == Type::string; }
    bool isArray() const { return type == Type::array; }
    bool isObject() const { return type == Type::object; }
    bool isNumber() const
    {
        return type == Type::integer || type == Type::unsignedInteger || type == Type::floating;
    }
    // Signed or unsigned, as nlohmann::json counts them.
    bool isWholeNumber() const { return type == Type::integer || type == Type::unsignedInteger; }

    std::string_view string() const { return {text, length}; }
    std::string_view keyText() const { return {key, keyLength}; }
    // Any number as a double.
    double number() const;

    // Children of an array or object.
    std::size_t size() const { return type == Type::array || type == Type::object ? length : 0; }
    const Value& operator[](std::size_t i) const { return children[i]; }
    const Value* begin() const { return children; }
    const Value* end() const { return children + size(); }
    // The member with this key; of repeated keys the last one counts.
    const Value* find(std::string_view name) const;
};

struct Hooks
{
    // A "sessions" list of the root object starts (the last one counts).
    std::function<void()> sessionsStarted;
    // The "segments" list of session `session` (from 0) starts.
    std::function<void(std::size_t session)> segmentsStarted;
    // One element of that list, read whole; when set, the element is
    // dropped once this returns and the list stays empty in the tree.
    std::function<void(std::size_t session, std::size_t index, const Value& segment)> segmentRead;
    // Bytes read so far, told after each segment and session.
    std::function<void(std::size_t bytesRead)> advanced;
};

class Document
{
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    // Reads the whole text; false when it is not valid JSON text or nests
    // deeper than `maximumDepth` arrays and objects.
    bool read(const char* begin, const char* end, int maximumDepth, const Hooks& hooks = {});
    const Value& root() const { return m_root; }

private:
    struct Storage;
    std::unique_ptr<Storage> m_storage;
    Value m_root;
};

// The value of a hexadecimal digit of either case, or -1.
int hexValue(char c);

} // namespace backupJson
