#pragma once

class QScrollArea;
class QWidget;

// Scrolls every scrolling area that holds `widget`, innermost first, just
// far enough that the widget is in view. Deferred until the layouts have
// made room for a widget that has only now been added or shown; nothing
// happens if the widget is gone or hidden by then.
void vtRevealInScrollAreas(QWidget* widget);

// Once for the app: a control that the keyboard or the program gives focus
// to is scrolled into view in every scrolling area that holds it, innermost
// first (a control that says where its focus lies, as a list of rows does,
// by that part). Focus from a click, or coming back with its window, moves
// nothing: it is where the user sees it. Typing into a text field, however
// it got the keyboard, brings its caret into view.
void vtFollowKeyboardFocus();

// Gives `widget` the keyboard where it stands, as to a control built anew in
// place of the one that had it: no scrolling area round it moves.
void vtGiveFocusInPlace(QWidget* widget);

// A property naming what a control stands for among controls of the same
// object name (the session of a list's row): a window that gives the
// keyboard back to a place after its controls were built anew finds the
// new control for the same thing by it.
inline constexpr char vtKeyboardPlaceProperty[] = "vtKeyboardPlace";

// A property by which a page built anew in place of its old copy (the same
// session's review after the list changed) takes over how the student left
// the old one: what was open, where it was scrolled to. An opaque value the
// page reads from its old copy and hands to the new one.
inline constexpr char vtKeptPageStateProperty[] = "vtKeptPageState";

// A scrolling area that takes no Tab stop of its own and keeps the control
// that the keyboard brings into it in view.
void vtRevealKeyboardFocus(QScrollArea* area);

// While `area` shows its vertical scroll bar, the trailing edge of its
// content keeps `gap` pixels clear of the bar (added to the content layout's
// own trailing margin): values set flush right and bars that run to the
// edge neither touch the scroll bar nor end under it.
void vtKeepClearOfScrollBar(QScrollArea* area, int gap = 12);

// Qt keeps a vertical scroll bar it once showed for as long as the content,
// laid out in the narrower room the bar leaves, is taller than the area: a
// part that was short for a moment (its window resized while it opened)
// keeps a bar after it has grown tall enough, its text wrapped beside it.
// From now on `area` drops the bar wherever its content fits the whole
// area without it.
void vtDropNeedlessScrollBar(QScrollArea* area);
