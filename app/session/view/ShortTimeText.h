#pragma once

#include "common/values/Date.h"

#include <QLocale>
#include <QString>

// A moment's time of day in the locale's short style, hours and minutes
// only (some locales' short style carries seconds).
inline QString shortTimeOfDay(Date date)
{
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    format.remove(QStringLiteral(":ss"));
    format.remove(QStringLiteral(".ss"));
    return QLocale().toString(date.toQDateTime().toLocalTime().time(), format);
}
