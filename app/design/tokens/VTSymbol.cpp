/*
 * Turns a symbol name into pixels, either by stroking and filling vector shapes laid out here or
 * by tinting an SVG from the app's resources. Two lookup tables decide which: paint tries the
 * drawn shapes first, then the themed icon names, and a name in neither leaves the canvas
 * untouched. Themed icons pass through glyph, which keeps untinted renderings per icon and pixel
 * size; the colour goes onto a copy at paint time. icon wraps paint and keeps its finished icons
 * in a second cache. Resource paths come from resourcePath, which registers the resources before
 * they are opened.
 */
#include "app/design/tokens/VTSymbol.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <cmath>

// The resources of a static library register only when asked to.
static void initialiseSymbolResources()
{
    // The static initialiser runs once, on the first call, even when several threads arrive
    // together. Q_INIT_RESOURCE declares an external function, so it has to be used outside every
    // namespace; moved into VTSymbol it would look for a namespaced function and fail to link.
    static const bool done = [] {
        Q_INIT_RESOURCE(symbols);
        return true;
    }();
    Q_UNUSED(done);
}

namespace VTSymbol {

namespace {

// The freedesktop symbolic icons below come with the app: the build reads
// their names from this table and compiles the matching SVGs of the Adwaita
// icon set into the "symbols" resource. The desktop's own icon theme is never
// asked; a bare window manager's holds no symbolic icons at all.
const QHash<QString, QString>& themeNames()
{
    // Several names may share one icon, as the three bell variants do, so the mapping cannot be
    // reversed. The table is built on first use and not changed afterwards, which lets callers
    // read it without a lock.
    static const QHash<QString, QString> names = {
        {QStringLiteral("app.dashed"), QStringLiteral("application-x-executable-symbolic")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("arrow.down"), QStringLiteral("go-down-symbolic")},
        {QStringLiteral("arrow.down.app"), QStringLiteral("folder-download-symbolic")},
        {QStringLiteral("arrow.left.arrow.right"), QStringLiteral("object-flip-horizontal-symbolic")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("arrow.up"), QStringLiteral("go-up-symbolic")},
        {QStringLiteral("arrow.up.arrow.down"), QStringLiteral("view-sort-ascending-symbolic")},
        {QStringLiteral("bell"), QStringLiteral("preferences-system-notifications-symbolic")},
        {QStringLiteral("bell.badge"), QStringLiteral("preferences-system-notifications-symbolic")},
        {QStringLiteral("bell.badge.checkmark"), QStringLiteral("preferences-system-notifications-symbolic")},
        {QStringLiteral("bell.slash"), QStringLiteral("notifications-disabled-symbolic")},
        {QStringLiteral("bolt"), QStringLiteral("power-profile-performance-symbolic")},
        {QStringLiteral("bolt.fill"), QStringLiteral("power-profile-performance-symbolic")},
        {QStringLiteral("book.closed"), QStringLiteral("accessories-dictionary-symbolic")},
        {QStringLiteral("book.closed.fill"), QStringLiteral("accessories-dictionary-symbolic")},
        {QStringLiteral("book.pages"), QStringLiteral("accessories-dictionary-symbolic")},
        {QStringLiteral("books.vertical"), QStringLiteral("accessories-dictionary-symbolic")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar-symbolic")},
        {QStringLiteral("chart.bar.xaxis"), QStringLiteral("x-office-spreadsheet-symbolic")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("x-office-spreadsheet-symbolic")},
        {QStringLiteral("chart.xyaxis.line"), QStringLiteral("x-office-spreadsheet-symbolic")},
        {QStringLiteral("checkmark.seal"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checkmark.shield"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("pan-down-symbolic")},
        {QStringLiteral("circle.dashed"), QStringLiteral("content-loading-symbolic")},
        {QStringLiteral("camera"), QStringLiteral("camera-photo-symbolic")},
        {QStringLiteral("circle.lefthalf.filled"), QStringLiteral("display-brightness-symbolic")},
        {QStringLiteral("clock"), QStringLiteral("preferences-system-time-symbolic")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("cup.and.saucer"), QStringLiteral("emoji-food-symbolic")},
        {QStringLiteral("cup.and.saucer.fill"), QStringLiteral("emoji-food-symbolic")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("computer-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("doc.richtext"), QStringLiteral("x-office-document-symbolic")},
        {QStringLiteral("doc.text"), QStringLiteral("x-office-document-symbolic")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("externaldrive"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("externaldrive.fill.badge.checkmark"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("eye"), QStringLiteral("view-reveal-symbolic")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-conceal-symbolic")},
        {QStringLiteral("eye.slash.fill"), QStringLiteral("view-conceal-symbolic")},
        {QStringLiteral("gear"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("gearshape.2"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("globe"), QStringLiteral("web-browser-symbolic")},
        {QStringLiteral("hand.raised"), QStringLiteral("action-unavailable-symbolic")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral("action-unavailable-symbolic")},
        {QStringLiteral("keyboard"), QStringLiteral("input-keyboard-symbolic")},
        {QStringLiteral("lightbulb"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("line.3.horizontal.decrease.circle"),
            QStringLiteral("view-sort-descending-symbolic")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("view-list-bullet-symbolic")},
        {QStringLiteral("lock.fill"), QStringLiteral("changes-prevent-symbolic")},
        {QStringLiteral("lock.rectangle.stack"), QStringLiteral("changes-prevent-symbolic")},
        {QStringLiteral("lock.shield.fill"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("macwindow"), QStringLiteral("window-new-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("system-search-symbolic")},
        {QStringLiteral("minus"), QStringLiteral("list-remove-symbolic")},
        {QStringLiteral("minus.circle.fill"), QStringLiteral("list-remove-symbolic")},
        {QStringLiteral("moon.zzz"), QStringLiteral("weather-clear-night-symbolic")},
        {QStringLiteral("moon.zzz.fill"), QStringLiteral("weather-clear-night-symbolic")},
        {QStringLiteral("pause.circle"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("play.circle"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("plus.square.on.square"), QStringLiteral("tab-new-symbolic")},
        {QStringLiteral("powersleep"), QStringLiteral("gnome-power-manager-symbolic")},
        {QStringLiteral("puzzlepiece.extension"), QStringLiteral("application-x-addon-symbolic")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("dialog-question-symbolic")},
        {QStringLiteral("questionmark.circle.fill"), QStringLiteral("dialog-question-symbolic")},
        {QStringLiteral("record.circle"), QStringLiteral("media-record-symbolic")},
        {QStringLiteral("receipt"), QStringLiteral("document-print-preview-symbolic")},
        {QStringLiteral("rectangle.stack"), QStringLiteral("view-paged-symbolic")},
        {QStringLiteral("rectangle.stack.badge.minus"), QStringLiteral("list-remove-symbolic")},
        {QStringLiteral("rectangle.stack.badge.plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("scope"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("sidebar.right"), QStringLiteral("sidebar-show-right-symbolic")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("preferences-other-symbolic")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save-symbolic")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send-symbolic")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("star"), QStringLiteral("non-starred-symbolic")},
        {QStringLiteral("star.fill"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("sun.max"), QStringLiteral("weather-clear-symbolic")},
        {QStringLiteral("tag"), QStringLiteral("bookmark-new-symbolic")},
        {QStringLiteral("target"), QStringLiteral("find-location-symbolic")},
        {QStringLiteral("terminal"), QStringLiteral("utilities-terminal-symbolic")},
        {QStringLiteral("timer"), QStringLiteral("preferences-system-time-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("waveform.path.ecg"), QStringLiteral("preferences-system-details-symbolic")},
        {QStringLiteral("wrench.and.screwdriver"), QStringLiteral("applications-engineering-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("window-close-symbolic")},
    };
    return names;
}

// Registers the resources before handing out a path, because a lookup under ":/symbols/" finds
// nothing until then. For "go-up-symbolic" the result is ":/symbols/go-up-symbolic.svg". An empty
// name still yields a path, so callers test for that first.
QString resourcePath(const QString& themed)
{
    initialiseSymbolResources();
    return QStringLiteral(":/symbols/") + themed + QStringLiteral(".svg");
}

// The icon `themed` rendered `side` pixels square, untinted. Each size is
// rendered from the drawing once (scaled as a drawing, so small sizes stay
// sharp) and kept: views repaint the same few symbols all the time.
QImage glyph(const QString& themed, int side)
{
    // The mutex guards the cache for the whole call, rendering included, so two threads asking for
    // the same glyph do not both render it. Entries are not evicted: the cache grows by one image
    // for each new pair of icon and size.
    static QMutex mutex;
    static QHash<QString, QImage> rendered;
    // The side is in device pixels, so the same symbol on screens of different density has
    // separate entries, for example "go-up-symbolic@15" and "go-up-symbolic@30".
    const QString key = themed + u'@' + QString::number(side);
    const QMutexLocker lock(&mutex);
    auto it = rendered.constFind(key);
    if (it == rendered.constEnd()) {
        QImageReader reader(resourcePath(themed));
        // If the reader cannot tell the drawing's own size, a square is assumed. Otherwise the
        // proportions are kept: a 16 × 16 drawing asked for at 15 becomes 15 × 15. The scaled size
        // has to be set before read(), so that the SVG is rendered at that size and not resampled
        // afterwards.
        const QSize natural = reader.size().isValid() ? reader.size() : QSize(side, side);
        reader.setScaledSize(natural.scaled(side, side, Qt::KeepAspectRatio));
        QImage image = reader.read();
        // A failed read leaves a null image, which has nothing to convert. For the others this
        // format guarantees the alpha channel that tinting in paint relies on.
        if (!image.isNull())
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A null image is stored as well, so a missing or unreadable file is tried once per size
        // and later calls return the same null image. paint checks for it.
        it = rendered.insert(key, image);
    }
    // The returned copy shares its pixels with the cache entry until someone writes to it, and it
    // is made while the lock is still held.
    return *it;
}

// The shapes paintDrawn knows. A new one needs an enumerator, an entry in drawnSymbols and a case
// in paintDrawn; without the case it would count as available yet draw nothing. The value none
// means that the project does not draw the name.
enum class Drawn {
    none,
    chevronRight,
    chevronLeft,
    pauseFill,
    pauseCircleFill,
    playFill,
    recordCircleFill,
    infoCircle,
    lockShield,
    checkmark,
    checkmarkCircle,
    checkmarkCircleFill,
    exclamationTriangle,
    exclamationTriangleFill,
    exclamationCircleFill,
    xmark,
    plus,
    circle,
    arrowUpRight,
    arrowDownRight,
    checklist,
    curlyBraces,
    tableCells,
};

const QHash<QString, Drawn>& drawnSymbols()
{
    // Names can share a shape: "arrow.up.right" and "arrow.up.forward.app" give the same arrow. A
    // name listed here wins over an entry for it in themeNames, since paint and isAvailable look
    // here first.
    static const QHash<QString, Drawn> drawn = {
        {QStringLiteral("chevron.right"), Drawn::chevronRight},
        {QStringLiteral("chevron.left"), Drawn::chevronLeft},
        {QStringLiteral("pause.fill"), Drawn::pauseFill},
        {QStringLiteral("pause.circle.fill"), Drawn::pauseCircleFill},
        {QStringLiteral("play.fill"), Drawn::playFill},
        {QStringLiteral("record.circle.fill"), Drawn::recordCircleFill},
        {QStringLiteral("info.circle"), Drawn::infoCircle},
        {QStringLiteral("lock.shield"), Drawn::lockShield},
        {QStringLiteral("checkmark"), Drawn::checkmark},
        {QStringLiteral("checkmark.circle"), Drawn::checkmarkCircle},
        {QStringLiteral("checkmark.circle.fill"), Drawn::checkmarkCircleFill},
        {QStringLiteral("exclamationmark.triangle"), Drawn::exclamationTriangle},
        {QStringLiteral("exclamationmark.triangle.fill"), Drawn::exclamationTriangleFill},
        // The icon set's nearest, its error symbol, is a disc with a bar
        // across: it reads as "no entry".
        {QStringLiteral("exclamationmark.circle.fill"), Drawn::exclamationCircleFill},
        {QStringLiteral("xmark"), Drawn::xmark},
        {QStringLiteral("plus"), Drawn::plus},
        {QStringLiteral("circle"), Drawn::circle},
        // The icon set has no diagonal arrows: its nearest ones (a jump
        // arrow, a plain down arrow) both point down.
        {QStringLiteral("arrow.up.right"), Drawn::arrowUpRight},
        {QStringLiteral("arrow.up.forward.app"), Drawn::arrowUpRight},
        {QStringLiteral("arrow.down.right"), Drawn::arrowDownRight},
        // The icon set's lists are numbered or bulleted, and it has no
        // braces or table of cells.
        {QStringLiteral("checklist"), Drawn::checklist},
        {QStringLiteral("curlybraces"), Drawn::curlyBraces},
        {QStringLiteral("tablecells"), Drawn::tableCells},
    };
    return drawn;
}

Drawn drawnSymbol(const QString& name)
{
    return drawnSymbols().value(name, Drawn::none);
}

// Pen width in the painter's units for one grid unit of `unit`. At a text size of 13 the symbol is
// 15 wide, so a unit is 0.75: regular gives 0.75 × 1.6 = 1.2 and heavy 0.75 × 2.8 = 2.1. Regular
// leaves the switch and takes the final return, as would a value outside the enum.
qreal strokeWidth(qreal unit, VTFont::Weight weight)
{
    switch (weight) {
    case VTFont::Weight::medium:
        return unit * 1.9;
    case VTFont::Weight::semibold:
        return unit * 2.2;
    case VTFont::Weight::bold:
        return unit * 2.5;
    case VTFont::Weight::heavy:
        return unit * 2.8;
    case VTFont::Weight::regular:
        break;
    }
    return unit * 1.6;
}

// Draws on a 20 × 20 grid mapped onto `box` (scaled by `unit`).
void paintDrawn(QPainter& p, Drawn symbol, const QRectF& box, const QColor& color, VTFont::Weight weight)
{
    // The shorter side sets the scale and the grid is centred on the other axis. A 30 × 20 box
    // gives a unit of 1 and an origin 5 to the right of its left edge. For the square box that
    // paint passes, the origin is the box's top left corner.
    const qreal unit = std::min(box.width(), box.height()) / 20.0;
    const QPointF origin(box.center().x() - 10 * unit, box.center().y() - 10 * unit);
    // All shapes below are written in grid coordinates, with y growing downwards and the centre at
    // (10, 10). These two helpers convert them; lengths passed straight to Qt, such as corner
    // radii and pen widths, must be multiplied by `unit` by hand.
    auto pt = [&](qreal x, qreal y) { return origin + QPointF(x * unit, y * unit); };
    auto rect
        = [&](qreal x, qreal y, qreal w, qreal h) { return QRectF(pt(x, y), QSizeF(w * unit, h * unit)); };

    // Outlined circles are inset by 1.5 because the pen spreads half its width to either side: the
    // heaviest, 2.8, reaches out to 0.1 and stays within the grid. Filled discs have no pen and
    // start at 1.
    QPen pen(color, strokeWidth(unit, weight), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen);

    // Knocked-out marks inside filled shapes are cut with an odd-even path.
    auto fillWithCutout = [&](QPainterPath outer, const QPainterPath& mark) {
        QPainterPathStroker stroker;
        stroker.setWidth(pen.widthF());
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        outer = outer.subtracted(stroker.createStroke(mark));
        p.fillPath(outer, color);
    };

    switch (symbol) {
    case Drawn::none:
        break;
    case Drawn::chevronRight: {
        QPainterPath path(pt(7, 3.5));
        path.lineTo(pt(13.5, 10));
        path.lineTo(pt(7, 16.5));
        p.drawPath(path);
        break;
    }
    case Drawn::chevronLeft: {
        QPainterPath path(pt(13, 3.5));
        path.lineTo(pt(6.5, 10));
        path.lineTo(pt(13, 16.5));
        p.drawPath(path);
        break;
    }
    // Two bars, 4.5 to 8.5 and 11.5 to 15.5, mirrored about the centre line. They are filled
    // without a pen, so the font weight does not change them.
    case Drawn::pauseFill: {
        QPainterPath path;
        path.addRoundedRect(rect(4.5, 3, 4, 14), unit, unit);
        path.addRoundedRect(rect(11.5, 3, 4, 14), unit, unit);
        p.fillPath(path, color);
        break;
    }
    case Drawn::pauseCircleFill: {
        // A disc with the two bars cut out, like the recording symbol beside it.
        QPainterPath disc;
        disc.addEllipse(rect(1, 1, 18, 18));
        // The bars span 6.6 to 9.1 and 10.9 to 13.4, symmetrical about 10. They are closed areas
        // already and can be subtracted directly, without the widening that fillWithCutout does
        // for lines; their width therefore ignores the weight.
        QPainterPath bars;
        bars.addRoundedRect(rect(6.6, 5.5, 2.5, 9), unit * 0.6, unit * 0.6);
        bars.addRoundedRect(rect(10.9, 5.5, 2.5, 9), unit * 0.6, unit * 0.6);
        p.fillPath(disc.subtracted(bars), color);
        break;
    }
    case Drawn::playFill: {
        QPainterPath path(pt(5.5, 3));
        path.lineTo(pt(16.5, 10));
        path.lineTo(pt(5.5, 17));
        path.closeSubpath();
        // The outline is there to round the triangle's corners, adding 0.6 units on each side. Its
        // width is fixed, so this filled symbol keeps its shape at every weight.
        p.setPen(QPen(color, unit * 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(color);
        p.drawPath(path);
        break;
    }
    case Drawn::recordCircleFill: {
        QPainterPath path;
        // The three nested circles have radii 9, 5.5 and 3.5. Under the odd-even rule the outer
        // band lies in one circle and is filled, the middle band lies in two and stays empty, and
        // the core lies in three and is filled again. A winding fill would make one solid disc.
        path.setFillRule(Qt::OddEvenFill);
        path.addEllipse(rect(1, 1, 18, 18));
        path.addEllipse(rect(4.5, 4.5, 11, 11));
        path.addEllipse(rect(6.5, 6.5, 7, 7));
        p.fillPath(path, color);
        break;
    }
    case Drawn::infoCircle: {
        p.drawEllipse(rect(1.5, 1.5, 17, 17));
        p.drawLine(pt(10, 9), pt(10, 14.5));
        // The dot is a fill without outline, so its diameter stays 2.4 units at every weight. It
        // ends at y = 7.0, while the stem's round cap starts at 8.2 for regular and 7.6 for heavy,
        // which keeps the two apart.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(pt(10, 5.8) - QPointF(unit * 1.2, unit * 1.2), QSizeF(unit * 2.4, unit * 2.4)));
        break;
    }
    case Drawn::lockShield: {
        // The outline runs clockwise from the top centre. The left half mirrors the right about x
        // = 10 (17 against 3, 14.5 against 5.5), so a change to a point on one side needs its
        // counterpart on the other.
        QPainterPath shield(pt(10, 1.5));
        shield.cubicTo(pt(12.5, 3), pt(15, 3.8), pt(17, 4));
        shield.cubicTo(pt(17, 11.5), pt(14.5, 16), pt(10, 18.5));
        shield.cubicTo(pt(5.5, 16), pt(3, 11.5), pt(3, 4));
        shield.cubicTo(pt(5, 3.8), pt(7.5, 3), pt(10, 1.5));
        p.drawPath(shield);
        QPainterPath body;
        body.addRoundedRect(rect(7, 9, 6, 4.8), unit * 0.8, unit * 0.8);
        p.fillPath(body, color);
        // The shackle has its own pen of 1.3 units, so the lock inside keeps its form while the
        // shield's outline follows the weight.
        p.setPen(QPen(color, unit * 1.3, Qt::SolidLine, Qt::RoundCap));
        QPainterPath shackle(pt(8.3, 9.2));
        shackle.lineTo(pt(8.3, 7.8));
        // The arc's box is centred on (10, 7.8) with a radius of 1.7. It starts at 180 degrees,
        // the left leg's upper end at (8.3, 7.8), and the negative sweep takes it clockwise over
        // the top to (11.7, 7.8). The legs end at 9.2, just inside the body that begins at 9, so
        // no gap shows.
        shackle.arcTo(rect(8.3, 6.1, 3.4, 3.4), 180, -180);
        shackle.lineTo(pt(11.7, 9.2));
        p.drawPath(shackle);
        break;
    }
    case Drawn::checkmark: {
        QPainterPath path(pt(3.5, 10.5));
        path.lineTo(pt(8, 15));
        path.lineTo(pt(16.5, 5));
        p.drawPath(path);
        break;
    }
    case Drawn::checkmarkCircle:
    case Drawn::checkmarkCircleFill: {
        // Both variants share the tick. The outlined one strokes it with the pen set above, the
        // filled one cuts it out of the disc at the same width.
        QPainterPath mark(pt(6, 10.3));
        mark.lineTo(pt(8.8, 13));
        mark.lineTo(pt(14, 7));
        if (symbol == Drawn::checkmarkCircle) {
            p.drawEllipse(rect(1.5, 1.5, 17, 17));
            p.drawPath(mark);
        } else {
            QPainterPath disc;
            disc.addEllipse(rect(1, 1, 18, 18));
            fillWithCutout(disc, mark);
        }
        break;
    }
    case Drawn::exclamationTriangle:
    case Drawn::exclamationTriangleFill: {
        QPainterPath triangle(pt(10, 2));
        triangle.lineTo(pt(18.5, 17.5));
        triangle.lineTo(pt(1.5, 17.5));
        triangle.closeSubpath();
        QPainterPath mark(pt(10, 7.5));
        mark.lineTo(pt(10, 11.5));
        // The dot spans y = 13.5 to 15.7. The stroke above it ends at 11.5 plus half the pen
        // width, 12.3 for regular and 12.9 for heavy, so the two stay separate at every weight.
        QPainterPath dot;
        dot.addEllipse(
            QRectF(pt(10, 14.6) - QPointF(unit * 1.1, unit * 1.1), QSizeF(unit * 2.2, unit * 2.2)));
        if (symbol == Drawn::exclamationTriangle) {
            p.drawPath(triangle);
            p.drawPath(mark);
            p.fillPath(dot, color);
        } else {
            // Joining the triangle with its own stroke of 1.6 units grows it by 0.8 all round and
            // rounds the corners, which a plain fill would leave sharp.
            QPainterPathStroker rounder;
            rounder.setWidth(unit * 1.6);
            rounder.setJoinStyle(Qt::RoundJoin);
            QPainterPath body = triangle.united(rounder.createStroke(triangle));
            // The dot is an area and is subtracted as it stands; the mark is a line and goes
            // through fillWithCutout.
            fillWithCutout(body.subtracted(dot), mark);
        }
        break;
    }
    case Drawn::exclamationCircleFill: {
        // A disc with an exclamation mark cut out: its stroke and its dot.
        QPainterPath disc;
        disc.addEllipse(rect(1, 1, 18, 18));
        // The line stops at y = 11 to leave room for its round cap: regular reaches 11.8 and heavy
        // 12.4, both above the dot's top edge at 13.1.
        QPainterPath mark(pt(10, 5.2));
        mark.lineTo(pt(10, 11));
        QPainterPath dot;
        dot.addEllipse(
            QRectF(pt(10, 14.4) - QPointF(unit * 1.3, unit * 1.3), QSizeF(unit * 2.6, unit * 2.6)));
        fillWithCutout(disc.subtracted(dot), mark);
        break;
    }
    case Drawn::xmark:
        p.drawLine(pt(5, 5), pt(15, 15));
        p.drawLine(pt(15, 5), pt(5, 15));
        break;
    case Drawn::plus:
        p.drawLine(pt(10, 3.5), pt(10, 16.5));
        p.drawLine(pt(3.5, 10), pt(16.5, 10));
        break;
    case Drawn::circle:
        p.drawEllipse(rect(1.5, 1.5, 17, 17));
        break;
    case Drawn::arrowUpRight: {
        p.drawLine(pt(4, 16), pt(15, 5));
        // The head turns at (15, 5), exactly where the shaft ends, so the round join covers the
        // shaft's end. Moving one means moving the other.
        QPainterPath head(pt(9.5, 5));
        head.lineTo(pt(15, 5));
        head.lineTo(pt(15, 10.5));
        p.drawPath(head);
        break;
    }
    case Drawn::arrowDownRight: {
        p.drawLine(pt(4, 4), pt(15, 15));
        QPainterPath head(pt(15, 9.5));
        head.lineTo(pt(15, 15));
        head.lineTo(pt(9.5, 15));
        p.drawPath(head);
        break;
    }
    case Drawn::checklist:
        // Two ticked lines.
        for (const qreal y : {5.5, 14.5}) {
            QPainterPath tick(pt(2, y));
            tick.lineTo(pt(4, y + 2));
            tick.lineTo(pt(7.5, y - 2.5));
            p.drawPath(tick);
            p.drawLine(pt(10.5, y), pt(18, y));
        }
        break;
    case Drawn::curlyBraces:
        // The left brace, and its mirror image on the right.
        for (const qreal side : {1.0, -1.0}) {
            // Reflects x about the centre when `side` is -1: the brace's tip at x = 3 lands on 10
            // - (3 - 10) = 17, and its ends at 8 land on 12. With 1 the coordinates pass
            // unchanged.
            auto at = [&](qreal x, qreal y) { return pt(10 + side * (x - 10), y); };
            QPainterPath brace(at(8, 2.5));
            brace.cubicTo(at(5.5, 2.5), at(5.5, 4), at(5.5, 6));
            brace.lineTo(at(5.5, 8));
            brace.cubicTo(at(5.5, 9.5), at(4.5, 10), at(3, 10));
            brace.cubicTo(at(4.5, 10), at(5.5, 10.5), at(5.5, 12));
            brace.lineTo(at(5.5, 14));
            brace.cubicTo(at(5.5, 16), at(5.5, 17.5), at(8, 17.5));
            p.drawPath(brace);
        }
        break;
    case Drawn::tableCells:
        // The top row, 3.5 to 8, is a header without column lines. The rest is split into two rows
        // of 4.25 each, and the column lines divide the width of 16 into thirds, at 7.33 and
        // 12.67.
        p.drawRoundedRect(rect(2, 3.5, 16, 13), 2 * unit, 2 * unit);
        p.drawLine(pt(2, 8), pt(18, 8));
        p.drawLine(pt(2, 12.25), pt(18, 12.25));
        p.drawLine(pt(7.33, 8), pt(7.33, 16.5));
        p.drawLine(pt(12.67, 8), pt(12.67, 16.5));
        break;
    }
    // Gives the caller back its pen, brush and render hints. Every case has to leave by break,
    // since a return would skip this and unbalance the painter's save stack.
    p.restore();
}

} // namespace

QSizeF size(int textSize)
{
    // Symbols sit a little taller than the capital height of their text.
    const qreal side = std::ceil(textSize * 1.15);
    return {side, side};
}

bool isDrawnByProject(const QString& name)
{
    return drawnSymbol(name) != Drawn::none;
}

// Symbols drawn by the project have no entry in this table, so the result is empty for them as
// well as for unknown names. An empty result alone does not mean that a name cannot be drawn.
QString freedesktopName(const QString& name)
{
    return themeNames().value(name);
}

QStringList names()
{
    // Hash keys come in no fixed order, so they are sorted to give a stable list. The tables have
    // no name in common; one added to both would be listed twice.
    QStringList all = themeNames().keys() + drawnSymbols().keys();
    all.sort();
    return all;
}

bool isAvailable(const QString& name)
{
    // A drawn symbol needs no file. A themed one also needs its SVG in the resources, so a table
    // entry whose icon was not compiled in counts as unavailable.
    if (isDrawnByProject(name))
        return true;
    const QString themed = freedesktopName(name);
    return !themed.isEmpty() && QFile::exists(resourcePath(themed));
}

void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color, int textSize,
    VTFont::Weight weight)
{
    if (name.isEmpty() || color.alpha() == 0)
        return;
    const QSizeF wanted = size(textSize);
    // Only the centre of `box` matters: the symbol's size follows the text and may exceed a small
    // box. In a 30 × 30 box at the origin, text of 13 gives a 15 × 15 target at (7.5, 7.5).
    const QRectF target(box.center() - QPointF(wanted.width() / 2, wanted.height() / 2), wanted);

    // The weight applies to this branch alone; themed icons come out the same at every weight.
    if (const Drawn drawn = drawnSymbol(name); drawn != Drawn::none) {
        paintDrawn(painter, drawn, target, color, weight);
        return;
    }
    const QString themed = freedesktopName(name);
    if (themed.isEmpty())
        return;
    // The glyph is rendered in device pixels to stay sharp, rounded up so that it has no fewer
    // pixels than the target: 15 at a ratio of 1.25 is 18.75, so 19. A painter without a device
    // counts as ratio 1.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage tinted = glyph(themed, qCeil(wanted.width() * dpr));
    if (tinted.isNull())
        return;
    // Symbolic icons are one-colour shapes: keep their alpha, take our colour.
    {
        // Opening a painter on the copy detaches it from the cached glyph, which stays untinted
        // for other colours. SourceIn multiplies the colour by the alpha already there, so soft
        // edges survive and a half-transparent colour gives a half-transparent icon. The enclosing
        // block ends this painter before the image is drawn.
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), color);
    }
    tinted.setDevicePixelRatio(dpr);
    painter.save();
    // After rounding up, the image may be slightly larger than the target in device pixels, such
    // as 19 against 18.75, and smoothing keeps that small reduction from looking jagged.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, tinted);
    painter.restore();
}

QIcon icon(const QString& name, const QColor& color, int textSize)
{
    // Menus of long lists ask for the same few icons many times over.
    static QHash<QString, QIcon> cache;
    // The colour is written with its alpha, so two opacities of one colour are separate entries.
    // Weight is not part of the key because icons use paint's default; if icon ever takes a
    // weight, the key must include it.
    const QString key = name + u'|' + QString::number(color.rgba(), 16) + u'|' + QString::number(textSize);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    const QSizeF box = size(textSize);
    QIcon result;
    // Two scales, so that menus stay sharp on a high-density screen.
    for (const qreal scale : {1.0, 2.0}) {
        // Text of 13 gives pixmaps of 15 × 15 and 30 × 30. With the ratio set before the painter
        // opens, both are painted in the same 15 × 15 coordinates.
        QPixmap pixmap((box * scale).toSize());
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap's contents are undefined, so it is cleared first. For an unknown name paint
        // adds nothing, and the icon that is returned and cached is fully transparent, not null.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, QRectF(QPointF(0, 0), box), name, color, textSize);
        // The painter has to let go of the pixmap before the icon takes its copy.
        painter.end();
        result.addPixmap(pixmap);
    }
    cache.insert(key, result);
    return result;
}

} // namespace VTSymbol
