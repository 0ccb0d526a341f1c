#pragma once

#include <functional>
#include <optional>

class QDialog;
class QObject;
class QWidget;

// The rule for the windows the app opens by itself, not in answer to the
// student (the question about time without input, the summary when a
// timer ends, the main window coming back when the tray it was hidden to
// goes away): such a window never takes the keyboard from the window the
// student is in, covers no part of it, and moves none of the app's windows
// among other programs'. It stands beneath the window in front and above
// the window it belongs to, asking for attention, until the student comes
// to it.

// Shows a top-level window the student asked for: out of the taskbar if it
// was minimised, raised and active. A window not yet on the screen asks for
// the keyboard once it is there, where the desktop has not given it already
// and the student has not gone to another window meanwhile. A sheet that opened by itself for it and
// waits (vtOpenUnasked) comes forward with it and takes the keyboard: the
// student has come to the window.
void vtBringForward(QWidget* window);

// Opens a sheet that the app shows by itself, not in answer to the user (a
// question about time without input, the summary when a timer ends). While
// the student is in the window it belongs to (its parent's window: that
// window has the keyboard, no sheet or pop-up of the app holds it, and the
// app is not bringing another of its windows forward) it opens as any sheet
// does. Anywhere else, in another program or in another of the app's own
// windows (the settings, a sheet over the same window, the tray's panel), it
// waits: it is shown as vtShowUnasked shows a window, standing over the
// window it belongs to rather than over a sheet open there; it becomes modal
// and takes the keyboard once the student comes to the window it belongs to
// (or to the sheet itself): that window gets the keyboard, or is brought
// forward at the student's word (vtBringForward). While that window is
// minimised or hidden, it is not shown at all until the window comes back;
// where the window manager keeps it over the window the student is in (a
// tiling one floats it over their tile or tab), it is taken off the screen
// again at once; meanwhile the window it belongs to asks for attention.
// Returns whether it waits so. Once the student has brought it forward,
// what closes it leaves the keyboard in the app: the window it belongs to
// comes forward with it, and takes the keyboard from the sheet before the
// sheet goes.
bool vtOpenUnasked(QDialog* sheet);

// Whether `sheet` opened by itself and waits for the student (vtOpenUnasked).
bool vtWaitsForTheStudent(const QDialog* sheet);

// Shows a top-level window that the app brings up by itself without taking
// the keyboard from the window in front (another program's or one of the
// app's own), and asks for attention on it. Where the window manager stacks
// it over the window in front (as a window shown without taking the
// keyboard is raised by some), the window in front is raised again as soon
// as the window manager has taken the new one on: the new window ends right
// beneath it, and none of the app's windows moves below another program's;
// only while it is still in front as the window system tells it then: a
// window the student went to meanwhile stays where it is, and is raised
// back over the one in front where that was raised over it all the same
// (the student went to it as it was being raised). Over a window of the app,
// the sheets open over the window it belongs to stay over it too.
// It takes the keyboard once the student brings it forward.
void vtShowUnasked(QWidget* window);

// Which window has the keyboard as the desktop tells it at the moment of
// asking (0 for none), nothing where it cannot tell; the app sets it where
// the desktop can. A sheet that opens by itself opens as any sheet only
// while that window is the one it belongs to. Without an answer the
// toolkit's idea of which window is active counts, which can lag behind
// the desktop (after a pop-up, a click into another program).
using VTActiveWindowReader = std::function<std::optional<unsigned long>()>;
void vtSetActiveWindowReader(VTActiveWindowReader read);

// Which listed top-level window holds the keyboard as the window system
// tells it at the moment of asking, nothing where it cannot tell: the window
// manager focuses the window the student clicks before it tells it as the
// active one (VTActiveWindowReader). The app sets it where the desktop can.
void vtSetFocusedWindowReader(VTActiveWindowReader read);

// Asks the window manager to raise the top-level window of this id, which
// may be another program's, over the others of its layer; the app sets it
// where the desktop can.
using VTWindowRaiser = std::function<void(unsigned long window)>;
void vtSetWindowRaiser(VTWindowRaiser raise);

// Asks the window manager to set the attention state of the app's top-level
// window of this id (the window manager clears it as the window takes the
// keyboard); the app sets it where the desktop can.
// (The toolkit's own alert does nothing while another window of the app is
// active, as it counts a window over an active one as active too.)
using VTAttentionAsker = std::function<void(unsigned long window)>;
void vtSetAttentionAsker(VTAttentionAsker ask);

// Calls `then` once the window manager has answered for the app's shown
// top-level window of this id what the app asked of it so far (raising the
// window in front again, attention), so that the stacking it reports by
// then follows; never once `context` is gone. The app sets it where the
// desktop can.
using VTWindowManagerSync
    = std::function<void(unsigned long window, QObject* context, std::function<void()> then)>;
void vtSetWindowManagerSync(VTWindowManagerSync sync);

// How the shown top-level window `window` stands to the shown top-level
// window `other`, as the window manager stacks and places them: above it
// or not, and whether the two overlap; nothing where the desktop cannot
// tell. The app sets it where the desktop can.
struct VTStanding
{
    bool above = false;
    bool overlaps = false;
};
using VTStandingReader = std::function<std::optional<VTStanding>(unsigned long window, unsigned long other)>;
void vtSetStandingReader(VTStandingReader read);

// Decides, as the window system tells that the app's top-level window of
// this id is on the screen and before the toolkit acts on that (it asks the
// window manager to activate a modal window then, which the window manager
// does after whatever the student did meanwhile), whether the window stays
// there: where `stays` returns false, it is taken off the screen at once
// and `withdrawn` runs on the main thread after. Once, for the next such
// word; never once `context` is gone. The app sets it where the desktop can.
using VTMapDecider = std::function<void(
    unsigned long window, QObject* context, std::function<bool()> stays, std::function<void()> withdrawn)>;
void vtSetMapDecider(VTMapDecider decide);

// Told, as it changes, whether a sheet that opened by itself waits unseen:
// its window minimised or hidden to the tray, or the window manager keeping
// it over the window the student is in. The tray item asks for attention
// meanwhile; the app sets it where it has one.
using VTUnseenWaitingListener = std::function<void(bool waiting)>;
void vtSetUnseenWaitingListener(VTUnseenWaitingListener listen);

// Follows the app's own windows as they are shown or handed the keyboard,
// until the desktop gives it to them: a window the app is bringing forward
// (the settings just opened) is where the student is going, though the
// desktop still tells the window they left. The app calls it once, as it
// starts.
void vtFollowWindowsComingForward();

// Hands the keyboard to `window` from another window of the app that has
// it. The platform moves the focus itself, at the time of the latest input
// the app received (the key or click that led here), instead of asking the
// window manager: the keyboard stays within the app, so no focus-stealing
// prevention stands in the way however late the request comes, and nothing
// falls back to the program that had the keyboard before.
// (QWidget::activateWindow() does nothing here: a window whose dialog has
// the keyboard already counts as active.)
void vtHandKeyboardWithinApp(QWidget* window);
