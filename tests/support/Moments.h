#pragma once

#include "common/values/Date.h"

#include <QTimeZone>

// Moments written as a calendar shows them. Tests pin every zone by name,
// never the machine's own.
namespace qmtest {

QTimeZone zone(const char* id);

// A wall-clock time in the zone `zoneId` (an IANA name such as "Europe/Berlin").
Date local(const char* zoneId, int year, int month, int day, int hour, int minute = 0, int second = 0);

Date utc(int year, int month, int day, int hour, int minute = 0, int second = 0);

} // namespace qmtest
