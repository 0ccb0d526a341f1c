#include "app/shell/WindowTitleFallback.h"

#include <QEvent>
#include <QWidget>

WindowTitleFallback::WindowTitleFallback(QString title, QObject* parent)
    : QObject(parent)
    , m_title(std::move(title))
{ }

bool WindowTitleFallback::eventFilter(QObject* watched, QEvent* event)
{
    // A window's show event comes before the window is mapped, so the
    // window manager never sees it untitled.
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || !widget->windowTitle().isEmpty())
        return false;
    switch (widget->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        widget->setWindowTitle(m_title);
        return false;
    }
}
