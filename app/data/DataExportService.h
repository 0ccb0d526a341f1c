#pragma once

#include "app/data/DataOperationProgress.h"
#include "app/data/QuellmarchExportDocument.h"
#include "common/Result.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class FileChooser;
class ModelContext;
class QWidget;
class StudySession;

// The kinds of file an export, a backup or the diagnostic report is saved as.
enum class ExportContentType { json, commaSeparatedText, plainText, backup };

// How one save ended. Each caller words its own message from it.
struct DataSaveOutcome
{
    enum class Kind { saved, cancelled, failed };

    Kind kind = Kind::cancelled;
    // The written file (saved).
    QString path;
    // The write's own sentence (failed), for "Export failed: " and the like.
    QString errorDescription;

    static DataSaveOutcome saved(QString path) { return {Kind::saved, std::move(path), {}}; }
    static DataSaveOutcome cancelled() { return {}; }
    static DataSaveOutcome failed(QString description) { return {Kind::failed, {}, std::move(description)}; }
};

// A file ready for the save panel: its bytes, the name the panel proposes
// and its type.
struct ExportFile
{
    QByteArray data;
    QString suggestedName;
    ExportContentType type = ExportContentType::json;
};

// Session exports and the panels of exports and backups.
//
// The stateless part (records, JSON, CSV, the flows that read the store) is
// QtCore only and lives in the data library. The panels need a chooser: a
// free-standing save panel titled "Export Vantorelle Data" offering only the
// one type, then an atomic write with an ordinary document's permissions; and
// the backup panels, whose save reads the written file back.
class DataExportService
{
public:
    using Completion = std::function<void(const DataSaveOutcome&)>;
    using OpenCompletion = std::function<void(const std::optional<QString>& path)>;

    // ---- Export documents (core) ----

    enum class Format { json, csv };

    // The all-sessions export of the settings window: every stored session,
    // earliest start first, as the JSON document or the sessions table.
    // Reads segment values in bulk and encodes session by session, so the
    // whole history is never held as records. The error is the reason alone
    // (callers put "Export failed: " before it). Progress counts sessions.
    static Result<ExportFile, QString> exportAllSessions(ModelContext& context, Format format,
        bool filenameLabelsEnabled, Date exportedAt, const DataProgressReporting& progress = {});
    // The one-session export of the review and the history list: the JSON
    // document of that session or its segments table.
    static Result<ExportFile, QString> exportSession(
        const StudySession& session, Format format, bool filenameLabelsEnabled, Date exportedAt);

    // Pretty printed with sorted keys, whole-second UTC dates, upper-case
    // identifiers; an absent optional leaves its key out. Fails only for a
    // value no JSON can carry (a date outside the years 1 to 9999).
    static Result<QByteArray, QString> jsonData(const QuellmarchExportDocument& document);

    static inline const QStringList sessionCSVHeader {QStringLiteral("format_version"),
        QStringLiteral("session_id"), QStringLiteral("subject"), QStringLiteral("goal"),
        QStringLiteral("notes"), QStringLiteral("planned_seconds"), QStringLiteral("start"),
        QStringLiteral("end"), QStringLiteral("status"), QStringLiteral("timer_seconds"),
        QStringLiteral("focused_seconds"), QStringLiteral("distracted_seconds"),
        QStringLiteral("neutral_seconds"), QStringLiteral("unclassified_seconds"),
        QStringLiteral("ignored_seconds"), QStringLiteral("inactive_seconds"), QStringLiteral("focus_score"),
        QStringLiteral("longest_focus_seconds"), QStringLiteral("interruptions"),
        QStringLiteral("study_mode"), QStringLiteral("passive_study_seconds"),
        QStringLiteral("confirmed_break_seconds"), QStringLiteral("unconfirmed_no_input_seconds"),
        QStringLiteral("total_confirmed_study_seconds"), QStringLiteral("timing_mode")};
    static inline const QStringList segmentCSVHeader {QStringLiteral("format_version"),
        QStringLiteral("session_id"), QStringLiteral("segment_start"), QStringLiteral("segment_end"),
        QStringLiteral("duration_seconds"), QStringLiteral("resource_type"), QStringLiteral("application"),
        QStringLiteral("browser"), QStringLiteral("hostname"), QStringLiteral("pdf_label"),
        QStringLiteral("classification"), QStringLiteral("inactive")};

    static QStringList csvSessionRow(const ExportSession& session, const QuellmarchExportDocument& document);
    static QStringList csvSegmentRow(const ExportSegment& segment, const ExportSession& session);
    // Quoted, inner quotes doubled, and an apostrophe before a text whose
    // first visible character would start a spreadsheet formula.
    static QString csvField(const QString& text);
    // Every field escaped, joined by commas; CR LF after every row; UTF-8
    // without a byte order mark.
    static QByteArray csvText(const QList<QStringList>& rows);
    // Three decimals with a full stop whatever the locale; negative, -0 and
    // non-finite values as "0.000".
    static QString csvNumber(double value);
    // The JSON's date text; empty for a date no such text can hold.
    static QString csvDate(Date date);

    // ---- Panels (view library) ----

    explicit DataExportService(FileChooser& chooser);

    // Returns at once; `done` runs exactly once on the main thread when the
    // panel was answered and the write finished. A chosen name that does not
    // end with the type's extension gets it ("notes.backup" saved as JSON
    // becomes "notes.backup.json"), so what is saved can be opened as its type.
    void save(const QByteArray& data, const QString& suggestedName, ExportContentType type, QWidget* parent,
        Completion done);

    // The backup save panel ("Create Vantorelle History Backup"): writes the
    // backup's bytes like save() and then reads the written file back as a
    // restore would. A file that fails the read-back stays where it was
    // written; the outcome is the read-back's failure.
    void save(const QByteArray& backup, QWidget* parent, Completion done);

    // The restore open panel ("Restore Vantorelle History Backup"): one
    // existing backup file, or nothing when cancelled. Reads nothing.
    void open(QWidget* parent, OpenCompletion done);

    // The extension (without the dot) and the panel's filter of each type.
    static QString extensionOf(ExportContentType type);
    static QString nameFilterOf(ExportContentType type);
    // `path` with the type's extension added unless it already ends with it
    // (letter case aside).
    static QString withExtension(const QString& path, ExportContentType type);

    // Writes `data` to `path` in one step; an existing file there is replaced
    // whole or left as it was. Public so the panel's write can be checked on
    // its own.
    static DataSaveOutcome write(const QByteArray& data, const QString& path);

private:
    FileChooser& m_chooser;
};
