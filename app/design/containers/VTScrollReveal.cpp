#include "app/design/containers/VTScrollReveal.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QTimer>
#include <algorithm>

namespace {

// Room kept round a control brought into view, for its focus ring and a
// little of what surrounds it.
constexpr int focusRevealMargin = 24;

// While focus is given in place, nothing follows it.
bool givingInPlace = false;

} // namespace

void vtRevealInScrollAreas(QWidget* widget)
{
    if (!widget)
        return;
    // The first turn lets the widget's own layout take it in, the second the
    // scrolling area's content resize to the grown layout.
    QTimer::singleShot(0, widget, [target = QPointer<QWidget>(widget)] {
        QTimer::singleShot(0, target, [target] {
            for (QWidget* up = target ? target->parentWidget() : nullptr; up; up = up->parentWidget()) {
                auto* scroll = qobject_cast<QScrollArea*>(up);
                if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(target))
                    continue;
                // A widget inside a closed disclosure has no place to scroll to.
                if (!target->isVisibleTo(scroll->widget()))
                    return;
                scroll->ensureWidgetVisible(target, 0, 0);
            }
        });
    });
}

namespace {

// The part of `widget` that comes into view when it takes the keyboard, in
// its own coordinates: a text field whole, as what is typed next goes on to
// the right of its caret; a control that tells where its focus lies inside
// it (a row of a list, a piece of a timeline) that part; any other control
// whole, with its focus ring.
QRect partToReveal(QWidget* widget)
{
    if (widget->testAttribute(Qt::WA_InputMethodEnabled))
        return widget->rect();
    const QRect told = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QRect plain = widget->QWidget::inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (told != plain && told.isValid() && widget->rect().intersects(told))
        return told & widget->rect();
    return widget->rect();
}

// How much of the width of `scroll`'s view, from its left edge, shows what
// lies inside it round `widget`: a scrolling area between the two whose
// vertical bar is laid over its own view at the right edge of what `scroll`
// shows (a page wider than its window, see vtWindowContent) hides what is
// under that bar, however far `scroll` is scrolled.
int clearWidth(const QScrollArea* scroll, const QWidget* widget)
{
    const QWidget* view = scroll->viewport();
    int clear = view->width();
    for (const QWidget* up = widget->parentWidget(); up && up != scroll; up = up->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(up);
        if (!area)
            continue;
        // The bar's holder, which is what is placed along the area's edge.
        const QWidget* bar = area->verticalScrollBar()->parentWidget();
        if (!bar || bar->parentWidget() != area || !bar->isVisible()
            || !bar->geometry().intersects(area->viewport()->geometry()))
            continue;
        const int left = bar->mapTo(view, QPoint(0, 0)).x();
        if (left > 0 && left + bar->width() >= view->width())
            clear = std::min(clear, left);
    }
    return clear;
}

// Scrolls `scroll` so that `part` of `widget` (in the widget's coordinates)
// is wholly in view, with the margin round it where there is room for that;
// where the part is wider (or taller) than the view, its leading edge shows.
// Where the part fits in view together with the start of the content (the
// first control of a page, reached from the sidebar), the content goes back
// to its start: a page scrolled a few pixels down for the margin would hide
// its heading for nothing.
void revealPart(QScrollArea* scroll, const QWidget* widget, const QRect& part)
{
    const QWidget* content = scroll->widget();
    const QRect place(widget->mapTo(content, part.topLeft()), part.size());
    const QSize shown(clearWidth(scroll, widget), scroll->viewport()->height());
    const QPoint offset = -content->pos();
    const auto along = [](QScrollBar* bar, int start, int length, int from, int room) {
        if (start >= from && start + length <= from + room)
            return;
        int value = from;
        if (start + length + focusRevealMargin <= room)
            value = bar->minimum();
        else if (length + 2 * focusRevealMargin <= room)
            value = start < from ? start - focusRevealMargin : start + length + focusRevealMargin - room;
        else if (length <= room)
            value = start - (room - length) / 2;
        else
            value = start;
        bar->setValue(value);
    };
    along(scroll->horizontalScrollBar(), place.x(), place.width(), offset.x(), shown.width());
    along(scroll->verticalScrollBar(), place.y(), place.height(), offset.y(), shown.height());
}

// What typing changes in a text field: where its caret is, what is
// selected, and its text.
struct CaretState
{
    QRect caret;
    int position = 0;
    int anchor = 0;
    QString text;

    bool operator==(const CaretState&) const = default;

    static CaretState of(const QWidget* field)
    {
        return {field->inputMethodQuery(Qt::ImCursorRectangle).toRect(),
            field->inputMethodQuery(Qt::ImCursorPosition).toInt(),
            field->inputMethodQuery(Qt::ImAnchorPosition).toInt(),
            field->inputMethodQuery(Qt::ImSurroundingText).toString()};
    }
};

// Scrolls each scrolling area round `field`, in which the student has just
// typed, so that its caret is in view: the whole field where it fits, as
// when Tab reaches it, else (along a side where the field is larger than
// the view) the caret.
void revealTyping(QWidget* field, const QRect& caret)
{
    for (QWidget* up = field->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(up);
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(field))
            continue;
        QRect part = field->rect();
        if (caret.isValid()) {
            const QRect near = caret.adjusted(-2, 0, 2, 0) & field->rect();
            if (part.width() > clearWidth(scroll, field)) {
                part.setLeft(near.left());
                part.setRight(near.right());
            }
            if (part.height() > scroll->viewport()->height()) {
                part.setTop(near.top());
                part.setBottom(near.bottom());
            }
        }
        revealPart(scroll, field, part);
    }
}

// Scrolls each scrolling area round a control that takes focus by the
// keyboard or from the program so that the control is wholly in view, clear
// of any scroll bar laid over it; and round a text field, however it got
// the keyboard, so that what is typed into it stays in view.
class FocusFollower final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) {
            followTyping(watched);
            return false;
        }
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType() || givingInPlace)
            return false;
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::MouseFocusReason:
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
            return false;
        default:
            break;
        }
        auto* now = static_cast<QWidget*>(watched);
        const QRect part = partToReveal(now);
        for (QWidget* up = now->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
            auto* scroll = qobject_cast<QScrollArea*>(up);
            if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(now))
                continue;
            revealPart(scroll, now, part);
        }
        return false;
    }

private:
    // A field clicked where it lies half outside the view keeps the page
    // where it is; once the student types there, the caret comes into view
    // (after the field has taken the key), as it would in a field that Tab
    // brought into view. A key that changes nothing in the field (a
    // shortcut, a modifier) moves nothing.
    static void followTyping(QObject* watched)
    {
        if (!watched->isWidgetType() || watched != QApplication::focusWidget())
            return;
        auto* field = static_cast<QWidget*>(watched);
        if (!field->testAttribute(Qt::WA_InputMethodEnabled))
            return;
        QTimer::singleShot(0, field, [field, before = CaretState::of(field)] {
            if (!field->hasFocus() || !field->isVisible())
                return;
            const CaretState after = CaretState::of(field);
            if (after != before)
                revealTyping(field, after.caret);
        });
    }
};

} // namespace

void vtFollowKeyboardFocus()
{
    static QPointer<FocusFollower> follower;
    if (follower || !qApp)
        return;
    follower = new FocusFollower(qApp);
    qApp->installEventFilter(follower);
}

void vtGiveFocusInPlace(QWidget* widget)
{
    if (!widget)
        return;
    givingInPlace = true;
    widget->setFocus(Qt::OtherFocusReason);
    givingInPlace = false;
}

void vtRevealKeyboardFocus(QScrollArea* area)
{
    if (!area)
        return;
    area->setFocusPolicy(Qt::NoFocus);
    vtFollowKeyboardFocus();
}

void vtKeepClearOfScrollBar(QScrollArea* area, int gap)
{
    QWidget* content = area ? area->widget() : nullptr;
    QLayout* layout = content ? content->layout() : nullptr;
    if (!layout)
        return;
    const int trailing = layout->contentsMargins().right();
    QScrollBar* bar = area->verticalScrollBar();
    const auto keepClear = [layout = QPointer<QLayout>(layout), bar, trailing, gap] {
        if (!layout)
            return;
        QMargins margins = layout->contentsMargins();
        const int wanted = trailing + (bar->maximum() > bar->minimum() ? gap : 0);
        if (margins.right() == wanted)
            return;
        margins.setRight(wanted);
        layout->setContentsMargins(margins);
    };
    QObject::connect(bar, &QScrollBar::rangeChanged, content, keepClear);
    keepClear();
}

namespace {

const QString dropperName = QStringLiteral("vtNeedlessScrollBarDropper");

class NeedlessScrollBarDropper final : public QObject
{
public:
    explicit NeedlessScrollBarDropper(QScrollArea* area)
        : QObject(area)
        , m_area(area)
    {
        setObjectName(dropperName);
        area->installEventFilter(this);
        if (QWidget* content = area->widget())
            content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // After the area has laid itself out for the change.
        if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && !m_queued) {
            m_queued = true;
            QTimer::singleShot(0, this, [this] {
                m_queued = false;
                dropIfNeedless();
            });
        }
        return false;
    }

private:
    void dropIfNeedless()
    {
        const QWidget* content = m_area->widget();
        if (!content || m_area->verticalScrollBar()->isHidden()
            || m_area->verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded)
            return;
        const QSize whole = m_area->maximumViewportSize();
        const int needed = std::max(content->minimumSizeHint().expandedTo(content->minimumSize()).height(),
            content->hasHeightForWidth() ? content->heightForWidth(whole.width())
                                         : content->sizeHint().height());
        if (needed > whole.height())
            return;
        m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

    QScrollArea* m_area;
    bool m_queued = false;
};

} // namespace

void vtDropNeedlessScrollBar(QScrollArea* area)
{
    if (area && !area->findChild<QObject*>(dropperName, Qt::FindDirectChildrenOnly))
        new NeedlessScrollBarDropper(area);
}
