#include "app/design/tokens/VTFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <array>
#include <cmath>

namespace VTFont {

namespace {

QFont::Weight qtWeight(Weight weight)
{
    switch (weight) {
    case Weight::medium:
        return QFont::Medium;
    case Weight::semibold:
        return QFont::DemiBold;
    case Weight::bold:
        return QFont::Bold;
    case Weight::heavy:
        return QFont::ExtraBold;
    case Weight::regular:
        break;
    }
    return QFont::Normal;
}

// Qt 6.4 cannot switch on a font's tabular-figures feature. Most system faces
// already draw tabular digits; when the system's face does not, the
// monospaced-digit tokens use a face that does (DejaVu Sans ships with the app's
// dependencies), so numbers still do not shift.
QString tabularFamily(const QFont& base)
{
    if (hasTabularDigits(base))
        return base.family();
    static const QString fallback = QStringLiteral("DejaVu Sans");
    QFont probe(base);
    probe.setFamily(fallback);
    return hasTabularDigits(probe) ? fallback : base.family();
}

} // namespace

bool hasTabularDigits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char d = '1'; d <= '9'; ++d) {
        if (qAbs(metrics.horizontalAdvance(QLatin1Char(d)) - zero) > 0.01)
            return false;
    }
    return true;
}

Spec spec(Token token)
{
    switch (token) {
    case Token::pageTitle:
        return {26, Weight::semibold, Design::standard, false};
    case Token::sectionTitle:
        return {15, Weight::semibold, Design::standard, false};
    case Token::bodyMedium:
        return {13, Weight::medium, Design::standard, false};
    case Token::body:
        return {13, Weight::regular, Design::standard, false};
    case Token::caption:
        return {12, Weight::regular, Design::standard, false};
    case Token::footnote:
        return {11, Weight::regular, Design::standard, false};
    case Token::eyebrow:
        return {10, Weight::semibold, Design::standard, false};
    case Token::metricHero:
        return {40, Weight::semibold, Design::rounded, true};
    case Token::metricPrimary:
        return {22, Weight::semibold, Design::rounded, true};
    case Token::metricSecondary:
        return {15, Weight::medium, Design::standard, true};
    case Token::metricSmall:
        return {12, Weight::medium, Design::standard, true};
    case Token::link:
        return {13, Weight::medium, Design::standard, false};
    }
    return {};
}

QFont system(int size, Weight weight, Design design, bool monospacedDigits)
{
    // There is no rounded system face on Linux desktops; the rounded design
    // keeps the system face at the same size and weight.
    QFont font = QFontDatabase::systemFont(
        design == Design::monospaced ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    font.setPixelSize(size);
    font.setWeight(qtWeight(weight));
    font.setStyleHint(design == Design::monospaced ? QFont::Monospace : QFont::SansSerif);
    if (monospacedDigits && design != Design::monospaced)
        font.setFamily(tabularFamily(font));
    return font;
}

QFont system(const Spec& s)
{
    return system(s.size, s.weight, s.design, s.monospacedDigits);
}

QFont system(double size, Weight weight, Design design, bool monospacedDigits)
{
    const int whole = qRound(size);
    QFont font = system(whole, weight, design, monospacedDigits);
    if (std::abs(size - whole) > 1e-9 && size > 0.0)
        font.setPointSizeF(size * 72.0 / 96.0);
    return font;
}

const QFont& font(Token token)
{
    // Created once on first use (thread-safe static initialisation) and shared.
    static const std::array<QFont, 12> fonts = [] {
        std::array<QFont, 12> all;
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = system(spec(static_cast<Token>(i)));
        return all;
    }();
    return fonts[static_cast<std::size_t>(token)];
}

void applyToApplication()
{
    const QFont& widgets = body();
    QFont inPoints = widgets;
    inPoints.setPointSizeF(widgets.pixelSize() * 72.0 / 96.0);
    // The default first: setting it forgets every font set for a kind of widget.
    QApplication::setFont(inPoints);
    QApplication::setFont(widgets, "QWidget");
}

int textStyleSize(TextStyle style)
{
    switch (style) {
    case TextStyle::caption:
    case TextStyle::caption2:
        return 10;
    case TextStyle::callout:
        return 12;
    case TextStyle::title3:
        return 15;
    case TextStyle::title:
        return 22;
    }
    return 13;
}

QFont textStyle(TextStyle style, Weight weight)
{
    return system(textStyleSize(style), weight);
}

} // namespace VTFont
