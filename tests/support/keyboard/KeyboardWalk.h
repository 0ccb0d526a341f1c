#pragma once

#include <QColor>
#include <QKeySequence>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

// Keys as a person presses them, and a walk with Tab over a window that
// finds the Tab stops that show nothing and the controls Tab never reaches.
// Works offscreen with QTest's keys; on xcb (qm_add_test ... XCB) the keys go
// through the X server with xdotool, as a person's do.
namespace qmtest {

// True when the program runs on a real display (xcb).
bool runsOnXcb();

// Presses and releases `key` with `modifiers` as a person does: on xcb with
// xdotool into the window that has the keyboard, once the X server's
// keyboard is on the window the program counts active (a window manager
// hands it over a moment later), else with QTest to the widget that has the
// keyboard. Returns once the program has handled it.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Presses `key` and keeps it down, as a person holding it (on xcb only; false
// elsewhere): once the X server's own delay has passed it repeats the key
// until it is released or another key is pressed. `releaseKey` lets it go.
// Each returns once the program has handled what the X server sent, the
// repeats sent before the release included.
bool holdKey(Qt::Key key);
void releaseKey(Qt::Key key);

// Moves the pointer to `at` on the screen and turns the wheel `notches`
// steps (down when positive, up when negative) as a person does, through
// the X server with xdotool (on xcb only). Returns once the program has
// handled them.
void turnWheel(const QPoint& at, int notches);

// Shows `window`, brings it to the front and waits until it has the
// keyboard: Qt counts it active and, on xcb, the X server's input focus is
// in it and the window manager names it active.
bool activate(QWidget* window);

// A widget as a finding names it: its class, object name and those of the
// nearest named ancestors.
QString describeWidget(const QWidget* widget);

struct TabStop
{
    QPointer<QWidget> widget;
    QString name;
    // Whether the window looked different with the keyboard on the stop
    // than with the keyboard nowhere, around the stop.
    bool showsFocus = false;
};

struct KeyboardWalkOptions
{
    // The part of the window whose controls Tab must reach; none: the window.
    QWidget* scope = nullptr;
    // Controls that Tab need not reach (for example those shown only under
    // the pointer whose action the keyboard reaches elsewhere).
    std::function<bool(const QWidget*)> exempt;
    // Where the walk gives up when Tab never comes back to its first stop.
    int maximumStops = 400;
    // Whether each stop is drawn with the keyboard and without it to see
    // that it shows (the slow part); the order and the reach are checked
    // either way.
    bool looks = true;
    // The colour of the app's focus ring: a stop shows the keyboard only
    // where enough pixels around it take this colour, apart from the parts
    // of that colour it shows without the keyboard (a ring over or right
    // against a part of its own colour does not count). None: any visible
    // change counts.
    std::optional<QColor> ringColour;
};

struct KeyboardWalk
{
    std::vector<TabStop> stops;
    // The stops that show nothing when the keyboard is on them.
    QStringList blankStops;
    // Visible, enabled controls in the scope that no stop is or holds.
    QStringList unreachedControls;
    // Steps of Tab back up the screen: to a stop above the one before it,
    // in the same column of the same scrolling area (or of the window).
    QStringList upwardSteps;
    // Whether Tab came back to the first stop (else it stuck or ran away).
    bool closedLoop = false;
    QString problem;

    bool passed() const
    {
        return closedLoop && blankStops.isEmpty() && unreachedControls.isEmpty() && upwardSteps.isEmpty();
    }
    // The stops in order and every finding, for a failure message.
    QString report() const;
};

// Walks Tab from where the keyboard is in `window` (the window must be
// active) until it comes back to the first stop. At each stop the window is
// drawn with the keyboard on the stop and with the keyboard nowhere; a stop
// whose surroundings look the same both times (to a person: a shade that
// moves by a few levels does not count) shows nothing. Each step must go on
// down the screen, or along a line, or over to another column: a stop above
// the one before it and beside it neither left nor right is a step back up.
// Then every control of the scope must be a stop, or lie inside one (a list
// reached as one stop holds its rows), or be the focus proxy of one.
KeyboardWalk walkTabStops(QWidget* window, const KeyboardWalkOptions& options = {});

// Whether `widget` is what a person takes for a control: a button, a field,
// a box, a slider, a list, or a design-kit element that says it is one.
bool isControl(const QWidget* widget);

} // namespace qmtest
