/*
 * Gives each window a thread that waits for the window manager to set its frame and then moves the
 * window once. recentreWhenFramed() stores the wanted place in m_placements and starts run(),
 * which looks it up only when the frame is known, so that a later call can still replace it. An
 * entry in m_placements also marks its window as followed, so it must be erased when a follow ends
 * or fails to start. m_mutex guards m_placements and m_ended; m_follows belongs to the calling
 * thread, which learns from the atomic done which follows have finished.
 */
#include "app/platform/linux/windows/X11FrameFollower.h"

#include <QDeadlineTimer>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

// _NET_FRAME_EXTENTS of `window` read on a bare connection.
std::optional<QMargins> readFollowedExtents(Display* display, Window window, Atom extents)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::optional<QMargins> frame;
    if (XGetWindowProperty(
            display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &items, &remaining, &data)
            == Success
        && data && format == 32 && items == 4) {
        // Xlib hands over format 32 items as longs, whatever their size. The property lists left,
        // right, top, bottom but QMargins takes left, top, right, bottom, so 5, 5, 30, 6 becomes
        // QMargins(5, 30, 5, 6).
        const auto* values = reinterpret_cast<const long*>(data);
        frame = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
    }
    if (data)
        XFree(data);
    return frame;
}

// Where the top left corner of a rectangle `extent` long, centred on the
// middle of one `was` long starting at `start`, lies (as QRect centres).
int recentred(int start, int was, int extent)
{
    // The middle is the pixel (length - 1) / 2 after the start, rounded down on both sides. Start
    // 100, was 300 and extent 335 give 100 + 149 - 167 = 82.
    return start + (was - 1) / 2 - (extent - 1) / 2;
}

} // namespace

FrameFollower::FrameFollower(const QString& displayName)
    : m_displayName(displayName.toLocal8Bit())
    , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{ }

FrameFollower::~FrameFollower()
{
    end();
    if (m_wake >= 0)
        ::close(m_wake);
}

int FrameFollower::end()
{
    {
        // The lock is dropped before the joins below: a finishing follow takes it in forget(), and
        // holding it here would deadlock.
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return 0;
        m_ended = true;
    }
    // Counted before the wake-up, which lets follows finish and drop out of the count.
    const int waiting = following();
    // Never read: it stays readable, and every wait sees it.
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    }
    for (const auto& follow : m_follows) {
        if (follow->thread.joinable())
            follow->thread.join();
    }
    m_follows.clear();
    return waiting;
}

int FrameFollower::following() const
{
    return int(std::count_if(
        m_follows.begin(), m_follows.end(), [](const auto& follow) { return !follow->done.load(); }));
}

void FrameFollower::reapFinished()
{
    std::erase_if(m_follows, [](const std::unique_ptr<Follow>& follow) {
        if (!follow->done.load())
            return false;
        follow->thread.join();
        return true;
    });
}

FrameFollower::Placement FrameFollower::placementOf(unsigned long window)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_placements.find(window);
    return found == m_placements.end() ? Placement {} : found->second;
}

void FrameFollower::forget(unsigned long window)
{
    std::lock_guard lock(m_mutex);
    m_placements.erase(window);
}

void FrameFollower::recentreWhenFramed(
    unsigned long window, const QMargins& assumed, const QRect& inside, int timeoutMs)
{
    if (window == 0 || m_wake < 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        // A window in the map already has a thread; replacing its placement is enough, as that
        // thread looks it up when the frame comes.
        const bool following = m_placements.contains(window);
        m_placements[window] = {assumed, inside};
        if (following)
            return;
    }
    reapFinished();
    Display* display = XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    if (!display) {
        // Without this the window would count as followed for good, and later calls would return
        // early.
        forget(window);
        return;
    }
    // Listening before the window is shown, so the frame set as it is shown
    // is heard of; a window framed already (shown before) is left alone.
    // (The application's error handler takes the errors of a window gone.)
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    XSelectInput(display, Window(window), PropertyChangeMask | StructureNotifyMask);
    XSync(display, False);
    // Read after the selection has reached the server: a frame set earlier is found here, one set
    // later arrives as an event, and none falls between.
    if (readFollowedExtents(display, Window(window), extents)) {
        XCloseDisplay(display);
        forget(window);
        return;
    }
    auto follow = std::make_unique<Follow>();
    follow->window = window;
    follow->display = display;
    follow->extents = extents;
    follow->timeoutMs = timeoutMs;
    // A system out of threads leaves the window where it is shown.
    try {
        // The thread gets the bare Follow pointer, which stays valid when the unique_ptr moves
        // into m_follows or that vector grows; the object is freed only after the join.
        follow->thread = std::thread([this, started = follow.get()] { run(*started); });
    } catch (const std::system_error&) {
        XCloseDisplay(display);
        forget(window);
        return;
    }
    m_follows.push_back(std::move(follow));
}

void FrameFollower::run(Follow& follow)
{
    followFrame(follow);
    XCloseDisplay(static_cast<Display*>(follow.display));
    forget(follow.window);
    // Set last: once the main thread sees it, the display is closed and the placement gone, so
    // reapFinished() joins with next to no wait.
    follow.done = true;
}

void FrameFollower::followFrame(Follow& follow)
{
    auto* display = static_cast<Display*>(follow.display);
    const auto window = Window(follow.window);
    const auto extents = Atom(follow.extents);
    const QDeadlineTimer deadline(follow.timeoutMs);
    while (!deadline.hasExpired()) {
        // Empties Xlib's own queue before polling, as events already read from the socket no
        // longer make it readable and poll would sleep over them.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window)
                return;
            if (event.type != PropertyNotify || event.xproperty.window != window
                || event.xproperty.atom != extents || event.xproperty.state != PropertyNewValue)
                continue;
            const std::optional<QMargins> frame = readFollowedExtents(display, window, extents);
            const Placement given = placementOf(follow.window);
            if (!frame || *frame == given.assumed)
                return;
            int x = 0;
            int y = 0;
            Window child = 0;
            if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
                return;
            // From the place given, not the one the window has now, which
            // the application may have corrected already.
            const QMargins& assumed = given.assumed;
            const QRect& inside = given.inside;
            // Centres the outer rectangle, then steps in by the real margin to reach the inside's
            // corner. For the top, with y 100, height 300, no assumed margins and a frame of 30
            // above and 5 below, recentred(100, 300, 335) is 82, and 82 + 30 puts the inside at
            // 112.
            const int left
                = recentred(inside.x() - assumed.left(), inside.width() + assumed.left() + assumed.right(),
                      inside.width() + frame->left() + frame->right())
                + frame->left();
            const int top
                = recentred(inside.y() - assumed.top(), inside.height() + assumed.top() + assumed.bottom(),
                      inside.height() + frame->top() + frame->bottom())
                + frame->top();
            if (left != x || top != y) {
                XMoveWindow(display, window, left, top);
                XSync(display, False);
            }
            return;
        }
        pollfd waits[] = {{ConnectionNumber(display), POLLIN, 0}, {m_wake, POLLIN, 0}};
        ::poll(waits, 2, int(std::max<qint64>(1, deadline.remainingTime())));
        if (waits[1].revents & POLLIN)
            return;
    }
}

} // namespace platform
