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
    // Backup creation: sessions read from the store, then written as text
    // (one item per session).
    collectingHistory,
    encodingBackup,
    // Checking backup text, just written or read from a file: its bytes
    // decoded (one item per byte), then its sessions validated.
    decodingBackup,
    validatingBackup,
    // The file of a backup, written or read in one go (no count).
    writingBackupFile,
    readingBackupFile,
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

// The steps of one counted phase, told at most about a hundred times however
// many items it has: operations over every segment of a history must not
// spend their time in the listener. Reports 0 at once and the total at the end.
class DataProgressSteps
{
public:
    DataProgressSteps(const DataProgressReporting& report, DataOperationPhase phase, std::int64_t total)
        : m_report(report)
        , m_phase(phase)
        , m_total(total)
        , m_step(total > 100 ? (total + 99) / 100 : 1)
        , m_next(m_step)
    {
        reportProgress(m_report, m_phase, 0, m_total);
    }

    // `completed` items done; told when a step further than last time.
    void advance(std::int64_t completed)
    {
        if (completed < m_next || !m_report)
            return;
        m_next = completed + m_step;
        m_told = completed;
        m_report(DataOperationProgress {m_phase, completed, m_total});
    }

    void finish()
    {
        if (m_told != m_total)
            advanceTo(m_total);
    }

private:
    void advanceTo(std::int64_t completed)
    {
        m_told = completed;
        reportProgress(m_report, m_phase, completed, m_total);
    }

    const DataProgressReporting& m_report;
    DataOperationPhase m_phase;
    std::int64_t m_total;
    std::int64_t m_step;
    std::int64_t m_next;
    std::int64_t m_told = 0;
};
