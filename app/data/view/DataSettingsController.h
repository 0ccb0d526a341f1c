#pragma once

#include "app/data/BackupValidationReport.h"
#include "app/data/DataExportService.h"
#include "app/data/DataOperationProgress.h"

#include <QString>
#include <functional>
#include <optional>

class SessionManager;
class QWidget;

// How one action of the settings' data pane ended, with the text of its
// message line. A cancelled panel ends with no message and changes nothing.
struct DataSettingsOutcome
{
    enum class Kind { succeeded, cancelled, failed };

    Kind kind = Kind::cancelled;
    // The message line's text: "Export saved successfully", "Export failed: …",
    // "History backup created and verified", "Backup failed: …",
    // "Restore validation failed: …". Empty when cancelled, and when a
    // restore's file passed (the preview speaks next).
    QString message;
    // An export: the folder that holds the file; a backup: the file itself.
    QString path;
    // A restore's validated backup, for the preview.
    std::optional<BackupValidationReport> restoreReport;

    // Only the export's failure is a warning; the other texts keep the
    // success tone the pane has always given them.
    bool isWarning() const { return message.startsWith(QStringLiteral("Export failed")); }
};

// The settings window's data flows as service calls: export all sessions,
// create a verified backup, and choose a backup to restore (which ends with
// its validated report for the restore preview, or the reason it cannot be
// restored). The pane keeps its own state (message, last folder, last
// backup) from the outcomes; each `done` runs exactly once on the main
// thread. Nothing here touches the store but through the services.
class DataSettingsController
{
public:
    using Done = std::function<void(const DataSettingsOutcome&)>;

    DataSettingsController(SessionManager& sessionManager, DataExportService& panels);

    // All sessions, earliest start first, as JSON or the sessions table.
    // `progress` counts the sessions encoded before the panel opens.
    void exportAllSessions(DataExportService::Format format, QWidget* parent, Done done,
        const DataProgressReporting& progress = {});
    // Refused with its sentence while a session is active.
    void createBackup(QWidget* parent, Done done);
    void chooseBackupToRestore(QWidget* parent, Done done);

    static inline const QString exportSaved = QStringLiteral("Export saved successfully");
    static inline const QString exportFailed = QStringLiteral("Export failed: ");
    static inline const QString backupCreated = QStringLiteral("History backup created and verified");
    static inline const QString backupFailed = QStringLiteral("Backup failed: ");
    static inline const QString restoreValidationFailed = QStringLiteral("Restore validation failed: ");

private:
    SessionManager& m_sessionManager;
    DataExportService& m_panels;
};
