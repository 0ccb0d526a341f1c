#pragma once

#include "app/design/tokens/VTFont.h"

#include <QString>
#include <QStringList>

class QPainter;
class QRectF;
class QColor;
class QIcon;
class QSizeF;

// Symbols by the names the screens use ("pause.fill", "info.circle"). The
// design kit's own symbols are drawn by the project; the others map to
// freedesktop symbolic icons that the app carries as resources (from the
// Adwaita icon set), so they look the same on every desktop and never depend
// on the desktop's icon theme. Every symbol is monochrome and drawn in the
// colour it is given.
namespace VTSymbol {

// The box a symbol takes when set beside text of `size` pixels.
QSizeF size(int size);

// True for the symbols the project draws itself.
bool isDrawnByProject(const QString& name);

// The freedesktop icon that stands for `name`, or empty when none does.
QString freedesktopName(const QString& name);

// True when `name` can be drawn (by the project or from the app's icons).
bool isAvailable(const QString& name);

// Every name the kit can draw.
QStringList names();

// Draws `name` centred in `box`, at the size of text of `size` pixels. An
// unknown name draws nothing.
void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color, int size,
    VTFont::Weight weight = VTFont::Weight::regular);

// `name` as an icon for menus and tool buttons, drawn in `color`.
QIcon icon(const QString& name, const QColor& color, int size = 13);

} // namespace VTSymbol
