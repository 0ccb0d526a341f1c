/*
 * Paints a session's segments as a table in one widget, without a child widget per row.
 * measureStates() derives column needs from the derivation, columns() shares out the current
 * width, and layoutRows() turns both into cached row tops that painting, hit testing and the size
 * hint read. A new derivation or width has to drop that cache through forgetRowLayout(). Selection
 * and keyboard focus are held as segment ids and turned into row numbers when needed, so they
 * outlast a new order of rows. Clicks and keys meet in openClassificationMenu(), which announces
 * the segment before it shows the menu.
 */
#include "app/review/view/RawLogTable.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/rows/HoverableRowModifier.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTLook.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/format/TimeStyle.h"
#include "app/format/VTFormat.h"
#include "app/review/ReplayTexts.h"
#include "app/visuals/view/ActivityIconView.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTextLayout>
#include <QToolTip>

namespace {

// The width is held at 0 or more because callers subtract fixed room from a column, which can go
// below zero in a very narrow table.
QString elided(const QString& text, const QFont& font, int width)
{
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

// `text` broken into at most `maxLines` lines of `width`, the last one
// shortened when the text needs more.
QStringList wrapped(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // On the last line allowed, everything from its start to the end of the text is taken and
        // elided, not just what the layout put there. With two lines allowed and text for three,
        // the second line holds the rest, cut with an ellipsis.
        if (lines.size() + 1 == maxLines) {
            lines << elided(text.mid(line.textStart()).simplified(), font, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// The State column is as wide as a long state needs to read in two lines of
// its badge (up to the column's widest); narrower, the badge takes more.
constexpr int badgeLines = 2;

// Whether `text` reads whole in at most `maxLines` lines of `width`.
bool fitsWhole(const QString& text, const QFont& font, int width, int maxLines)
{
    // Wrapping trims the spaces at line breaks, so the lines are joined with one space and both
    // sides simplified before comparing. An ellipsis then makes the difference that tells a cut
    // text from a whole one.
    return wrapped(text, font, width, maxLines).join(QLatin1Char(' ')).simplified() == text.simplified();
}

// The narrowest width from `from` to `to` in which `text` reads whole in
// `maxLines` lines; `to` when none is wide enough.
int narrowestWhole(const QString& text, const QFont& font, int maxLines, int from, int to)
{
    // Tries every second width, so the answer can be one wider than strictly needed. The upper end
    // is returned untested: from 80 to 84 it tries 80 and 82, then answers 84.
    for (int width = from; width < to; width += 2) {
        if (fitsWhole(text, font, width, maxLines))
            return width;
    }
    return to;
}

} // namespace

RawLogTable::RawLogTable(std::shared_ptr<const ReplayDerivation> derivation,
    ActivitySegmentRowActions actions, QString ownBundleIdentifier, QWidget* parent)
    : QWidget(parent)
    , m_derivation(std::move(derivation))
    , m_actions(std::move(actions))
    , m_ownBundleIdentifier(std::move(ownBundleIdentifier))
    , m_zone(QTimeZone::systemTimeZone())
{
    setObjectName(QStringLiteral("review.rawLog"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Raw log"));
    VTFocusRing::track(this);
    // Both read m_derivation, and setDerivation() repeats them for each new one. Row tops are left
    // to the first call that needs them.
    measureStates();
    updateFocusPolicy();
}

// Badges hold a caption with 7 points on each side.
constexpr int badgePadding = 14;
// The classification control's dot before its label and chevron after it.
constexpr int classificationLabelRoom = 44;

// The badge's text in a column `columnWidth` wide: one line where it fits,
// else up to `maxLines`, the last shortened when the text needs more.
QStringList RawLogTable::badgeText(const QString& title, int columnWidth, int maxLines)
{
    const QFont& caption = VTFont::caption();
    // The padding on both sides is taken off first: a column of 100 leaves 86 for the text.
    const int room = columnWidth - badgePadding;
    if (QFontMetrics(caption).horizontalAdvance(title) <= room)
        return {title};
    return wrapped(title, caption, room, maxLines);
}

namespace {

QFont titleFont()
{
    QFont medium = VTFont::body();
    medium.setWeight(QFont::Medium);
    return medium;
}

// The room of the Activity column's texts, beside the icon.
int activityTextWidth(int columnWidth)
{
    // The 36 are the 26 of the icon and a gap of 10, the same offsets paintRow() uses for the left
    // edge of the text. Change them together, or text is cut too early or runs past its column.
    return columnWidth - 36;
}

int badgeHeight(int lines)
{
    // One line is a capsule; more make a rounded box.
    return lines > 1 ? lines * QFontMetrics(VTFont::caption()).height() + 6 : 20;
}

// The comparison of fitsWhole() for lines that are already broken, which saves laying the text out
// again.
bool linesReadWhole(const QStringList& lines, const QString& text)
{
    return lines.join(QLatin1Char(' ')).simplified() == text.simplified();
}

} // namespace

// The one place where a row's texts are broken into lines. Row heights, painting, tooltips and
// isStateCut() all go through it, so what is measured is what is drawn. The columns passed in must
// belong to the current width; `state` stays empty for a row that shows the classification
// control.
RawLogTable::RowTexts RawLogTable::rowTexts(const ActivitySegmentRow& r, const Columns& c) const
{
    RowTexts texts;
    const QFont medium = titleFont();
    const int textWidth = activityTextWidth(c.activityWidth);
    // An inactive row's title is its state: it wraps like the state does
    // elsewhere in the row. Any other title is a name on one line.
    if (r.segment().fields.isInactive)
        texts.title = wrapped(r.title(), medium, textWidth, stateMostLines);
    else
        texts.title = QStringList {elided(r.title(), medium, textWidth)};
    texts.badge = badgeText(r.badgeTitle(), c.stateWidth, stateMostLines);
    if (r.showsResolvedStateText())
        texts.state = wrapped(r.resolvedState(), VTFont::body(), c.classificationWidth, stateMostLines);
    return texts;
}

int RawLogTable::heightOf(const RowTexts& texts, bool hasSubtitle) const
{
    // The three stacks of text stand side by side, so the tallest one sets the height, with an
    // inset above and below. The 2 points added for a subtitle are the gap that paintRow() leaves
    // under the title.
    const int titleLine = QFontMetrics(titleFont()).height();
    const int activity = static_cast<int>(texts.title.size()) * titleLine
        + (hasSubtitle ? QFontMetrics(VTFont::caption()).height() + 2 : 0);
    const int badge = badgeHeight(static_cast<int>(texts.badge.size()));
    const int state = static_cast<int>(texts.state.size()) * QFontMetrics(VTFont::body()).height();
    // rowHeight is the floor: a row grows for wrapped text but does not shrink below the common
    // height.
    return std::max<int>(rowHeight, std::max({activity, badge, state}) + 2 * rowVerticalInset);
}

// Fills m_rowTops with one entry per row and a last one for the end of the table. Each row is
// followed by one pixel for the divider: a row at 41 that is 50 high puts the next at 92. It is
// const because geometry queries call it on demand.
void RawLogTable::layoutRows() const
{
    // Only the width and the number of rows are compared. Other content with the same count would
    // go unnoticed, which is why setDerivation() drops the layout itself.
    if (m_rowsWidth == width() && m_rowTops.size() == static_cast<std::size_t>(rowCount()) + 1)
        return;
    m_rowsWidth = width();
    const int count = rowCount();
    m_rowTops.assign(static_cast<std::size_t>(count) + 1, 0);
    const Columns c = columns();
    // Rows of the same state, with or without a subtitle, are as high as
    // each other: a session's thousands of rows hold a few states.
    QHash<QString, int> stateHeights;
    // The extra pixel is the line under the header, painted at headerHeight.
    int y = headerHeight + 1;
    for (int i = 0; i < count; ++i) {
        m_rowTops[static_cast<std::size_t>(i)] = y;
        int height = rowHeight;
        // Rows that are not inactive keep rowHeight without any text being measured, which keeps a
        // long log cheap to lay out.
        const ActivitySegmentRow r = row(i);
        if (r.segment().fields.isInactive) {
            const bool hasSubtitle = !r.subtitle().isEmpty();
            // The leading digit, 0 to 3, packs the two yes-or-no facts that change the height: a
            // subtitle counts 1, a state shown as text counts 2. A row with both gets 3 before its
            // state.
            const QString key
                = QString::number(int(hasSubtitle) + 2 * int(r.showsResolvedStateText())) + r.resolvedState();
            const auto known = stateHeights.constFind(key);
            if (known != stateHeights.constEnd()) {
                height = *known;
            } else {
                height = heightOf(rowTexts(r, c), hasSubtitle);
                stateHeights.insert(key, height);
            }
        }
        y += height + 1;
    }
    // The end entry lets rowRect() work out the last row like any other, and gives sizeHint() the
    // total height.
    m_rowTops[static_cast<std::size_t>(count)] = y;
}

// A width of -1 matches no widget, so the next layoutRows() measures again. Call it whenever
// something other than the width or the row count could change a row's height.
void RawLogTable::forgetRowLayout()
{
    m_rowsWidth = -1;
    m_rowTops.clear();
}

bool RawLogTable::isStateCut(int index) const
{
    if (index < 0 || index >= rowCount())
        return false;
    // Looks at the title, the badge and, where shown, the state text, since an inactive row can
    // repeat its state in all three and each has a different width. Active rows and indexes
    // without a row answer false.
    const ActivitySegmentRow r = row(index);
    if (!r.segment().fields.isInactive)
        return false;
    const RowTexts texts = rowTexts(r, columns());
    return !linesReadWhole(texts.title, r.title()) || !linesReadWhole(texts.badge, r.badgeTitle())
        || (r.showsResolvedStateText() && !linesReadWhole(texts.state, r.resolvedState()));
}

void RawLogTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A change of height alone moves no line break, so the row tops stay valid.
    if (event->size().width() == event->oldSize().width())
        return;
    // Another width may wrap a state onto more lines or fewer.
    const int before = m_rowTops.empty() ? -1 : m_rowTops.back();
    // The old total was taken before this drops it. Parent layouts are told only when the total
    // differs, so a width that changes no total height does not set off another round of layout.
    forgetRowLayout();
    layoutRows();
    if (m_rowTops.back() != before)
        updateGeometry();
}

// Sets the three widths that columns() works from, m_shortStateWidth, m_stateWidth and
// m_classificationNeed, and the minimum width that follows from them. It has to run after each
// change of derivation, because the session's own states take part.
void RawLogTable::measureStates()
{
    const QFontMetrics caption(VTFont::caption());
    // The width a badge needs to read whole: its line, or two lines.
    const auto badgeNeed = [&caption](const QString& state) {
        const int oneLine = caption.horizontalAdvance(state) + badgePadding + 2;
        if (oneLine <= stateMaximumWidth)
            return oneLine;
        // The search runs over text widths, so the padding comes off both limits and is added
        // again to the result. When no width suffices the sum ends 2 above stateMaximumWidth, and
        // the clamps below bring it back.
        return narrowestWhole(state, VTFont::caption(), badgeLines, stateWidth - badgePadding,
                   stateMaximumWidth - badgePadding)
            + badgePadding + 2;
    };
    int widest = caption.horizontalAdvance(QStringLiteral("Active")) + badgePadding + 2;
    // The short states of most rows read whole before Activity gives way.
    for (const QString& state : {replay::unconfirmedStateText, QStringLiteral("Break")})
        widest = std::max(widest, badgeNeed(state));
    // Taken before the session's own states are measured. `widest` can only grow from here, so
    // m_stateWidth ends up no smaller than this width.
    m_shortStateWidth = std::clamp(widest, stateWidth, stateMaximumWidth);
    // The classification control's label in the room the column keeps for
    // it, with a little air before the chevron. A state shown as text in
    // its place wraps onto as many lines as it needs, its row growing.
    QFont label = VTFont::caption();
    label.setWeight(QFont::Medium);
    int classification = 0;
    for (const QString& name : {QStringLiteral("Focused"), QStringLiteral("Distracted"),
             QStringLiteral("Neutral"), QStringLiteral("Unclassified"), QStringLiteral("Ignored")})
        classification = std::max(classification, QFontMetrics(label).horizontalAdvance(name));
    classification += classificationLabelRoom + 6;
    if (m_derivation) {
        // Each distinct state is measured once, since finding its width may lay the text out many
        // times and a log repeats the same few states.
        QSet<QString> measured;
        // `segments` and `states` run in parallel: entry i of one belongs to entry i of the other.
        // The display order in sortedSegments does not matter for a maximum.
        for (std::size_t i = 0; i < m_derivation->segments.size(); ++i) {
            if (!m_derivation->segments[i].fields.isInactive)
                continue;
            const QString& state = m_derivation->states[i];
            if (measured.contains(state))
                continue;
            measured.insert(state);
            widest = std::max(widest, badgeNeed(state));
        }
    }
    m_stateWidth = std::clamp(widest, stateWidth, stateMaximumWidth);
    m_classificationNeed = std::clamp(classification, classificationNarrowestWidth, classificationWidth);
    // Narrower than this the table scrolls sideways: the activity names and
    // the short states read whole in every width it takes.
    setMinimumWidth(fixedColumnsWidth() + activityReadableWidth + m_classificationNeed
        + std::min(m_stateWidth, m_shortStateWidth));
}

// What no column can give away: the insets at both edges, the Start and Duration columns and the
// four gaps between five columns. columns() and the minimum width both build on it, so a further
// column has to be counted here too.
int RawLogTable::fixedColumnsWidth() const
{
    return 2 * horizontalInset + startWidth + durationWidth + 4 * columnSpacing;
}

void RawLogTable::setDerivation(std::shared_ptr<const ReplayDerivation> derivation)
{
    m_derivation = std::move(derivation);
    // The row count may be the same as before, so the cached tops have to be dropped by hand. The
    // selected and focused ids are left alone; if the new derivation lacks them, rowOfSegment()
    // answers -1 and no row is marked.
    forgetRowLayout();
    measureStates();
    updateFocusPolicy();
    updateGeometry();
    update();
}

// Repaints the row that loses the selection and the one that gains it, not the whole table;
// selection does not enter into row heights. An id without a row is stored all the same, and shows
// once a derivation contains it.
void RawLogTable::setSelectedSegment(const std::optional<QUuid>& id)
{
    if (m_selected == id)
        return;
    const int before = m_selected ? rowOfSegment(*m_selected) : -1;
    m_selected = id;
    const int after = id ? rowOfSegment(*id) : -1;
    if (before >= 0)
        update(rowRect(before));
    if (after >= 0)
        update(rowRect(after));
}

// The locale and zone go into the start times, which are elided within a column of fixed width.
// Row heights cannot change, so a repaint is enough.
void RawLogTable::setLocale(const QLocale& locale, const QTimeZone& zone)
{
    m_locale = locale;
    m_zone = zone;
    update();
}

int RawLogTable::rowCount() const
{
    return m_derivation ? static_cast<int>(m_derivation->sortedSegments.size()) : 0;
}

// Goes through two indexes: sortedSegments gives the position in `segments` and `states`. With an
// order of 2, 0, 1 the top row shows segment 2 with state 2. It checks neither the derivation nor
// the range, so callers must pass an index from 0 to below rowCount().
ActivitySegmentRow RawLogTable::row(int index) const
{
    const int at = m_derivation->sortedSegments[static_cast<std::size_t>(index)];
    const auto& segment = m_derivation->segments[static_cast<std::size_t>(at)];
    return ActivitySegmentRow(segment, m_derivation->states[static_cast<std::size_t>(at)],
        m_selected && *m_selected == segment.fields.id, m_ownBundleIdentifier);
}

// The way back from row(): the id gives the position in `segments`, and a search through the
// sorted order gives the row. With an order of 2, 0, 1 segment 0 is in row 1. The search is
// linear, so avoid calling this for every row in a loop. An unknown id gives -1.
int RawLogTable::rowOfSegment(const QUuid& id) const
{
    if (!m_derivation)
        return -1;
    const auto it = m_derivation->indexByID.constFind(id);
    if (it == m_derivation->indexByID.constEnd())
        return -1;
    const auto& sorted = m_derivation->sortedSegments;
    const auto found = std::find(sorted.begin(), sorted.end(), *it);
    return found == sorted.end() ? -1 : static_cast<int>(found - sorted.begin());
}

QRect RawLogTable::rowRect(int index) const
{
    layoutRows();
    if (index < 0 || index >= rowCount())
        return {};
    const int top = m_rowTops[static_cast<std::size_t>(index)];
    // The next top minus one pixel leaves the divider out: tops of 41 and 92 give a height of 50.
    return QRect(0, top, width(), m_rowTops[static_cast<std::size_t>(index) + 1] - 1 - top);
}

RawLogTable::Columns RawLogTable::columns() const
{
    Columns c {};
    c.start = horizontalInset;
    c.activity = c.start + startWidth + columnSpacing;
    // The room the Start and Duration columns leave, given away in turn:
    // Classification's room beyond what its labels need, Activity down to
    // where its names still read, a State column grown for a long state back
    // to the width of the short ones (the long badge then shortened); the
    // table is no narrower than that, and scrolls sideways instead.
    c.stateWidth = m_stateWidth;
    c.classificationWidth = classificationWidth;
    // Activity takes whatever the others leave, so it gets all the extra width of a wide table,
    // and can come out negative in a narrow one.
    c.activityWidth = width() - fixedColumnsWidth() - c.stateWidth - c.classificationWidth;
    // The shortfall is carried as a debt: Activity is first raised to its minimum, then the
    // columns pay in turn. If 30 are lacking and Classification can spare 20, it gives 20 and
    // Activity gives the other 10.
    int lacking = std::max(0, activityMinimumWidth - c.activityWidth);
    c.activityWidth += lacking;
    const auto giveWay = [&lacking](int& column, int narrowest) {
        // The inner maximum keeps a column that is already below its narrowest from being asked
        // for a negative amount, which would widen it.
        const int given = std::clamp(lacking, 0, std::max(0, column - narrowest));
        column -= given;
        lacking -= given;
    };
    giveWay(c.classificationWidth, m_classificationNeed);
    giveWay(c.activityWidth, activityReadableWidth);
    giveWay(c.stateWidth, std::min(m_stateWidth, m_shortStateWidth));
    // Below the table's minimum (only while a layout is still settling).
    giveWay(c.activityWidth, activityNarrowestWidth);
    giveWay(c.classificationWidth, classificationNarrowestWidth);
    giveWay(c.stateWidth, std::min(m_stateWidth, stateNarrowestWidth));
    // Left edges come last, once no width changes any more; each follows from the column before
    // it.
    c.state = c.activity + c.activityWidth + columnSpacing;
    c.classification = c.state + c.stateWidth + columnSpacing;
    c.duration = c.classification + c.classificationWidth + columnSpacing;
    return c;
}

// The whole cell, at the full height of the row. It is the click target, the anchor of the menu
// and the base of the focus ring, so these three move together. An index without a row gives a
// height of 0, which no point lies in.
QRect RawLogTable::classificationRect(int index) const
{
    const QRect r = rowRect(index);
    const Columns c = columns();
    return QRect(c.classification, r.top(), c.classificationWidth, r.height());
}

QString RawLogTable::startText(const ActivitySegmentSnapshot& segment) const
{
    return timeStyle::mediumTime(segment.fields.startDate, m_locale, m_zone);
}

QList<QRect> RawLogTable::columnRects() const
{
    const Columns c = columns();
    const int h = height();
    return {QRect(c.start, 0, startWidth, h), QRect(c.activity, 0, c.activityWidth, h),
        QRect(c.state, 0, c.stateWidth, h), QRect(c.classification, 0, c.classificationWidth, h),
        QRect(c.duration, 0, durationWidth, h)};
}

QSize RawLogTable::sizeHint() const
{
    // The height depends on the present width, since a narrower table wraps more text. That is why
    // resizeEvent() announces a changed total.
    layoutRows();
    return QSize(std::max(preferredTableWidth,
                     fixedColumnsWidth() + activityMinimumWidth + m_stateWidth + classificationWidth),
        m_rowTops.back());
}

QSize RawLogTable::minimumSizeHint() const
{
    // Asks for the full height of the rows even at the narrowest width, because this widget does
    // not scroll its own content.
    return QSize(minimumWidth(), sizeHint().height());
}

int RawLogTable::rowAt(const QPoint& at) const
{
    // Covers the header and the line under it, which rowNear() would count towards the first row.
    if (at.y() <= headerHeight)
        return -1;
    const int index = rowNear(at.y());
    // rowNear() answers for any height when there are rows, so the rectangle decides: the dividers
    // and the space below the last row belong to no row.
    if (index < 0 || !rowRect(index).contains(at))
        return -1;
    return index;
}

// Finds the first top below `y` and steps back one row. With tops of 41, 92 and 143, a `y` of 100
// finds 143 and gives row 1. The end entry is left out of the search, and the clamp sends heights
// above or below the rows to the first or last row. It gives -1 only for an empty table.
int RawLogTable::rowNear(int y) const
{
    layoutRows();
    const int count = rowCount();
    if (count == 0)
        return -1;
    const auto after = std::upper_bound(m_rowTops.begin(), m_rowTops.end() - 1, y);
    return std::clamp(static_cast<int>(after - m_rowTops.begin()) - 1, 0, count - 1);
}

// Answers with text only where the cell under the pointer had to shorten it, using the same widths
// as paintRow(). Start, Duration and the gaps give nothing.
QString RawLogTable::toolTipAt(const QPoint& at) const
{
    const int index = rowAt(at);
    if (index < 0)
        return {};
    const ActivitySegmentRow r = row(index);
    const Columns c = columns();
    const QFont& caption = VTFont::caption();
    const RowTexts texts = rowTexts(r, c);
    if (at.x() >= c.activity && at.x() < c.activity + c.activityWidth) {
        const int textWidth = activityTextWidth(c.activityWidth);
        const QString title = r.title();
        const QString subtitle = r.subtitle();
        // Either part being cut brings up both, so the tooltip reads as the full name and not as a
        // fragment.
        const bool cut = !linesReadWhole(texts.title, title)
            || (!subtitle.isEmpty() && elided(subtitle, caption, textWidth) != subtitle);
        if (!cut)
            return {};
        return subtitle.isEmpty() ? title : title + QLatin1Char('\n') + subtitle;
    }
    if (at.x() >= c.state && at.x() < c.state + c.stateWidth) {
        const QString badge = r.badgeTitle();
        return linesReadWhole(texts.badge, badge) ? QString() : badge;
    }
    if (at.x() >= c.classification && at.x() < c.classification + c.classificationWidth) {
        if (r.showsResolvedStateText()) {
            const QString state = r.resolvedState();
            return linesReadWhole(texts.state, state) ? QString() : state;
        }
        QFont label = caption;
        label.setWeight(QFont::Medium);
        const QString text = r.classificationLabel();
        return elided(text, label, c.classificationWidth - classificationLabelRoom) != text ? text
                                                                                            : QString();
    }
    return {};
}

bool RawLogTable::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        // An empty text hides a tooltip left from another cell. A shown one is tied to the row's
        // rectangle, so Qt takes it down when the pointer leaves the row.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this, rowRect(rowAt(help->pos())));
        return true;
    }
    // Return opens the ringed control's menu before any shortcut of the
    // window takes it.
    if (event->type() == QEvent::ShortcutOverride && returnOpensMenu(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which
        // keyPressEvent() then turns into the menu.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// Builds the menu without showing it; the parent passed in owns it. Null means there is no such
// row or the row shows its state as text. A locked row is not refused here:
// openClassificationMenu() checks that through isFocusStop().
QMenu* RawLogTable::makeClassificationMenu(int index, QWidget* parent) const
{
    if (index < 0 || index >= rowCount())
        return nullptr;
    const ActivitySegmentRow r = row(index);
    if (r.showsResolvedStateText())
        return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("review.classificationMenu"));
    r.fillMenu(*menu, m_actions);
    return menu;
}

QPixmap RawLogTable::icon(const ActivitySegmentSnapshot& segment)
{
    const auto& f = segment.fields;
    // Joins the source, bundle identifier, host and application name, so rows of the same activity
    // share one pixmap and the icon view is not rendered for every repaint.
    const QString key = QString::number(static_cast<int>(segment.activitySource())) + QLatin1Char('|')
        + f.bundleIdentifier + QLatin1Char('|') + f.hostname.value_or(QString()) + QLatin1Char('|')
        + f.applicationName;
    const auto it = m_icons.constFind(key);
    if (it != m_icons.constEnd())
        return *it;
    ActivityIconView view(f, 26);
    view.resize(26, 26);
    const qreal ratio = devicePixelRatioF();
    // Device pixels are allocated and the ratio set on the pixmap: at a ratio of 2 it holds 52 by
    // 52 pixels and still draws as 26 by 26.
    QPixmap pixmap(QSize(26, 26) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // Leaving out the window background flag keeps the transparent fill, so the selection colour
    // shows around the icon.
    view.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    m_icons.insert(key, pixmap);
    return pixmap;
}

// Draws one row from left to right inside rowRect(). The columns come from paintEvent(), which
// works them out once for all rows; they must match the width the row tops were laid out for, or
// wrapped lines no longer fit their row.
void RawLogTable::paintRow(QPainter& p, int index, const Columns& c, bool focused)
{
    const ActivitySegmentRow r = row(index);
    const auto& segment = r.segment();
    const QRect rect = rowRect(index);
    const auto look = VTResolvedLook::of(HoverableRowModifier::look(r.isSelected(), false));
    if (look.fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(
            QRectF(rect), HoverableRowModifier::cornerRadius, HoverableRowModifier::cornerRadius);
        p.fillPath(path, look.fill);
    }
    const QFont& callout = VTFont::body();
    const QFont medium = titleFont();
    const QFont& caption = VTFont::caption();
    const RowTexts texts = rowTexts(r, c);
    const QColor primary = VTColor(VTPalette::primaryText).resolved();
    const QColor secondary = VTColor(VTPalette::secondaryText).resolved();
    // Every cell is centred on this line, so a row that grew for one long text keeps the others
    // level with it.
    const int mid = rect.center().y();

    p.setFont(callout);
    p.setPen(primary);
    p.drawText(QRect(c.start, rect.top(), startWidth, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
        elided(startText(segment), callout, startWidth));

    p.drawPixmap(c.activity, mid - 13, icon(segment));
    const int textLeft = c.activity + 26 + 10;
    const int textWidth = activityTextWidth(c.activityWidth);
    const QString subtitle = r.subtitle();
    const int titleHeight = QFontMetrics(medium).height() * static_cast<int>(texts.title.size());
    const int subtitleHeight = subtitle.isEmpty() ? 0 : QFontMetrics(caption).height() + 2;
    // Title and subtitle are centred as one block. A title of 20 and a subtitle of 14 with its gap
    // of 2 make 36, so the block starts 18 above the middle.
    int y = mid - (titleHeight + subtitleHeight) / 2;
    p.setFont(medium);
    p.drawText(QRect(textLeft, y, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
        texts.title.join(QLatin1Char('\n')));
    if (!subtitle.isEmpty()) {
        p.setFont(caption);
        p.setPen(secondary);
        p.drawText(QRect(textLeft, y + titleHeight + 2, textWidth, subtitleHeight - 2),
            Qt::AlignLeft | Qt::AlignVCenter, elided(subtitle, caption, textWidth));
    }

    // State badge: a capsule in the tone's colours.
    {
        const auto badge = VTResolvedLook::of(StatusBadge::look(r.badgeTone()));
        const QStringList& lines = texts.badge;
        const QFontMetrics metrics(caption);
        int textWidth = 0;
        for (const QString& line : lines)
            textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
        // The box hugs its widest line and stops at the column's edge, so a short state does not
        // fill a column widened for a long one.
        const int w = std::min(c.stateWidth, textWidth + badgePadding);
        const int h = badgeHeight(static_cast<int>(lines.size()));
        const QRectF box(c.state, mid - h / 2, w, h);
        // A radius of 10 is half of the single line's height of 20, which rounds the ends fully; a
        // taller box gets plain rounded corners.
        const qreal radius = lines.size() > 1 ? 8 : 10;
        const QString text = lines.join(QLatin1Char('\n'));
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        p.fillPath(path, badge.fill);
        p.setPen(QPen(badge.border, 1));
        p.drawPath(path);
        p.setPen(badge.label);
        p.setFont(caption);
        p.drawText(box, Qt::AlignCenter, text);
    }

    const QRect classRect(c.classification, rect.top(), c.classificationWidth, rect.height());
    if (r.showsResolvedStateText()) {
        p.setFont(callout);
        p.setPen(secondary);
        // Plain text in its column: a state longer than the column wraps,
        // the row growing to hold its lines; a longer one still is
        // shortened on its last.
        p.drawText(classRect, Qt::AlignCenter, texts.state.join(QLatin1Char('\n')));
    } else {
        // Opacity, smoothing, pen and brush are changed for the control alone; without the
        // matching restore a locked row would leave the cells and rows after it faded too.
        p.save();
        if (r.isClassificationLocked())
            p.setOpacity(0.45);
        QFont label = caption;
        label.setWeight(QFont::Medium);
        p.setFont(label);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(r.dotColor().resolved());
        p.drawEllipse(QRectF(classRect.left() + 8, mid - 4, 8, 8));
        p.setPen(primary);
        // The 44 kept free are 22 on each side: the dot and its gaps before the label, the chevron
        // after it. The label therefore ends just short of the chevron, however long it is.
        const int labelWidth = c.classificationWidth - classificationLabelRoom;
        p.drawText(QRect(classRect.left() + 22, rect.top(), labelWidth, rect.height()),
            Qt::AlignLeft | Qt::AlignVCenter, elided(r.classificationLabel(), label, labelWidth));
        VTSymbol::paint(p, QRectF(classRect.right() - 20, mid - 6, 12, 12),
            QStringLiteral("chevron.up.chevron.down"), secondary, 10);
        p.restore();
        // Painted after restore(), so the ring does not take on the control's opacity.
        if (focused)
            VTFocusRing::paint(p, focusRingRect(index), focusRingRadius);
    }

    p.setFont(callout);
    p.setPen(primary);
    p.drawText(QRect(c.duration, rect.top(), durationWidth, rect.height()), Qt::AlignRight | Qt::AlignVCenter,
        VTFormat::compactDuration(segment.fields.duration));
}

// Paints the header if it is exposed, then just the rows that the exposed area touches, so
// scrolling a long log costs no more than what comes into view.
void RawLogTable::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const Columns c = columns();
    const QColor divider = VTColor(VTPalette::divider).resolved();
    const QRect exposed = event->rect();

    if (exposed.top() < headerHeight) {
        QFont header = VTFont::caption();
        header.setWeight(QFont::DemiBold);
        p.setFont(header);
        p.setPen(VTColor(VTPalette::secondaryText).resolved());
        const QRect h(0, 0, width(), headerHeight);
        p.drawText(QRect(c.start, 0, startWidth, h.height()), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("Start"));
        p.drawText(QRect(c.activity, 0, c.activityWidth, h.height()), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("Activity"));
        p.drawText(QRect(c.state, 0, c.stateWidth, h.height()), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("State"));
        p.drawText(QRect(c.classification, 0, c.classificationWidth, h.height()),
            Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Classification"));
        p.drawText(QRect(c.duration, 0, durationWidth, h.height()), Qt::AlignRight | Qt::AlignVCenter,
            QStringLiteral("Duration"));
        p.fillRect(QRect(0, headerHeight, width(), 1), divider);
    }
    const int count = rowCount();
    const int first = count > 0 ? rowNear(exposed.top()) : 0;
    // An empty table gives a range from 0 to -1, so the loop does not run. Otherwise rowNear()
    // clamps both ends to existing rows.
    const int last = count > 0 ? rowNear(exposed.bottom()) : -1;
    // -1 matches no row, so no ring is drawn while the table does not show its focus.
    const int focused = VTFocusRing::isVisible(this) ? focusedRow() : -1;
    for (int i = first; i <= last; ++i) {
        paintRow(p, i, c, i == focused);
        // The last row has no divider below it.
        if (i + 1 < count)
            p.fillRect(QRect(0, rowRect(i).bottom() + 1, width(), 1), divider);
    }
}

// A press on a usable classification control opens its menu; anywhere else on a row it chooses the
// segment. Cells with a locked control or plain state text count as part of the row. Presses
// outside the rows go to the base class.
void RawLogTable::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int index = rowAt(at);
    if (index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (classificationRect(index).contains(at) && isFocusStop(index)) {
        // The keyboard goes on from the control clicked.
        setFocusedSegment(row(index).segment().fields.id);
        openClassificationMenu(index);
        return;
    }
    emit segmentChosen(row(index).segment().fields.id);
}

// Chooses the row first and then opens its menu. The signal runs unknown handlers in between, so
// nothing worked out before it, neither the row number nor the table itself, may be relied on
// afterwards.
void RawLogTable::openClassificationMenu(int index)
{
    if (index < 0 || index >= rowCount())
        return;
    // Copied by value, because a handler may install a new derivation and the segment it was read
    // from could go with the old one.
    const QUuid id = row(index).segment().fields.id;
    QPointer<RawLogTable> self(this);
    emit segmentChosen(id);
    // A handler may have destroyed the table; touching a member after that would read freed
    // memory.
    if (!self)
        return;
    // Choosing the row may have changed the page around it: the menu opens
    // beside the control where it is now.
    const int at = rowOfSegment(id);
    // Also catches the -1 of a segment that is no longer listed, and a control that became locked
    // or gave way to state text meanwhile.
    if (!isFocusStop(at))
        return;
    // An earlier menu is released before the pointer to it is overwritten.
    if (m_openMenu)
        m_openMenu->deleteLater();
    m_openMenu = makeClassificationMenu(at, this);
    if (!m_openMenu)
        return;
    m_openMenu->setAttribute(Qt::WA_DeleteOnClose);
    // Below the control, or above it where the screen ends first.
    const QRect control(mapToGlobal(classificationRect(at).topLeft()), classificationRect(at).size());
    // bottomLeft() of a QRect is still inside it, so one more pixel puts the menu directly under
    // the control.
    QPoint place = control.bottomLeft() + QPoint(0, 1);
    if (const QScreen* shown = screen()) {
        const int height = m_openMenu->sizeHint().height();
        // Goes above only when the menu does not fit below and does fit above; if neither side has
        // room it keeps the place below.
        if (place.y() + height > shown->availableGeometry().bottom()
            && control.top() - height >= shown->availableGeometry().top())
            place = control.topLeft() - QPoint(0, height);
    }
    // popup() returns at once, unlike exec(), so the menu has to outlive this method; it deletes
    // itself on closing.
    m_openMenu->popup(place);
}

// The single rule for which rows have a control that can be used: Tab, clicks and the menu all ask
// here. Any index out of range, -1 included, is false, so results of rowOfSegment() can be passed
// straight in.
bool RawLogTable::isFocusStop(int index) const
{
    if (!m_derivation || index < 0 || index >= rowCount())
        return false;
    const ActivitySegmentRow r = row(index);
    return !r.showsResolvedStateText() && !r.isClassificationLocked();
}

// Looked up anew on each call, so the focus stays with its segment when the order changes; -1 when
// nothing is focused or the segment has gone.
int RawLogTable::focusedRow() const
{
    return m_focusSegment ? rowOfSegment(*m_focusSegment) : -1;
}

void RawLogTable::setFocusedSegment(const std::optional<QUuid>& id)
{
    const int before = focusedRow();
    const int after = id ? rowOfSegment(*id) : -1;
    // An id whose row has no usable control is refused and the earlier focus stays. An empty id
    // passes and clears the focus.
    if (id && !isFocusStop(after))
        return;
    m_focusSegment = id;
    if (before >= 0)
        update(focusRingRect(before).adjusted(-2, -2, 2, 2));
    if (after >= 0)
        update(focusRingRect(after).adjusted(-2, -2, 2, 2));
}

// Looks for the next usable control after `from`, which itself is skipped. A negative `from`
// starts at the first row going forward and at the last going back. It does not wrap round: -1 at
// the end is what lets Tab leave the table.
int RawLogTable::nextStop(int from, bool forward) const
{
    const int count = rowCount();
    const int step = forward ? 1 : -1;
    for (int i = from < 0 ? (forward ? 0 : count - 1) : from + step; i >= 0 && i < count; i += step) {
        if (isFocusStop(i))
            return i;
    }
    return -1;
}

// Takes the result of nextStop() as it is: -1 leaves both the focus and the scroll position alone.
void RawLogTable::moveFocusTo(int index)
{
    if (index < 0)
        return;
    setFocusedSegment(row(index).segment().fields.id);
    revealFocusedRow();
}

void RawLogTable::revealFocusedRow()
{
    if (focusedRow() < 0)
        return;
    // Innermost first: the table's own sideways scroller, then the page.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        // The rectangle scrolled to is the one inputMethodQuery() reports, which is the ring and
        // not the whole table.
        if (auto* area = qobject_cast<QScrollArea*>(up))
            area->ensureWidgetVisible(this, revealMargin, revealMargin);
        if (up->isWindow())
            break;
    }
}

// Without a single usable control the table is no Tab stop at all, so the keyboard does not halt
// where nothing can be done. It depends on the rows and is therefore repeated for each derivation.
void RawLogTable::updateFocusPolicy()
{
    setFocusPolicy(nextStop(-1, true) >= 0 ? Qt::StrongFocus : Qt::NoFocus);
}

QRect RawLogTable::focusRingRect(int index) const
{
    // A fixed height centred in the cell, so the ring keeps its size in a row that grew, with 2
    // points free at either side.
    const QRect control = classificationRect(index);
    return QRect(
        control.left() + 2, control.center().y() - focusRingHeight / 2, control.width() - 4, focusRingHeight);
}

// QScrollArea asks for this rectangle when it brings a widget into view. Answering with the ring
// makes revealFocusedRow() scroll to the focused control; the base answer stands for the table as
// a whole.
QVariant RawLogTable::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle) {
        if (const int focused = focusedRow(); focused >= 0)
            return focusRingRect(focused);
    }
    return QWidget::inputMethodQuery(query);
}

// The keypad modifier is let through because keypad Enter carries it; any other modifier leaves
// the key to shortcuts. The visible ring is required so that Return does not open a menu the user
// sees no sign of. Both event() and keyPressEvent() ask here, so they agree on which presses
// count.
bool RawLogTable::returnOpensMenu(const QKeyEvent* event) const
{
    // As on every control that shows the ring: Return and keypad Enter do
    // what Space does.
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier) && VTFocusRing::isVisible(this) && focusedRow() >= 0;
}

void RawLogTable::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Up and Down open the menu as Space does; they do not move between rows, which is left to
    // Tab. With no focused row the key goes on to the base class.
    if ((key == Qt::Key_Space || key == Qt::Key_Down || key == Qt::Key_Up || returnOpensMenu(event))
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (const int focused = focusedRow(); focused >= 0) {
            openClassificationMenu(focused);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// The way focus arrives decides the control: Tab enters at the first, Shift+Tab at the last, and a
// click leaves the choice to mousePressEvent().
void RawLogTable::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
        moveFocusTo(nextStop(-1, true));
        break;
    case Qt::BacktabFocusReason:
        moveFocusTo(nextStop(-1, false));
        break;
    case Qt::MouseFocusReason:
        // The click itself says which control it was on.
        break;
    default:
        // Other reasons, such as a closing menu or the window becoming active, keep the current
        // control while it is still usable. Otherwise the first one is taken, without scrolling
        // the page to it.
        if (const int first = nextStop(-1, true); first >= 0 && !isFocusStop(focusedRow()))
            setFocusedSegment(row(first).segment().fields.id);
        break;
    }
    // Needed even when the focused segment stayed the same, because setFocusedSegment() may not
    // have run and the ring still has to appear.
    if (const int focused = focusedRow(); focused >= 0)
        update(focusRingRect(focused).adjusted(-2, -2, 2, 2));
}

void RawLogTable::focusOutEvent(QFocusEvent* event)
{
    // The focused segment is kept, so coming back by anything but Tab or a click can go on from
    // the same control; only its ring is repainted.
    QWidget::focusOutEvent(event);
    if (const int focused = focusedRow(); focused >= 0)
        update(focusRingRect(focused).adjusted(-2, -2, 2, 2));
}

bool RawLogTable::focusNextPrevChild(bool next)
{
    // Tab goes through the rows' controls before it leaves the table.
    if (hasFocus()) {
        // Returning true tells Qt that the focus change is done. Once nextStop() finds no further
        // control, the base class moves the focus to the neighbouring widget.
        if (const int to = nextStop(focusedRow(), next); to >= 0) {
            moveFocusTo(to);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}
