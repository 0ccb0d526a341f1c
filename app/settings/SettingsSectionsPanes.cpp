// The state's members for the Tracking, Classifications, Privacy and Data
// categories and the reset.
#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/data/QuellmarchBackupService.h"
#include "app/diagnostics/ClipboardWriting.h"
#include "app/diagnostics/DiagnosticReportBuilder.h"
#include "app/engine/SessionManager.h"
#include "app/model/BuiltInClassifications.h"
#include "app/model/WebsiteClassification.h"
#include "app/platform/interfaces/FileManagerShowing.h"
#include "app/preferences/PreferenceKeys.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/UserDefaults.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "app/settings/SettingsSectionsState.h"
#include "common/files/AppPaths.h"
#include "common/time/WallClockProviding.h"

#include <QFileInfo>
#include <QPointer>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Both helpers fix the tone, so callers name only the source that decides beside which actions the
// notice appears.
SettingsMessage success(SettingsMessageSource source, const QString& text)
{
    return {text, SettingsNoticeTone::success, source};
}

SettingsMessage warning(SettingsMessageSource source, const QString& text)
{
    return {text, SettingsNoticeTone::warning, source};
}

// Runs `call` and tells whether the engine set an error sentence meanwhile:
// operations that return nothing report a failure only that way.
template<typename Call> bool setsError(SessionManager& manager, Call&& call)
{
    // Overwritten at every lastErrorChanged, so the last one during the call decides: an error set
    // and then cleared again counts as no failure.
    bool failed = false;
    // Connected without a context object, so the lambda runs directly inside the emission and
    // failed is up to date when call returns.
    const QMetaObject::Connection watch = QObject::connect(&manager, &SessionManager::lastErrorChanged,
        [&] { failed = manager.lastError().has_value() && !manager.lastError()->isEmpty(); });
    call();
    // The lambda refers to locals of this function, so the connection must not outlive it.
    QObject::disconnect(watch);
    return failed;
}

} // namespace

// ---- Tracking -----------------------------------------------------------------

bool SettingsSectionsState::pauseForThisSession() const
{
    // Without a coordinator, tracking reads as not paused.
    return m_services.browserCoordinator && m_services.browserCoordinator->browserTrackingPaused();
}

void SettingsSectionsState::setPauseForThisSession(bool paused)
{
    // Written through the session manager although the getter reads the coordinator, so the two
    // are linked only by what the manager does with the value.
    m_sessionManager.setBrowserTrackingPaused(paused);
}

bool SettingsSectionsState::filenameLabels() const
{
    return m_sessionManager.localPDFFilenameLabelsEnabled();
}

void SettingsSectionsState::setFilenameLabels(bool enabled)
{
    m_sessionManager.setLocalPDFFilenameLabelsEnabled(enabled);
}

ActivityClassification SettingsSectionsState::newPDFClassification() const
{
    return m_sessionManager.newPDFClassification();
}

void SettingsSectionsState::setNewPDFClassification(ActivityClassification classification)
{
    m_sessionManager.setNewPDFClassification(classification);
}

QString SettingsSectionsState::exampleDomain()
{
    // The first focused entry in list order is the example; the fixed host name serves only when
    // the list has no focused site.
    for (const auto& site : WebsiteClassification::builtInWebsites()) {
        if (site.classification == ActivityClassification::focused)
            return site.hostname;
    }
    return u"docs.google.com"_s;
}

// ---- Classifications ----------------------------------------------------------

std::optional<SettingsMessage> SettingsSectionsState::engineFailureMessage(SettingsMessageSource source) const
{
    // Gives nothing when the engine has no sentence, or an empty one. Passed on to setMessage,
    // that clears the notice shown before instead of showing a blank warning.
    const auto& error = m_sessionManager.lastError();
    if (!error || error->isEmpty())
        return std::nullopt;
    return warning(source, *error);
}

void SettingsSectionsState::clearApplicationRules()
{
    // The returned flag decides here, so no signal needs watching; the engine's sentence is read
    // only after a failure, while it is still the latest.
    setMessage(m_sessionManager.clearApplicationClassifications()
            ? success(SettingsMessageSource::classifications, u"Application rules cleared"_s)
            : engineFailureMessage(SettingsMessageSource::classifications));
}

void SettingsSectionsState::clearWebsiteRules()
{
    setMessage(m_sessionManager.clearWebsiteClassifications()
            ? success(SettingsMessageSource::classifications, u"Website rules cleared"_s)
            : engineFailureMessage(SettingsMessageSource::classifications));
}

void SettingsSectionsState::clearManualPDFLabels()
{
    // Two signs are collected, because the result alone does not tell whether there is a sentence
    // to show: the returned flag, and whether an error was set during the call.
    bool cleared = false;
    const bool errorSet
        = setsError(m_sessionManager, [&] { cleared = m_sessionManager.resetLocalPDFLabels(); });
    // A true result wins even if an error sentence was set on the way.
    if (cleared) {
        setMessage(success(SettingsMessageSource::classifications, u"Manual PDF labels cleared"_s));
        return;
    }
    // A store that could not be read leaves no sentence of its own.
    setMessage(errorSet
            ? engineFailureMessage(SettingsMessageSource::classifications)
            : warning(SettingsMessageSource::classifications, u"Manual PDF labels could not be cleared."_s));
}

void SettingsSectionsState::clearFilenamePDFLabels()
{
    // The engine call gives no result to test, so an error set while it runs is the only sign of
    // failure. Reading lastError afterwards would not do, since a sentence left by an earlier
    // operation would look like a new failure.
    const bool failed
        = setsError(m_sessionManager, [&] { m_sessionManager.clearFilenameDerivedPDFLabels(); });
    setMessage(failed
            ? engineFailureMessage(SettingsMessageSource::classifications)
            : success(SettingsMessageSource::classifications, u"Filename-derived PDF labels cleared"_s));
}

// ---- Privacy --------------------------------------------------------------------

DiagnosticReport SettingsSectionsState::makeDiagnosticReport() const
{
    // Stays empty without a coordinator, so the report can still be built.
    QList<BrowserExtensionStatus> statuses;
    if (m_services.browserCoordinator)
        statuses = m_services.browserCoordinator->statusService().statuses();
    // Optional: when absent, the app version is left out and the system description is taken from
    // the running system instead.
    const auto& environment = m_services.diagnostics;
    return DiagnosticReportBuilder::makeReport(
        DiagnosticReportSources {
            .modelContext = m_sessionManager.modelContext(),
            .preferences = m_preferences,
            .hasActiveSession = m_sessionManager.activeSession() != nullptr,
            .notificationAuthorization = m_notifications.authorizationState(),
            .browserStatuses = statuses,
            .shortVersion = environment ? environment->appVersion : std::nullopt,
            .buildVersion = m_services.buildVersion,
            .system = environment ? environment->system : SystemDescription::current(),
        },
        m_sessionManager.wallClock().now());
}

// Holds the report for the preview; nullopt takes it away. An equal report emits nothing, so
// listeners are told only of a real change.
void SettingsSectionsState::setDiagnosticReport(const std::optional<DiagnosticReport>& report)
{
    if (m_diagnosticReport == report)
        return;
    m_diagnosticReport = report;
    emit diagnosticReportChanged();
}

void SettingsSectionsState::previewDiagnosticReport()
{
    // Only stores a freshly built report; showing it is up to whoever listens to
    // diagnosticReportChanged.
    setDiagnosticReport(makeDiagnosticReport());
}

void SettingsSectionsState::copyDiagnosticSummary()
{
    // Built anew rather than taken from the preview, so the text reflects the state at this
    // moment, and a report held for the preview stays as it is.
    const DiagnosticReport report = makeDiagnosticReport();
    if (m_services.diagnostics)
        m_services.diagnostics->clipboard.writeText(report.text);
    setMessage(success(SettingsMessageSource::diagnostics, u"Diagnostic summary copied"_s));
}

void SettingsSectionsState::saveDiagnosticReport()
{
    if (!m_services.dataActions)
        return;
    const DiagnosticReport report = makeDiagnosticReport();
    // The save panel may answer after this object is gone; the guarded pointer then reads null and
    // the outcome is dropped.
    QPointer<SettingsSectionsState> self(this);
    m_services.dataActions->saveDiagnosticReport(
        report, m_anchor, [self](const SettingsActionOutcome& outcome) {
            if (!self)
                return;
            switch (outcome.kind) {
            case SettingsActionOutcome::Kind::done:
                self->setMessage(success(SettingsMessageSource::diagnostics, u"Diagnostic report saved"_s));
                break;
            case SettingsActionOutcome::Kind::cancelled:
                // The earlier notice was left standing when the panel opened, so cancelling has to
                // remove it here. The export, backup and restore actions clear it up front and
                // need no such branch.
                self->setMessage(std::nullopt);
                break;
            case SettingsActionOutcome::Kind::failed:
                self->setMessage(warning(
                    SettingsMessageSource::diagnostics, u"Diagnostic save failed: "_s + outcome.text));
                break;
            }
        });
}

void SettingsSectionsState::sendFeedback()
{
    // Said whenever no mail program took the link, also when one that
    // seemed to gives up later; an opened mail changes nothing.
    const auto answered = [self = QPointer(this)](bool opened) {
        if (self && !opened)
            self->setMessage(warning(SettingsMessageSource::diagnostics,
                u"Email is unavailable. You can save a reviewed report and attach it manually."_s));
    };
    // With no mail opener the answer is given at once as false, so the same warning appears on
    // both paths.
    if (m_services.openFeedbackMail)
        m_services.openFeedbackMail(answered);
    else
        answered(false);
}

void SettingsSectionsState::clearBrowserDiagnostics()
{
    if (BrowserTrackingCoordinator* coordinator = m_services.browserCoordinator) {
        BrowserExtensionStatusService& service = coordinator->statusService();
        // Cleared before the refresh, so that the statuses are worked out after the history is
        // gone and not before.
        service.clearRecordedEvents();
        service.refresh(m_sessionManager.wallClock().now());
    }
    setMessage(success(SettingsMessageSource::diagnostics, u"Browser diagnostic history cleared"_s));
}

// ---- Data -------------------------------------------------------------------------

void SettingsSectionsState::exportAllSessions(SettingsExportFormat format)
{
    // Must come before the action starts: the completion may run before the call returns, and
    // clearing afterwards would wipe the notice it just set. It also means a cancelled export
    // simply leaves no notice.
    setMessage(std::nullopt);
    if (!m_services.dataActions)
        return;
    QPointer<SettingsSectionsState> self(this);
    m_services.dataActions->exportAllSessions(format, m_anchor, [self](const SettingsActionOutcome& outcome) {
        if (!self)
            return;
        if (outcome.kind == SettingsActionOutcome::Kind::done) {
            // Only the folder is kept: a file written to /tmp/out/Vantorelle Sessions.csv leaves
            // /tmp/out. It is also stored in the preferences, from which the constructor reads it
            // at the next start.
            self->m_lastExportFolder = QFileInfo(outcome.path).absolutePath();
            self->m_preferences.defaults().setString(
                preferenceKeys::lastExportFolder, *self->m_lastExportFolder);
            // Emitted after the member is set, so a listener that reads the folder gets the new
            // one.
            emit self->dataFoldersChanged();
            self->setMessage(success(SettingsMessageSource::exports, u"Export saved successfully"_s));
        } else if (outcome.kind == SettingsActionOutcome::Kind::failed) {
            self->setMessage(warning(SettingsMessageSource::exports, u"Export failed: "_s + outcome.text));
        }
    });
}

void SettingsSectionsState::createBackup()
{
    // Cleared first for the same reason as in exportAllSessions.
    setMessage(std::nullopt);
    if (!m_services.dataActions)
        return;
    QPointer<SettingsSectionsState> self(this);
    m_services.dataActions->createBackup(m_anchor, [self](const SettingsActionOutcome& outcome) {
        if (!self)
            return;
        if (outcome.kind == SettingsActionOutcome::Kind::done) {
            // The full file path is kept, not just its folder, because revealLastBackup selects
            // the file itself. Unlike the export folder, it is not written to the preferences
            // here.
            self->m_lastBackupPath = outcome.path;
            emit self->dataFoldersChanged();
            self->setMessage(
                success(SettingsMessageSource::backup, u"History backup created and verified"_s));
        } else if (outcome.kind == SettingsActionOutcome::Kind::failed) {
            self->setMessage(warning(SettingsMessageSource::backup, u"Backup failed: "_s + outcome.text));
        }
    });
}

void SettingsSectionsState::restoreBackup()
{
    setMessage(std::nullopt);
    if (!m_services.dataActions)
        return;
    QPointer<SettingsSectionsState> self(this);
    m_services.dataActions->restoreBackup(m_anchor, [self](const SettingsActionOutcome& outcome) {
        if (!self)
            return;
        // The success text comes from the restore itself, whereas the other actions word their
        // own; a cancelled restore does nothing more, as the notice is already gone.
        if (outcome.kind == SettingsActionOutcome::Kind::done)
            self->setMessage(success(SettingsMessageSource::backup, outcome.text));
        else if (outcome.kind == SettingsActionOutcome::Kind::failed)
            self->setMessage(
                warning(SettingsMessageSource::backup, u"Restore validation failed: "_s + outcome.text));
    });
}

void SettingsSectionsState::openDataFolder()
{
    showInFileManager(SettingsMessageSource::exports, false, paths::dataPath(u"Quellmarch"_s),
        u"The Vantorelle data folder could not be opened: no file manager answered."_s);
}

void SettingsSectionsState::openLastExportFolder()
{
    // Does nothing until an export has set the folder or the constructor has found a stored one.
    if (m_lastExportFolder)
        showInFileManager(SettingsMessageSource::exports, false, *m_lastExportFolder,
            u"The export\u2019s folder could not be opened: no file manager answered."_s);
}

void SettingsSectionsState::revealLastBackup()
{
    if (m_lastBackupPath)
        showInFileManager(SettingsMessageSource::backup, true, *m_lastBackupPath,
            u"The backup could not be shown: no file manager answered."_s);
}

void SettingsSectionsState::openBackupFolder()
{
    // When no backup directory can be determined, nothing is opened and no notice is shown.
    const auto folder = QuellmarchBackupService::backupDirectory();
    if (folder)
        showInFileManager(SettingsMessageSource::backup, false, *folder,
            u"The backups folder could not be opened: no file manager answered."_s);
}

// Asks the file manager to show a path and turns its answer into a notice. Answers can arrive
// late, out of order or more than once, so each request gets a number and a failure is remembered
// with the number and message it produced. A later request that succeeds can then take back
// exactly that warning.
void SettingsSectionsState::showInFileManager(
    SettingsMessageSource source, bool selectFile, const QString& path, const QString& failure)
{
    if (!m_services.fileManager)
        return;
    // Captured by value in the callback, so each answer is judged by its own number, however many
    // requests followed.
    const int attempt = ++m_folderAttempts;
    const auto answered = [self = QPointer(this), source, failure, attempt](bool shown) {
        if (!self)
            return;
        if (!shown) {
            // Also after a success: a slow opener may give up later.
            self->setMessage(warning(source, failure));
            // Copied from m_message right after it was set, so that a later success can tell
            // whether this very warning is still on show.
            self->m_folderFailure = FolderFailure {attempt, *self->m_message};
            return;
        }
        // The folder is in front of the user: an earlier attempt's word that
        // nothing answered no longer holds; anything else stays.
        const auto& earlier = self->m_folderFailure;
        // Attempt 1 fails and attempt 2 succeeds: 1 < 2, and the warning is cleared if still
        // shown. If attempt 2 fails and attempt 1 then reports success, 2 < 1 is false and the
        // newer warning stays. A notice set by another action in between differs from the
        // remembered one and is also kept.
        if (earlier && earlier->attempt < attempt && self->m_message == earlier->message)
            self->setMessage(std::nullopt);
    };
    // Revealing selects the file within its folder; opening takes the folder itself.
    if (selectFile)
        m_services.fileManager->revealFile(path, answered);
    else
        m_services.fileManager->openFolder(path, answered);
}

// ---- Permanent actions --------------------------------------------------------------

void SettingsSectionsState::setShowsReset(bool shown)
{
    if (m_showsReset == shown)
        return;
    m_showsReset = shown;
    emit showsResetChanged(shown);
}

void SettingsSectionsState::setResetText(const QString& text)
{
    if (m_resetText == text)
        return;
    m_resetText = text;
    emit resetTextChanged();
}

void SettingsSectionsState::beginReset()
{
    // Emptied before the confirmation shows, so a RESET typed on an earlier occasion cannot leave
    // canReset true from the start.
    setResetText(QString());
    setShowsReset(true);
}

bool SettingsSectionsState::canReset() const
{
    // An exact, case-sensitive match: "reset" and "RESET " with a trailing space both fail.
    return m_resetText == u"RESET"_s;
}

void SettingsSectionsState::reset()
{
    // Checked here as well, so the reset depends on the typed word and not on a button being
    // disabled.
    if (!canReset())
        return;
    // The result is kept because it decides both the notice and whether the export folder is
    // forgotten.
    const bool reset = m_sessionManager.resetAllData();
    setMessage(reset ? success(SettingsMessageSource::permanentActions, u"History and preferences reset"_s)
                     : engineFailureMessage(SettingsMessageSource::permanentActions));
    // The reset forgot the folder of the last export: "Last Export" has
    // nothing to open until the next export.
    if (reset && std::exchange(m_lastExportFolder, std::nullopt))
        emit dataFoldersChanged();
    // The confirmation closes after a failure too; the reason then shows as a permanentActions
    // notice.
    setShowsReset(false);
}
