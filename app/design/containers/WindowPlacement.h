#pragma once

// Where the app's windows stand as they open (see WindowPlacement.cpp for
// who places a window, in order).

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>

class QDialog;
class QScreen;
class QScrollArea;
class QWidget;

// How the window manager will frame a window that it has not framed yet
// (shown for the first time); the app sets it where the desktop can tell.
// Each place the window manager gave the window while it answered (its
// inside, on the screen) goes into `placesWhileAnswering`: a window manager
// may take the window on for a moment to work its frame out. Nobody chose
// those places for the window, so a notice of one is not a placement that
// stands.
using VTFrameEstimator
    = std::function<std::optional<QMargins>(QWidget* window, QList<QRect>& placesWhileAnswering)>;
void vtSetFrameEstimator(VTFrameEstimator estimator);

// Where the window manager does not tell beforehand how it will frame a
// window and no other window of the app shows it: how it frames a window
// like this one (of its kind, not yet shown), learnt without showing
// anything, so that the window first shows where it stays; the app sets it
// where the desktop can tell.
using VTFrameProbe = std::function<std::optional<QMargins>(QWidget* window)>;
void vtSetFrameProbe(VTFrameProbe probe);

// Where none of these tells the frame, so that the frame a
// window opens with is a guess: `follow` learns of each place (its inside)
// the window is given with that guess until it is framed, so that the
// window is centred again with its real frame as soon as the window manager
// frames it; the app sets it where the desktop can do so without the main
// thread.
using VTFrameGuessFollower
    = std::function<void(QWidget* window, const QMargins& assumed, const QRect& inside)>;
void vtSetFrameGuessFollower(VTFrameGuessFollower follow);

// Whether the window manager has taken the top-level `window` on (framed it)
// by now, asked of the window system at once rather than learnt from the
// notices the app has read so far; nothing where it cannot tell. The app
// sets it where the desktop can tell.
using VTTakenOnReader = std::function<std::optional<bool>(const QWidget* window)>;
void vtSetTakenOnReader(VTTakenOnReader reader);

// Where the window manager leaves windows on `screen`, where the desktop
// tells it otherwise than Qt's free area does (a window manager that reserves
// room for its bar and docks without publishing a work area); nothing where
// Qt's free area holds. The app sets it where the desktop can tell.
using VTFreeAreaReader = std::function<std::optional<QRect>(const QScreen* screen)>;
void vtSetFreeAreaReader(VTFreeAreaReader reader);

// The area of `screen` that the app's windows open in: its free area, less
// what the window manager keeps for its bar and docks.
QRect vtFreeArea(const QScreen* screen);

// Tells that the window system has told the size of the top-level `window`
// (its window manager's notice); the app calls it where the desktop tells
// so. Qt drops a notice of the size it heard last, even where the app has
// asked for another size since, which a window manager that holds the window
// to a size (a tiling one) answers with the size it keeps: the widget would
// go on laying out and painting the size asked for. The widget takes the
// size the window has.
void vtWindowSizeTold(QWidget* window);

// Hides the shown top-level `window` and shows it again through
// `showAgain`, as a window that is shown anew (to take settings that only a
// showing applies, such as modality), waiting for the window manager where
// the desktop tells what it does: the window is hidden only once it is on
// the screen, after `beforeHiding`, and `showAgain` runs once the window
// manager has let go of it. Nothing happens if the window is hidden or
// gone before it would be hidden; `showAgain` checks whether it is still
// wanted, as the window may have been closed meanwhile. The control that
// had the window's keyboard as it was hidden has it when it is shown again.
void vtShowAnew(QWidget* window, const std::function<void()>& beforeHiding, std::function<void()> showAgain);

// Tells that the window manager has just framed the top-level `window`, or
// changed its frame; the app calls it where the desktop tells so. A window
// that is opening is placed again with that frame, whenever the window
// manager frames it: where nothing told the frame beforehand, the place it
// was first given assumed one.
void vtWindowFrameChanged(QWidget* window);

// The frame around the top-level `window` (its title bar above it): the one
// the window manager gave it, else the one the estimator says it will give
// it (asked once per window), else that of another window of the app, else
// the one the probe learns, else a title bar's height above it.
QMargins vtWindowFrame(QWidget* window);

// Where a window whose frame (title bar included) would be `wanted` stands
// wholly inside `area`: moved as little as needed, and no larger than the
// area (a window larger than the area keeps its top left corner in it).
QRect vtFitInside(const QRect& wanted, const QRect& area);

// The largest a top-level window's inside may be for the window, framed, to
// lie wholly in the free area of its screen (the screen of the window it
// belongs to, else its own).
QSize vtLargestOnScreen(QWidget* window);

// Keeps a top-level window wholly on the screen of the window it belongs to
// (else on its own) as it opens: each time it is shown, and while its layout
// settles right after, its size is clamped to the screen's free area and it
// is moved inside it, its frame included. A window that cannot be made that
// small keeps its title bar on the screen. A window the user moves later is
// left where it is.
void vtKeepOnScreen(QWidget* window);

// Centres a window of its own that the app does not lay out (a save or open
// panel) over the window it belongs to each time it is shown, frame over
// frame as sheets open, wholly on the screen.
void vtCentreOverOwner(QDialog* dialog);

// Opens `sheet` (window-modal) over the window it belongs to, then calls
// `opened`. A window that is opening too (the main window at launch) is
// framed by the window manager first, and placed with that frame: the sheet
// opens as soon as it is, so that it first shows centred over the window
// where it stays, not over a window whose frame was only guessed (and
// moves a moment later). Opens at once over a window framed already, or one
// that is not being shown, and where the app learns no frames (no
// estimator is set).
void vtOpenSheet(QDialog* sheet, std::function<void()> opened = {});

// Sizes `sheet`, which holds `content` in `scroll`, when it is shown (to
// the content's whole height at its width, `wholeHeight` telling it, within
// the screen) and places it centred over the window it belongs to; grows it
// with its content while it is open. vtSetSheetContent calls it.
void vtPlaceSheet(
    QDialog* sheet, QScrollArea* scroll, QWidget* content, std::function<int(int width)> wholeHeight);
