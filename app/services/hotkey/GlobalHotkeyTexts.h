#pragma once

#include <QString>

struct GlobalHotkeyBinding;

// The texts of a hot key that could not be registered, as the settings
// show them.
namespace globalHotkeyTexts {

// "A global shortcut needs at least one modifier key."
QString needsModifier();
// "Vantorelle could not install its shortcut handler."
QString handlerNotInstalled();
// "<display string> is already used by the desktop or another app. Choose a different shortcut."
QString alreadyUsed(const GlobalHotkeyBinding& binding);
// "This keyboard has no <key> key. Choose a different shortcut."
QString keyNotOnKeyboard(const GlobalHotkeyBinding& binding);

} // namespace globalHotkeyTexts
