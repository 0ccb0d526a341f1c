#pragma once

#include <QPoint>
#include <QStringList>
#include <functional>

class QMenu;
class QWidget;

// What a person would find cut in a window as it is laid out now: a part
// smaller than it can be drawn in (its text shortened or clipped where
// nothing asks for that), or a part that lies outside what can be seen with
// no scroll bar that leads to it. Each finding names the part by the object
// names (else class names) of its ancestors.
namespace layoutCheck {

QStringList findings(QWidget* window);

// A further check over a window, adding its findings (the check that every
// named symbol draws something joins here).
using Check = std::function<void(QWidget* window, QStringList& findings)>;
void addCheck(Check check);

// What a person would find cut in a menu as it opened: an item (a heading
// too) narrower or lower than its text, or the menu wider than `widest`.
QStringList menuFindings(QMenu* menu, int widest);

// What is found in a window drawn in the dark look: the tooltips its parts
// show (those that carry one, and those an area adds with addDarkCheck)
// are drawn in the look's colours, not light ones.
QStringList darkFindings(QWidget* window);
void addDarkCheck(Check check);
// Shows the tooltip `target` shows for the pointer resting at `at` and
// adds a finding where it is drawn lighter than the application palette's
// tooltip colour; hides it again. False where no tooltip showed.
bool checkToolTip(QWidget* target, const QPoint& at, QStringList& findings);

} // namespace layoutCheck
