#include "app/platform/linux/hotkey/HotkeyTranslation.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

using namespace platform;

TEST(HotkeyTranslation, EverySupportedKeyHasItsKeysym)
{
    const std::pair<std::uint32_t, unsigned long> keys[]
        = {{1, XK_s}, {2, XK_d}, {3, XK_f}, {35, XK_p}, {15, XK_r}, {17, XK_t}, {18, XK_1}, {19, XK_2},
            {20, XK_3}, {49, XK_space}, {105, XK_F13}, {107, XK_F14}, {113, XK_F15}, {106, XK_F16}};
    for (auto [code, keysym] : keys) {
        const auto binding = translateHotkey(code, carbonModifiers::command);
        ASSERT_TRUE(binding) << code;
        EXPECT_EQ(binding->keysym, keysym) << code;
    }
    for (std::uint32_t unsupported : {0u, 4u, 36u, 48u, 50u, 122u, 0xFFFFFFFFu})
        EXPECT_FALSE(translateHotkey(unsupported, carbonModifiers::command)) << unsupported;
}

// The binding rule of the interfaces and the X key table are two lists; a key
// added to one and not the other would be valid yet ungrabbable, or the reverse.
TEST(HotkeyTranslation, KeysymsExistExactlyForTheSupportedKeys)
{
    for (std::uint32_t code = 0; code < 256; ++code)
        EXPECT_EQ(keysymForMacKeyCode(code).has_value(), isSupportedMacKeyCode(code)) << code;
}

TEST(HotkeyTranslation, ModifiersFollowQtsCommandIsControlRule)
{
    struct Case
    {
        std::uint32_t modifiers;
        X11HotkeyBinding expected;
    };
    const Case cases[] = {
        {0x0300, {XK_s, true, true, false, false}}, // the default: command-shift-S is Ctrl+Shift+S
        {0x0100, {XK_s, true, false, false, false}},
        {0x0800, {XK_s, false, false, true, false}}, // option is Alt
        {0x1000, {XK_s, false, false, false, true}}, // control is Super
        {0x1B00, {XK_s, true, true, true, true}},
        {0x0700, {XK_s, true, true, false, false}}, // caps lock is dropped
        {0x10300, {XK_s, true, true, false, false}}, // unknown bits too
    };
    for (const Case& c : cases)
        EXPECT_EQ(translateHotkey(1, c.modifiers), c.expected) << std::hex << c.modifiers;
}

TEST(HotkeyTranslation, ABindingNeedsAModifier)
{
    EXPECT_FALSE(translateHotkey(1, 0));
    EXPECT_FALSE(translateHotkey(1, carbonModifiers::capsLock));
}
