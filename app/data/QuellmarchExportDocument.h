#pragma once

#include "app/data/ExportSession.h"
#include "common/values/Date.h"

#include <cstdint>
#include <vector>

// The root of a session export.
struct QuellmarchExportDocument
{
    // Every exporter writes this version.
    static constexpr std::int64_t currentFormatVersion = 3;

    std::int64_t formatVersion = currentFormatVersion;
    Date exportedAt;
    // In the caller's order.
    std::vector<ExportSession> sessions;

    friend bool operator==(const QuellmarchExportDocument&, const QuellmarchExportDocument&) = default;
};
