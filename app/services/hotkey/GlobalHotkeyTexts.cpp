/*
 * Builds the sentences for a failed hot-key registration; two are fixed, and two name the
 * binding's shortcut or key.
 */
#include "app/services/hotkey/GlobalHotkeyTexts.h"

#include "app/preferences/GlobalHotkeyBinding.h"

namespace globalHotkeyTexts {

QString needsModifier()
{
    return QStringLiteral("A global shortcut needs at least one modifier key.");
}

QString handlerNotInstalled()
{
    return QStringLiteral("Vantorelle could not install its shortcut handler.");
}

QString alreadyUsed(const GlobalHotkeyBinding& binding)
{
    return binding.displayString()
        + QStringLiteral(" is already used by the desktop or another app. Choose a different shortcut.");
}

QString keyNotOnKeyboard(const GlobalHotkeyBinding& binding)
{
    // When keyName() has no name for the key code, the fallback word still completes the sentence:
    // "This keyboard has no such key."
    return QStringLiteral("This keyboard has no ")
        + GlobalHotkeyBinding::keyName(binding.keyCode).value_or(QStringLiteral("such"))
        + QStringLiteral(" key. Choose a different shortcut.");
}

} // namespace globalHotkeyTexts
