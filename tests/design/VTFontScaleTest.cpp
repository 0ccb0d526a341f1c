/*
 * Checks the QFont that VTFont::system builds: its weight, and whether its size is held in pixels
 * (whole sizes) or in points (fractional ones).
 */
#include "app/design/tokens/VTFont.h"

#include <gtest/gtest.h>

namespace {

TEST(VTFontScale, HeavyIsExtraBold)
{
    EXPECT_EQ(VTFont::system(15, VTFont::Weight::heavy).weight(), QFont::ExtraBold);
    EXPECT_EQ(
        VTFont::system(15.0, VTFont::Weight::heavy, VTFont::Design::monospaced).weight(), QFont::ExtraBold);
    EXPECT_EQ(VTFont::system(15, VTFont::Weight::bold).weight(), QFont::Bold);
}

TEST(VTFontScale, FractionalSizesAreKeptInPoints)
{
    const QFont half = VTFont::system(7.5, VTFont::Weight::regular, VTFont::Design::monospaced);
    // QFont answers -1 here when its size was set in points.
    EXPECT_EQ(half.pixelSize(), -1);
    // 7.5 pixels at 96 to the inch are 5.625 points.
    EXPECT_DOUBLE_EQ(half.pointSizeF() * 96.0 / 72.0, 7.5);
    EXPECT_EQ(half.styleHint(), QFont::Monospace);
}

TEST(VTFontScale, WholeSizesGivenAsDecimalsStayPixelSizes)
{
    const QFont eleven = VTFont::system(11.0, VTFont::Weight::semibold);
    EXPECT_EQ(eleven.pixelSize(), 11);
    EXPECT_EQ(eleven, VTFont::system(11, VTFont::Weight::semibold));
}

} // namespace
