/*
 * Runs the settings' export, backup, restore and diagnostic report requests by passing data
 * between the services, the file panels and the sheets. Export and backup prepare their bytes
 * first and open the save panel only if that worked; otherwise the completion gets the error text.
 * The results of saving go through one mapping function, so a cancelled panel is reported alike
 * for each kind of file. Restore is a chain of callbacks: one replaceable hook picks the file, the
 * file is read and checked, and a second hook shows the preview. The object and the anchor widget
 * must therefore live until a pending callback has run.
 */
#include "app/settings/view/AppSettingsDataActions.h"

#include "app/data/QuellmarchBackupService.h"
#include "app/data/view/BackupProgressView.h"
#include "app/data/view/DataExportService.h"
#include "app/data/view/DiagnosticPreviewView.h"
#include "app/data/view/RestorePreviewView.h"
#include "app/data/view/SaveDiagnosticReport.h"
#include "app/design/panels/FileChooser.h"
#include "app/engine/SessionManager.h"
#include "common/time/WallClockProviding.h"

#include <QDialog>
#include <memory>
#include <utility>

namespace {

// Cancelled leaves the switch and shares the final return, which also covers a value outside the
// enumerators. With no default label, a compiler that checks switches can point out a newly added
// kind.
SettingsActionOutcome fromSave(const DataSaveOutcome& outcome)
{
    switch (outcome.kind) {
    case DataSaveOutcome::Kind::saved:
        return SettingsActionOutcome::saved(outcome.path);
    case DataSaveOutcome::Kind::cancelled:
        break;
    case DataSaveOutcome::Kind::failed:
        return SettingsActionOutcome::failed(outcome.errorDescription);
    }
    return SettingsActionOutcome::cancelled();
}

} // namespace

// Both default hooks capture this object's address, so a copy of the object would carry hooks that
// still point at the original.
AppSettingsDataActions::AppSettingsDataActions(
    SessionManager& sessionManager, FileChooser& chooser, ClipboardWriting& clipboard)
    : m_sessionManager(sessionManager)
    , m_chooser(chooser)
    , m_clipboard(clipboard)
{
    // The restore's open panel and its preview sheet; tests may put others
    // in their place.
    chooseBackupFile = [this](QWidget* anchor, std::function<void(std::optional<QString>)> done) {
        // The service is a local made for this one call. The completion is moved into the
        // callback, so it does not depend on this stack frame.
        DataExportService panels(m_chooser);
        panels.open(anchor, [done = std::move(done)](const std::optional<QString>& path) { done(path); });
    };
    presentRestorePreview = [this](const BackupValidationReport& report, QWidget* anchor,
                                std::function<void(std::optional<QString>)> done) {
        // `done` runs once: with the restore's closing sentence, or with
        // nothing when the sheet closes without a restore.
        auto pending = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(done));
        // Each copy of finish shares one pending function through the pointer. When a restore
        // reports its sentence and the sheet then closes, the first call delivers the text and the
        // second finds the function empty and returns.
        auto finish = [pending](std::optional<QString> text) {
            if (!*pending)
                return;
            // The shared function is emptied before it is called, so a callback that itself closes
            // the sheet comes back to an empty one and does not run twice.
            auto callback = std::exchange(*pending, nullptr);
            callback(std::move(text));
        };
        QDialog* sheet = RestorePreviewView::present(
            anchor, report, m_sessionManager, [finish](const QString& text) { finish(text); });
        // QDialog emits finished for accepting and rejecting alike, so a restore has to report its
        // sentence before the sheet closes, or the result counts as cancelled. The connection is
        // made after present returns, so the sheet must still be open then.
        QObject::connect(sheet, &QDialog::finished, sheet, [finish] { finish(std::nullopt); });
    };
}

void AppSettingsDataActions::exportAllSessions(SettingsExportFormat format, QWidget* anchor, Completion done)
{
    // Anything other than json becomes csv here, so a new export format needs its own branch.
    const auto file = DataExportService::exportAllSessions(m_sessionManager.modelContext(),
        format == SettingsExportFormat::json ? DataExportService::Format::json
                                             : DataExportService::Format::csv,
        m_sessionManager.localPDFFilenameLabelsEnabled(), m_sessionManager.wallClock().now());
    if (!file) {
        done(SettingsActionOutcome::failed(file.error()));
        return;
    }
    // The completion is moved only on this last path; the failure path above still needs it and
    // has to return first.
    DataExportService(m_chooser).save(file->data, file->suggestedName, file->type, anchor,
        [done = std::move(done)](const DataSaveOutcome& outcome) { done(fromSave(outcome)); });
}

void AppSettingsDataActions::createBackup(QWidget* anchor, Completion done)
{
    // Refused at once during a session, before any sheet shows.
    if (m_sessionManager.activeSession()) {
        done(SettingsActionOutcome::failed(QuellmarchBackupError::activeSession().errorDescription()));
        return;
    }
    // The lambda is called on the spot to limit the progress sheet's life: its destructor runs at
    // the closing brace, before an error is reported or the save panel opens over the same anchor.
    auto bytes = [&]() -> Result<QByteArray, BackupFailure> {
        BackupProgressSheet sheet(anchor, BackupProgressView::creatingTitle);
        auto document = QuellmarchBackupService::makeDocument(
            m_sessionManager, m_sessionManager.wallClock().now(), sheet.listener());
        // A failed build returns its error straight away and skips the encoding, so the check
        // below handles both stages in one place.
        if (!document)
            return document.error();
        return QuellmarchBackupService::encodeVerified(*document, sheet.listener());
    }();
    if (!bytes) {
        done(SettingsActionOutcome::failed(bytes.error().description()));
        return;
    }
    // The shared backup panel writes the bytes and reads the file back as a
    // restore would.
    DataExportService(m_chooser).save(*bytes, anchor,
        [done = std::move(done)](const DataSaveOutcome& outcome) { done(fromSave(outcome)); });
}

void AppSettingsDataActions::restoreBackup(QWidget* anchor, Completion done)
{
    // Waits for the restore's open panel.
    if (!chooseBackupFile) {
        done(SettingsActionOutcome::cancelled());
        return;
    }
    chooseBackupFile(anchor, [this, anchor, done = std::move(done)](std::optional<QString> path) {
        // An empty path counts as a cancelled panel, so a hook may answer with either.
        if (!path || path->isEmpty()) {
            done(SettingsActionOutcome::cancelled());
            return;
        }
        // Inside a lambda that is not mutable the captured completion is const, so it is copied
        // here and not moved.
        restoreFromFile(*path, anchor, done);
    });
}

void AppSettingsDataActions::restoreFromFile(const QString& path, QWidget* anchor, Completion done)
{
    // As in createBackup, the scope ends the progress sheet before an error is reported or the
    // preview is presented.
    auto report = [&] {
        BackupProgressSheet sheet(anchor, BackupProgressView::readingTitle);
        return QuellmarchBackupService::readBackup(path, backupReadCap, sheet.listener());
    }();
    if (!report) {
        done(SettingsActionOutcome::failed(report.error().description()));
        return;
    }
    // Only a folder a backup was read from is where the next panel starts.
    keepFileChooserFolderOf(path);
    // Waits for the restore preview.
    if (!presentRestorePreview) {
        done(SettingsActionOutcome::cancelled());
        return;
    }
    // What counts is whether a text is present, not what it says: an empty sentence still ends as
    // completed, and only a missing one as cancelled.
    presentRestorePreview(*report, anchor, [done = std::move(done)](std::optional<QString> text) {
        done(text ? SettingsActionOutcome::completed(*text) : SettingsActionOutcome::cancelled());
    });
}

// The call inside needs its leading :: because this member has the same name as the free function
// and would hide it.
void AppSettingsDataActions::saveDiagnosticReport(
    const DiagnosticReport& report, QWidget* anchor, Completion done)
{
    DataExportService service(m_chooser);
    ::saveDiagnosticReport(service, report, anchor,
        [done = std::move(done)](const DataSaveOutcome& outcome) { done(fromSave(outcome)); });
}

void AppSettingsDataActions::previewDiagnosticReport(
    const DiagnosticReport& report, QWidget* anchor, std::function<void()> dismissed)
{
    QDialog* sheet = DiagnosticPreviewView::present(anchor, report, m_chooser, m_clipboard);
    // Runs however the sheet was closed. The check matters because calling an empty std::function
    // throws.
    QObject::connect(sheet, &QDialog::finished, sheet, [dismissed = std::move(dismissed)] {
        if (dismissed)
            dismissed();
    });
}
