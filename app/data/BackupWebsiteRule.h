#pragma once

#include "common/values/Date.h"

#include <QString>

// A website classification rule as a backup file holds it.
struct BackupWebsiteRule
{
    QString hostname;
    QString classification;
    Date updatedAt;

    friend bool operator==(const BackupWebsiteRule&, const BackupWebsiteRule&) = default;
};
