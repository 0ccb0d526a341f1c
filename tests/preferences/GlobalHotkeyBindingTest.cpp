/*
 * Pins the text and JSON forms of a hotkey binding, which is a key code paired with a modifier
 * mask. Display text is built for any pair, supported or not, and JSON reading checks only the
 * shape of the document. Judging whether a pair is usable is left to a separate validation step,
 * so a maintainer can change one without the others.
 */
#include "app/preferences/GlobalHotkeyBinding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

// The mask bits the rows rely on are 0x1000 for Super, 0x0100 for Ctrl, 0x0800 for Alt and 0x0200
// for Shift.
struct DisplayCase
{
    std::uint32_t keyCode;
    std::uint32_t modifiers;
    const char* expected;
};

} // namespace

TEST(GlobalHotkeyBindingDisplay, ModifierNamesInFixedOrderJoinedWithTheKeyName)
{
    // The order of names is fixed and does not follow the bit values: 0x1B00 is 0x1000 + 0x0800 +
    // 0x0200 + 0x0100, yet Ctrl, the lowest bit, comes second.
    const DisplayCase cases[] = {
        {1, 0x0300, "Ctrl+Shift+S"}, // the default binding
        {105, 0x1800, "Super+Alt+F13"},
        {0, 0x0100, "Ctrl+?"}, // a key outside the table
        {49, 0x1B00, "Super+Ctrl+Alt+Shift+Space"}, // all four, whatever order the bits come in
        {106, 0x1000, "Super+F16"},
        {35, 0x0800, "Alt+P"},
        {18, 0x0200, "Shift+1"},
        {2, 0x0000, "D"}, // no modifier: only the key
        {3, 0x0500, "Ctrl+F"}, // caps lock does not show
        {17, 0xFFFF00FF & ~0x1B00u, "T"}, // nor does any other bit
        {17, 0xFFFFFFFF, "Super+Ctrl+Alt+Shift+T"},
        {0xFFFFFFFF, 0x0000, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            (GlobalHotkeyBinding {c.keyCode, c.modifiers}).displayString(), QString::fromUtf8(c.expected))
            << c.keyCode << " " << c.modifiers;
}

TEST(GlobalHotkeyBindingDisplay, TheSupportedKeysInTheOrderTheSettingsListThem)
{
    // The list is not sorted by code: F16 is last with 106, below the 107 of F14.
    const std::vector<std::pair<const char*, std::uint32_t>> expected {{"S", 1}, {"D", 2}, {"F", 3},
        {"P", 35}, {"R", 15}, {"T", 17}, {"1", 18}, {"2", 19}, {"3", 20}, {"Space", 49}, {"F13", 105},
        {"F14", 107}, {"F15", 113}, {"F16", 106}};
    // Stops here on a size mismatch, since the loop indexes both lists by the same position.
    ASSERT_EQ(GlobalHotkeyBinding::supportedKeys.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(GlobalHotkeyBinding::supportedKeys[i].name, QLatin1StringView(expected[i].first)) << i;
        EXPECT_EQ(GlobalHotkeyBinding::supportedKeys[i].code, expected[i].second) << i;
        // Every listed key is one that validation keeps.
        EXPECT_EQ(GlobalHotkeyBinding::validated(expected[i].second, 0x100),
            (GlobalHotkeyBinding {expected[i].second, 0x100}));
    }
}

TEST(GlobalHotkeyBindingJson, WritesBothFieldsInOrder)
{
    EXPECT_EQ(GlobalHotkeyBinding::defaultBinding().toJson().dump(), R"({"keyCode":1,"modifiers":768})");
    EXPECT_EQ((GlobalHotkeyBinding {0xFFFFFFFF, 0xFFFFFFFF}).toJson().dump(),
        R"({"keyCode":4294967295,"modifiers":4294967295})");
}

TEST(GlobalHotkeyBindingJson, ReadsBackWhatItWroteWithoutValidating)
{
    for (const GlobalHotkeyBinding binding :
        {GlobalHotkeyBinding::defaultBinding(), GlobalHotkeyBinding {0, 0}, GlobalHotkeyBinding {105, 0x1C00},
            GlobalHotkeyBinding {0xFFFFFFFF, 0x0400}})
        EXPECT_EQ(GlobalHotkeyBinding::fromJson(json::parse(binding.toJson().dump())), binding);
}

TEST(GlobalHotkeyBindingJson, RefusesDocumentsThatDoNotHoldTwoUnsigned32BitFields)
{
    // 4294967296 is 2^32, one more than the field can hold, and 1.0 is refused because the parser
    // keeps it as a floating-point number, even though its value is whole.
    const char* refused[] = {
        R"({"keyCode":1})",
        R"({"modifiers":768})",
        R"({})",
        R"([1,768])",
        R"("Ctrl+Shift+S")",
        R"({"keyCode":-1,"modifiers":768})",
        R"({"keyCode":1,"modifiers":4294967296})",
        R"({"keyCode":1.5,"modifiers":768})",
        R"({"keyCode":1.0,"modifiers":768})",
        R"({"keyCode":"1","modifiers":768})",
        R"({"keyCode":null,"modifiers":768})",
        R"({"keyCode":true,"modifiers":768})",
    };
    for (const char* text : refused)
        EXPECT_EQ(GlobalHotkeyBinding::fromJson(json::parse(text)), std::nullopt) << text;
    // Keys in another order and extra keys are fine.
    EXPECT_EQ(GlobalHotkeyBinding::fromJson(json::parse(R"({"modifiers":256,"extra":0,"keyCode":49})")),
        (GlobalHotkeyBinding {49, 0x100}));
}
