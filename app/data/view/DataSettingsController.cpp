/*
 * Runs the export, backup and restore-choice actions and turns each result into one outcome with a
 * message ready to show. Export and backup build their bytes in full first and only then open a
 * save panel, so a failure there reaches the user without a file being asked for. Choosing a
 * restore file works the other way round: the panel comes first, then the file is read and
 * validated. No action leaves state behind in the controller; everything the caller needs travels
 * in the outcome.
 */
#include "app/data/view/DataSettingsController.h"

#include "app/data/QuellmarchBackupService.h"
#include "app/engine/SessionManager.h"
#include "common/time/WallClockProviding.h"

#include <QFileInfo>

namespace {

DataSettingsOutcome failed(const QString& message)
{
    return {DataSettingsOutcome::Kind::failed, message, {}, std::nullopt};
}

} // namespace

DataSettingsController::DataSettingsController(SessionManager& sessionManager, DataExportService& panels)
    : m_sessionManager(sessionManager)
    , m_panels(panels)
{ }

void DataSettingsController::exportAllSessions(
    DataExportService::Format format, QWidget* parent, Done done, const DataProgressReporting& progress)
{
    // Built and encoded before the panel opens, so an encoding failure reads
    // like a failed write.
    auto file = DataExportService::exportAllSessions(m_sessionManager.modelContext(), format,
        m_sessionManager.localPDFFilenameLabelsEnabled(), m_sessionManager.wallClock().now(), progress);
    if (!file) {
        done(failed(exportFailed + file.error()));
        return;
    }
    // The callback is moved into the panel's closure only here, after the failure branch above
    // that still has to call it directly.
    m_panels.save(file->data, file->suggestedName, file->type, parent,
        [done = std::move(done)](const DataSaveOutcome& outcome) {
            switch (outcome.kind) {
            case DataSaveOutcome::Kind::saved:
                done({DataSettingsOutcome::Kind::succeeded, exportSaved,
                    QFileInfo(outcome.path).absolutePath(), std::nullopt});
                return;
            case DataSaveOutcome::Kind::cancelled:
                // A default outcome has the kind cancelled and an empty message, so this reports a
                // cancel without any text.
                done({});
                return;
            case DataSaveOutcome::Kind::failed:
                done(failed(exportFailed + outcome.errorDescription));
                return;
            }
        });
}

void DataSettingsController::createBackup(QWidget* parent, Done done)
{
    auto document
        = QuellmarchBackupService::makeDocument(m_sessionManager, m_sessionManager.wallClock().now());
    if (!document) {
        done(failed(backupFailed + document.error().description()));
        return;
    }
    // Encoding is a second point of failure after building the document; both use the same message
    // prefix and end before the panel opens.
    auto bytes = QuellmarchBackupService::encodeVerified(*document);
    if (!bytes) {
        done(failed(backupFailed + bytes.error().description()));
        return;
    }
    m_panels.save(*bytes, parent, [done = std::move(done)](const DataSaveOutcome& outcome) {
        switch (outcome.kind) {
        case DataSaveOutcome::Kind::saved:
            // The backup overload of save reports saved only after the written file has been read
            // back, which is what lets this message say "verified".
            done({DataSettingsOutcome::Kind::succeeded, backupCreated, outcome.path, std::nullopt});
            return;
        case DataSaveOutcome::Kind::cancelled:
            done({});
            return;
        case DataSaveOutcome::Kind::failed:
            done(failed(backupFailed + outcome.errorDescription));
            return;
        }
    });
}

void DataSettingsController::chooseBackupToRestore(QWidget* parent, Done done)
{
    m_panels.open(parent, [done = std::move(done)](const std::optional<QString>& path) {
        if (!path) {
            done({});
            return;
        }
        // Reading happens here, but nothing is restored: the report goes out with the outcome, and
        // a file that fails validation ends as a failed outcome without one.
        auto report = QuellmarchBackupService::readBackup(*path, backupReadCap);
        if (!report) {
            done(failed(restoreValidationFailed + report.error().description()));
            return;
        }
        done({DataSettingsOutcome::Kind::succeeded, QString(), *path, std::move(*report)});
    });
}
