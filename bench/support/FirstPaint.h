#pragma once

#include <QEvent>
#include <QObject>

namespace qmbench {

// Installed as an event filter on the widgets of a screen: notes that one of
// them was painted, so that a benchmark can stop its clock at the first paint.
class FirstPaint final : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace qmbench
