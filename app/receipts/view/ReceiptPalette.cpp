/*
 * Picks the four colours once, at construction, and hands them out by role.
 */
#include "app/receipts/view/ReceiptPalette.h"

ReceiptPalette::ReceiptPalette(ReceiptTheme theme)
{
    // Only dark is tested for, so a theme added later gets the light colours until it has its own
    // branch.
    if (theme == ReceiptTheme::dark) {
        background = QColor::fromRgbF(0.094f, 0.098f, 0.105f);
        ink = QColor::fromRgbF(0.93f, 0.93f, 0.94f);
        mutedInk = QColor::fromRgbF(0.60f, 0.61f, 0.64f);
        hairline = QColor::fromRgbF(0.32f, 0.33f, 0.35f);
    } else {
        background = QColor::fromRgbF(0.988f, 0.984f, 0.972f);
        ink = QColor::fromRgbF(0.11f, 0.11f, 0.10f);
        mutedInk = QColor::fromRgbF(0.44f, 0.43f, 0.40f);
        hairline = QColor::fromRgbF(0.70f, 0.69f, 0.65f);
    }
}

QColor ReceiptPalette::color(ReceiptColorRole role) const
{
    switch (role) {
    case ReceiptColorRole::background:
        return background;
    case ReceiptColorRole::mutedInk:
        return mutedInk;
    case ReceiptColorRole::hairline:
        return hairline;
    // Ink is also the answer for a value outside the enumeration, so the function returns a usable
    // colour in every case.
    case ReceiptColorRole::ink:
        break;
    }
    return ink;
}
