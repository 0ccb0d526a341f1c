// Where each window of the app stands as it opens, and who put it there.
//
// Who places a window, in the order they act:
// 1. The app, as the window is shown: its keeper works the place out and
//    gives it (OpeningHold::give). A window of its own (the main window,
//    the settings) is kept on its screen, centred the first time
//    (ScreenKeeper); a panel of its own is centred over its owner
//    (OwnerCentrer); a sheet is sized to its content and centred over its
//    owner (SheetFitter). Each works with the window's frame as
//    vtWindowFrame knows it: the one the window manager drew, else the one
//    it told beforehand (asked with the frame request), else that of
//    another window of the app, else the one it gave a stand-in of the
//    window that it never showed, else a guessed title bar. A sheet opened
//    while its owner is still opening waits until the owner is framed and
//    placed with its frame (vtOpenSheet), so that neither frame is a guess.
//    A window placed with another window's frame stands, until it is
//    framed, where its frame's corner is to be, as a window manager that
//    frames it where it stands needs (OpeningHold::placeByFrameCorner).
// 2. The window manager, as it frames the window. While it answers the
//    frame request it may move the window for a moment: those places are
//    remembered and count as nobody's choice. Where the frame was guessed,
//    a thread of the app moves the window at once to where it belongs with
//    the real frame (recentreWhenFramed), and the keeper places it again
//    with that frame when the app hears of it (OpeningHold::framed).
// 3. Late notices of the window system, for as long as the window settles
//    (settlingMs): a place or size the window had earlier at this opening
//    is answered by putting the window back at the place given
//    (OpeningHold::noticed, keep); a window standing at its frame's corner
//    until it is framed stays there, as the app asked before showing it.
// 4. Anyone else (a tiling window manager, a placement rule, the student
//    moving the window): that place stands, and the hold ends.
// 5. The app again while the window settles: a sheet whose content grew
//    grows, still centred (SheetFitter::growToContent); a change of the
//    owner (its maximise) or of the free area centres the window anew.
// Once it has settled, the window stays where the last of them put it.
#include "app/design/containers/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

// How each sheet's wait for its owner's frame ended, in debug lines that are
// off unless asked for (QT_LOGGING_RULES="quellmarch.placement.debug=true"):
// whether a sheet opened over its framed owner or because the longest wait
// ran out cannot be told from the screen on a busy machine.
Q_LOGGING_CATEGORY(lcPlacement, "quellmarch.placement", QtInfoMsg)

// What a window manager adds above a window (its title bar), assumed where
// nothing tells the frame it will give a window.
constexpr int titleBarAllowance = 32;
// Where a window keeps the frame the estimator gave it.
constexpr const char* estimatedFrameProperty = "vtEstimatedFrame";
// Whether that frame is a guess.
constexpr const char* guessedFrameProperty = "vtGuessedFrame";
// Whether that frame is the one another window of the app was given.
constexpr const char* borrowedFrameProperty = "vtBorrowedFrame";
// Where the window manager put the window while it told that frame.
constexpr const char* placesWhileFramingProperty = "vtPlacesWhileFraming";
// The frame the app last placed the window with.
constexpr const char* placedWithFrameProperty = "vtPlacedWithFrame";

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

VTFrameProbe& frameProbe()
{
    static VTFrameProbe probe;
    return probe;
}

VTTakenOnReader& takenOnReader()
{
    static VTTakenOnReader reader;
    return reader;
}

// Whether the window manager has taken `window` on by now, asked of the
// window system; nothing where it cannot tell.
std::optional<bool> takenOn(const QWidget* window)
{
    const VTTakenOnReader& read = takenOnReader();
    return read ? read(window) : std::nullopt;
}

// The screen a window opens on: that of the window it belongs to, else its own.
QScreen* screenOf(const QWidget* window)
{
    QScreen* screen = nullptr;
    if (const QWidget* owner = window->parentWidget())
        screen = owner->window()->screen();
    return screen ? screen : window->screen();
}

VTFreeAreaReader& freeAreaReader()
{
    static VTFreeAreaReader reader;
    return reader;
}

QRect freeArea(const QWidget* window)
{
    const QScreen* screen = screenOf(window);
    return screen ? vtFreeArea(screen) : QRect(0, 0, 1280, 800);
}

QSize extent(const QMargins& frame)
{
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}

// A sheet that its caller did not size opens at its content's preferred
// width up to this, or at its minimum width where that is more: text that
// wraps would otherwise ask for a whole paragraph on one line.
constexpr int unsizedWidthLimit = 600;

// How long after a window is shown the window manager's notices may still
// describe it as it was before the app placed it: the place it was created
// at, its size before its layout settled, the owner as it was before a
// maximise. Busy window managers (right after a maximise, a change of the
// work area, a restart) send them late.
constexpr qint64 settlingMs = 1500;
// How often, and for how long at most, a window that is opening is looked
// at until the window manager has framed it.
constexpr int framingLookMs = 40;
constexpr qint64 longestFramingWaitMs = 5000;
// Calls `then` once `done` holds, or after `timeoutMs` however it stands,
// looking every `lookMs`; never once `context` is gone.
void whenTrue(QObject* context, std::function<bool()> done, qint64 timeoutMs, std::function<void()> then,
    int lookMs = 10)
{
    if (done()) {
        then();
        return;
    }
    auto* timer = new QTimer(context);
    timer->setInterval(lookMs);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(timer, &QTimer::timeout, context,
        [timer, waited, timeoutMs, done = std::move(done), then = std::move(then)] {
            if (!done() && !waited->hasExpired(timeoutMs))
                return;
            timer->deleteLater();
            timer->stop();
            then();
        });
    timer->start();
}

// Whether a size told by the window system that Qt did not pass on is
// being given to a window now (see vtWindowSizeTold).
bool givingToldSize = false;

// Whether a move or resize of a window comes from the window system: a
// notice Qt passed on, or one it dropped and the app gives the window.
bool fromWindowSystem(const QEvent* event)
{
    return event->spontaneous() || givingToldSize;
}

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
    // Before the window manager has put the window in a frame, the platform
    // measures one from the window itself, against the size Qt last gave
    // it: while that size is still on its way (the layout grew), sides that
    // look like a frame. Whether it has is asked of the window system, as
    // the notice of it may come late.
    if (!window->testAttribute(Qt::WA_Mapped) && takenOn(window) == false)
        return std::nullopt;
    // Measured against a size it has not yet been given: no frame at all,
    // or sides below nothing.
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
        m_corner = QRect();
        m_earlier.clear();
        remember(window->geometry());
        // A late notice may also leave Qt's idea of the window and the
        // window manager's apart without telling the window: looked at a
        // few times while it settles.
        for (const int ms : {60, 200, 500, 1000, int(settlingMs) - 100})
            QTimer::singleShot(ms, context, [this, context, window] { keep(context, window); });
        awaitFraming(context, window);
    }

    bool settling() const { return m_opened.isValid() && m_opened.elapsed() < settlingMs; }

    // The place given, while it counts, else where the window is.
    QRect current(const QWidget* window) const
    {
        return settling() && m_target.isValid() ? m_target : window->geometry();
    }

    // `frame` is the frame the place was worked out with.
    void give(QWidget* window, const QRect& place, const QMargins& frame)
    {
        const QRect inside = clearOfScreenOrigin(window, place, frame);
        m_frame = frame;
        window->setProperty(placedWithFrameProperty, QVariant::fromValue(frame));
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
        if (placeByFrameCorner(window, inside, frame))
            return;
        if (window->geometry() != inside)
            window->setGeometry(inside);
    }

    // A window manager that did not tell the window's frame for it may be
    // one that takes a window mapped at the desktop's top left corner for
    // one that asked for no place, and puts it in the middle of the screen
    // whoever it belongs to (i3 does so, for programs that map their pop-ups
    // there): a window whose frame is to stand in that corner (wider than
    // its owner's tile, as tall as the room there is) is given the place one
    // pixel off it, to the right where the free area has room, else lower;
    // given so for as long as it is open, so that it never moves by that
    // pixel.
    static QRect clearOfScreenOrigin(const QWidget* window, const QRect& inside, const QMargins& frame)
    {
        if (!window->property(borrowedFrameProperty).toBool())
            return inside;
        const QRect framed = inside.marginsAdded(frame);
        if (framed.topLeft() != QPoint(0, 0))
            return inside;
        const QRect area = freeArea(window);
        if (framed.right() < area.right())
            return inside.translated(1, 0);
        if (framed.bottom() < area.bottom())
            return inside.translated(0, 1);
        return inside;
    }

    // A window whose frame the window manager did not tell for it (it is
    // another window's) may be one that puts the frame where the window
    // stands as it maps it, whatever the window asks (i3 does so with the
    // windows it floats): such a window is put, before it is mapped, where
    // its frame's corner is to be, and asks for its frame to be put there
    // (NorthWest gravity), which every window manager reads alike. Once it
    // is shown, it is moved so again only while the window system says the
    // window manager has not taken it on yet: one that has frames it where
    // it stood, and a move asks for the window's inside place, read so by
    // the window manager once the window is its own. True where the window
    // was placed so.
    bool placeByFrameCorner(QWidget* window, const QRect& inside, const QMargins& frame)
    {
        QWindow* handle = window->windowHandle();
        if (!handle || !window->property(borrowedFrameProperty).toBool() || drawnFrame(window)
            || window->testAttribute(Qt::WA_Mapped)) {
            m_corner = QRect();
            return false;
        }
        const QRect corner(inside.topLeft() - QPoint(frame.left(), frame.top()), inside.size());
        if (handle->isVisible() && corner == m_corner)
            return true;
        if (handle->isVisible() && takenOn(window) != false)
            return false;
        m_corner = corner;
        if (window->geometry() != corner)
            window->setGeometry(corner);
        handle->setFramePosition(corner.topLeft());
        return true;
    }

    // Whether the window stands where it was given: at the place given, or
    // still where its frame's corner is to be until the window manager has
    // framed it.
    bool standsAsGiven(const QWidget* window, const QRect& geometry) const
    {
        return geometry == m_target || (m_corner.isValid() && geometry == m_corner && !drawnFrame(window));
    }

    // The app itself moved or resized the window: that is the place now
    // (unless it stands where its frame's corner is to be, as given).
    void follow(const QWidget* window)
    {
        if (settling() && m_target.isValid() && !standsAsGiven(window, window->geometry())) {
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
        if (!m_target.isValid())
            return false;
        if (!settling()) {
            // Told once the window has settled (a busy window manager, a
            // tiling one among them, that took the window on late): a place
            // other than the one given is someone else's, and stands; the
            // app will not place the window again with its frame.
            if (!standsAsGiven(window, window->geometry()))
                window->setProperty(placedWithFrameProperty, QVariant());
            return false;
        }
        const QRect now = window->geometry();
        if (standsAsGiven(window, now)) {
            if (reframed(window))
                keep(context, window);
            return false;
        }
        // Smaller than the window manager lets anyone make it: the window
        // system telling of the native window as it was made. Once the
        // window manager holds the window, that is its doing: a tiling one
        // gives a tile whatever the window's smallest size, and asked for
        // another size it keeps the tile, telling the tile again, which Qt
        // drops as nothing new while the widget keeps the size asked for.
        const QSize smallest = window->minimumSize();
        const bool madeSo
            = (now.width() < smallest.width() || now.height() < smallest.height()) && takenOn(window) != true;
        if (madeSo || isEarlier(now, vtWindowFrame(window))) {
            keep(context, window);
            return false;
        }
        m_opened.invalidate();
        m_target = QRect();
        // Not the app's place any more, whatever frame it was worked out
        // with: the window stands where it was put (a tiling window
        // manager tells no frame, so the app never places it again).
        window->setProperty(placedWithFrameProperty, QVariant());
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
            // Placed by its frame's corner, and not framed as far as the app
            // has heard: it stands at that corner, as the app asked before
            // showing it, whatever a notice told meanwhile (one sent before
            // the app's own move or resize reached the window system). Moved
            // now, it might be framed off its place: before the window
            // manager takes it on, at the inside place; once it has, from
            // the corner asked for, read as the inside's place. The notice
            // of its frame then tells where it is, and it is kept there.
            if (m_corner.isValid() && !drawnFrame(guarded) && takenOn(guarded).has_value())
                return;
            if (!standsAsGiven(guarded, guarded->geometry())) {
                guarded->setGeometry(m_target);
            } else if (QWindow* handle = guarded->windowHandle();
                       handle && !standsAsGiven(guarded, handle->geometry())) {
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
    // A window not framed yet is placed with a frame that is only assumed
    // (or told beforehand), and the window manager frames it when it gets
    // to it, a busy one after the times above, or after the window settled.
    // Where nothing tells the app of that moment, it looks until the window
    // is framed and tells the window's keepers as the desktop would: the
    // place is then worked out again with the real frame.
    static void awaitFraming(QObject* context, QWidget* window)
    {
        if (drawnFrame(window))
            return;
        QPointer<QWidget> guarded(window);
        const auto gone = [guarded] { return !guarded || !guarded->isVisible(); };
        whenTrue(
            context, [guarded, gone] { return gone() || drawnFrame(guarded); }, longestFramingWaitMs,
            [guarded, gone] {
                if (!gone() && drawnFrame(guarded))
                    vtWindowFrameChanged(guarded);
            },
            framingLookMs);
    }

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
    // Where the window stands until it is framed, placed by its frame's
    // corner (see placeByFrameCorner).
    QRect m_corner;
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
    SheetFitter(
        QDialog* sheet, QScrollArea* scroll, QWidget* content, std::function<int(int width)> wholeHeight)
        : QObject(sheet)
        , m_sheet(sheet)
        , m_watchedSheet(sheet)
        , m_scroll(scroll)
        , m_content(content)
        , m_wholeHeight(std::move(wholeHeight))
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
        } else if (watched == m_watchedSheet && event->type() == QEvent::Hide && m_placed) {
            m_shownAt = m_sheet->geometry();
        } else if (watched == m_watchedSheet && event->type() == QEvent::Show && m_shownAt.isValid()) {
            // Shown again (anew, as a sheet that opened by itself becomes
            // modal): where it stood, held there as at its opening. A window
            // manager that frames a window where it stands needs it at its
            // frame's corner again, as the first time.
            m_hold.start(this, m_sheet);
            m_hold.give(m_sheet, std::exchange(m_shownAt, QRect()), vtWindowFrame(m_sheet));
        } else if (watched == m_watchedSheet && m_placed
            && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            // The window manager's notices come from the window system; a
            // size the app set is the sheet's.
            if (fromWindowSystem(event))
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
        const int height = std::clamp(std::max(m_sheet->height(), m_wholeHeight(width)),
            std::min(m_sheet->minimumHeight(), tallest()), std::max(tallest(), 1));
        placeOverOwner(QSize(width, height));
        if (m_sheet->parentWidget() && !m_sheet->parentWidget()->window()->testAttribute(Qt::WA_Mapped))
            awaitOwner();
    }

    // A sheet opened while its window is still being built and shown: once
    // the window manager has put the window on screen, the sheet moves over
    // it. Looked at every 50 ms for 5 s at most.
    void awaitOwner()
    {
        const auto owner = [this] { return m_sheet ? ownerOf(m_sheet) : nullptr; };
        whenTrue(
            this, [owner] { return !owner() || owner()->testAttribute(Qt::WA_Mapped); }, 5000,
            [this, owner] {
                if (owner() && owner()->testAttribute(Qt::WA_Mapped))
                    placeOverOwner(m_hold.current(m_sheet).size());
            },
            50);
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
        const int wanted = m_hold.settling() ? m_wholeHeight(current.width())
                                             : current.height() + m_wholeHeight(m_scroll->viewport()->width())
                - m_scroll->viewport()->height();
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
    QScrollArea* m_scroll;
    QWidget* m_content;
    // The content's whole height at a width, its parts that open whole
    // shown whole.
    std::function<int(int width)> m_wholeHeight;
    QPointer<QWidget> m_owner;
    OpeningHold m_hold;
    bool m_placed = false;
    // Where the sheet stood as it was last hidden.
    QRect m_shownAt;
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
            && !m_hold.settling()) {
            if (fromWindowSystem(event))
                m_hold.noticed(this, m_window);
        } else if ((event->type() == QEvent::Resize || event->type() == QEvent::Move)
            && m_window->isVisible()) {
            // The window manager's placement or a late notice of an earlier
            // state (from the window system), or the app's own resizing (the
            // layout's growth), which stands; so does the student's move.
            if (!fromWindowSystem(event))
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
                if (fromWindowSystem(event))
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

// Whether `window` stands on the screen, framed, where the app means it to:
// the window manager has framed it, and the app placed it last with that
// frame (a place worked out with a guessed frame is about to change).
bool standsFramed(const QWidget* window)
{
    if (!window->isVisible() || !window->testAttribute(Qt::WA_Mapped))
        return false;
    const std::optional<QMargins> frame = drawnFrame(window);
    const QVariant placedWith = window->property(placedWithFrameProperty);
    return frame && (!placedWith.isValid() || placedWith.value<QMargins>() == *frame);
}

} // namespace

void vtSetFrameEstimator(VTFrameEstimator estimator)
{
    frameEstimator() = std::move(estimator);
}

void vtSetFrameGuessFollower(VTFrameGuessFollower follow)
{
    frameGuessFollower() = std::move(follow);
}

void vtSetTakenOnReader(VTTakenOnReader reader)
{
    takenOnReader() = std::move(reader);
}

void vtSetFreeAreaReader(VTFreeAreaReader reader)
{
    freeAreaReader() = std::move(reader);
}

QRect vtFreeArea(const QScreen* screen)
{
    if (!screen)
        return {};
    const QRect available = screen->availableGeometry();
    const VTFreeAreaReader& read = freeAreaReader();
    const std::optional<QRect> left = read ? read(screen) : std::nullopt;
    // Less than Qt's free area, never more.
    return left && left->intersects(available) ? left->intersected(available) : available;
}

void vtWindowSizeTold(QWidget* window)
{
    if (!window || !window->isWindow() || !window->isVisible())
        return;
    QWindow* handle = window->windowHandle();
    if (!handle || !handle->handle())
        return;
    // The native window's size is the one the window system told last (or
    // the one the app asked for since, not yet answered); the widget's may
    // be one the app asked for that the window manager refused.
    const QSize told = handle->size();
    if (told.isEmpty() || told == window->size())
        return;
    // Taken as a resize of the native window, which the widget follows
    // whatever its smallest size, as it does the window manager's notices.
    QResizeEvent resized(told, window->size());
    givingToldSize = true;
    QCoreApplication::sendEvent(handle, &resized);
    givingToldSize = false;
}

namespace {

// Longest the window manager is waited for, as a busy one can take long;
// after that the window is shown as it would be at once.
constexpr int windowManagerWaitMs = 2000;

} // namespace

namespace {

// Hidden while it had the keyboard, the window left the toolkit with no
// active window of its own, though the window system may not have told it
// yet that the keyboard left: given the keyboard again before it tells (the
// window manager quick to take the window on again and focus it), it
// announces no change, and the window would take the keys with no active
// window, its focus neither showing nor moving with Tab.
void keepActiveWithTheKeyboard(QWidget* window)
{
    if (window && window->isVisible() && window->windowHandle()
        && QGuiApplication::focusWindow() == window->windowHandle() && QApplication::activeWindow() != window)
        QApplication::setActiveWindow(window);
}

} // namespace

void vtShowAnew(QWidget* window, const std::function<void()>& beforeHiding, std::function<void()> showAgain)
{
    if (!window)
        return;
    // Where the desktop cannot tell what the window manager does, both
    // waits hold at once.
    const bool asks = bool(takenOnReader());
    QPointer<QWidget> guarded(window);
    // Hidden before the window manager has put it on the screen, the
    // window would be shown again while the window manager is still taking
    // it on; it can take the second showing for part of the first and
    // leave the window off the screen.
    whenTrue(
        window,
        [guarded, asks] { return !asks || !guarded->isVisible() || guarded->testAttribute(Qt::WA_Mapped); },
        windowManagerWaitMs,
        [guarded, asks, beforeHiding, showAgain = std::move(showAgain)]() mutable {
            if (!guarded->isVisible())
                return;
            if (asks && !guarded->testAttribute(Qt::WA_Mapped))
                qCDebug(lcPlacement, "shown anew: the longest wait for the window manager to map it ran out");
            if (beforeHiding)
                beforeHiding();
            // The toolkit activates a hidden window when the window manager's
            // word of its activation comes after the hiding (the student came
            // by Alt+Tab, to the window itself): its keyboard then goes to
            // its first Tab stop, which the window would show with the
            // keyboard again. It goes back where it was.
            QPointer<QWidget> keyboard = guarded->focusWidget();
            guarded->hide();
            // Shown again only once the window manager has let go of it
            // (taken it out of its frame), so that it takes the window on
            // afresh rather than as the one it is still letting go.
            whenTrue(
                guarded, [guarded] { return guarded->isVisible() || !takenOn(guarded).value_or(false); },
                windowManagerWaitMs,
                [guarded, keyboard, showAgain = std::move(showAgain)] {
                    if (guarded && !guarded->isVisible() && takenOn(guarded).value_or(false))
                        qCDebug(lcPlacement,
                            "shown anew: the longest wait for the window manager to let go of it ran out");
                    else if (guarded && !guarded->isVisible())
                        qCDebug(lcPlacement, "shown anew once the window manager let go of it");
                    if (keyboard && guarded && !guarded->isVisible() && guarded->focusWidget() != keyboard
                        && guarded->isAncestorOf(keyboard))
                        keyboard->setFocus(Qt::OtherFocusReason);
                    showAgain();
                    keepActiveWithTheKeyboard(guarded);
                });
        });
}

void vtSetFrameProbe(VTFrameProbe probe)
{
    frameProbe() = std::move(probe);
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
    bool borrowed = false;
    if (!known) {
        known = frameOfAnotherWindow(window);
        borrowed = known.has_value();
    }
    if (!known && frameProbe())
        known = frameProbe()(window);
    const QMargins frame = known.value_or(QMargins(0, titleBarAllowance, 0, 0));
    window->setProperty(estimatedFrameProperty, QVariant::fromValue(frame));
    // Nothing told the frame, nor shows it on another window or a
    // stand-in: a guess.
    window->setProperty(guessedFrameProperty, !known);
    window->setProperty(borrowedFrameProperty, borrowed);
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

void vtOpenSheet(QDialog* sheet, std::function<void()> opened)
{
    if (!sheet)
        return;
    const auto open = [sheet, opened = std::move(opened)] {
        sheet->open();
        if (opened)
            opened();
    };
    // Where the app learns no frames (no estimator is set: not on X11)
    // there is nothing to wait for.
    const QWidget* owner = ownerOf(sheet);
    if (!frameEstimator() || !owner || standsFramed(owner)) {
        qCDebug(lcPlacement, "sheet %s opened at once", qUtf8Printable(sheet->objectName()));
        open();
        return;
    }
    // Looked at again a few times a tenth of a second: a window manager
    // busy with the window's opening frames it late. The longest wait counts
    // from when the owner is on the screen, as a busy machine can take
    // seconds to get it there; one that never puts it there (a window
    // manager that hangs) is waited for far longer.
    constexpr int lookMs = 15;
    constexpr qint64 longestWaitMs = 3000;
    constexpr qint64 longestUnmappedWaitMs = 30000;
    auto* look = new QTimer(sheet);
    look->setInterval(lookMs);
    auto asked = std::make_shared<QElapsedTimer>();
    asked->start();
    auto waited = std::make_shared<QElapsedTimer>();
    // Closed (or answered) before it opened: nothing to open.
    QObject::connect(sheet, &QDialog::finished, look, &QObject::deleteLater);
    QObject::connect(look, &QTimer::timeout, sheet, [sheet, look, asked, waited, open] {
        const QWidget* owner = ownerOf(sheet);
        if (!waited->isValid() && owner && owner->testAttribute(Qt::WA_Mapped))
            waited->start();
        const bool ranOut = waited->isValid() ? waited->elapsed() >= longestWaitMs
                                              : asked->elapsed() >= longestUnmappedWaitMs;
        // The window is not being shown (the app started hidden), or is
        // framed and placed with its frame: the sheet opens over it (or
        // alone) now.
        const bool framed = owner && owner->isVisible() && standsFramed(owner);
        if (!sheet->isVisible() && (owner && owner->isVisible() && !framed && !ranOut))
            return;
        look->deleteLater();
        if (sheet->isVisible())
            return;
        if (framed)
            qCDebug(lcPlacement, "sheet %s opened over its framed owner after %lld ms",
                qUtf8Printable(sheet->objectName()), waited->elapsed());
        else if (owner && owner->isVisible())
            qCDebug(lcPlacement,
                "sheet %s opened unframed: the longest wait for its owner's frame ran out (owner mapped: %d, "
                "framed: %d, placed with a frame: %d)",
                qUtf8Printable(sheet->objectName()), int(owner->testAttribute(Qt::WA_Mapped)),
                int(drawnFrame(owner).has_value()), int(owner->property(placedWithFrameProperty).isValid()));
        else
            qCDebug(lcPlacement, "sheet %s opened alone: its owner is not shown",
                qUtf8Printable(sheet->objectName()));
        open();
    });
    look->start();
}

void vtPlaceSheet(
    QDialog* sheet, QScrollArea* scroll, QWidget* content, std::function<int(int width)> wholeHeight)
{
    new SheetFitter(sheet, scroll, content, std::move(wholeHeight));
}
