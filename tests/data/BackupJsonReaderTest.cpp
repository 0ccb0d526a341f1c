// The reader of backup text against nlohmann::json, which wrote and read
// every backup before it: the same texts accepted, the same values read.

#include "app/data/BackupJsonReader.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

using namespace std::string_literals;

namespace {

using backupJson::Type;
using backupJson::Value;

// The value as the library would hold it; of repeated keys the last counts.
nlohmann::json asLibraryValue(const Value& v)
{
    switch (v.type) {
    case Type::null:
        return nullptr;
    case Type::boolean:
        return v.boolean;
    case Type::integer:
        return v.integer;
    case Type::unsignedInteger:
        return v.unsignedInteger;
    case Type::floating:
        return v.floating;
    case Type::string:
        return std::string(v.string());
    case Type::array: {
        auto out = nlohmann::json::array();
        for (const Value& child : v)
            out.push_back(asLibraryValue(child));
        return out;
    }
    case Type::object: {
        auto out = nlohmann::json::object();
        for (const Value& child : v)
            out[std::string(child.keyText())] = asLibraryValue(child);
        return out;
    }
    }
    return nullptr;
}

bool readable(const std::string& text, int depth = 64)
{
    backupJson::Document d;
    return d.read(text.data(), text.data() + text.size(), depth);
}

// Accepted alike, and where accepted read alike, number types included.
void expectSameAsLibrary(const std::string& text)
{
    const bool library = nlohmann::json::accept(text);
    backupJson::Document d;
    const bool ours = d.read(text.data(), text.data() + text.size(), 64);
    ASSERT_EQ(ours, library) << "text: " << testing::PrintToString(text);
    if (!ours)
        return;
    const auto expected = nlohmann::json::parse(text);
    const auto got = asLibraryValue(d.root());
    EXPECT_EQ(got, expected) << "text: " << testing::PrintToString(text);
    // == compares 1 and 1.0 as equal: the kinds must match too.
    EXPECT_EQ(got.dump(), expected.dump()) << "text: " << testing::PrintToString(text);
}

} // namespace

TEST(BackupJsonReader, EdgesOfTheGrammarAreJudgedAsTheLibraryJudgesThem)
{
    const std::string texts[] = {
        "{}",
        " \t\r\n[ 1 , 2 ] \n",
        "\xEF\xBB\xBF{\"a\":1}", // a byte order mark is skipped
        "\xEF\xBB{}", // a part of one is not
        "{}\0trailing bytes after a NUL"s,
        "\0{}"s,
        "{} x",
        "",
        "   ",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{'a':1}",
        "[01]",
        "[1.]",
        "[.5]",
        "[-]",
        "[-0]",
        "[-0.0]",
        "[1e5]",
        "[1E+05]",
        "[1e]",
        "[1e400]", // past a double: refused
        "[-1e400]",
        "[1e-400]", // below the smallest: read as zero
        "[4.9e-324]",
        "[9223372036854775807]",
        "[-9223372036854775808]",
        "[-9223372036854775809]", // read as a double
        "[18446744073709551615]",
        "[18446744073709551616]",
        "[0.1, 2.5e-3, 123456789012345678901234567890]",
        "[true, false, null]",
        "[tru]",
        "[nul]",
        "[True]",
        "[\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"]",
        "[\"\\u0000\\u001f\\u00e9\\u20AC\"]",
        "[\"\\ud83d\\ude00\"]", // a surrogate pair
        "[\"\\ud83d\"]", // a high surrogate alone
        "[\"\\ude00\"]", // a low surrogate alone
        "[\"\\ud83d\\u0041\"]",
        "[\"\\u12\"]",
        "[\"\\x41\"]",
        "[\"tab\there\"]", // a raw control character
        "[\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"]",
        "[\"\xC0\xAF\"]", // overlong
        "[\"\xED\xA0\x80\"]", // an encoded surrogate
        "[\"\xF4\x90\x80\x80\"]", // past U+10FFFF
        "[\"\xE2\x82\"]", // cut short
        "[\"\x80\"]",
        "[\"unterminated]",
        "{\"a\":1,\"a\":[2],\"b\":{\"a\":3}}", // the last of repeated keys counts
        "[[[[[]]]]]",
        "{\"k\":{\"k\":{}}}",
    };
    for (const auto& text : texts)
        expectSameAsLibrary(text);
}

TEST(BackupJsonReader, RandomlyDamagedDocumentsAreJudgedAsTheLibraryJudgesThem)
{
    const std::string seed = R"json({
  "appVersion" : "2.1 (214)",
  "createdAt" : "2026-03-15T09:00:00Z",
  "formatVersion" : 2,
  "sessions" : [
    {
      "id" : "00000000-0000-4000-8000-000000000001",
      "notes" : "caf\u00e9 \"quoted\" \u20ac",
      "plannedDuration" : 1800,
      "segments" : [
        {"duration" : 299.25, "isInactive" : false, "hostname" : null, "n" : -12},
        {"duration" : 1e-3, "isInactive" : true, "label" : "Ü ✓"}
      ],
      "timerDuration" : 599.5
    }
  ],
  "websiteRules" : [ ]
})json";
    // Bytes that matter to the grammar, and some that are just bytes.
    const std::string alphabet
        = "{}[],:\"\\ 0123456789-+.eEtrufalsn\x00\x1f\x7f\x80\xbf\xc3\xe2\xed\xf0\xf4\xff"s;
    std::mt19937 random(20261213);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = seed;
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0:
                text[at] = c;
                break;
            case 1:
                text.insert(text.begin() + std::ptrdiff_t(at), c);
                break;
            default:
                text.erase(at, 1 + random() % 4);
            }
        }
        expectSameAsLibrary(text);
        if (HasFailure())
            return;
        accepted += nlohmann::json::accept(text) ? 1 : 0;
    }
    // Both kinds of outcome were tried many times over.
    EXPECT_GT(accepted, 1000);
    EXPECT_LT(accepted, 19000);
}

TEST(BackupJsonReader, NestingIsRefusedPastTheGivenDepthOnly)
{
    const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    EXPECT_TRUE(readable(nested(32), 32));
    EXPECT_FALSE(readable(nested(33), 32));
    EXPECT_TRUE(readable("{\"a\":" + nested(31) + "}", 32));
    EXPECT_FALSE(readable("{\"a\":" + nested(32) + "}", 32));
    // Deep text is refused by counting, not by running out of stack.
    EXPECT_FALSE(readable(std::string(1000000, '['), 32));
}

TEST(BackupJsonReader, SegmentsAreHandedOverOneByOneAndLeftOutOfTheTree)
{
    const std::string text = R"({"sessions":[{"segments":[{"a":1},{"a":"two"}]},5,
        {"segments":[[3]],"segments":[{"b":true}]}],"other":{"segments":[{"c":1}]}})";
    std::vector<std::string> heard;
    backupJson::Hooks hooks;
    hooks.sessionsStarted = [&] { heard.push_back("sessions"); };
    hooks.segmentsStarted = [&](std::size_t session) { heard.push_back("list " + std::to_string(session)); };
    hooks.segmentRead = [&](std::size_t session, std::size_t index, const Value& segment) {
        heard.push_back(
            std::to_string(session) + "." + std::to_string(index) + " " + asLibraryValue(segment).dump());
    };
    std::vector<std::size_t> positions;
    hooks.advanced = [&](std::size_t read) { positions.push_back(read); };
    backupJson::Document d;
    ASSERT_TRUE(d.read(text.data(), text.data() + text.size(), 32, hooks));
    // Only the root's "sessions" and its sessions' "segments"; a repeated
    // list starts again.
    const std::vector<std::string> expected {"sessions", "list 0", "0.0 {\"a\":1}", "0.1 {\"a\":\"two\"}",
        "list 2", "2.0 [3]", "list 2", "2.0 {\"b\":true}"};
    EXPECT_EQ(heard, expected);
    const auto tree = asLibraryValue(d.root());
    EXPECT_EQ(tree["sessions"][0]["segments"], nlohmann::json::array());
    EXPECT_EQ(tree["sessions"][2]["segments"], nlohmann::json::array());
    EXPECT_EQ(tree["other"]["segments"][0]["c"], 1);
    // Told after each segment and each session, never backwards, within the text.
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_LE(positions.back(), text.size());
}
