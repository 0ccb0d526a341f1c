#pragma once

#include "common/values/Date.h"

#include <QString>

// An application classification rule as a backup file holds it.
struct BackupApplicationRule
{
    QString bundleIdentifier;
    QString applicationName;
    QString classification;
    Date updatedAt;

    friend bool operator==(const BackupApplicationRule&, const BackupApplicationRule&) = default;
};
