#pragma once

#include <QtGlobal>
#include <cstdint>
#include <functional>

// Where a long data operation stands: the step it is in and how many of that
// step's items are done. Reported on the thread that runs the operation.
enum class DataOperationPhase {
    // Exports: one item per session written.
    exportingSessions,
    // Restores.
    writingSafetyBackup,
    removingCurrentData,
    addingSessions,
    addingRules,
    saving,
    reloading,
};

struct DataOperationProgress
{
    DataOperationPhase phase = DataOperationPhase::exportingSessions;
    std::int64_t completed = 0;
    // 0 when the step has no count of its own.
    std::int64_t total = 0;

    friend bool operator==(const DataOperationProgress&, const DataOperationProgress&) = default;
};

// Optional everywhere: an empty function is never called.
using DataProgressReporting = std::function<void(const DataOperationProgress&)>;

inline void reportProgress(const DataProgressReporting& report, DataOperationPhase phase,
    std::int64_t completed, std::int64_t total = 0)
{
    if (report)
        report(DataOperationProgress {phase, completed, total});
}
