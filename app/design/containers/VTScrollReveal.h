#pragma once

class QScrollArea;
class QWidget;

// Scrolls every scrolling area that holds `widget`, innermost first, just
// far enough that the widget is in view. Deferred until the layouts have
// made room for a widget that has only now been added or shown; nothing
// happens if the widget is gone or hidden by then.
void vtRevealInScrollAreas(QWidget* widget);

// Keeps the widget that has the keyboard in view when the keyboard comes
// into `area` from outside it (Tab or Shift+Tab from a control before or
// after it). The area itself does so only for moves between its own
// controls, and takes no Tab stop of its own.
void vtRevealKeyboardFocus(QScrollArea* area);
