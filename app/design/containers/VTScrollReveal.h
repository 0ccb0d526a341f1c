#pragma once

class QWidget;

// Scrolls every scrolling area that holds `widget`, innermost first, just
// far enough that the widget is in view. Deferred until the layouts have
// made room for a widget that has only now been added or shown; nothing
// happens if the widget is gone or hidden by then.
void vtRevealInScrollAreas(QWidget* widget);
