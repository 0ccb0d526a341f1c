#include "app/design/containers/VTSheet.h"

#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTOpeningFocus.h"
#include "app/design/controls/VTTabOrder.h"
#include "app/design/tokens/VTPalette.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace {

// What a window manager adds above a window (its title bar), assumed where
// nothing tells the frame it will give a window.
constexpr int titleBarAllowance = 32;
// Where a window keeps the frame the estimator gave it.
constexpr const char* estimatedFrameProperty = "vtEstimatedFrame";
// Whether that frame is a guess.
constexpr const char* guessedFrameProperty = "vtGuessedFrame";
// Where the window manager put the window while it told that frame.
constexpr const char* placesWhileFramingProperty = "vtPlacesWhileFraming";

VTFrameEstimator& frameEstimator()
{
    static VTFrameEstimator estimator;
    return estimator;
}

VTFrameGuessFollower& frameGuessFollower()
{
    static VTFrameGuessFollower follower;
    return follower;
}

// The screen a window opens on: that of the window it belongs to, else its own.
QScreen* screenOf(const QWidget* window)
{
    QScreen* screen = nullptr;
    if (const QWidget* owner = window->parentWidget())
        screen = owner->window()->screen();
    return screen ? screen : window->screen();
}

QRect freeArea(const QWidget* window)
{
    const QScreen* screen = screenOf(window);
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

QSize extent(const QMargins& frame)
{
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}

// A sheet that its caller did not size opens at its content's preferred
// width up to this, or at its minimum width where that is more: text that
// wraps would otherwise ask for a whole paragraph on one line.
constexpr int unsizedWidthLimit = 600;

// Marks a scrolling part of a sheet's content that opens whole (vtOpenWhole).
constexpr char openWholeProperty[] = "_vt_opensWhole";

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
        // Short enough that any window holds it; the scroll bar shows the rest.
        return {smallestWidth(), std::min(neededHeight(smallestWidth()), 120)};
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

// How long after a window is shown the window manager's notices may still
// describe it as it was before the app placed it: the place it was created
// at, its size before its layout settled, the owner as it was before a
// maximise. Busy window managers (right after a maximise, a change of the
// work area, a restart) send them late.
constexpr qint64 settlingMs = 1500;
// What tells a window's keepers that the window manager framed it, or
// changed its frame (see vtWindowFrameChanged).
QEvent::Type frameChangeEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// The window's inside, `size` large, where its frame is to lie at `framed`
// (a window larger than the free area keeps its size). Windows are placed
// by their inside: Qt takes a top-level's position as its frame's only once
// it knows the frame, which it learns after the window manager has framed
// the window.
QRect insideOf(const QRect& framed, const QMargins& frame, QSize size)
{
    return {framed.topLeft() + QPoint(frame.left(), frame.top()), size};
}

// The frame the window manager drew round `window`, once it has framed it.
// Asked of the native window, which reads the frame the window manager last
// set: the widget's own frame geometry is the one it had at the window's
// last move or resize, and a window the window manager frames where it asked
// to be is neither moved nor resized.
std::optional<QMargins> drawnFrame(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (!handle || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    // Before the window manager has taken the window, the platform may
    // measure a frame from the window itself against a size it has not yet
    // been given: no frame at all, or sides below nothing.
    const QMargins frame = handle->frameMargins();
    if (frame.isNull() || frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return std::nullopt;
    return frame;
}

// Holds a window at the place the app gave it while it opens. Qt takes each
// notice of the window manager as the window's geometry, a late one
// included; the place given is what counts until the window has settled.
// Keeping the window there again once such a notice came moves it back
// before it is drawn anywhere else.
class OpeningHold
{
public:
    // The window is being shown; `context` is what it is held for.
    void start(QObject* context, QWidget* window)
    {
        m_opened.start();
        m_framed = false;
        m_target = QRect();
        m_earlier.clear();
        remember(window->geometry());
        // A late notice may also leave Qt's idea of the window and the
        // window manager's apart without telling the window: looked at a
        // few times while it settles.
        for (const int ms : {60, 200, 500, 1000, int(settlingMs) - 100})
            QTimer::singleShot(ms, context, [this, context, window] { keep(context, window); });
    }

    bool settling() const { return m_opened.isValid() && m_opened.elapsed() < settlingMs; }

    // The place given, while it counts, else where the window is.
    QRect current(const QWidget* window) const
    {
        return settling() && m_target.isValid() ? m_target : window->geometry();
    }

    // `frame` is the frame the place was worked out with.
    void give(QWidget* window, const QRect& inside, const QMargins& frame)
    {
        m_frame = frame;
        remember(window->geometry());
        // Where the window manager put the window while it told that frame:
        // its notices of them may come after the place given.
        for (const QRect& place : window->property(placesWhileFramingProperty).value<QList<QRect>>())
            remember(place);
        remember(inside);
        m_target = inside;
        // Placed with a guessed frame, before the window manager framed it.
        if (window->property(guessedFrameProperty).toBool() && !drawnFrame(window) && frameGuessFollower())
            frameGuessFollower()(window, frame, inside);
        if (window->geometry() != inside)
            window->setGeometry(inside);
    }

    // The app itself moved or resized the window: that is the place now.
    void follow(const QWidget* window)
    {
        if (settling() && m_target.isValid()) {
            remember(m_target);
            m_target = window->geometry();
            remember(m_target);
        }
    }

    // The window system told of the window where it is now. A late notice
    // tells of a place or a size the window had earlier at this opening (its
    // creation place, framed there by the window manager, its size before
    // its layout settled, or where the window manager put it while it told
    // the window's frame): answered by keeping the window at the place
    // given. Anything else is a place or size the window manager or another
    // program gave (a tiling window manager's tile, a placement rule, a move
    // of the student's by the title bar, the border or keys), however soon
    // after the window showed: it stands, the hold ends, and returns true.
    bool noticed(QObject* context, QWidget* window)
    {
        if (!settling() || !m_target.isValid())
            return false;
        const QRect now = window->geometry();
        if (now == m_target) {
            if (reframed(window))
                keep(context, window);
            return false;
        }
        // Smaller than the window manager lets anyone make it: the window
        // system telling of the native window as it was made.
        const QSize smallest = window->minimumSize();
        const bool madeSo = now.width() < smallest.width() || now.height() < smallest.height();
        if (madeSo || isEarlier(now, vtWindowFrame(window))) {
            keep(context, window);
            return false;
        }
        m_opened.invalidate();
        m_target = QRect();
        return true;
    }

    // The window manager framed the window, or changed its frame. It frames
    // a window once it has taken it on, which a busy window manager does
    // long after the window was shown: the first time at this opening, the
    // window, still where the app put it, is placed again with that frame
    // however late it comes, and the window manager's notices are answered
    // for as long again.
    void framed(QObject* context, QWidget* window)
    {
        if (!m_target.isValid())
            return;
        if (!m_framed) {
            m_framed = true;
            if (!settling() && window->geometry() != m_target)
                return;
            m_opened.start();
        }
        keep(context, window);
    }

    // After a notice that may not be the place given.
    void keep(QObject* context, QWidget* window)
    {
        if (m_queued || !settling() || !m_target.isValid())
            return;
        m_queued = true;
        QPointer<QWidget> guarded(window);
        QTimer::singleShot(0, context, [this, guarded] {
            m_queued = false;
            if (!guarded || !guarded->isVisible() || !settling() || isStateful(guarded))
                return;
            if (reframed(guarded) && m_replace) {
                m_replace();
                return;
            }
            if (guarded->geometry() != m_target) {
                guarded->setGeometry(m_target);
            } else if (QWindow* handle = guarded->windowHandle(); handle && handle->geometry() != m_target) {
                // The window manager last said otherwise, yet the widget
                // heard nothing of it (its size stayed): asked again by the
                // window itself, as the widget takes the place for granted.
                handle->setGeometry(m_target);
            }
        });
    }

    // Calls `changed` when the free area of the screen the window opens on
    // changes while it settles: a work area that changed just before the
    // window opened reaches the screen a moment later.
    void watchScreen(QObject* context, QScreen* screen, std::function<void()> changed)
    {
        if (!screen || screen == m_screen)
            return;
        m_screen = screen;
        QObject::connect(
            screen, &QScreen::availableGeometryChanged, context, [this, changed = std::move(changed)] {
                if (settling())
                    changed();
            });
    }

    // What places the window again, with the frame the window manager
    // gave it, where that is not the frame it was placed with: one told
    // before the window manager framed it may be a guess (while the window
    // manager restarts, it tells none).
    void setReplace(std::function<void()> replace) { m_replace = std::move(replace); }

    // Whether the window manager has framed the window otherwise than the
    // place given assumed.
    bool reframed(const QWidget* window) const
    {
        const std::optional<QMargins> frame = drawnFrame(window);
        return frame && *frame != m_frame;
    }

    // Maximised, full screen or minimised: the window manager's own place.
    static bool isStateful(const QWidget* window)
    {
        return window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
    }

private:
    void remember(const QRect& geometry)
    {
        if (!m_earlier.contains(geometry))
            m_earlier.append(geometry);
    }

    // Whether each of the place and the size is one the window had at this
    // opening. A place may be told as the window manager's frame stands at
    // it, or as the window's inside stands in a frame placed there.
    bool isEarlier(const QRect& geometry, const QMargins& frame) const
    {
        const QPoint framing(frame.left(), frame.top());
        bool place = false;
        bool size = false;
        for (const QRect& earlier : m_earlier) {
            const QPoint at = earlier.topLeft();
            place = place || geometry.topLeft() == at || geometry.topLeft() == at + framing
                || geometry.topLeft() == at - framing;
            size = size || geometry.size() == earlier.size();
        }
        return place && size;
    }

    QElapsedTimer m_opened;
    // Whether the window manager has told the window's frame at this opening.
    bool m_framed = false;
    QRect m_target;
    QMargins m_frame;
    std::function<void()> m_replace;
    // The places and sizes the window had at this opening.
    QList<QRect> m_earlier;
    QPointer<QScreen> m_screen;
    bool m_queued = false;
};

// The window `window` belongs to, if any.
QWidget* ownerOf(const QWidget* window)
{
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

// Gives `window`, `size` large inside, the place centred frame over frame
// over the window it belongs to (else in the middle of the free area),
// wholly inside the free area.
void centreOverOwner(QWidget* window, QSize size, OpeningHold& hold)
{
    const QRect area = freeArea(window);
    const QMargins frame = vtWindowFrame(window);
    QRect framed = QRect(QPoint(0, 0), size).marginsAdded(frame);
    QWidget* owner = ownerOf(window);
    // The owner's frame as the window manager gives it, or will: an owner
    // that is opening too (a sheet the main window opens at launch) is not
    // framed yet.
    if (owner && owner->isVisible())
        framed.moveCenter(owner->geometry().marginsAdded(vtWindowFrame(owner)).center());
    else
        framed.moveCenter(area.center());
    hold.give(window, insideOf(vtFitInside(framed, area), frame, size), frame);
}

// Sizes and places a sheet when it is shown, and grows it with its content
// while it is open.
class SheetFitter final : public QObject
{
public:
    SheetFitter(QDialog* sheet, SheetScrollArea* scroll, QWidget* content)
        : QObject(sheet)
        , m_sheet(sheet)
        , m_watchedSheet(sheet)
        , m_scroll(scroll)
        , m_content(content)
    {
        sheet->installEventFilter(this);
        content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Compared as plain objects: the sheet sends events (children
        // removed) while it is being destroyed, when it is no dialog any more.
        if (watched == m_watchedSheet && event->type() == QEvent::Show && !m_placed) {
            m_placed = true;
            m_hold.start(this, m_sheet);
            m_hold.setReplace([this] {
                if (m_sheet && m_sheet->isVisible())
                    placeOverOwner(m_hold.current(m_sheet).size());
            });
            followOwnerAndScreen();
            fitAtOpening();
        } else if (watched == m_watchedSheet && m_placed
            && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            // The window manager's notices come from the window system; a
            // size the app set is the sheet's.
            if (event->spontaneous())
                m_hold.noticed(this, m_sheet);
            else
                m_hold.follow(m_sheet);
        } else if (watched == m_watchedSheet && m_placed && event->type() == frameChangeEvent()) {
            m_hold.framed(this, m_sheet);
            // A frame heard of only after opening changes how tall the sheet
            // may be on this screen: what it could not show then it may now.
            QTimer::singleShot(0, this, [this] { growToContent(); });
        } else if (watched == m_content && event->type() == QEvent::LayoutRequest) {
            // The sheet's smallest size follows its content's.
            m_scroll->updateGeometry();
            // After the content's own layout has taken the change.
            if (m_placed)
                QTimer::singleShot(0, this, [this] { growToContent(); });
        } else if (watched == m_owner
            && (event->type() == QEvent::Move || event->type() == QEvent::Resize
                || event->type() == frameChangeEvent())
            && m_hold.settling()) {
            // The owner's maximise (or its restoring) heard after the sheet
            // opened: centred over where the owner is now.
            QTimer::singleShot(0, this, [this] {
                if (m_sheet && m_sheet->isVisible())
                    placeOverOwner(m_hold.current(m_sheet).size());
            });
        }
        return false;
    }

private:
    QRect available() const { return freeArea(m_sheet); }

    int tallest() const { return std::max(0, vtLargestOnScreen(m_sheet).height()); }

    void followOwnerAndScreen()
    {
        QWidget* owner = m_sheet->parentWidget() ? m_sheet->parentWidget()->window() : nullptr;
        if (owner && owner != m_owner) {
            m_owner = owner;
            owner->installEventFilter(this);
        }
        m_hold.watchScreen(this, screenOf(m_sheet), [this] {
            if (m_sheet && m_sheet->isVisible())
                placeOverOwner(m_hold.current(m_sheet).size());
        });
    }

    void fitAtOpening()
    {
        const int widest = vtLargestOnScreen(m_sheet).width();
        const int narrowest = std::max(m_sheet->minimumWidth(), m_sheet->minimumSizeHint().width());
        int width = m_sheet->width();
        // Qt sizes an unsized window to its preferred size and then forgets
        // that it did.
        if (!m_sheet->testAttribute(Qt::WA_Resized))
            width = std::min(width, std::max(narrowest, unsizedWidthLimit));
        width = std::clamp(width, narrowest, std::max(widest, narrowest));
        const int height = std::clamp(std::max(m_sheet->height(), m_scroll->wholeHeight(width)),
            std::min(m_sheet->minimumHeight(), tallest()), std::max(tallest(), 1));
        placeOverOwner(QSize(width, height));
        if (m_sheet->parentWidget() && !m_sheet->parentWidget()->window()->testAttribute(Qt::WA_Mapped))
            awaitOwner();
    }

    // A sheet opened while its window is still being built and shown: once
    // the window manager has put the window on screen, the sheet moves over
    // it. Checked on a short timer for a few seconds at most.
    void awaitOwner()
    {
        auto* timer = new QTimer(this);
        timer->setInterval(50);
        auto tries = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, this, [this, timer, tries] {
            QWidget* owner = m_sheet && m_sheet->parentWidget() ? m_sheet->parentWidget()->window() : nullptr;
            if (owner && owner->testAttribute(Qt::WA_Mapped)) {
                placeOverOwner(m_hold.current(m_sheet).size());
                timer->deleteLater();
            } else if (++*tries > 100 || !owner) {
                timer->deleteLater();
            }
        });
        timer->start();
    }

    // Centred over the window it belongs to, inside the screen with its frame.
    void placeOverOwner(QSize size) { centreOverOwner(m_sheet, size, m_hold); }

    void growToContent()
    {
        if (!m_sheet || !m_sheet->isVisible())
            return;
        // While the sheet opens, the window manager may still speak of a
        // size it had before: the content is measured at the size given.
        const QRect current = m_hold.current(m_sheet);
        const int wanted = m_hold.settling() ? m_scroll->wholeHeight(current.width())
                                             : current.height()
                + m_scroll->wholeHeight(m_scroll->viewport()->width()) - m_scroll->viewport()->height();
        if (wanted <= current.height() || current.height() >= tallest())
            return;
        const QSize size(current.width(), std::min(tallest(), wanted));
        // Its content laid out as the sheet opens: still centred.
        if (m_hold.settling()) {
            placeOverOwner(size);
            return;
        }
        const QMargins frame = vtWindowFrame(m_sheet);
        // Grows downwards, and upwards where the screen ends.
        const QRect framed = QRect(current.topLeft(), size).marginsAdded(frame);
        m_hold.give(m_sheet, insideOf(vtFitInside(framed, available()), frame, size), frame);
    }

    QPointer<QWidget> m_sheet;
    const QObject* m_watchedSheet;
    SheetScrollArea* m_scroll;
    QWidget* m_content;
    QPointer<QWidget> m_owner;
    OpeningHold m_hold;
    bool m_placed = false;
};

// Keeps a window on its screen while it opens (see vtKeepOnScreen).
class ScreenKeeper final : public QObject
{
public:
    explicit ScreenKeeper(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show) {
            // Never placed yet: centred on the screen, rather than wherever
            // the window manager finds room, which may run past the screen's
            // edge.
            m_centres = !m_window->testAttribute(Qt::WA_Moved);
            m_hold.start(this, m_window);
            m_hold.setReplace([this] { keep(); });
            m_hold.watchScreen(this, screenOf(m_window), [this] { keep(); });
            keep();
            // Once the window manager has placed and framed it.
            QTimer::singleShot(0, this, [this] { keep(); });
        } else if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && m_window->isVisible()
            && m_hold.settling()) {
            // The window manager's placement or a late notice of an earlier
            // state (from the window system), or the app's own resizing (the
            // layout's growth), which stands; so does the student's move.
            if (!event->spontaneous())
                m_hold.follow(m_window);
            else if (m_hold.noticed(this, m_window))
                return false;
            if (!m_queued) {
                m_queued = true;
                QTimer::singleShot(0, this, [this] {
                    m_queued = false;
                    keep();
                });
            }
        } else if (event->type() == frameChangeEvent() && m_window->isVisible()) {
            m_hold.framed(this, m_window);
        }
        return false;
    }

private:
    void keep()
    {
        if (!m_window || !m_window->isVisible() || !screenOf(m_window) || OpeningHold::isStateful(m_window)
            || !m_hold.settling())
            return;
        const QRect area = freeArea(m_window);
        const QMargins frame = vtWindowFrame(m_window);
        // The place given at this opening counts, not a late notice of the
        // window manager; the window's smallest size may have grown since.
        const QRect current = m_hold.current(m_window);
        const QSize size = current.size()
                               .expandedTo(m_window->minimumSize())
                               .boundedTo(vtLargestOnScreen(m_window).expandedTo(m_window->minimumSize()));
        QRect wanted = QRect(current.topLeft(), size).marginsAdded(frame);
        if (m_centres)
            wanted.moveCenter(area.center());
        m_hold.give(m_window, insideOf(vtFitInside(wanted, area), frame, size), frame);
    }

    QPointer<QWidget> m_window;
    OpeningHold m_hold;
    // Whether this opening centres the window (its first).
    bool m_centres = false;
    bool m_queued = false;
};

// Centres a window of its own over the window it belongs to as it opens
// (see vtCentreOverOwner).
class OwnerCentrer final : public QObject
{
public:
    explicit OwnerCentrer(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Show && !event->spontaneous()) {
                m_hold.start(this, m_window);
                m_hold.setReplace([this] { place(); });
                m_hold.watchScreen(this, screenOf(m_window), [this] { place(); });
                followOwner();
                place();
            } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize)
                && m_window->isVisible()) {
                if (event->spontaneous())
                    m_hold.noticed(this, m_window);
                else
                    m_hold.follow(m_window);
            } else if (event->type() == frameChangeEvent() && m_window->isVisible()) {
                m_hold.framed(this, m_window);
            }
        } else if (watched == m_owner
            && (event->type() == QEvent::Move || event->type() == QEvent::Resize
                || event->type() == frameChangeEvent())
            && m_hold.settling()) {
            // The owner's own place heard of after the window opened.
            QTimer::singleShot(0, this, [this] { place(); });
        }
        return false;
    }

private:
    void followOwner()
    {
        QWidget* owner = ownerOf(m_window);
        if (owner && owner != m_owner) {
            if (m_owner)
                m_owner->removeEventFilter(this);
            m_owner = owner;
            owner->installEventFilter(this);
        }
    }

    void place()
    {
        if (!m_window || !m_window->isVisible() || OpeningHold::isStateful(m_window) || !m_hold.settling())
            return;
        const QSize size = m_hold.current(m_window).size().boundedTo(
            vtLargestOnScreen(m_window).expandedTo(m_window->minimumSize()));
        centreOverOwner(m_window, size, m_hold);
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_owner;
    OpeningHold m_hold;
};

// Where the window manager does not tell how it will frame a window (one
// that is starting again has not yet said it can): as it framed the window
// this one belongs to, else another window of the app, else a title bar's
// height above it. A window manager frames the app's windows alike.
std::optional<QMargins> frameOfAnotherWindow(const QWidget* window)
{
    QList<QWidget*> others;
    if (QWidget* owner = window->parentWidget())
        others << owner->window();
    others << QApplication::topLevelWidgets();
    for (const QWidget* other : std::as_const(others)) {
        if (other == window || !other->isVisible() || !other->testAttribute(Qt::WA_Mapped))
            continue;
        if (const std::optional<QMargins> frame = drawnFrame(other))
            return *frame;
    }
    return std::nullopt;
}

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
        QWidget* window = sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr;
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

void vtSetFrameEstimator(VTFrameEstimator estimator)
{
    frameEstimator() = std::move(estimator);
}

void vtSetFrameGuessFollower(VTFrameGuessFollower follow)
{
    frameGuessFollower() = std::move(follow);
}

void vtWindowFrameChanged(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    QEvent changed(frameChangeEvent());
    QCoreApplication::sendEvent(window, &changed);
}

QMargins vtWindowFrame(QWidget* window)
{
    if (!window)
        return {0, titleBarAllowance, 0, 0};
    if (const std::optional<QMargins> frame = drawnFrame(window))
        return *frame;
    const QVariant estimated = window->property(estimatedFrameProperty);
    if (estimated.isValid())
        return estimated.value<QMargins>();
    // The window manager is asked about the window itself, once it exists.
    if (!window->testAttribute(Qt::WA_WState_Created) || !frameEstimator())
        return {0, titleBarAllowance, 0, 0};
    // A window manager answers for the window as it is then, and one below
    // its smallest size it may take on at that size for a moment, moved (see
    // VTFrameEstimator). Qt gives a window that is not on screen yet the
    // widget's size only as it maps it: the native window has it first.
    QWindow* handle = window->windowHandle();
    const QSize size = window->size().expandedTo(window->minimumSize());
    if (handle && !handle->isVisible() && handle->size() != size)
        handle->resize(size);
    QList<QRect> placesWhileAnswering;
    std::optional<QMargins> known = frameEstimator()(window, placesWhileAnswering);
    window->setProperty(placesWhileFramingProperty, QVariant::fromValue(placesWhileAnswering));
    if (!known)
        known = frameOfAnotherWindow(window);
    const QMargins frame = known.value_or(QMargins(0, titleBarAllowance, 0, 0));
    window->setProperty(estimatedFrameProperty, QVariant::fromValue(frame));
    // Nothing told the frame, nor shows it on another window: a guess.
    window->setProperty(guessedFrameProperty, !known);
    return frame;
}

QSize vtLargestOnScreen(QWidget* window)
{
    return (freeArea(window).size() - extent(vtWindowFrame(window))).expandedTo(QSize(0, 0));
}

QRect vtFitInside(const QRect& wanted, const QRect& area)
{
    QRect frame(wanted.topLeft(), wanted.size().boundedTo(area.size()));
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.left() + area.width() - frame.width()));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.top() + area.height() - frame.height()));
    return frame;
}

void vtKeepOnScreen(QWidget* window)
{
    const QString name = QStringLiteral("vtScreenKeeper");
    if (window && !window->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        (new ScreenKeeper(window))->setObjectName(name);
}

void vtCentreOverOwner(QDialog* dialog)
{
    const QString name = QStringLiteral("vtOwnerCentrer");
    if (dialog && !dialog->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        (new OwnerCentrer(dialog))->setObjectName(name);
}

QScrollArea* vtSetSheetContent(QDialog* sheet, QWidget* content)
{
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new SheetScrollArea(sheet);
    scroll->setWidget(content);
    layout->addWidget(scroll);
    new SheetFitter(sheet, scroll, content);
    // An alert's answer moves the keyboard where its own outcome is.
    if (!sheet->inherits("VTAlert"))
        new OpenerKeeper(sheet);
    vtFollowKeyboardFocus();
    vtTabFollowsLayout(sheet);
    vtFocusOpeningControlWhenShown(sheet, content);
    return scroll;
}

void vtOpenWhole(QScrollArea* part)
{
    part->setProperty(openWholeProperty, true);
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

void vtBringForward(QWidget* window)
{
    if (!window)
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void vtShowUnasked(QWidget* window)
{
    if (!window)
        return;
    // The attribute reaches the platform when the native window is made;
    // a window shown before is told through its native window's property,
    // which the platform reads at each showing (on X11: a user time of 0,
    // which keeps the window manager from focusing and raising it).
    const bool attribute = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    QWindow* handle = window->windowHandle();
    if (handle)
        handle->setProperty("_q_showWithoutActivating", true);
    window->show();
    window->lower();
    if (handle)
        handle->setProperty("_q_showWithoutActivating", QVariant());
    window->setAttribute(Qt::WA_ShowWithoutActivating, attribute);
    QApplication::alert(window);
}

namespace {

// Hands the keyboard to `window` from another window of the app that has
// it. The platform moves the focus itself, at the time of the latest input
// the app received (the key or click that led here), instead of asking the
// window manager: the keyboard stays within the app, so no focus-stealing
// prevention stands in the way however late the request comes, and nothing
// falls back to the program that had the keyboard before.
// (QWidget::activateWindow() does nothing here: a window whose dialog has
// the keyboard already counts as active.)
void handKeyboardWithinApp(QWidget* window)
{
    if (!window || !window->isVisible() || window->isMinimized())
        return;
    if (QWindow* handle = window->windowHandle())
        handle->requestActivate();
}

VTActiveWindowReader& activeWindowReader()
{
    static VTActiveWindowReader read;
    return read;
}

// Whether the student is at the app: the desktop's active window is one of
// the app's own. Asked of the desktop where it can tell, not of the
// toolkit, whose state can still say active after the keyboard went to
// another program.
bool appHasKeyboard()
{
    if (const VTActiveWindowReader& read = activeWindowReader()) {
        if (const std::optional<unsigned long> active = read()) {
            const QWindowList windows = QGuiApplication::allWindows();
            return *active != 0 && std::any_of(windows.begin(), windows.end(), [&](QWindow* window) {
                return window->handle() && window->winId() == WId(*active);
            });
        }
    }
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace

void vtSetActiveWindowReader(VTActiveWindowReader read)
{
    activeWindowReader() = std::move(read);
}

bool vtOpenUnasked(QDialog* sheet)
{
    if (!sheet)
        return false;
    if (appHasKeyboard()) {
        sheet->open();
        return false;
    }
    // A modal window is activated when it is shown, which would take the
    // keyboard from the program in front: until the student comes to the
    // app, the sheet is an ordinary window shown without activation, under
    // the program in front as the app's own window is.
    const Qt::WindowModality modality
        = sheet->windowModality() == Qt::NonModal ? Qt::WindowModal : sheet->windowModality();
    sheet->setWindowModality(Qt::NonModal);
    vtShowUnasked(sheet);
    if (QWidget* owner = sheet->parentWidget())
        QApplication::alert(owner->window());
    // The student comes to the app: the toolkit tells that the app became
    // active, or that one of its windows got the keyboard (the toolkit may
    // have counted the app as active all along).
    auto waiting = std::make_shared<std::array<QMetaObject::Connection, 2>>();
    const auto cameForward = [sheet, waiting, modality] {
        for (const QMetaObject::Connection& connection : *waiting)
            QObject::disconnect(connection);
        if (!sheet->isVisible())
            return;
        QPointer<QWidget> owner = sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr;
        const bool focused = QGuiApplication::focusWindow() == sheet->windowHandle();
        // The window it belongs to comes forward and takes the keyboard
        // first, as if the student had come to it, so that hiding the
        // sheet to make it modal does not drop the keyboard to the
        // program in front before.
        if (owner) {
            owner->raise();
            if (focused)
                handKeyboardWithinApp(owner);
        }
        // Modality takes effect when a window is shown: hiding emits no
        // answer.
        sheet->hide();
        sheet->setWindowModality(modality);
        sheet->show();
        sheet->raise();
        if (QWindow* handle = sheet->windowHandle())
            handle->requestActivate();
        // An answer in the sheet leaves the student in the app (the
        // student may have gone to the other program and come back to
        // the sheet alone meanwhile).
        vtReturnKeyboardToOwnerOnClose(sheet);
    };
    (*waiting)[0] = QObject::connect(
        qApp, &QGuiApplication::applicationStateChanged, sheet, [cameForward](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                cameForward();
        });
    // A pop-up (the tray's panel) is focused within the app without the
    // window manager: it tells nothing of where the student is.
    (*waiting)[1]
        = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, sheet, [cameForward](QWindow* window) {
              if (window && window->type() != Qt::Popup)
                  cameForward();
          });
    return true;
}

void vtReturnKeyboardToOwnerOnClose(QDialog* sheet)
{
    QWindow* handle = sheet ? sheet->windowHandle() : nullptr;
    if (!handle)
        return;
    // Before the sheet goes, the window it belongs to comes forward and
    // takes the keyboard from it, at the time of the student's answer.
    // (A window tells it is hidden before the platform hides it.) The
    // window is the one the sheet's parent is in by then.
    QObject::connect(
        handle, &QWindow::visibleChanged, sheet,
        [sheet](bool visible) {
            QWidget* owner = sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr;
            if (visible || !owner || QGuiApplication::focusWindow() != sheet->windowHandle())
                return;
            owner->raise();
            handKeyboardWithinApp(owner);
        },
        Qt::DirectConnection);
}
