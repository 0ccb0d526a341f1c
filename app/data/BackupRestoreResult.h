#pragma once

#include <cstdint>

// What a restore did.
struct BackupRestoreResult
{
    std::int64_t sessionsAdded = 0;
    // Backup sessions left out because the store has one with their identifier.
    std::int64_t duplicatesSkipped = 0;
    // Application rules plus website rules inserted.
    std::int64_t rulesAdded = 0;
    // Backup rules left out because a stored rule with their key has another classification.
    std::int64_t ruleConflicts = 0;

    friend bool operator==(const BackupRestoreResult&, const BackupRestoreResult&) = default;
};
