#pragma once

#include "app/receipts/ReceiptCanvasLayout.h"

#include <QFont>

class QPaintDevice;

// The receipt's type: the system's monospaced face at each style's size,
// weight and tracking, unhinted and with grey antialiasing, so that its
// measures scale exactly from the 1x preview to the 2x file.
namespace ReceiptFonts {

QFont font(ReceiptTextStyle style);
// The middle dots of a dotted rule: 11 pt bold.
QFont ruleFont();

// A device with the 96 dots per inch that logical coordinates assume, for
// measuring text the way the canvas paints it.
QPaintDevice* measuringDevice();

} // namespace ReceiptFonts
