#pragma once

#include "app/design/containers/UnaskedWindows.h"
#include "app/design/containers/WindowPlacement.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QObject;
class QScrollArea;
class QWidget;

// A sheet: a window-modal dialog over the window of `anchor` holding
// `content` edge to edge, deleted once closed. Not yet open, so callers can
// give it a title and a size first; Escape closes it like the platform's
// close button.
QDialog* vtMakeSheet(QWidget* anchor, QWidget* content, const QString& objectName);

// Records that `sheet`, a window of its own, was opened for `anchor` (a
// control of a page), so that it goes with the page; vtMakeSheet and alerts
// do so themselves.
void vtSetSheetAnchor(QDialog* sheet, QWidget* anchor);

// Closes at once every open sheet and alert that belongs to `owner`: made
// for a widget inside it, or a window whose parent is inside it, and the
// sheets opened over those, innermost first, each rejected as by Cancel
// (not by its own answer to Escape). A page taken out of its window
// calls it so that none of its sheets stays on screen, or keeps the window
// modal, until the page is deleted.
void vtCloseSheetsOf(QWidget* owner);

// Whether `sheet` was closed by vtCloseSheetsOf because its page went, not
// answered by the student: such a closing answers nothing.
bool vtSheetWithdrawn(const QDialog* sheet);

// The name of the property by which a sheet's content (or the sheet itself)
// says it holds edits the student made, which closing it would drop: a
// bool, read when the sheet's page is about to go.
inline constexpr char vtHoldsEditsProperty[] = "holdsEdits";

// Whether an open sheet that belongs to `owner` (as vtCloseSheetsOf finds
// them), or one over it, holds edits the student made.
bool vtSheetsOfHoldEdits(QWidget* owner);

// Calls `then` once no open sheet belongs to `owner` any more (at once when
// none does), unless `context` or `owner` is gone by then.
void vtAfterSheetsOf(QWidget* owner, QObject* context, std::function<void()> then);

// Brings the open sheets of `owner` forward with the window they stand
// over, the innermost last, and hands it the keyboard.
void vtBringSheetsOfForward(QWidget* owner);

// Hands the keyboard from `sheet` to the window it belongs to as the sheet
// goes, at the time of the student's answer that closes it, and raises that
// window: once the sheet is gone, the window manager would hand the keyboard
// to a window of its own choice, which may be another program the student
// visited while the sheet was open. Call once the sheet has its native
// window (after it is first shown).
void vtReturnKeyboardToOwnerOnClose(QDialog* sheet);
// The same, only where `when` holds at the time the sheet goes.
void vtReturnKeyboardToOwnerOnClose(QDialog* sheet, std::function<bool()> when);

// The desktop gave the keyboard to `window`, a top-level window of the app
// that an open sheet or modal dialog holds (a click on it or on its title
// bar, Alt+Tab, the taskbar, the window brought forward from the tray): the
// innermost such sheet takes it at once, on the control that had it, as the
// toolkit would drop every key the held window got. Nothing where none holds
// it. Returns whether one does. The app calls it for every window the
// desktop gives the keyboard to; sheets and dialogs need do nothing of their
// own. `askedFor`: the student asked for the window from outside the app
// (the tray's Open Vantorelle), so the sheet takes the keyboard wherever it
// is now.
bool vtGiveKeyboardToTheSheetHolding(QWidget* window, bool askedFor = false);

// The innermost open sheet or modal dialog that holds the top-level `window`
// (as vtGiveKeyboardToTheSheetHolding finds it), none where none does.
QDialog* vtSheetHolding(QWidget* window);

// Moves the keyboard from the app's window `from`, which has it, to its
// window `to`, where the desktop lets the app do so itself (on X11 the
// input focus, which the window manager follows): asking the window manager
// to activate `to` instead may be refused as focus stealing, or answered by
// focusing `from` again. False, and nothing done, where the keyboard is no
// longer on `from`. With no `from`, the student asked for `to` from outside
// the app, and the window manager is asked as for the student. The app sets
// it where the desktop can; without it the toolkit asks the window manager.
using VTKeyboardMover = std::function<bool(QWidget* from, QWidget* to)>;
void vtSetKeyboardMover(VTKeyboardMover move);

// Moves the keyboard from `from` to `to` with the mover the app set (see
// above). False, and nothing done, where no mover is set or the keyboard is
// not on `from`.
bool vtMoveKeyboard(QWidget* from, QWidget* to);

// The window `sheet` stands over: the sheet that held its window when it
// opened, while that one is open, else the window of its parent.
QWidget* vtSheetOwnerWindow(const QWidget* sheet);

// Hands the keyboard from the top-level window `closing`, as it closes while
// it has the keyboard, to `to` (or the innermost sheet open over it) where
// `to` is shown: the window manager would hand the keyboard to the window it
// had before, which may be another program the student came from (with
// Alt+Tab) rather than the app's window in sight. Call from `closing`'s
// close event, before it hides.
void vtHandKeyboardOnClosing(QWidget* closing, QWidget* to);

// Makes `content` the whole of `sheet` the way every sheet holds it: in a
// scrolling area that shows a scroll bar only while the content is taller
// than the sheet, and never cuts it. When the sheet is shown it grows to the
// content's height at its width (within the screen) and stands centred over
// the window it belongs to; when the content grows while it is open (a
// disclosure opened, a message added), the sheet grows with it as far as
// the screen allows, and scrolls beyond that.
// The keyboard starts on the content's first field, else on its primary
// button, unless the content chose where it starts; Tab follows the
// content's layout. Shown over a window that holds an open sheet already,
// the sheet stands over the innermost such sheet: it has the keyboard, and
// as it closes that sheet takes the keyboard back.
QScrollArea* vtSetSheetContent(QDialog* sheet, QWidget* content);

// Makes `part`, a scrolling area inside a sheet's content that scrolls
// between a fixed heading and footer, open whole: as the sheet opens, and as
// its content grows while it is open, the sheet grows by what the part lacks
// to show all it holds, as far as the screen allows; beyond that the part
// scrolls. Where it holds all, it shows no scroll bar (vtDropNeedlessScrollBar).
// The part is then the sheet's one scrolling area: the sheet is never shorter
// than its content with the part at its smallest, so the heading and footer
// stay in view, and the sheet itself scrolls only where the screen is shorter
// still.
void vtOpenWhole(QScrollArea* part);

// The scrolling area of a sheet made with vtSetSheetContent, if any.
QScrollArea* vtSheetScrollArea(const QDialog* sheet);

// Scrolls the sheet that holds `widget` so that the widget is in view.
void vtRevealInSheet(QWidget* widget);
