#pragma once

#include <QFont>

// The app's type scale. Every token is the system font at a fixed size (in
// logical pixels, the unit every length of the design kit uses), weight and
// design, created once on first use and shared.
namespace VTFont {

enum class Weight { regular, medium, semibold, bold, heavy };
enum class Design { standard, rounded, monospaced };

struct Spec
{
    int size = 13;
    Weight weight = Weight::regular;
    Design design = Design::standard;
    // Every digit takes the same advance, so changing numbers do not shift.
    bool monospacedDigits = false;

    friend bool operator==(const Spec&, const Spec&) = default;
};

enum class Token {
    pageTitle,
    sectionTitle,
    bodyMedium,
    body,
    caption,
    footnote,
    eyebrow,
    metricHero,
    metricPrimary,
    metricSecondary,
    metricSmall,
    link,
};

Spec spec(Token token);
const QFont& font(Token token);

inline const QFont& pageTitle()
{
    return font(Token::pageTitle);
}
inline const QFont& sectionTitle()
{
    return font(Token::sectionTitle);
}
inline const QFont& bodyMedium()
{
    return font(Token::bodyMedium);
}
inline const QFont& body()
{
    return font(Token::body);
}
inline const QFont& caption()
{
    return font(Token::caption);
}
inline const QFont& footnote()
{
    return font(Token::footnote);
}
inline const QFont& eyebrow()
{
    return font(Token::eyebrow);
}
inline const QFont& metricHero()
{
    return font(Token::metricHero);
}
inline const QFont& metricPrimary()
{
    return font(Token::metricPrimary);
}
inline const QFont& metricSecondary()
{
    return font(Token::metricSecondary);
}
inline const QFont& metricSmall()
{
    return font(Token::metricSmall);
}
inline const QFont& link()
{
    return font(Token::link);
}

// The system font at any size, weight and design (for the sizes that
// components state directly rather than by token).
QFont system(int size, Weight weight = Weight::regular, Design design = Design::standard,
    bool monospacedDigits = false);
QFont system(const Spec& spec);
// The same at a size that need not be whole (7.5). Qt's pixel sizes are
// integers, so a fractional size is set in points at the 96 dots per inch
// that Qt's logical coordinates use; a whole size stays a pixel size.
QFont system(double size, Weight weight = Weight::regular, Design design = Design::standard,
    bool monospacedDigits = false);

// The platform's named text styles, at the sizes of the desktop convention the
// design was drawn for.
enum class TextStyle { caption, caption2, callout, title3, title };
int textStyleSize(TextStyle style);
QFont textStyle(TextStyle style, Weight weight = Weight::regular);

// Makes the body font every widget's font. The application's own default
// (the font a painter on an image starts with) is the same font given in
// points: Qt's SVG renderer sizes an SVG's text by the starting font's point
// size, and from a font given in pixels it draws that text at a negative size
// (an application icon with text comes out empty).
void applyToApplication();

// True when all ten digits of `font` have one advance width.
bool hasTabularDigits(const QFont& font);

} // namespace VTFont
