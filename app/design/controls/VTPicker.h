#pragma once

#include <QComboBox>

// A pop-up list whose choice changes only by a choice made in its opened
// list. Closed, it takes no step of its own: the wheel turned over it goes
// on to what holds it (a scrolling page scrolls), and the keys that step a
// plain list unseen (arrows, Home, End, the page keys, a typed letter) do
// not: Up, Down, Space and Return open the list, where the arrows and
// letters move through it and Return chooses; Home, End and the page keys
// go on to what holds it. The wheel never gives it the keyboard either.
// An editable list keeps Qt's keys, as its text is typed.
class VTPicker : public QComboBox
{
public:
    explicit VTPicker(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
