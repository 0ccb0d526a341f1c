#pragma once

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

// The one instance of the app's style `Style` for the life of the
// application (a style whose constructor is private names this a friend).
template<typename Style> Style* vtSharedStyle()
{
    static QPointer<Style> style;
    if (!style) {
        style = new Style;
        style->setParent(qApp);
    }
    return style;
}

// A copy of the platform's style of its own for a proxy style to take over,
// leaving the application's style to the application.
inline QStyle* vtPlatformStyleCopy()
{
    return QStyleFactory::create(QApplication::style()->name());
}
