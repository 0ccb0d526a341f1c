#pragma once

class QDialog;
class QWidget;

// Where the keyboard starts when a sheet or a step opens: on its first
// field (text, number, date or time entry, in focus order, visible and
// enabled), else on its primary button. `primary` names that button; without
// it, the first primary kit button under `root` is taken. Returns the widget
// given focus, or null when there is none.
QWidget* vtFocusOpeningControl(QWidget* root, QWidget* primary = nullptr);

// The same, once, when `sheet` is first shown, unless something under it
// took focus before.
void vtFocusOpeningControlWhenShown(QDialog* sheet, QWidget* root);
