#include "app/design/containers/VTSheet.h"

#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/containers/WindowPlacement.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTOpeningFocus.h"
#include "app/design/controls/VTTabOrder.h"
#include "app/design/tokens/VTPalette.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <functional>

namespace {

// Marks a scrolling part of a sheet's content that opens whole (vtOpenWhole).
constexpr char openWholeProperty[] = "_vt_opensWhole";
// The least such a part shows: a few lines of what it holds.
constexpr int openWholeSmallestHeight = 80;

// A part that asks no height of its own is given no spare room unless
// stretched to it: the part, or what holds it in its column (a stack of
// pages). Done once it stands in its column (and again as its sheet shows).
void stretchToSpareRoom(QWidget* part)
{
    QWidget* held = part;
    while (held->parentWidget() && !qobject_cast<QBoxLayout*>(held->parentWidget()->layout()))
        held = held->parentWidget();
    auto* column = held->parentWidget() ? qobject_cast<QBoxLayout*>(held->parentWidget()->layout()) : nullptr;
    const int at = column ? column->indexOf(held) : -1;
    if (at < 0 || column->stretch(at) != 0)
        return;
    column->setStretchFactor(held, 1);
    // Laid out anew at once: a sheet opening measures what the part lacks by
    // the room it has now, and the room given out without the stretch went
    // to the heading and footer as much as to the part.
    column->activate();
}

// Tells the layouts up to the sheet that a part that opens whole (vtOpenWhole)
// holds more or less: its content's new height stops at the part's viewport,
// which has no layout to pass it on, and the part itself asks no height; so
// the sheet would not hear that it should grow. Only a change in what the
// content needs at the part's whole width counts: a scroll bar shown as the
// sheet is made shorter rewraps the content, and the sheet stays as made.
class WholePartWatcher final : public QObject
{
public:
    static constexpr char name[] = "_vt_wholePartWatcher";

    explicit WholePartWatcher(QScrollArea* part)
        : QObject(part)
        , m_part(part)
        , m_viewport(part->viewport())
    {
        setObjectName(QString::fromLatin1(name));
        m_viewport->installEventFilter(this);
        m_whole = wholeHeight();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The viewport is compared as it was kept: while the part is being
        // destroyed, its viewport still hears events, and the part is no
        // longer a scroll area to ask.
        if (event->type() == QEvent::LayoutRequest && watched == m_viewport) {
            const int whole = wholeHeight();
            if (whole != m_whole) {
                m_whole = whole;
                m_part->updateGeometry();
            }
        }
        return false;
    }

private:
    int wholeHeight() const
    {
        const QWidget* inner = m_part->widget();
        if (!inner)
            return -1;
        const int width = m_part->maximumViewportSize().width();
        return std::max(inner->minimumSizeHint().expandedTo(inner->minimumSize()).height(),
            inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height());
    }

    QScrollArea* m_part;
    QWidget* m_viewport;
    int m_whole = -1;
};

// The scrolling area around a sheet's content. Its preferred size is the
// content's whole height at the content's preferred width, so a sheet that
// asks for it cuts nothing; its smallest size is the content's smallest
// width, so the content is never cut sideways.
class SheetScrollArea final : public QScrollArea
{
public:
    explicit SheetScrollArea(QWidget* parent)
        : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("sheet.scrollArea"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        // The keyboard focus goes to the sheet's controls, as it did without
        // the scrolling area: the sheet's own shortcuts follow it.
        setFocusPolicy(Qt::NoFocus);
    }

    // The height the content takes at `width`, as the scrolling area itself
    // decides whether it needs a scroll bar.
    int neededHeight(int width) const
    {
        const QWidget* content = widget();
        if (!content)
            return 0;
        const QSize smallest = content->minimumSizeHint().expandedTo(content->minimumSize());
        const bool wraps
            = content->layout() ? content->layout()->hasHeightForWidth() : content->hasHeightForWidth();
        if (!wraps)
            return std::max(smallest.height(), content->sizeHint().height());
        // Content of a fixed or greatest width wraps at that width however
        // wide the sheet is.
        const int laidOut = std::min(std::max(width, smallest.width()), content->maximumWidth());
        return std::max(smallest.height(), content->heightForWidth(laidOut));
    }

    // How much taller the scrolling parts of the content that open whole
    // (vtOpenWhole) would be shown whole than they are now: what the sheet
    // grows by, beyond its content's own height, for none of them to show a
    // scroll bar.
    int partsLack() const
    {
        const QWidget* content = widget();
        if (!content)
            return 0;
        int lack = 0;
        for (const QScrollArea* part : content->findChildren<QScrollArea*>()) {
            const QWidget* inner = part->widget();
            if (!inner || !part->isVisible() || !part->property(openWholeProperty).toBool())
                continue;
            const int width = part->maximumViewportSize().width();
            const int whole = std::max(inner->minimumSizeHint().expandedTo(inner->minimumSize()).height(),
                inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height());
            lack += std::max(0, whole - part->viewport()->height());
        }
        return lack;
    }

    // The height the content takes at `width` with its parts that open
    // whole shown whole: as tall as it is laid out now, taller by what those
    // parts lack.
    int wholeHeight(int width) const
    {
        const int lack = partsLack();
        return std::max(neededHeight(width), lack > 0 ? widget()->height() + lack : 0);
    }

    int smallestWidth() const
    {
        const QWidget* content = widget();
        if (!content)
            return 0;
        return content->minimumSizeHint().expandedTo(content->minimumSize()).width()
            + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    }

    QSize sizeHint() const override
    {
        const QWidget* content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        // No wider than the content can be (its title on one line would
        // ask for more than a content of fixed width ever takes).
        const int width
            = std::max(std::min(content->sizeHint().width(), content->maximumWidth()), smallestWidth());
        return {width, neededHeight(width)};
    }

    QSize minimumSizeHint() const override
    {
        // Content that scrolls by itself keeps its heading and footer in
        // view: the sheet is as tall as the content at its smallest, where
        // the screen has room. Other content is short enough that any window
        // holds it; the scroll bar shows the rest.
        if (!scrollsByItself())
            return {smallestWidth(), std::min(neededHeight(smallestWidth()), 120)};
        int height = neededHeight(smallestWidth());
        if (QWidget* sheet = window(); sheet->isWindow() && sheet->screen())
            height = std::min(height, std::max(120, vtLargestOnScreen(sheet).height()));
        return {smallestWidth(), height};
    }

    // Whether the content holds a scrolling part of its own that opens
    // whole (vtOpenWhole) and is shown.
    bool scrollsByItself() const
    {
        const QWidget* content = widget();
        if (!content)
            return false;
        const QList<QScrollArea*> parts = content->findChildren<QScrollArea*>();
        return std::any_of(parts.begin(), parts.end(), [content](const QScrollArea* part) {
            return part->property(openWholeProperty).toBool() && part->isVisibleTo(content);
        });
    }

private:
    // Qt keeps a scroll bar it once showed as long as the content, laid out
    // in the room the bar leaves, is taller than the area: text that wraps
    // onto one more line beside the bar keeps it. A sheet that opened short
    // and then grew to its content would keep a bar it does not need, and
    // its heading wrapped beside it. The bar goes where the content fits the
    // whole area without it.
    void dropNeedlessScrollBar()
    {
        if (m_droppingBar || !widget() || verticalScrollBar()->isHidden())
            return;
        const QSize whole = maximumViewportSize();
        if (neededHeight(whole.width()) > whole.height())
            return;
        m_droppingBar = true;
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_droppingBar = false;
    }

    bool m_droppingBar = false;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        dropNeedlessScrollBar();
    }

    bool event(QEvent* event) override
    {
        // Shown before its sheet is sized: its content's parts that open
        // whole stand in their columns by now.
        if (event->type() == QEvent::Show && widget()) {
            for (QScrollArea* part : widget()->findChildren<QScrollArea*>()) {
                if (part->property(openWholeProperty).toBool())
                    stretchToSpareRoom(part);
            }
        }
        const bool handled = QScrollArea::event(event);
        if (event->type() == QEvent::LayoutRequest)
            dropNeedlessScrollBar();
        return handled;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool handled = QScrollArea::eventFilter(watched, event);
        if (watched == widget() && event->type() == QEvent::Resize)
            dropNeedlessScrollBar();
        return handled;
    }

    void paintEvent(QPaintEvent*) override
    {
        // Beside content of a fixed width, the card that is the sheet's face
        // goes on to the sheet's edge.
        const QWidget* content = widget();
        const auto* modal = qobject_cast<const VTModal*>(content);
        if (!modal && content)
            modal = content->findChild<const VTModal*>();
        if (modal && modal->fillsWindow()) {
            QPainter painter(viewport());
            painter.fillRect(viewport()->rect(), VTPalette::cardBackground.resolved());
        }
    }
};

// Where a sheet keeps the sheet it stands over, when it opened over a
// window that held one already.
constexpr char standsOverProperty[] = "_vt_standsOver";

// The window a sheet stands over: the sheet that held its window when it
// opened, while that one is open, else the window of its parent.
QWidget* ownerWindowOf(const QWidget* sheet)
{
    const auto over = sheet->property(standsOverProperty).value<QPointer<QWidget>>();
    if (over && over->isVisible())
        return over;
    return sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr;
}

// The innermost modal sheet that holds `window`: one standing over it, and
// then any standing over that one, `except` left out.
QDialog* innermostSheetHolding(QWidget* window, const QWidget* except)
{
    QWidget* holder = window;
    QList<QWidget*> seen {window};
    for (bool found = true; found;) {
        found = false;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* sheet = qobject_cast<QDialog*>(top);
            if (!sheet || sheet == except || seen.contains(sheet) || !sheet->isVisible()
                || sheet->windowModality() == Qt::NonModal || ownerWindowOf(sheet) != holder)
                continue;
            holder = sheet;
            seen.append(sheet);
            found = true;
            break;
        }
    }
    return holder == window ? nullptr : static_cast<QDialog*>(holder);
}

// Stacks a sheet that opens over a window already holding a sheet (the
// session's summary over History's Edit Session, or over the template
// editor that stands over the library) over the innermost of those instead
// of beside them. As a
// second window-modal dialog of the same window it would leave the held
// sheet answering keys under it, and the window manager, asked to hand the
// keyboard to the window, would give it to either; once it closed, the
// keyboard would go to the window, which the held sheet blocks. Stacked,
// it blocks the held sheet as the held sheet blocks the window, it takes
// the keyboard, and as it goes the held sheet takes it back.
class SheetStacker final : public QObject
{
public:
    explicit SheetStacker(QDialog* sheet)
        : QObject(sheet)
        , m_sheet(sheet)
    {
        sheet->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The sheet, compared as an object: it sends events while it is
        // being destroyed.
        if (watched == parent() && event->type() == QEvent::Show && !event->spontaneous()) {
            stack();
        } else if (watched != parent() && watched == m_overObject && event->type() == QEvent::Hide
            && !event->spontaneous()) {
            // The held sheet went first (closed by the app): the sheet
            // stands over what that one stood over.
            QTimer::singleShot(0, this, [this] {
                if (m_sheet && m_sheet->isVisible())
                    stack();
            });
        }
        return false;
    }

private:
    void stack()
    {
        QWidget* window = m_sheet->parentWidget() ? m_sheet->parentWidget()->window() : nullptr;
        QWindow* handle = m_sheet->windowHandle();
        if (!window || !handle)
            return;
        if (m_over)
            m_over->removeEventFilter(this);
        // A sheet that opened by itself and waits stands over the window it
        // belongs to: over a sheet open there it would cover the sheet the
        // student is in.
        QDialog* held = vtWaitsForTheStudent(m_sheet) ? nullptr : innermostSheetHolding(window, m_sheet);
        m_over = held;
        m_overObject = held;
        m_sheet->setProperty(standsOverProperty, QVariant::fromValue(QPointer<QWidget>(held)));
        // Before it is mapped: the window manager stacks it and hands it the
        // keyboard by the window it is transient for, and the toolkit blocks
        // the windows below it by the same chain.
        QWidget* over = held ? static_cast<QWidget*>(held) : window;
        if (QWindow* overHandle = over->windowHandle(); overHandle && handle->transientParent() != overHandle)
            handle->setTransientParent(overHandle);
        if (!held)
            return;
        held->installEventFilter(this);
        if (!m_returnsKeyboard) {
            m_returnsKeyboard = true;
            vtReturnKeyboardToOwnerOnClose(m_sheet);
        }
    }

    QPointer<QDialog> m_sheet;
    QPointer<QDialog> m_over;
    // The held sheet as a plain object, to compare with what the filter is
    // told of: that can be the held sheet in its destructor, no longer a
    // dialog, which the guarded pointer could not be compared with.
    const QObject* m_overObject = nullptr;
    bool m_returnsKeyboard = false;
};

// Whether the keyboard can rest on `widget` in `window`: shown there,
// enabled, and reached by Tab.
bool canTakeKeyboard(const QWidget* widget, const QWidget* window)
{
    return widget && widget->window() == window && widget->isVisible() && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus);
}

// Gives the keyboard back, when a sheet closes, to the control of the window
// under it that opened the sheet. Qt does so by itself while that control is
// still there; when what the student did in the sheet rebuilt it (a
// template created, a session edited), the window would be left with no
// control to hold the keyboard, and Qt would put it on the window's first
// Tab stop, out of the student's sight. Then the control of the same name
// that took its place takes it, else the one at its place among its
// neighbours.
class OpenerKeeper final : public QObject
{
public:
    // Lives as the sheet's child, so the sheet is its parent for as long as
    // it watches; the parent is compared as an object only, since the sheet
    // sends it events while it is being destroyed, no longer a dialog.
    explicit OpenerKeeper(QDialog* sheet)
        : QObject(sheet)
    {
        sheet->installEventFilter(this);
        // Answered, not torn down with the window under it.
        connect(sheet, &QDialog::finished, this, [this] { holdPlace(m_opener); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent() || event->spontaneous())
            return false;
        if (event->type() == QEvent::Show) {
            remember(static_cast<QWidget*>(watched));
        } else if (event->type() == QEvent::Hide && m_opener.window) {
            // Once the answer the sheet gave has been acted on; the sheet
            // may also be closing because the window under it is going.
            QTimer::singleShot(0, m_opener.window, [opener = m_opener] { giveBack(opener); });
        }
        return false;
    }

private:
    struct Opener
    {
        QPointer<QWidget> window;
        QPointer<QWidget> control;
        QString name;
        // What it stands for among controls of its name (a row's "•••").
        QVariant stands;
        // The control's ancestors below the window, the nearest first.
        QList<QPointer<QWidget>> ancestors;
        qsizetype place = -1;
    };

    void remember(QWidget* sheet)
    {
        m_opener = {};
        QWidget* window = ownerWindowOf(sheet);
        QWidget* control = window ? window->focusWidget() : nullptr;
        if (!control || control == window)
            return;
        m_opener.window = window;
        m_opener.control = control;
        m_opener.name = control->objectName();
        m_opener.stands = control->property(vtKeyboardPlaceProperty);
        for (QWidget* up = control->parentWidget(); up && up != window; up = up->parentWidget())
            m_opener.ancestors.append(up);
        m_opener.ancestors.append(window);
        m_opener.place = neighbours(control->parentWidget()).indexOf(control);
    }

    // The controls beside the opener that can take the keyboard, in order.
    static QList<QWidget*> neighbours(QWidget* parent)
    {
        QList<QWidget*> found;
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && !widget->isWindow() && canTakeKeyboard(widget, parent->window()))
                found.append(widget);
        }
        return found;
    }

    // The new copy of the opener, built for the same thing it stood for.
    static QWidget* copyStandingFor(const Opener& opener)
    {
        if (!opener.stands.isValid() || opener.name.isEmpty())
            return nullptr;
        for (QWidget* named : opener.window->findChildren<QWidget*>(opener.name)) {
            if (named->property(vtKeyboardPlaceProperty) == opener.stands
                && canTakeKeyboard(named, opener.window))
                return named;
        }
        return nullptr;
    }

    static QWidget* replacement(const Opener& opener)
    {
        for (qsizetype i = 0; i < opener.ancestors.size(); ++i) {
            QWidget* ancestor = opener.ancestors.at(i);
            if (!ancestor || ancestor->window() != opener.window)
                continue;
            if (!opener.name.isEmpty()) {
                for (QWidget* named : ancestor->findChildren<QWidget*>(opener.name)) {
                    if (canTakeKeyboard(named, opener.window))
                        return named;
                }
            }
            if (i == 0 && opener.place >= 0) {
                const QList<QWidget*> beside = neighbours(ancestor);
                if (!beside.isEmpty())
                    return beside.at(std::min(beside.size() - 1, opener.place));
            }
        }
        return nearestStop(opener);
    }

    // The opener, or its heir of the same name, is there but cannot take the
    // keyboard (a session started while the sheet was open disables what
    // opened it): the control nearest it in the closest part of the window
    // around it that has one. The window itself is no such part: its first
    // stops are a sidebar's.
    static QWidget* nearestStop(const Opener& opener)
    {
        for (qsizetype i = 0; i + 1 < opener.ancestors.size(); ++i) {
            QWidget* ancestor = opener.ancestors.at(i);
            if (!ancestor || ancestor->window() != opener.window)
                continue;
            QWidget* place = opener.control && ancestor->isAncestorOf(opener.control) ? opener.control.data()
                : opener.name.isEmpty()                                               ? nullptr
                                        : ancestor->findChild<QWidget*>(opener.name);
            if (QWidget* nearest = vtNearestTabStop(ancestor, place))
                return nearest;
        }
        return nullptr;
    }

    // Sets where the window puts the keyboard when it takes it back from the
    // sheet, before it does (the window manager tells it later). While the
    // sheet was over it, the window's own place for the keyboard may have
    // moved off the opener: the opener disabled or built anew moves it on
    // to the next Tab stop (past the page's last control, the sidebar's
    // first row) or drops it, and a window with none gives the keyboard to
    // its first Tab stop.
    static void holdPlace(const Opener& opener)
    {
        QWidget* window = opener.window;
        // Where the student put the keyboard in the window meanwhile stays.
        if (!window || !window->isVisible() || window->isActiveWindow())
            return;
        QWidget* now = window->focusWidget();
        QWidget* target = canTakeKeyboard(opener.control, window) ? opener.control.data() : nullptr;
        if (!target)
            target = copyStandingFor(opener);
        // A rebuild already gave it to the opener's heir.
        if (!target && canTakeKeyboard(now, window) && !opener.name.isEmpty()
            && now->objectName() == opener.name)
            target = now;
        if (!target)
            target = replacement(opener);
        if (!target)
            return;
        if (target != now)
            target->setFocus(Qt::OtherFocusReason);
        // Coming back to it from the sheet's answer, by key or pointer.
        VTFocusRing::showAsLastInputOnReturn(target);
    }

    static void giveBack(const Opener& opener)
    {
        QWidget* window = opener.window;
        if (!window || canTakeKeyboard(opener.control, window))
            return;
        // Its row built anew (the template just saved): the copy for the same
        // thing takes the keyboard, wherever the window put it meanwhile
        // (on the first or next row's copy, found by its name alone).
        if (QWidget* copy = copyStandingFor(opener)) {
            if (window->focusWidget() != copy)
                copy->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (canTakeKeyboard(window->focusWidget(), window))
            return;
        // The window's keyboard went with the opener.
        if (QWidget* target = replacement(opener))
            target->setFocus(Qt::OtherFocusReason);
    }

    Opener m_opener;
};

} // namespace

QScrollArea* vtSetSheetContent(QDialog* sheet, QWidget* content)
{
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new SheetScrollArea(sheet);
    scroll->setWidget(content);
    layout->addWidget(scroll);
    vtPlaceSheet(sheet, scroll, content, [scroll](int width) { return scroll->wholeHeight(width); });
    // An alert's answer moves the keyboard where its own outcome is.
    if (!sheet->inherits("VTAlert"))
        new OpenerKeeper(sheet);
    // Installed after the keeper, so that it looks at each showing first.
    new SheetStacker(sheet);
    vtFollowKeyboardFocus();
    vtTabFollowsLayout(sheet);
    vtFocusOpeningControlWhenShown(sheet, content);
    return scroll;
}

void vtOpenWhole(QScrollArea* part)
{
    part->setProperty(openWholeProperty, true);
    // It takes the height its sheet has to spare, and asks none of its own:
    // a sheet measures its content by what the parts ask, and would scroll
    // as a whole wherever the part's wish did not fit. (A part that asks its
    // whole height as the sheet opens says so by its height for width.)
    QSizePolicy policy = part->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Ignored);
    part->setSizePolicy(policy);
    part->setMinimumHeight(std::max(part->minimumHeight(), openWholeSmallestHeight));
    stretchToSpareRoom(part);
    if (!part->findChild<QObject*>(QString::fromLatin1(WholePartWatcher::name), Qt::FindDirectChildrenOnly))
        new WholePartWatcher(part);
    // Grown to show it whole, it shows no scroll bar either.
    vtDropNeedlessScrollBar(part);
}

QScrollArea* vtSheetScrollArea(const QDialog* sheet)
{
    return sheet
        ? sheet->findChild<QScrollArea*>(QStringLiteral("sheet.scrollArea"), Qt::FindDirectChildrenOnly)
        : nullptr;
}

void vtRevealInSheet(QWidget* widget)
{
    if (!widget || !qobject_cast<QDialog*>(widget->window()))
        return;
    // Once the layout has made room for the widget (and the sheet has grown).
    vtRevealInScrollAreas(widget);
}

QDialog* vtMakeSheet(QWidget* anchor, QWidget* content, const QString& objectName)
{
    auto* dialog = new QDialog(anchor ? anchor->window() : nullptr);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    vtSetSheetAnchor(dialog, anchor);
    vtSetSheetContent(dialog, content);
    return dialog;
}

namespace {

// Where a sheet keeps the control it was opened for, and its mark once its
// page took it away.
constexpr char sheetAnchorProperty[] = "_vt_sheetAnchor";
constexpr char sheetWithdrawnProperty[] = "_vt_sheetWithdrawn";

// Whether `widget` lies inside `owner`, across the windows between them
// (a sheet that is the child of a control of the page).
bool liesInside(const QWidget* widget, const QWidget* owner)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == owner)
            return true;
    }
    return false;
}

bool belongsTo(const QDialog* sheet, const QWidget* owner)
{
    if (liesInside(sheet->parentWidget(), owner))
        return true;
    const auto anchor = sheet->property(sheetAnchorProperty).value<QPointer<QWidget>>();
    return anchor && liesInside(anchor, owner);
}

} // namespace

void vtSetSheetAnchor(QDialog* sheet, QWidget* anchor)
{
    if (sheet)
        sheet->setProperty(sheetAnchorProperty, QVariant::fromValue(QPointer<QWidget>(anchor)));
}

void vtCloseSheetsOf(QWidget* owner)
{
    if (!owner)
        return;
    QList<QPointer<QDialog>> sheets;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* sheet = qobject_cast<QDialog*>(window);
        if (sheet && sheet != owner && sheet->isVisible() && belongsTo(sheet, owner))
            sheets.append(sheet);
    }
    for (const QPointer<QDialog>& sheet : sheets) {
        if (!sheet)
            continue;
        vtCloseSheetsOf(sheet);
        if (sheet && sheet->isVisible()) {
            // Dismissed as Cancel is, without the sheet's own answer to
            // the close button: the student answered nothing.
            sheet->setProperty(sheetWithdrawnProperty, true);
            sheet->done(QDialog::Rejected);
        }
    }
}

bool vtSheetWithdrawn(const QDialog* sheet)
{
    return sheet && sheet->property(sheetWithdrawnProperty).toBool();
}

namespace {

// The open sheets that belong to `owner`, each followed by those over it.
void collectSheetsOf(QWidget* owner, QList<QDialog*>& into)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* sheet = qobject_cast<QDialog*>(window);
        if (sheet && sheet != owner && sheet->isVisible() && !into.contains(sheet)
            && belongsTo(sheet, owner)) {
            into.append(sheet);
            collectSheetsOf(sheet, into);
        }
    }
}

bool holdsEdits(const QWidget* sheet)
{
    if (sheet->property(vtHoldsEditsProperty).toBool())
        return true;
    const QList<QWidget*> parts = sheet->findChildren<QWidget*>();
    return std::any_of(parts.begin(), parts.end(),
        [](const QWidget* part) { return part->property(vtHoldsEditsProperty).toBool(); });
}

} // namespace

bool vtSheetsOfHoldEdits(QWidget* owner)
{
    if (!owner)
        return false;
    QList<QDialog*> sheets;
    collectSheetsOf(owner, sheets);
    return std::any_of(sheets.begin(), sheets.end(), holdsEdits);
}

void vtAfterSheetsOf(QWidget* owner, QObject* context, std::function<void()> then)
{
    if (!owner || !context)
        return;
    QList<QDialog*> sheets;
    collectSheetsOf(owner, sheets);
    if (sheets.isEmpty()) {
        then();
        return;
    }
    // Looked at again once the first has gone, as the student may open
    // another over the page before that (or the first may have several).
    QObject::connect(
        sheets.first(), &QDialog::finished, context,
        [owner = QPointer<QWidget>(owner), context, then = std::move(then)]() mutable {
            if (owner)
                vtAfterSheetsOf(owner, context, std::move(then));
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void vtBringSheetsOfForward(QWidget* owner)
{
    if (!owner)
        return;
    QList<QDialog*> sheets;
    collectSheetsOf(owner, sheets);
    if (sheets.isEmpty())
        return;
    QWidget* window = owner->window();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    for (QDialog* sheet : sheets)
        sheet->raise();
    // The keyboard goes where the student left it: the modal sheet on top.
    QDialog* top = sheets.last();
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        modal && sheets.contains(modal))
        top = modal;
    top->raise();
    if (QWindow* handle = top->windowHandle())
        handle->requestActivate();
}

namespace {

// Calls `going` as the top-level `sheet` hides (a window tells it is hidden
// before the platform hides it).
void beforeHiding(QDialog* sheet, std::function<void()> going)
{
    if (QWindow* handle = sheet->windowHandle()) {
        QObject::connect(
            handle, &QWindow::visibleChanged, sheet,
            [going = std::move(going)](bool visible) {
                if (!visible)
                    going();
            },
            Qt::DirectConnection);
    }
}

VTKeyboardMover& keyboardMover()
{
    static VTKeyboardMover move;
    return move;
}

// Where `sheet` is going with the keyboard, the window it belongs to (the one
// its parent is in by then, or the sheet it stands over) comes forward and
// takes the keyboard from it.
void handKeyboardToOwner(QDialog* sheet)
{
    QWidget* owner = ownerWindowOf(sheet);
    if (!owner || QGuiApplication::focusWindow() != sheet->windowHandle())
        return;
    owner->raise();
    vtHandKeyboardWithinApp(owner);
    // A window manager that keeps a focus of its own (i3) would leave its
    // focus on the sheet going: the keyboard is moved as when the student
    // comes back to a held window.
    if (const VTKeyboardMover& move = keyboardMover())
        move(sheet, owner);
}

} // namespace

void vtHandKeyboardOnClosing(QWidget* closing, QWidget* to)
{
    if (!closing || !to || !closing->isVisible() || !to->isVisible() || to->isMinimized()
        || !closing->windowHandle() || QGuiApplication::focusWindow() != closing->windowHandle())
        return;
    // A sheet open over the window holds its keyboard.
    QWidget* target = to;
    if (QDialog* sheet = innermostSheetHolding(to, closing))
        target = sheet;
    to->raise();
    if (target != to)
        target->raise();
    vtHandKeyboardWithinApp(target);
}

void vtReturnKeyboardToOwnerOnClose(QDialog* sheet)
{
    vtReturnKeyboardToOwnerOnClose(sheet, {});
}

void vtReturnKeyboardToOwnerOnClose(QDialog* sheet, std::function<bool()> when)
{
    // At the time of the student's answer, before the sheet goes.
    if (sheet) {
        beforeHiding(sheet, [sheet, when = std::move(when)] {
            if (!when || when())
                handKeyboardToOwner(sheet);
        });
    }
}

void vtSetKeyboardMover(VTKeyboardMover move)
{
    keyboardMover() = std::move(move);
}

bool vtMoveKeyboard(QWidget* from, QWidget* to)
{
    const VTKeyboardMover& move = keyboardMover();
    return move && from && to && move(from, to);
}

QDialog* vtSheetHolding(QWidget* window)
{
    if (!window || !window->isWindow() || !window->isVisible())
        return nullptr;
    QDialog* top = innermostSheetHolding(window, nullptr);
    // A dialog modal to the whole app holds every other window.
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()); !top && modal
        && modal != window && modal->isVisible() && modal->windowModality() == Qt::ApplicationModal
        && !liesInside(window, modal)) {
        top = innermostSheetHolding(modal, nullptr);
        if (!top)
            top = modal;
    }
    return top && top->windowHandle() ? top : nullptr;
}

bool vtGiveKeyboardToTheSheetHolding(QWidget* window, bool askedFor)
{
    QDialog* top = vtSheetHolding(window);
    if (!top)
        return false;
    // The toolkit only asks the window manager to activate the sheet, and a
    // click on the held window has it ask to activate that one too: openbox
    // then focuses the held window, and i3 keeps it as its focused window.
    // Moved by the app itself, the keyboard is on the sheet at once, and the
    // window manager is told to follow.
    top->raise();
    if (const VTKeyboardMover& move = keyboardMover())
        move(askedFor ? nullptr : window, top);
    else
        top->windowHandle()->requestActivate();
    return true;
}

QWidget* vtSheetOwnerWindow(const QWidget* sheet)
{
    return sheet ? ownerWindowOf(sheet) : nullptr;
}
