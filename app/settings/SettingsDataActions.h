#pragma once

#include "app/diagnostics/DiagnosticReport.h"

#include <QString>
#include <functional>

class QWidget;

// How a data action of the settings ended: done (with the written file, or
// the restore's own closing sentence), cancelled in its panel, or failed
// with the failure's own sentence. The panes word the message.
struct SettingsActionOutcome
{
    enum class Kind { done, cancelled, failed };

    Kind kind = Kind::cancelled;
    // done: the file written (export, backup, report).
    QString path;
    // done: the restore's closing sentence; failed: the reason.
    QString text;

    static SettingsActionOutcome saved(QString path) { return {Kind::done, std::move(path), {}}; }
    static SettingsActionOutcome completed(QString text) { return {Kind::done, {}, std::move(text)}; }
    static SettingsActionOutcome cancelled() { return {}; }
    static SettingsActionOutcome failed(QString reason) { return {Kind::failed, {}, std::move(reason)}; }

    friend bool operator==(const SettingsActionOutcome&, const SettingsActionOutcome&) = default;
};

enum class SettingsExportFormat { json, csv };

// What the Data and Privacy panes ask of the export, backup and report
// services, each ending in an outcome on the main thread (exactly once,
// possibly before the call returns). The panes themselves run no query and
// write no file. `anchor` is the window a panel or sheet belongs to.
class SettingsDataActions
{
public:
    using Completion = std::function<void(const SettingsActionOutcome&)>;

    virtual ~SettingsDataActions() = default;

    // Every stored session in a save panel titled "Export Vantorelle Data",
    // as "Vantorelle Sessions.json" or "Vantorelle Sessions.csv".
    virtual void exportAllSessions(SettingsExportFormat format, QWidget* anchor, Completion done) = 0;
    // A verified history backup written where the user chooses.
    virtual void createBackup(QWidget* anchor, Completion done) = 0;
    // A chosen backup read and validated, then the restore preview, whose
    // closing sentence completes the action; a file that fails its
    // validation fails it.
    virtual void restoreBackup(QWidget* anchor, Completion done) = 0;
    // The report's text saved as "Vantorelle Diagnostic.txt".
    virtual void saveDiagnosticReport(const DiagnosticReport& report, QWidget* anchor, Completion done) = 0;
    // The report's preview over `anchor`; `dismissed` runs when it closes.
    virtual void previewDiagnosticReport(
        const DiagnosticReport& report, QWidget* anchor, std::function<void()> dismissed)
        = 0;
};
