#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QMargins>
#include <QRect>
#include <functional>
#include <optional>

namespace platform {

// The frame (title bar and borders) that the window manager puts around the
// top-level X11 window `window`, known before the window is shown: asked
// with _NET_REQUEST_FRAME_EXTENTS and read from the _NET_FRAME_EXTENTS that
// the window manager sets in answer (or had set already), on a connection of
// its own to $DISPLAY. Waits at most `timeoutMs`. Nothing where there is no
// X display, the window manager offers no such request, or it does not
// answer in time.
// To work the frame out, a window manager may take the window on for a
// moment and move or resize it (openbox puts a window below its smallest
// size at that size, its inside where the frame's would be in the corner of
// the screen): each place (inside, on the screen) the window was given
// while the window manager answered is added to `placesWhileAnswering`.
std::optional<QMargins> requestFrameExtents(
    unsigned long window, QList<QRect>* placesWhileAnswering = nullptr, int timeoutMs = 250);

// Where the window manager offers no frame request: the frame it puts
// around a window like the top-level X11 window `window` (of its type, with
// its decorations and its sizing), learnt from a stand-in that the window
// manager takes on without showing it (minimised, off the taskbar and the
// pager) and that is closed as soon as the window manager has set its
// frame, on a connection of its own to $DISPLAY. Waits at most `timeoutMs`.
// Nothing where the window manager tells no frames, or tells none in time
// (it is not asked so again).
std::optional<QMargins> probeFrameExtents(unsigned long window, int timeoutMs = 1000);

// Whether the window manager has taken the top-level X11 window `window` on
// by now (put it in a frame of its own), asked of the X server through Qt's
// own connection at the moment of asking rather than read from the notices
// Qt has heard so far. Nothing without that connection.
std::optional<bool> takenOnByWindowManager(unsigned long window);

// Hears, through Qt's own connection, each time the window manager sets the
// frame (_NET_FRAME_EXTENTS) of one of the application's windows: when it
// frames a window it is showing, and whenever it changes that frame. Qt
// itself only reads the new frame at the window's next move or resize, which
// does not come where the window manager leaves the window where it asked to
// be. `changed` gets the X window and runs on the main thread once Qt has
// taken the notice itself (so the window's frame margins tell the new
// frame). Hears nothing unless the application runs on Qt's xcb platform.
class FrameExtentsNotices final : public QAbstractNativeEventFilter
{
public:
    explicit FrameExtentsNotices(std::function<void(unsigned long window)> changed);
    ~FrameExtentsNotices() override;
    FrameExtentsNotices(const FrameExtentsNotices&) = delete;
    FrameExtentsNotices& operator=(const FrameExtentsNotices&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void(unsigned long window)> m_changed;
    unsigned long m_extents = 0;
    bool m_installed = false;
};

// Hears, through Qt's own connection, each notice of the window system that
// tells where one of the application's windows is and how large (its
// ConfigureNotify, the window manager's own included). `told` gets the X
// window and runs on the main thread once Qt has taken the notice itself.
// Hears nothing unless the application runs on Qt's xcb platform.
class SizeNotices final : public QAbstractNativeEventFilter
{
public:
    explicit SizeNotices(std::function<void(unsigned long window)> told);
    ~SizeNotices() override;
    SizeNotices(const SizeNotices&) = delete;
    SizeNotices& operator=(const SizeNotices&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void(unsigned long window)> m_told;
    bool m_installed = false;
};

} // namespace platform
