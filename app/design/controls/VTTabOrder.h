#pragma once

class QWidget;

// Makes Tab and Shift+Tab inside `root` follow the order in which its
// controls are laid out: each layout's items in turn (a grid row by row),
// and children placed without a layout from top to bottom. Qt's own order
// is the order widgets were made in, so a part built again later (a list
// refreshed, rows made as they scroll into view) would come last. The order
// is taken anew when `root` is shown and at each Tab.
void vtTabFollowsLayout(QWidget* root);

// Where the keyboard goes from `place`, a control of `part` that can no
// longer hold it (disabled, or about to go with `leaving`): the nearest of
// `part`'s controls in the order vtTabFollowsLayout gives them that is
// shown, enabled, reached by Tab and not inside `leaving`, after `place`
// else before it. None when `place` is not in `part` or no control can.
// Left to Qt, the keyboard would go to the next control it made, or to the
// window's first Tab stop (in a window with a sidebar, another page's row).
QWidget* vtNearestTabStop(QWidget* part, const QWidget* place, const QWidget* leaving = nullptr);
