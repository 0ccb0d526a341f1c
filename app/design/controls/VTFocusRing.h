#pragma once

#include "app/design/tokens/VTPalette.h"

#include <QRectF>

class QPainter;
class QWidget;

// Keyboard focus, shown as a ring in the accent colour: a control reached
// with Tab, Shift+Tab or a shortcut draws it; one focused by a click does
// not, nor one clicked while it has the keyboard, until the next key. Focus
// given by the program (a sheet opening on its first control) shows the ring
// unless the last thing the user did was with the pointer (a key that a
// shortcut takes counts as the keyboard's, as any key does; before any input
// at all too, and once the app comes back from another program, which tells
// it nothing of how), as does focus coming back from the menus after a key
// there; focus that comes back with its window keeps what it had. A text
// field with the caret always shows it.
//
// Return and keypad Enter press the control whose focus shows (this ring, or
// the platform's frame on a control drawn by its style) as Space does,
// before any shortcut or default action of its window: a button is pressed,
// a menu button opens its menu, a pop-up list opens its list. Text fields,
// check boxes and switches keep Return for themselves or their window. A
// menu opened from the keyboard (by Space, Return or the menu key) opens
// with its first item highlighted, as Down there does, so that one Return
// chooses it; opened by the pointer it highlights nothing.
namespace VTFocusRing {

inline constexpr qreal width = 2;
inline constexpr VTColor color = VTPalette::accent;

// Makes `widget` follow how it gets focus and repaint when it gains or
// loses it. Cheap to call more than once.
void track(QWidget* widget);

// Whether `widget` has focus that the ring shows: it must be tracked, or
// be a field that takes typing, which shows its focus however it came.
bool isVisible(const QWidget* widget);

// Makes the next focus `widget` gets with its window show as the last input
// says (the ring after a key), rather than as it looked when the window lost
// the keyboard or, for a pop-up window, when it closed: the student comes
// back to it from a sheet just answered, or opens the tray's panel again.
void showAsLastInputOnReturn(QWidget* widget);

// The app is no longer in front, though the toolkit heard nothing of it (a
// pop-up of the app closed with another program's window active): the next
// control to get the keyboard shows it, as once the app comes back from
// another program.
void appLeftTheFront();

// The student clicked a part of the app that another program draws (its
// item in the desktop's tray), which the toolkit never sees: what takes the
// keyboard next shows as after any click, until a key is pressed.
void pointerUsedElsewhere();

// The student pressed a key for the app that another program's window had
// (the system-wide shortcut), which the toolkit never sees: what takes the
// keyboard next shows the ring, as after any key.
void keyUsedElsewhere();

// Whether `widget` is an editable text field (or spin box).
bool takesTyping(const QWidget* widget);

// Strokes the ring inside `rect` along a rounded rectangle of `radius`.
void paint(QPainter& painter, const QRectF& rect, qreal radius);

// Tracks `control`, a widget that draws itself without the ring (a Qt tool
// button, combo box or date field), and strokes the ring over it along its
// edge while it shows keyboard focus.
void drawOver(QWidget* control, qreal radius);

} // namespace VTFocusRing
