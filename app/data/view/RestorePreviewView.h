#pragma once

#include "app/data/BackupValidationReport.h"
#include "app/data/DataOperationProgress.h"
#include "app/data/QuellmarchBackupService.h"

#include <QLocale>
#include <QTimeZone>
#include <QWidget>
#include <functional>
#include <optional>

class QDialog;
class QLineEdit;
class SessionManager;
class VTButton;
class VTProportionBar;
class VTTextBlock;

// What a restore of the preview runs with; the defaults are the app's own.
struct RestorePreviewServices
{
    // The plain save of the store; tests inject a failing one.
    PersistenceSaveOperation saveOperation = saveModelContext;
    // Empty: the standard safety backup into the backup folder, at the
    // session manager's current time.
    QuellmarchBackupService::PreRestoreBackupWriter preRestoreBackupWriter;
    QLocale locale;
    QTimeZone zone = QTimeZone::systemTimeZone();
};

// The restore preview: what a validated backup holds, and the two ways to
// restore it. Merging is always offered; replacing needs the typed word
// "RESTORE" and no running or paused session, which it follows live. The
// sheet itself changes nothing stored: it calls the restores and shows their
// counts (through onComplete, then closes) or their error (in red, keeping
// the sheet and the typed word). While a restore runs every button is
// disabled and its progress shows.
class RestorePreviewView : public QWidget
{
    Q_OBJECT

public:
    using Services = RestorePreviewServices;

    RestorePreviewView(BackupValidationReport report, SessionManager& sessionManager,
        std::function<void(const QString&)> onComplete, Services services, QWidget* parent = nullptr);

    // The sheet over `anchor`'s window, open; it deletes itself once closed.
    static QDialog* present(QWidget* anchor, BackupValidationReport report, SessionManager& sessionManager,
        std::function<void(const QString&)> onComplete, Services services = {});

    const BackupValidationReport& report() const { return m_report; }
    QString confirmation() const;
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isRestoring() const { return m_restoring; }
    // The subtitle: when the backup was made, in the locale's long date and
    // short time.
    QString subtitle() const;

    // Restores by replacement (true) or by merge; synchronous.
    void restore(bool replacing);
    void cancel();

    // "Restore complete: 3 sessions added, 1 duplicate skipped, 0 rule
    // conflicts preserved locally."; each noun agrees with its count.
    static QString completionMessage(const BackupRestoreResult& result);
    // The progress line of a running restore.
    static QString progressText(const DataOperationProgress& progress);
    static QString subtitleFor(Date createdAt, const QLocale& locale, const QTimeZone& zone);

    static constexpr int minimumWidth = 590;
    static constexpr int minimumHeight = 570;
    // The footer's room for a running restore's progress, beside the buttons.
    static constexpr int progressWidth = 230;

signals:
    // The sheet should close: cancelled or restored.
    void finished();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshButtons();
    void showError();
    void showProgress(const DataOperationProgress& progress);

    BackupValidationReport m_report;
    SessionManager& m_sessionManager;
    std::function<void(const QString&)> m_onComplete;
    Services m_services;
    std::optional<QString> m_errorMessage;
    bool m_restoring = false;
    std::optional<DataOperationProgress> m_lastShown;

    QLineEdit* m_confirmation;
    VTButton* m_replace;
    VTButton* m_merge;
    VTButton* m_cancel;
    VTTextBlock* m_error;
    QWidget* m_progress;
    VTTextBlock* m_progressText;
    VTProportionBar* m_progressBar;
};
