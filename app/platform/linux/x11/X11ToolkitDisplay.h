#pragma once

#include <QAbstractNativeEventFilter>
#include <functional>
#include <optional>

class QObject;

struct _XDisplay;
struct xcb_connection_t;

namespace platform::x11 {

// The Xlib connection of Qt's xcb platform, the one the app's windows live
// on; none under a QCoreApplication (tests, tools) or another platform.
_XDisplay* toolkitDisplay();

// The same connection seen through xcb, for requests whose errors must come
// back to the caller rather than to Qt's error log.
xcb_connection_t* toolkitConnection();

// The window that has the keyboard as the window manager tells it (the root
// window's _NET_ACTIVE_WINDOW, 0 for none), read from the X server through
// that connection at the moment of asking; nothing without the connection
// or where the window manager does not tell it.
std::optional<unsigned long> toolkitActiveWindow();

// Asks the window manager, through that connection, to raise the top-level
// window of this id (the app's or another program's) over the others of its
// layer; nothing without the connection.
void raiseToolkitWindow(unsigned long window);

// Asks the window manager, through that connection, to set the attention
// state (_NET_WM_STATE_DEMANDS_ATTENTION) of a mapped top-level window of
// the app; nothing without the connection.
void askToolkitAttention(unsigned long window);

// Calls `then` once the window manager has answered a request about the
// app's mapped top-level window `window` sent after every request sent so
// far through that connection (raising a window, attention), so that what
// it reports by then follows them: the frame of a window of its own told
// (asked with _NET_REQUEST_FRAME_EXTENTS) or the window's attention state
// set.
// Where it answers neither, `then` runs after `longestMs`; never once
// `context` is gone.
void afterWindowManagerAnswers(
    unsigned long window, QObject* context, std::function<void()> then, int longestMs = 1000);

// The top-level window the window manager lists (_NET_CLIENT_LIST) that
// holds the X server's input focus at the moment of asking: the window
// manager focuses a window the student clicks before it tells it as the
// active one. Nothing without the connection or where no listed window
// holds the focus.
std::optional<unsigned long> toolkitFocusedClient();

// How the top-level window `window` stands to the top-level window `other`,
// both shown: above it or not (the X server's stacking of the windows the
// window manager frames them in), and whether the two overlap (where those
// lie). Nothing without the connection or where either is not shown.
struct ToolkitStanding
{
    bool above = false;
    bool overlaps = false;
};
std::optional<ToolkitStanding> toolkitWindowStanding(unsigned long window, unsigned long other);
// Gives the keyboard to the app's top-level window `to`, through that
// connection, from its window `from` that has it (the window manager just
// gave it to a window a sheet holds): the input focus is moved at once,
// which no focus-stealing rule stands in the way of. openbox follows it;
// i3, which keeps a focused window of its own, is asked to activate `to` as
// a pager asks it for the student. False, and nothing done, where the
// keyboard is not on `from` (a notice read late must not take it back from
// a program the student went to meanwhile) or there is no connection. With
// no `from` (0), the student asked for `to` from outside the app (the
// tray): the window manager is asked as for the student.
bool moveToolkitKeyboard(unsigned long from, unsigned long to);

// Decides, as the X server tells that the app's top-level window `window`
// is on the screen and before Qt takes the notice, whether it stays there.
// Qt asks the window manager to activate a modal window as it reads that
// notice, however late a busy app reads it, and the window manager acts on
// the request after what the student did meanwhile (going back to another
// program). Where `stays` returns false, the window is taken off the
// screen at once, before that request goes out, so that the window manager
// drops it; `withdrawn` then runs on the main thread, after Qt has taken
// the notice. Once, for the next such notice; never once `context` is gone.
// Nothing is decided without the connection.
void decideOnNextMap(
    unsigned long window, QObject* context, std::function<bool()> stays, std::function<void()> withdrawn);

// Hears, through that connection, each time the X server gives the keyboard
// to one of the app's windows (its FocusIn, but for the pointer's own
// notices). `arrived` gets the X window and runs on the main thread once Qt
// has taken the notice itself. Qt also hears its own requests to activate
// one of its windows (_NET_ACTIVE_WINDOW, as a click on the window sends
// it), and takes each for the keyboard arriving there: for a window
// `withheld` names (one a sheet holds), Qt is spared the request, which
// would make it route the keys to that window, and `arrived` is called as
// for a FocusIn. Hears nothing without the connection.
class ToolkitFocusNotices final : public QAbstractNativeEventFilter
{
public:
    ToolkitFocusNotices(std::function<void(unsigned long window)> arrived,
        std::function<bool(unsigned long window)> withheld);
    ~ToolkitFocusNotices() override;
    ToolkitFocusNotices(const ToolkitFocusNotices&) = delete;
    ToolkitFocusNotices& operator=(const ToolkitFocusNotices&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void(unsigned long window)> m_arrived;
    std::function<bool(unsigned long window)> m_withheld;
    unsigned int m_activeWindowAtom = 0;
    bool m_installed = false;
};

} // namespace platform::x11
