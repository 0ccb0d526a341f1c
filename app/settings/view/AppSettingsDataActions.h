#pragma once

#include "app/data/BackupValidationReport.h"
#include "app/settings/SettingsDataActions.h"
#include "common/Result.h"

#include <QByteArray>
#include <functional>
#include <optional>

class ClipboardWriting;
class FileChooser;
class SessionManager;

// The settings' data actions over the app's services: the history backup
// (built, verified, saved through the file chooser and read back), the
// diagnostic report's save and its preview sheet, and the export of every
// session. The restore's open panel and preview come through the hooks
// below: the shared open panel and the restore preview sheet unless replaced;
// a hook emptied makes the restore end as cancelled.
class AppSettingsDataActions final : public SettingsDataActions
{
public:
    // The restore's open panel: the chosen file, nothing when cancelled.
    using BackupFileChooser
        = std::function<void(QWidget* anchor, std::function<void(std::optional<QString>)>)>;
    // The restore preview of a validated backup; `done` gets its closing
    // sentence, or nothing when it was closed without a restore.
    using RestorePresenter = std::function<void(const BackupValidationReport& report, QWidget* anchor,
        std::function<void(std::optional<QString>)> done)>;

    // The chooser and the clipboard (the preview's copy) must outlive it.
    AppSettingsDataActions(SessionManager& sessionManager, FileChooser& chooser, ClipboardWriting& clipboard);

    void exportAllSessions(SettingsExportFormat format, QWidget* anchor, Completion done) override;
    void createBackup(QWidget* anchor, Completion done) override;
    void restoreBackup(QWidget* anchor, Completion done) override;
    void saveDiagnosticReport(const DiagnosticReport& report, QWidget* anchor, Completion done) override;
    void previewDiagnosticReport(
        const DiagnosticReport& report, QWidget* anchor, std::function<void()> dismissed) override;

    // Validates the chosen file (at most `maximumBytes`) and presents the
    // preview; the restore's second half, after the open panel.
    void restoreFromFile(const QString& path, QWidget* anchor, Completion done);

    BackupFileChooser chooseBackupFile;
    RestorePresenter presentRestorePreview;

private:
    SessionManager& m_sessionManager;
    FileChooser& m_chooser;
    ClipboardWriting& m_clipboard;
};
