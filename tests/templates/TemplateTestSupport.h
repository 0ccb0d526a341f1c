#pragma once

#include "app/templates/SessionTemplate.h"
#include "common/time/FakeWallClock.h"
#include "common/values/Date.h"
#include "common/values/Uuid.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace templatetest {

// 2026-01-01 00:00:00 UTC, a whole number of seconds so that dates survive the
// millisecond encoding exactly.
inline Date baseDate()
{
    return Date::fromUnixSeconds(1767225600.0);
}

// A deterministic id per number, so ordering by id text is predictable.
inline QUuid idNumber(int n)
{
    return *uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// A valid timer template at position `order`.
inline SessionTemplate makeTemplate(const QString& name, std::int64_t order = 0, int idNo = -1)
{
    SessionTemplate t;
    t.id = idNo >= 0 ? idNumber(idNo) : uuid::create();
    t.name = name;
    t.subject = QStringLiteral("Biology");
    t.duration = 1500.0;
    t.defaultGoal = QString();
    t.createdDate = baseDate();
    t.modifiedDate = baseDate();
    t.manualSortOrder = order;
    return t;
}

} // namespace templatetest
