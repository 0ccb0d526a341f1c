/*
 * Asks the user where to put or find a file, writes bytes there atomically, and hands the result
 * to a completion callback. Each save goes from the chooser's answer through the extension fix to
 * the atomic write. A history backup takes one more step: the written file is read back through
 * the backup service, and only a file that passes counts as saved. Opening returns just the chosen
 * path and leaves reading to the caller. Every branch of a panel's callback ends in a single
 * completion call, so a cancelled panel is reported too.
 */
#include "app/data/view/DataExportService.h"

#include "app/data/QuellmarchBackupService.h"
#include "app/data/view/BackupProgressView.h"
#include "app/design/panels/FileChooser.h"
#include "common/files/SafeFile.h"

#include <QFileInfo>
#include <QPointer>
#include <optional>

DataExportService::DataExportService(FileChooser& chooser)
    : m_chooser(chooser)
{ }

QString DataExportService::extensionOf(ExportContentType type)
{
    switch (type) {
    case ExportContentType::json:
        return QStringLiteral("json");
    case ExportContentType::commaSeparatedText:
        return QStringLiteral("csv");
    case ExportContentType::plainText:
        return QStringLiteral("txt");
    case ExportContentType::backup:
        return QString(QuellmarchBackupService::fileExtension);
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point at
    // a type added later. Until it gets a case, such a type falls through to this empty string.
    return QString();
}

QString DataExportService::nameFilterOf(ExportContentType type)
{
    switch (type) {
    case ExportContentType::json:
        return QStringLiteral("JSON (*.json)");
    case ExportContentType::commaSeparatedText:
        return QStringLiteral("Comma-Separated Values (*.csv)");
    case ExportContentType::plainText:
        return QStringLiteral("Plain Text (*.txt)");
    case ExportContentType::backup:
        return QStringLiteral("Vantorelle Backup (%1)").arg(QuellmarchBackupService::backupFilePattern);
    }
    return QString();
}

// Appends the type's extension unless the file name already ends with it in any letter case. For
// comma-separated text, "Report.CSV" stays as it is, "report" becomes "report.csv" and "notes.txt"
// becomes "notes.txt.csv", so a foreign extension is kept rather than replaced.
QString DataExportService::withExtension(const QString& path, ExportContentType type)
{
    const QString suffix = QLatin1Char('.') + extensionOf(type);
    // A name that is only the extension (".csv") is a hidden file without one.
    const QString name = QFileInfo(path).fileName();
    // The size test catches a bare ".csv": four characters are not more than four, so it becomes
    // ".csv.csv" and has a real name before its extension.
    if (name.endsWith(suffix, Qt::CaseInsensitive) && name.size() > suffix.size())
        return path;
    return path + suffix;
}

DataSaveOutcome DataExportService::write(const QByteArray& data, const QString& path)
{
    const QFileInfo target(path);
    safefile::AtomicWriteOptions options;
    options.mode = safefile::documentMode();
    const safefile::AtomicWriteResult result
        = safefile::writeAtomically(target.absolutePath(), target.fileName(), data, options);
    if (!result.ok())
        return DataSaveOutcome::failed(safefile::describeWriteFailure(result, target.fileName()));
    // The absolute path is returned because the callers go on to use it, for reading a backup back
    // and for remembering the folder.
    return DataSaveOutcome::saved(target.absoluteFilePath());
}

void DataExportService::save(const QByteArray& data, const QString& suggestedName, ExportContentType type,
    QWidget* parent, Completion done)
{
    const FileChooserRequest request {
        .title = QStringLiteral("Export Vantorelle Data"),
        .suggestedName = suggestedName,
        .nameFilter = nameFilterOf(type),
        .defaultSuffix = extensionOf(type),
    };
    // The bytes and the completion live in the chooser's callback until the
    // panel is answered.
    m_chooser.chooseSaveLocation(
        request, parent, [data, type, done = std::move(done)](std::optional<QString> chosen) {
            // An empty path counts as cancelled as well. Passed on, it would become a name made of
            // the extension alone, such as ".json", and be written to the working directory.
            if (!chosen || chosen->isEmpty()) {
                done(DataSaveOutcome::cancelled());
                return;
            }
            const DataSaveOutcome outcome = write(data, withExtension(*chosen, type));
            // The folder is remembered only after a successful write, so a location that failed is
            // not kept by this call.
            if (outcome.kind == DataSaveOutcome::Kind::saved)
                keepFileChooserFolderOf(outcome.path);
            done(outcome);
        });
}

void DataExportService::save(const QByteArray& backup, QWidget* parent, Completion done)
{
    const FileChooserRequest request {
        .title = QStringLiteral("Create Vantorelle History Backup"),
        .suggestedName = QStringLiteral("Vantorelle History Backup.quellmarchbackup"),
        .nameFilter = nameFilterOf(ExportContentType::backup),
        .defaultSuffix = extensionOf(ExportContentType::backup),
    };
    // The parent is held in a QPointer because it may be destroyed while the panel is open; the
    // progress sheet then receives null instead of a dangling pointer.
    m_chooser.chooseSaveLocation(request, parent,
        [backup, parent = QPointer<QWidget>(parent), done = std::move(done)](std::optional<QString> chosen) {
            if (!chosen || chosen->isEmpty()) {
                done(DataSaveOutcome::cancelled());
                return;
            }
            // Writing and reading back a large history takes a while: the
            // sheet says how far it is until the outcome is known.
            std::optional<BackupProgressSheet> sheet(std::in_place, parent, BackupProgressView::savingTitle);
            const DataProgressReporting progress = sheet->listener();
            // The write takes no progress listener, so its step has to be announced before it
            // starts.
            reportProgress(progress, DataOperationPhase::writingBackupFile, 0);
            const DataSaveOutcome written = write(backup, withExtension(*chosen, ExportContentType::backup));
            if (written.kind != DataSaveOutcome::Kind::saved) {
                // The sheet is taken down before the completion runs, so nothing the completion
                // shows has to share the screen with it.
                sheet.reset();
                done(written);
                return;
            }
            // A backup is only reported once it reads back as a restore would
            // read it. A file that does not stays: it is the user's, and the
            // message says why it cannot be trusted.
            auto check = QuellmarchBackupService::readBackup(written.path, backupReadCap, progress);
            sheet.reset();
            if (!check) {
                done(DataSaveOutcome::failed(check.error().description()));
                return;
            }
            keepFileChooserFolderOf(written.path);
            done(written);
        });
}

void DataExportService::open(QWidget* parent, OpenCompletion done)
{
    const FileChooserRequest request {
        .title = QStringLiteral("Restore Vantorelle History Backup"),
        .nameFilter = nameFilterOf(ExportContentType::backup),
    };
    m_chooser.chooseExistingFile(request, parent, [done = std::move(done)](std::optional<QString> chosen) {
        if (!chosen || chosen->isEmpty()) {
            done(std::nullopt);
            return;
        }
        done(*chosen);
    });
}
