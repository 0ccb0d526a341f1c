/*
 * Turns calendar fields into a Date by way of QDateTime, so that Qt's rules for the named zone
 * decide which UTC offset holds on that day.
 */
#include "tests/support/Moments.h"

#include <QDateTime>

namespace qmtest {

QTimeZone zone(const char* id)
{
    return QTimeZone(QByteArray(id));
}

Date local(const char* zoneId, int year, int month, int day, int hour, int minute, int second)
{
    return Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second), zone(zoneId)));
}

Date utc(int year, int month, int day, int hour, int minute, int second)
{
    return Date::fromQDateTime(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()));
}

} // namespace qmtest
