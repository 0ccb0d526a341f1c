#include "app/design/containers/VTScrollReveal.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

void vtRevealInScrollAreas(QWidget* widget)
{
    if (!widget)
        return;
    // The first turn lets the widget's own layout take it in, the second the
    // scrolling area's content resize to the grown layout.
    QTimer::singleShot(0, widget, [target = QPointer<QWidget>(widget)] {
        QTimer::singleShot(0, target, [target] {
            for (QWidget* up = target ? target->parentWidget() : nullptr; up; up = up->parentWidget()) {
                auto* scroll = qobject_cast<QScrollArea*>(up);
                if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(target))
                    continue;
                // A widget inside a closed disclosure has no place to scroll to.
                if (!target->isVisibleTo(scroll->widget()))
                    return;
                scroll->ensureWidgetVisible(target, 0, 0);
            }
        });
    });
}

void vtRevealKeyboardFocus(QScrollArea* area)
{
    if (!area)
        return;
    area->setFocusPolicy(Qt::NoFocus);
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget* old, QWidget* now) {
        QWidget* content = area->widget();
        if (!now || !content || !content->isAncestorOf(now) || (old && content->isAncestorOf(old)))
            return;
        area->ensureWidgetVisible(now);
    });
}
