/*
 * Checks how a receipt becomes a picture, from the shapes and colours it is built of up to the
 * finished PNG. Lower-level tests look at the torn edge's vertices, the palette, rule heights and
 * fonts. Others take a ReceiptContent through ReceiptCanvasView::layout and
 * ReceiptCanvasPainter::measure and inspect the resulting frames and baselines, or through
 * ReceiptRenderer::render and inspect size, bytes and decoded pixels. Geometry is in points on a
 * paper 330 wide, and the render scale turns points into pixels.
 */
#include "app/receipts/view/ReceiptCanvasPainter.h"
#include "app/receipts/view/ReceiptFonts.h"
#include "app/receipts/view/ReceiptPalette.h"
#include "app/receipts/view/ReceiptRenderer.h"
#include "app/receipts/view/ReceiptRule.h"
#include "app/receipts/view/TornEdge.h"
#include "tests/support/ReceiptFixtures.h"

#include <QFontMetricsF>
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace fx = receiptfixtures;

namespace {

// Fixed here so that texts, and with them line breaks, do not depend on the machine's settings.
const QLocale english(QLocale::English, QLocale::UnitedKingdom);
const QTimeZone berlin("Europe/Berlin");

RenderedReceipt rendered(const ReceiptContent& content, ReceiptTheme theme, double scale)
{
    // A failed render is reported here and yields an empty receipt, so the calling test goes on to
    // its own checks without touching the value of a failed result.
    const auto result = ReceiptRenderer::render(content, theme, scale, english, berlin);
    EXPECT_TRUE(result.ok());
    return result.ok() ? result.value() : RenderedReceipt {};
}

// ARGB32 is not premultiplied, so pixels can be compared with QColor::rgba() directly. Bytes that
// do not decode leave a null image, which the caller's size check catches.
QImage decoded(const RenderedReceipt& r)
{
    QImage image;
    image.loadFromData(r.pngData, "png");
    return image.convertToFormat(QImage::Format_ARGB32);
}

std::vector<QPointF> vertices(const QPainterPath& path)
{
    std::vector<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i)
        out.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    return out;
}

TEST(TornEdge, OutlineHasTeethAcrossTheWidth)
{
    // A tooth is nominally 12 wide and the count is made whole: 330 / 12 = 27.5 gives 28, 36 / 12
    // stays 3, and a width of 5 still gets 2.
    const struct
    {
        const char* name;
        bool up;
        QRectF rect;
        int teeth;
    } cases[] = {
        {"canvas up", true, QRectF(0, 0, 330, 7), 28},
        {"canvas down", false, QRectF(0, 563, 330, 7), 28},
        {"narrower than two teeth", true, QRectF(10, 0, 20, 7), 2},
        {"narrower than two teeth, down", false, QRectF(0, 0, 5, 7), 2},
        {"exact multiple", true, QRectF(0, 0, 36, 7), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TornEdge edge {c.up, 12, 7};
        EXPECT_EQ(edge.toothCount(c.rect.width()), c.teeth);
        const auto v = vertices(edge.path(c.rect));
        // corner, n + 1 zigzag vertices, corner, closing point; with an odd
        // count the last vertex is a valley on the far corner itself, which
        // the path keeps only once.
        const std::size_t expected = c.teeth + (c.teeth % 2 == 0 ? 4 : 3);
        ASSERT_EQ(v.size(), expected);
        const double base = c.up ? c.rect.bottom() : c.rect.top();
        const double tip = c.up ? c.rect.top() : c.rect.bottom();
        const double valley = c.up ? c.rect.top() + 7 : c.rect.bottom() - 7;
        EXPECT_EQ(v.front(), QPointF(c.rect.left(), base));
        // The teeth are stretched or squeezed to fill the width: 330 / 28 is about 11.79, not 12.
        // X values pass through this division and get a tolerance, whereas y values must be exact.
        const double step = c.rect.width() / c.teeth;
        for (int i = 0; i <= c.teeth; ++i) {
            EXPECT_NEAR(v[i + 1].x(), c.rect.left() + i * step, 1e-9);
            EXPECT_EQ(v[i + 1].y(), i % 2 == 0 ? tip : valley) << i;
        }
        EXPECT_NEAR(v[c.teeth + 1].x(), c.rect.right(), 1e-9);
        // Holds for even and odd counts because the rect is as high as a tooth is deep: the last
        // valley of an odd count then lies on the base line, where the corner would be.
        EXPECT_EQ(v[expected - 2], QPointF(c.rect.right(), base));
        EXPECT_EQ(v.back(), v.front());
    }
}

TEST(TornEdge, CanvasEdgeHas29VerticesWithBothEndsAtTheTop)
{
    const auto v = vertices(TornEdge {true, 12, 7}.path(QRectF(0, 0, 330, 7)));
    // 28 teeth need 29 zigzag vertices, at indices 1 to 29; with the first corner, the far corner
    // and the closing point that makes 32. Tips sit at even offsets, so offset 28 ends on a tip at
    // y 0.
    ASSERT_EQ(v.size(), 32u);
    EXPECT_EQ(v[1], QPointF(0, 0));
    EXPECT_NEAR(v[29].x(), 330, 1e-9);
    EXPECT_EQ(v[29].y(), 0);
    EXPECT_NEAR(v[2].x(), 330.0 / 28, 1e-9);
}

TEST(ReceiptPalette, LightAndMinimalShareOneOpaqueSet)
{
    const ReceiptPalette light(ReceiptTheme::light);
    const ReceiptPalette minimal(ReceiptTheme::minimal);
    const ReceiptPalette dark(ReceiptTheme::dark);
    EXPECT_EQ(light, minimal);
    EXPECT_NE(light, dark);
    const struct
    {
        QColor color;
        double r, g, b;
    } cases[] = {
        {light.background, 0.988, 0.984, 0.972},
        {light.ink, 0.11, 0.11, 0.10},
        {light.mutedInk, 0.44, 0.43, 0.40},
        {light.hairline, 0.70, 0.69, 0.65},
        {dark.background, 0.094, 0.098, 0.105},
        {dark.ink, 0.93, 0.93, 0.94},
        {dark.mutedInk, 0.60, 0.61, 0.64},
        {dark.hairline, 0.32, 0.33, 0.35},
    };
    // QColor keeps 16 bits per channel, so a colour set from fractions is within 1e-5. The
    // tolerance of 1e-4 would catch rounding to 8 bits: 0.988 would become 252 / 255 = 0.98824.
    for (const auto& c : cases) {
        EXPECT_NEAR(c.color.redF(), c.r, 1e-4);
        EXPECT_NEAR(c.color.greenF(), c.g, 1e-4);
        EXPECT_NEAR(c.color.blueF(), c.b, 1e-4);
        EXPECT_EQ(c.color.alpha(), 255);
        EXPECT_EQ(c.color.spec(), QColor::Rgb);
    }
    EXPECT_EQ(dark.color(ReceiptColorRole::hairline), dark.hairline);
}

TEST(ReceiptRule, HeightsAreFixed)
{
    EXPECT_EQ(ReceiptRule::height(ReceiptRule::Weight::dotted), 6);
    EXPECT_EQ(ReceiptRule::height(ReceiptRule::Weight::solid), 1);
    EXPECT_EQ(ReceiptRule::height(ReceiptRule::Weight::doubled), 4);
}

TEST(ReceiptRenderer, ClampsTheScale)
{
    // Scales are held between 1 and 3. NaN has no nearer end and becomes 1, while the infinities
    // go to the end on their own side. The pixel widths below follow: 3 x 330 = 990.
    const struct
    {
        double requested;
        double used;
    } cases[] = {{0.5, 1}, {10, 3}, {std::numeric_limits<double>::quiet_NaN(), 1}, {2, 2}, {1.5, 1.5},
        {-std::numeric_limits<double>::infinity(), 1}, {std::numeric_limits<double>::infinity(), 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ReceiptRenderer::clampedScale(c.requested), c.used) << c.requested;

    const auto r = rendered(fx::session(), ReceiptTheme::light, 10);
    EXPECT_EQ(r.scale, 3);
    EXPECT_EQ(r.pixelWidth, 990);
    const auto small = rendered(fx::session(), ReceiptTheme::light, 0.5);
    EXPECT_EQ(small.scale, 1);
    EXPECT_EQ(small.pixelWidth, 330);
}

TEST(ReceiptRenderer, PngPrefixNeedsTheWholePrefix)
{
    const QByteArray prefix("\x89PNG", 4);
    EXPECT_TRUE(ReceiptRenderer::hasPNGPrefix(QByteArray("\x89PNG\r\n", 6)));
    EXPECT_TRUE(ReceiptRenderer::hasPNGPrefix(prefix));
    EXPECT_FALSE(ReceiptRenderer::hasPNGPrefix(QByteArray("\x89PN", 3)));
    EXPECT_FALSE(ReceiptRenderer::hasPNGPrefix(QByteArray()));
    EXPECT_FALSE(ReceiptRenderer::hasPNGPrefix(QByteArray("GIF89a", 6)));
    // An empty prefix matches even empty data; the second argument replaces the PNG default.
    EXPECT_TRUE(ReceiptRenderer::hasPNGPrefix(QByteArray(), QByteArray()));
}

TEST(ReceiptRenderer, ShortReceiptIs660By1140AtTwiceWithTransparentTeeth)
{
    const auto r = rendered(fx::session(), ReceiptTheme::light, 2);
    EXPECT_EQ(r.pixelWidth, 660);
    EXPECT_EQ(r.pixelHeight, 1140);
    EXPECT_TRUE(ReceiptRenderer::hasPNGPrefix(r.pngData));
    const QImage image = decoded(r);
    ASSERT_EQ(image.size(), QSize(660, 1140));
    // The PNG states 144 dpi, the receipt's size in points at 72 dpi.
    EXPECT_EQ(image.dotsPerMeterX(), 5669);
    // 144 dots per 0.0254 m is 5669.29 per metre, held as a whole number.
    EXPECT_EQ(image.dotsPerMeterY(), 5669);

    // A valley of the top edge (x = step, 7 pt down) and the band above it
    // between two tips are transparent; the paper below is opaque.
    const double step = 330.0 / 28;
    // Positions are points times 2: step * 2 is the first valley's x in pixels, and rows 2, 12 and
    // 20 lie 1, 6 and 10 pt down, on both sides of the valley's depth of 7.
    EXPECT_EQ(qAlpha(image.pixel(qRound(step * 2), 2)), 0);
    EXPECT_EQ(qAlpha(image.pixel(qRound(step * 2), 2 * 6)), 0);
    EXPECT_EQ(qAlpha(image.pixel(qRound(step * 2), 2 * 10)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 1)), 255); // a tip on the left edge
    // The bottom valley and the middle of the paper.
    EXPECT_EQ(qAlpha(image.pixel(qRound(step * 2), 1140 - 2)), 0);
    EXPECT_EQ(qAlpha(image.pixel(330, 570)), 255);
    // One point in from the left edge there is no ink, so the pixel is the plain background
    // colour.
    EXPECT_EQ(image.pixel(2, 570), ReceiptPalette(ReceiptTheme::light).background.rgba());
}

TEST(ReceiptRenderer, GrowsDownwardsAtFixedWidth)
{
    const auto shortOne = rendered(fx::session(), ReceiptTheme::light, 1);
    const auto tall = rendered(fx::daily(12), ReceiptTheme::light, 1);
    // Adds a long title, two off-computer durations and a study-day count, so the height has to
    // grow past that of the 12-subject receipt.
    ReceiptContent longest = fx::daily(12);
    longest.title = fx::longTitle().title;
    longest.metrics.confirmedBreakDuration = 60;
    longest.metrics.inactiveDuration = 60;
    longest.activeStudyDays = 1;
    const auto taller = rendered(longest, ReceiptTheme::light, 1);
    EXPECT_EQ(shortOne.pixelHeight, 570);
    EXPECT_GT(tall.pixelHeight, 570);
    EXPECT_GT(taller.pixelHeight, tall.pixelHeight);
    for (const auto& r : {shortOne, tall, taller})
        EXPECT_EQ(r.pixelWidth, 330);
}

TEST(ReceiptRenderer, PreviewAndFileShareEveryLineBreakAndHeight)
{
    // The exact factor of 2 needs a layout made in points before scaling. Fonts measured anew per
    // scale could wrap a line differently and change the height. The themes differ too, so colour
    // must not affect the layout either.
    for (const auto& [name, content] : fx::catalogue()) {
        const auto one = rendered(content, ReceiptTheme::light, 1);
        const auto two = rendered(content, ReceiptTheme::dark, 2);
        EXPECT_EQ(one.pixelHeight * 2, two.pixelHeight) << qPrintable(name);
    }
}

TEST(ReceiptRenderer, EqualInputsGiveEqualBytesAndLightEqualsMinimal)
{
    const auto light = rendered(fx::fullSession(), ReceiptTheme::light, 2);
    const auto again = rendered(fx::fullSession(), ReceiptTheme::light, 2);
    const auto minimal = rendered(fx::fullSession(), ReceiptTheme::minimal, 2);
    const auto dark = rendered(fx::fullSession(), ReceiptTheme::dark, 2);
    EXPECT_EQ(light.pngData, again.pngData);
    EXPECT_EQ(light.pngData, minimal.pngData);
    EXPECT_NE(light.pngData, dark.pngData);
    // Nothing that varies: no time and no text chunk.
    for (const char* chunk : {"tIME", "tEXt", "zTXt", "iTXt"})
        EXPECT_FALSE(light.pngData.contains(chunk)) << chunk;
    // pHYs is the chunk that carries the resolution, so it has to be present.
    EXPECT_TRUE(light.pngData.contains("pHYs"));
}

TEST(ReceiptCanvasPainter, LongTitleStopsAtThreeLinesWithAnEllipsis)
{
    const auto layout = ReceiptCanvasView::layout(fx::longTitle(), ReceiptTheme::light, english, berlin);
    // measure() yields frames, lines and baselines without an image, so wrapping can be checked
    // directly instead of through pixels.
    const auto geometry = ReceiptCanvasPainter::measure(layout);
    const auto* title = geometry.item(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->texts.size(), 1u);
    ASSERT_EQ(title->texts[0].lines.size(), 3u);
    EXPECT_TRUE(title->texts[0].lines.back().text.endsWith(QChar(0x2026)));
    for (const auto& item : geometry.items) {
        // Whole-point heights let rows add up to a whole number of pixels at scales 1 and 2. The
        // right limit is 330 less the 34 pt margin, which is 296.
        EXPECT_EQ(item.frame.height(), std::floor(item.frame.height())) << qPrintable(item.id);
        EXPECT_LE(item.frame.right(), 330 - 34 + 1e-9);
    }
    // The privacy line wraps and stays centred.
    const auto* privacy = geometry.item(QStringLiteral("privacy"));
    ASSERT_NE(privacy, nullptr);
    // A left-aligned line would start at the margin of 34; starting further right shows the
    // centring.
    EXPECT_GT(privacy->texts[0].lines.front().baseline.x(), 34);
    // The footer sits at the bottom edge: 26 pt of padding below the number.
    EXPECT_EQ(geometry.items.back().frame.bottom() + 26, geometry.height);
}

TEST(ReceiptFonts, HalfPointSizesAreDrawnOversampled)
{
    // QFont takes pixel sizes as integers, so 7.5 pt is set as 15 px and its measurements are
    // halved. A size of 8 pt needs no such step.
    EXPECT_EQ(ReceiptFonts::oversampling(ReceiptTextStyle::privacyLine), 2);
    EXPECT_EQ(ReceiptFonts::oversampling(ReceiptTextStyle::note), 1);
    const QFont privacy = ReceiptFonts::font(ReceiptTextStyle::privacyLine);
    const QFont note = ReceiptFonts::font(ReceiptTextStyle::note); // 8 pt
    EXPECT_EQ(privacy.pixelSize(), 15);
    const QString text = QStringLiteral("NO PAGE CONTENTS");
    const double halfWidth
        = QFontMetricsF(privacy, ReceiptFonts::measuringDevice()).horizontalAdvance(text) / 2;
    QFont eight = note;
    // Letter spacing would add to the advance and spoil the 7.5 / 8 ratio, so the reference font
    // drops it.
    eight.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const double eightWidth = QFontMetricsF(eight, ReceiptFonts::measuringDevice()).horizontalAdvance(text);
    EXPECT_NEAR(halfWidth, eightWidth * 7.5 / 8, eightWidth * 0.01);
}

TEST(ReceiptCanvasPainter, RowLabelsKeepEightSixEightFromTheirValues)
{
    ReceiptContent content = fx::daily(1);
    content.subjects[0].subject
        = QStringLiteral("A very long subject name that needs more than one line to be read in full");
    // 100 hours: a wide value, which narrows the room left for the label.
    content.subjects[0].duration = 360000;
    const auto geometry = ReceiptCanvasPainter::measure(
        ReceiptCanvasView::layout(content, ReceiptTheme::light, english, berlin));
    const auto* row = geometry.item(QStringLiteral("subject.0"));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->texts.size(), 2u);
    const auto& label = row->texts[0];
    const auto& value = row->texts[1];
    EXPECT_EQ(label.lines.size(), 2u);
    EXPECT_TRUE(label.lines.back().text.endsWith(QChar(0x2026)));
    // Label and value share the first baseline.
    EXPECT_EQ(label.lines.front().baseline.y(), value.lines.front().baseline.y());
    const QFontMetricsF labelMetrics(label.font, ReceiptFonts::measuringDevice());
    for (const auto& line : label.lines) {
        // Trimmed because a wrapped line can keep the space it broke at. The 22 below is the 8 + 6
        // + 8 of the test's name.
        const double right = line.baseline.x() + labelMetrics.horizontalAdvance(line.text.trimmed());
        EXPECT_LE(right + 22, value.lines.front().baseline.x() + 1e-6) << qPrintable(line.text);
    }
}

} // namespace
