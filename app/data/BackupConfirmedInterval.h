#pragma once

#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <optional>

// A confirmed no-input interval as a backup file holds it.
struct BackupConfirmedInterval
{
    QUuid id;
    Date startDate;
    Date endDate;
    QString state;
    QString source;
    Date createdAt;
    std::optional<Date> supersededAt;

    friend bool operator==(const BackupConfirmedInterval&, const BackupConfirmedInterval&) = default;
};
