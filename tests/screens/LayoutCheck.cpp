#include "tests/screens/LayoutCheck.h"

#include "app/design/controls/VTMenuButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/visuals/view/CurrentActivityLabel.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWidget>
#include <vector>

namespace layoutCheck {

namespace {

// Layouts round; a pixel either way is no cut.
constexpr int tolerance = 1;

std::vector<Check>& extraChecks()
{
    static std::vector<Check> checks;
    return checks;
}

std::vector<Check>& darkChecks()
{
    static std::vector<Check> checks;
    return checks;
}

// A window's parts that carry a tooltip of their own, checked in the dark
// look: this many at most, so that a long list does not hold the run up.
constexpr int toolTipsChecked = 24;

QString nameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The part's named ancestors down to it: "sheet > settings.row > QCheckBox".
QString describe(const QWidget* widget)
{
    QStringList path;
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (!w->objectName().isEmpty() || w == widget)
            path.prepend(nameOf(w));
    }
    return path.join(QStringLiteral(" > "));
}

// A tooltip's text as Qt draws it: its markup read where Qt takes it for
// rich text, as typed otherwise.
QString toolTipAsDrawn(const QString& toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    return QTextDocumentFragment::fromHtml(toolTip).toPlainText().replace(QChar::LineSeparator, u'\n');
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// A scroll bar that is shown and can move: the way to what lies beyond.
bool leadsOn(const QScrollBar* bar)
{
    return bar && bar->isVisible() && bar->maximum() > bar->minimum();
}

bool ignores(QSizePolicy::Policy policy)
{
    return policy == QSizePolicy::Ignored;
}

// The widget drawn smaller than it can be: below its smallest size, or a
// text that wraps shorter than its lines, or a one-line text narrower than
// its text.
void checkSize(const QWidget* w, QStringList& out)
{
    // A size the app fixed (a symbol button of 24 by 24) is the size it is
    // drawn for, whatever the style would ask.
    if (!w->minimumSize().isNull() && w->minimumSize() == w->maximumSize())
        return;
    const QSizePolicy policy = w->sizePolicy();
    QSize smallest = w->minimumSizeHint().expandedTo(w->minimumSize());
    if (!ignores(policy.horizontalPolicy()) && w->width() + tolerance < smallest.width()) {
        out << describe(w)
                + QStringLiteral(": %1 wide, needs at least %2").arg(w->width()).arg(smallest.width());
        return;
    }
    // A part whose height follows its width needs its height at the width
    // it has, not at its narrowest (where its texts would wrap at every
    // word); one that can scroll within needs no more than its minimum.
    const bool wraps = w->layout() ? w->layout()->hasHeightForWidth() : w->hasHeightForWidth();
    if (wraps) {
        const int atWidth = w->heightForWidth(w->width());
        smallest.setHeight(smallest.height() > 0 ? std::min(smallest.height(), atWidth) : atWidth);
        smallest.setHeight(std::max(smallest.height(), w->minimumHeight()));
    }
    if (!ignores(policy.verticalPolicy()) && w->height() + tolerance < smallest.height()) {
        out << describe(w)
                + QStringLiteral(": %1 high, needs at least %2").arg(w->height()).arg(smallest.height());
        return;
    }
    // The kit's texts shorten themselves with an ellipsis rather than ask
    // for more room: one that may wrap, cut short at the width it has but
    // whole in the width of its window, lacks room (a one-line name, or a
    // text too long for any window, is shortened by design).
    if (const auto* block = qobject_cast<const VTTextBlock*>(w); block && block->isWrappingTextCut()
        && !block->isWrappingTextCut(std::min(block->maximumWidth(), w->window()->width()))) {
        out << describe(w) + QStringLiteral(": %1 wide, its text is cut short").arg(w->width());
        return;
    }
    const bool oneLineText = qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)
        || (qobject_cast<const QLabel*>(w) && !static_cast<const QLabel*>(w)->wordWrap()
            && !static_cast<const QLabel*>(w)->text().isEmpty());
    // A menu button that shortens a name with "…" by design (it is no
    // narrower than its smallest size, checked above) shows the name whole
    // in its tooltip.
    if (const auto* menu = dynamic_cast<const VTMenuButton*>(w); menu && menu->elidesLabel()) {
        const QString whole = QString(menu->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (w->width() < w->sizeHint().width() && !toolTipAsDrawn(w->toolTip()).contains(whole))
            out << describe(w)
                    + QStringLiteral(": its label is shortened to \"%1\", and no tooltip shows it whole")
                          .arg(menu->shownLabel());
        return;
    }
    // What the running session records now: its caption reads whole, and
    // the name of what is in front whole or at least its first sixteen
    // letters; what sits beside it gives way first.
    if (const auto* activity = qobject_cast<const CurrentActivityLabel*>(w)) {
        for (const CurrentActivityLabel::Line& line : activity->lines()) {
            const bool caption = line.role == CurrentActivityLabel::Line::Role::caption;
            const QString whole = caption ? activity->contextLabel().value_or(QString()).toUpper()
                                          : activity->applicationName();
            const bool name = line.role == CurrentActivityLabel::Line::Role::applicationName;
            if ((caption && line.text != whole) || (name && line.text != whole && line.text.size() <= 16))
                out << describe(w)
                        + QStringLiteral(": %1 wide, \"%2\" is cut to \"%3\"")
                              .arg(QString::number(w->width()), whole, line.text);
        }
        return;
    }
    // A text shortens at the first pixel it lacks: no tolerance here.
    if (oneLineText && !wraps && w->width() < w->sizeHint().width())
        out << describe(w)
                + QStringLiteral(": %1 wide, its text needs %2").arg(w->width()).arg(w->sizeHint().width());
}

// Inside a field, a spin box or a combo box: their parts (a clear button, an
// editor) are placed by the style.
bool insideCompoundControl(const QWidget* w)
{
    for (const QWidget* up = w->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(up) || qobject_cast<const QAbstractSpinBox*>(up)
            || qobject_cast<const QComboBox*>(up))
            return true;
    }
    return false;
}

// The widget where its parent cuts it: outside the parent's area, or larger
// than the scrolling area that shows it without a scroll bar leading on.
void checkPlace(const QWidget* w, QStringList& out)
{
    const QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow())
        return;
    // A scrolling area's own parts (its bars and their corner) are its business.
    if (qobject_cast<const QAbstractScrollArea*>(parent))
        return;
    const QRect bounds = parent->rect().adjusted(-tolerance, -tolerance, tolerance, tolerance);
    const QRect at = w->geometry();
    const auto* area
        = parent->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    if (area && area->viewport() == parent) {
        if (at.width() > bounds.width() && !leadsOn(area->horizontalScrollBar()))
            out << describe(w)
                    + QStringLiteral(": %1 wide in %2 of scrolling area %3, no scroll bar")
                          .arg(at.width())
                          .arg(parent->width())
                          .arg(describe(area));
        if (at.height() > bounds.height() && !leadsOn(area->verticalScrollBar()))
            out << describe(w)
                    + QStringLiteral(": %1 high in %2 of scrolling area %3, no scroll bar")
                          .arg(at.height())
                          .arg(parent->height())
                          .arg(describe(area));
        return;
    }
    if (!bounds.contains(at))
        out << describe(w)
                + QStringLiteral(": at %1,%2 %3 outside %4 (%5)")
                      .arg(at.x())
                      .arg(at.y())
                      .arg(sizeText(at.size()), describe(parent), sizeText(parent->size()));
}

} // namespace

QStringList findings(QWidget* window)
{
    QStringList out;
    const auto widgets = window->findChildren<QWidget*>();
    for (const QWidget* w : widgets) {
        if (w->isWindow() || !w->isVisible() || w->width() <= 0 || w->height() <= 0)
            continue;
        // The parts of a scroll bar and of compound controls are laid out by
        // the style.
        if (qobject_cast<const QScrollBar*>(w) || insideCompoundControl(w))
            continue;
        checkPlace(w, out);
        checkSize(w, out);
    }
    for (const Check& check : extraChecks())
        check(window, out);
    return out;
}

QStringList menuFindings(QMenu* menu, int widest)
{
    QStringList out;
    const QString name = nameOf(menu);
    if (menu->width() > widest)
        out << name + QStringLiteral(": %1 wide, at most %2").arg(menu->width()).arg(widest);
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || action->text().isEmpty())
            continue;
        const QRect at = menu->actionGeometry(action);
        const QFontMetrics metrics(action->font().resolve(menu->font()));
        const QString text = action->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
        // An item draws its text inside its own rect, with room above and
        // below it (a heading drawn in the height of its line alone touches
        // the menu's edge).
        const int needs = metrics.horizontalAdvance(text.split(u'\t').value(0));
        if (at.width() < needs || at.height() < metrics.height() + 2)
            out << name
                    + QStringLiteral(": item \"%1\" is %2x%3, its text needs %4x%5")
                          .arg(text, QString::number(at.width()), QString::number(at.height()),
                              QString::number(needs), QString::number(metrics.height() + 2));
    }
    return out;
}

void addCheck(Check check)
{
    extraChecks().push_back(std::move(check));
}

bool checkToolTip(QWidget* target, const QPoint& at, QStringList& findings)
{
    // Events are handled while the tooltip shows: the part may go meanwhile.
    const QString part = describe(target);
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &help);
    QApplication::processEvents();
    QWidget* tip = nullptr;
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (shown->inherits("QTipLabel") && shown->isVisible())
            tip = shown;
    }
    if (!tip)
        return false;
    // Inside its frame, beside its text: the tooltip's own colour as drawn.
    const QImage drawn = tip->grab().toImage();
    const QColor seen = drawn.pixelColor(drawn.width() - 3, drawn.height() / 2);
    const QColor look = QApplication::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
    if (seen.lightness() - look.lightness() > 48)
        findings << part
                + QStringLiteral(": its tooltip \"%1\" is drawn in %2, the look's tooltips in %3")
                      .arg(QToolTip::text().left(60), seen.name(), look.name());
    // On the lines it was written on, wherever the screen has room for them:
    // Qt wraps rich text at a width of its own, far short of the screen.
    if (auto* label = qobject_cast<QLabel*>(tip)) {
        const QStringList lines = toolTipAsDrawn(label->text()).split(u'\n');
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        const int drawnLines = tip->height() / label->fontMetrics().lineSpacing();
        if (drawnLines > lines.size() && widest < tip->screen()->geometry().width() * 3 / 4)
            findings << part
                    + QStringLiteral(
                        ": its tooltip \"%1\" takes %2 lines where the screen has room for its %3")
                          .arg(QToolTip::text().left(60))
                          .arg(drawnLines)
                          .arg(lines.size());
    }
    QToolTip::hideText();
    QApplication::processEvents();
    return true;
}

QStringList darkFindings(QWidget* window)
{
    QStringList out;
    int checked = 0;
    // Showing a tooltip turns the event loop, where a part may be deleted.
    QList<QPointer<QWidget>> parts;
    for (QWidget* w : window->findChildren<QWidget*>())
        parts << w;
    for (const QPointer<QWidget>& w : parts) {
        if (checked >= toolTipsChecked)
            break;
        if (!w || w->isWindow() || !w->isVisible() || w->toolTip().isEmpty() || w->visibleRegion().isEmpty())
            continue;
        if (checkToolTip(w, w->visibleRegion().boundingRect().center(), out))
            ++checked;
    }
    for (const Check& check : darkChecks())
        check(window, out);
    return out;
}

void addDarkCheck(Check check)
{
    darkChecks().push_back(std::move(check));
}

} // namespace layoutCheck
