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

// Where the keyboard goes from `place`, a control of `old`, when `old` is
// replaced by `fresh`, a part built anew without a copy of `place` (a row
// that went with the choice that rebuilt the part): the copy in `fresh` of
// the nearest of `old`'s controls before `place` that has one, the control
// the vanished one belonged to, else of the nearest after it. Copies share
// their control's object name; only one shown, enabled and reached by Tab
// counts. None when no control of `old` has such a copy. Nearness in the
// page alone would take the keyboard to the next control of `fresh`, as it
// comes after `old`: its first, a text field the student did not choose.
QWidget* vtStandInAfterRebuild(QWidget* old, QWidget* fresh, const QWidget* place);
