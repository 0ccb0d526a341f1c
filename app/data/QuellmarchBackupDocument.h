#pragma once

#include "app/data/BackupApplicationRule.h"
#include "app/data/BackupPreferences.h"
#include "app/data/BackupSession.h"
#include "app/data/BackupWebsiteRule.h"
#include "common/values/Date.h"

#include <QString>
#include <cstdint>
#include <vector>

// The whole content of a backup file: the history, the rules and the
// backed-up settings.
struct QuellmarchBackupDocument
{
    // The version this app writes; readers accept 1 and 2.
    static constexpr std::int64_t currentFormatVersion = 2;

    std::int64_t formatVersion = currentFormatVersion;
    QString appVersion;
    Date createdAt;
    std::vector<BackupSession> sessions;
    std::vector<BackupApplicationRule> applicationRules;
    std::vector<BackupWebsiteRule> websiteRules;
    BackupPreferences preferences;

    friend bool operator==(const QuellmarchBackupDocument&, const QuellmarchBackupDocument&) = default;
};
