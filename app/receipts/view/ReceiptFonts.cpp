/*
 * Builds the receipt's fonts and the device they are measured on. Size and tracking are multiplied
 * by the same factor, so a caller has to divide what it measures by the oversampling of that same
 * style.
 */
#include "app/receipts/view/ReceiptFonts.h"

#include "app/design/tokens/VTFont.h"

#include <QImage>
#include <cmath>

namespace ReceiptFonts {

namespace {

VTFont::Weight kitWeight(ReceiptFontWeight weight)
{
    switch (weight) {
    case ReceiptFontWeight::medium:
        return VTFont::Weight::medium;
    case ReceiptFontWeight::semibold:
        return VTFont::Weight::semibold;
    case ReceiptFontWeight::bold:
        return VTFont::Weight::bold;
    case ReceiptFontWeight::heavy:
        return VTFont::Weight::heavy;
    case ReceiptFontWeight::regular:
        break;
    }
    return VTFont::Weight::regular;
}

QFont prepared(QFont font, double tracking)
{
    if (tracking != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    // Without kerning, a glyph's advance does not depend on its neighbour.
    font.setKerning(false);
    return font;
}

} // namespace

int oversampling(ReceiptTextStyle style)
{
    const double size = receiptTextStyle(style).size;
    // The smallest factor that makes the size whole wins: 11 gives 1, and 7.5 gives 2 because 15
    // is whole. A size such as 7.3 is not whole even at 4 (29.2); it gets 4, and font() rounds it
    // to 29.
    for (const int factor : {1, 2, 4}) {
        if (size * factor == std::floor(size * factor))
            return factor;
    }
    return 4;
}

QFont font(ReceiptTextStyle style)
{
    const ReceiptTextStyleSpec spec = receiptTextStyle(style);
    const int factor = oversampling(style);
    return prepared(VTFont::system(std::round(spec.size * factor), kitWeight(spec.weight),
                        VTFont::Design::monospaced, spec.tabularDigits),
        spec.tracking * factor);
}

QFont ruleFont()
{
    return prepared(VTFont::system(11.0, VTFont::Weight::bold, VTFont::Design::monospaced), 0.0);
}

QPaintDevice* measuringDevice()
{
    // Built once and shared, so callers must not delete it.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return &device;
}

} // namespace ReceiptFonts
