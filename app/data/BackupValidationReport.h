#pragma once

#include "app/data/QuellmarchBackupDocument.h"

#include <QString>
#include <cstdint>
#include <vector>

// A backup document that passed validation, as decoded, with its counts.
struct BackupValidationReport
{
    QuellmarchBackupDocument document;
    std::int64_t segmentCount = 0;
    // Application rules plus website rules.
    std::int64_t ruleCount = 0;
    // Always empty: every finding is an error.
    std::vector<QString> warnings;

    // A report is known by its document's creation time.
    Date id() const { return document.createdAt; }
};
