#pragma once

#include "app/receipts/ReceiptCanvasLayout.h"

#include <QFont>

class QPaintDevice;

// The receipt's type: the system's monospaced face at each style's size,
// weight and tracking, unhinted and with grey antialiasing, so that its
// measures scale exactly from the 1x preview to the 2x file.
namespace ReceiptFonts {

// Qt draws fonts at whole pixel sizes only, so a style whose size is not
// whole (7.5) is set `oversampling` times larger and drawn scaled down by as
// much: its font is that larger one, and every measure taken from it is
// divided by the factor.
int oversampling(ReceiptTextStyle style);
QFont font(ReceiptTextStyle style);
// The middle dots of a dotted rule: 11 pt bold.
QFont ruleFont();

// A device with the 96 dots per inch that logical coordinates assume, for
// measuring text the way the canvas paints it.
QPaintDevice* measuringDevice();

} // namespace ReceiptFonts
