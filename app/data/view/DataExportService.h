#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class FileChooser;
class QWidget;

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

// Lets the user choose where exported bytes go and writes them there: a
// free-standing save panel titled "Export Vantorelle Data" offering only the
// one type, then an atomic write with an ordinary document's permissions.
class DataExportService
{
public:
    using Completion = std::function<void(const DataSaveOutcome&)>;

    explicit DataExportService(FileChooser& chooser);

    // Returns at once; `done` runs exactly once on the main thread when the
    // panel was answered and the write finished. A chosen name that does not
    // end with the type's extension gets it ("notes.backup" saved as JSON
    // becomes "notes.backup.json"), so what is saved can be opened as its type.
    void save(const QByteArray& data, const QString& suggestedName, ExportContentType type, QWidget* parent,
        Completion done);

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
