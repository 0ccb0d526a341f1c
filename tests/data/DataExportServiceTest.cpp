// The one save panel of exports, backups and the diagnostic report: what it
// asks the chooser, and what reaches the disk on each answer.
#include "app/data/view/DataExportService.h"

#include "app/design/panels/FileChooser.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using qmtest::TemporaryFolder;

namespace {

// Drives DataExportService from the panel request to the bytes on disk. A call to save() or open()
// leaves a request with the chooser and returns; the test then plays the user with answer() or
// cancel(), and that step writes the file and runs the completion. What a test changes between the
// two steps, such as removing the target folder, is therefore what the write meets. Recorder keeps
// the outcome of the last completion and a count of them, and the files are real ones in a
// temporary folder. The last test swaps the fake chooser for Qt's own dialog.
struct Recorder
{
    // Counted apart from the outcome because a second completion with the same result would leave
    // the last outcome looking right.
    int calls = 0;
    DataSaveOutcome last;

    // The callback holds a pointer to this Recorder, so the Recorder must stay where it is until
    // the chooser has answered.
    DataExportService::Completion completion()
    {
        return [this](const DataSaveOutcome& outcome) {
            ++calls;
            last = outcome;
        };
    }
};

// An unreadable file and an empty one both come back as an empty array, so callers either compare
// with bytes that are not empty or check that the file exists first.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(DataExportService, AsksForTheOneTypeUnderTheSharedTitle)
{
    FakeFileChooser chooser;
    DataExportService service(chooser);
    Recorder recorder;
    service.save(QByteArrayLiteral("{}"), QStringLiteral("Vantorelle Sessions.json"), ExportContentType::json,
        nullptr, recorder.completion());
    ASSERT_TRUE(chooser.isOpen());
    EXPECT_EQ(chooser.lastRequest().title, QStringLiteral("Export Vantorelle Data"));
    EXPECT_EQ(chooser.lastRequest().suggestedName, QStringLiteral("Vantorelle Sessions.json"));
    EXPECT_EQ(chooser.lastRequest().nameFilter, QStringLiteral("JSON (*.json)"));
    // Opening the panel must not count as an answer: save() has returned, but the completion waits
    // for the chooser.
    EXPECT_EQ(recorder.calls, 0);
}

TEST(DataExportService, AddsTheTypesExtensionWhenTheChosenNameLacksIt)
{
    struct Case
    {
        QString chosen;
        ExportContentType type;
        QString expected;
    };
    // The match ignores case and keeps the spelling, so notes.JSON stays as typed. A foreign
    // extension is kept and the right one added behind it: table.txt becomes table.txt.csv, not
    // table.csv. A name that is nothing but the extension has no stem, so .csv becomes .csv.csv.
    const Case cases[] = {
        {QStringLiteral("/d/notes"), ExportContentType::json, QStringLiteral("/d/notes.json")},
        {QStringLiteral("/d/notes.json"), ExportContentType::json, QStringLiteral("/d/notes.json")},
        {QStringLiteral("/d/notes.JSON"), ExportContentType::json, QStringLiteral("/d/notes.JSON")},
        {QStringLiteral("/d/notes.backup"), ExportContentType::backup,
            QStringLiteral("/d/notes.backup.quellmarchbackup")},
        {QStringLiteral("/d/a.quellmarchbackup"), ExportContentType::backup,
            QStringLiteral("/d/a.quellmarchbackup")},
        {QStringLiteral("/d/table.txt"), ExportContentType::commaSeparatedText,
            QStringLiteral("/d/table.txt.csv")},
        {QStringLiteral("/d/report"), ExportContentType::plainText, QStringLiteral("/d/report.txt")},
        {QStringLiteral("/d/.csv"), ExportContentType::commaSeparatedText, QStringLiteral("/d/.csv.csv")},
    };
    for (const Case& c : cases) {
        // The chosen path is streamed into the failure because the rows carry no name of their
        // own.
        EXPECT_EQ(DataExportService::withExtension(c.chosen, c.type), c.expected) << c.chosen.toStdString();
    }
}

TEST(DataExportService, CancelWritesNothingAndAnswersOnce)
{
    TemporaryFolder folder;
    FakeFileChooser chooser;
    DataExportService service(chooser);
    Recorder recorder;
    service.save(QByteArrayLiteral("bytes"), QStringLiteral("Vantorelle Session.csv"),
        ExportContentType::commaSeparatedText, nullptr, recorder.completion());
    chooser.cancel();
    // A cancel has to be reported too, and once: a caller waiting for its completion would
    // otherwise never hear that the panel closed.
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.last.kind, DataSaveOutcome::Kind::cancelled);
    EXPECT_TRUE(
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(DataExportService, ReplacesAnExistingFileWholeWithADocumentsPermissions)
{
    TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("out.json"));
    {
        // The inner scope closes the old file, so its 4096 bytes are on disk before the save. The
        // new content is 15 bytes; a write that did not truncate or replace would leave 4081 bytes
        // of x behind it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));
    }
    FakeFileChooser chooser;
    DataExportService service(chooser);
    Recorder recorder;
    // The umask belongs to the whole process, so it is fixed here and put back after the answer.
    // It has to span the answer because the file is written then, not in save(). With 022, a
    // document's usual 0666 becomes 0644, whatever the environment had set.
    const mode_t previous = ::umask(022);
    service.save(QByteArrayLiteral(R"({"sessions":[]})"), QStringLiteral("Vantorelle Sessions.json"),
        ExportContentType::json, nullptr, recorder.completion());
    chooser.answer(path);
    ::umask(previous);
    ASSERT_EQ(recorder.last.kind, DataSaveOutcome::Kind::saved);
    EXPECT_EQ(recorder.last.path, path);
    EXPECT_EQ(contentOf(path), QByteArray(R"({"sessions":[]})"));
    // The struct keyword is needed because stat names both a type and a function.
    struct stat info
    { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions. A file moved into place with
    // the owner-only 0600 that temporaries commonly have would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // Nothing but the file itself: no temporary left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList {QStringLiteral("out.json")});
}

TEST(DataExportService, AFolderThatVanishedFailsWithTheSystemsReasonAndLeavesNothing)
{
    TemporaryFolder folder;
    const QString gone = folder.filePath(QStringLiteral("gone"));
    // The folder exists while the panel opens and is removed before the answer, so the failure
    // comes from the write and not from the request.
    ASSERT_TRUE(QDir().mkpath(gone));
    FakeFileChooser chooser;
    DataExportService service(chooser);
    Recorder recorder;
    service.save(QByteArrayLiteral("text"), QStringLiteral("Vantorelle Diagnostic.txt"),
        ExportContentType::plainText, nullptr, recorder.completion());
    ASSERT_TRUE(QDir(gone).removeRecursively());
    chooser.answer(gone + QStringLiteral("/report.txt"));
    ASSERT_EQ(recorder.last.kind, DataSaveOutcome::Kind::failed);
    // The sentence names the file without its folder, followed by the system's text for the error.
    EXPECT_EQ(recorder.last.errorDescription,
        QStringLiteral("Could not save \u201Creport.txt\u201D: No such file or directory."));
    // A failed save must not bring the missing folder back.
    EXPECT_FALSE(QFileInfo::exists(gone));
}

namespace {

// The path hangs on QM_SOURCE_DIR. Without it the path starts at /tests, the read most likely
// fails and the result is empty, which the first backup test asserts against.
QByteArray goldenBackup()
{
    return contentOf(QString::fromLocal8Bit(qgetenv("QM_SOURCE_DIR"))
        + QStringLiteral("/tests/data/golden/version-2.quellmarchbackup"));
}

// An ASSERT leaves just the function it stands in, and needs that function to return void. On a
// failed open the test is marked as failed, yet the caller goes on. The file is closed on return,
// so the bytes are on disk for the next step.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST(BackupSavePanel, AsksUnderItsOwnTitleAndWritesAVerifiedFile)
{
    TemporaryFolder folder;
    FakeFileChooser chooser;
    DataExportService service(chooser);
    Recorder recorder;
    // It takes a real backup here because the service reads the file back after writing it.
    // Placeholder bytes would end as a failure, as the "{}" row of the next test shows.
    const QByteArray backup = goldenBackup();
    ASSERT_FALSE(backup.isEmpty());
    // This overload takes neither a name nor a type: title, suggested name and filter are the
    // service's own.
    service.save(backup, nullptr, recorder.completion());
    ASSERT_TRUE(chooser.isOpen());
    EXPECT_EQ(chooser.lastPanel(), FakeFileChooser::Panel::save);
    EXPECT_EQ(chooser.lastRequest().title, QStringLiteral("Create Vantorelle History Backup"));
    EXPECT_EQ(
        chooser.lastRequest().suggestedName, QStringLiteral("Vantorelle History Backup.quellmarchbackup"));
    EXPECT_EQ(chooser.lastRequest().nameFilter, QStringLiteral("Vantorelle Backup (*.quellmarchbackup)"));
    // A name typed without the type's extension gets it, so the reader
    // (which wants the extension) can read it back.
    chooser.answer(folder.filePath(QStringLiteral("notes.backup")));
    EXPECT_EQ(recorder.calls, 1);
    ASSERT_EQ(recorder.last.kind, DataSaveOutcome::Kind::saved)
        << recorder.last.errorDescription.toStdString();
    EXPECT_EQ(recorder.last.path, folder.filePath(QStringLiteral("notes.backup.quellmarchbackup")));
    EXPECT_EQ(contentOf(recorder.last.path), backup);
}

TEST(BackupSavePanel, EachAnswerLeavesTheDiskAsItShould)
{
    struct Case
    {
        const char* name;
        // Before the answer: what is at the target, or a folder that vanishes.
        std::optional<QByteArray> existing;
        bool folderVanishes;
        bool cancel;
        QByteArray bytes;
        DataSaveOutcome::Kind kind;
        // Compared for failed rows alone. The text "unused" marks a row whose exact sentence is
        // not pinned down and whose wording is checked loosely below.
        QString description;
        // What the target holds afterwards (nothing: no file).
        std::optional<QByteArray> after;
    };
    const QByteArray good = goldenBackup();
    // The rows differ in who ends the save. A cancel leaves the target as it was, a write error
    // leaves no file, and a failed read-back leaves the new bytes in place although the outcome is
    // failed. So failed does not mean that the disk is unchanged.
    const Case cases[] = {
        {"cancel writes nothing", std::nullopt, false, true, good, DataSaveOutcome::Kind::cancelled, {},
            std::nullopt},
        {"cancel keeps an existing file", QByteArray("old"), false, true, good,
            DataSaveOutcome::Kind::cancelled, {}, QByteArray("old")},
        {"an existing file is replaced whole", QByteArray(100000, 'x'), false, false, good,
            DataSaveOutcome::Kind::saved, {}, good},
        {"a vanished folder fails and leaves nothing", std::nullopt, true, false, good,
            DataSaveOutcome::Kind::failed,
            QStringLiteral(
                "Could not save \u201CVantorelle History Backup.quellmarchbackup\u201D: No such file or "
                "directory."),
            std::nullopt},
        {"a bad read-back keeps the file and says why", std::nullopt, false, false, QByteArray("{}"),
            DataSaveOutcome::Kind::failed, QStringLiteral("unused"), QByteArray("{}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        // The target sits one level down so that its folder can vanish without taking the
        // temporary folder itself away.
        const QString target
            = folder.filePath(QStringLiteral("sub/Vantorelle History Backup.quellmarchbackup"));
        ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("sub"))));
        if (c.existing)
            writeFile(target, *c.existing);
        FakeFileChooser chooser;
        DataExportService service(chooser);
        Recorder recorder;
        service.save(c.bytes, nullptr, recorder.completion());
        // Placed after save() and before the answer, the one moment when the panel is open and
        // nothing has been written.
        if (c.folderVanishes) {
            ASSERT_TRUE(QDir(folder.filePath(QStringLiteral("sub"))).removeRecursively());
        }
        if (c.cancel)
            chooser.cancel();
        else
            chooser.answer(target);
        EXPECT_EQ(recorder.calls, 1);
        EXPECT_EQ(recorder.last.kind, c.kind);
        if (c.kind == DataSaveOutcome::Kind::failed && c.description != u"unused") {
            EXPECT_EQ(recorder.last.errorDescription, c.description);
        }
        if (c.kind == DataSaveOutcome::Kind::failed && c.description == u"unused") {
            // The reader's own sentence, not a write error.
            EXPECT_FALSE(recorder.last.errorDescription.isEmpty());
            EXPECT_FALSE(recorder.last.errorDescription.startsWith(QStringLiteral("Could not save")));
        }
        // Existence is checked on its own because contentOf() cannot tell a missing file from an
        // empty one.
        EXPECT_EQ(QFileInfo::exists(target), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(contentOf(target), *c.after);
        }
        // Skipped for the row whose folder was removed. The limit is at most one entry, not
        // exactly one, because a cancel with nothing at the target leaves the folder empty.
        if (QFileInfo::exists(folder.filePath(QStringLiteral("sub")))) {
            // No temporary left beside the target.
            EXPECT_LE(QDir(folder.filePath(QStringLiteral("sub")))
                          .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                          .size(),
                1);
        }
    }
}

TEST(BackupOpenPanel, OffersOneBackupFileAndReadsNothing)
{
    FakeFileChooser chooser;
    DataExportService service(chooser);
    int calls = 0;
    // Starts with a value that neither answer produces, so an untouched variable cannot pass for a
    // chosen path or for a cancel.
    std::optional<QString> chosen = QStringLiteral("unset");
    service.open(nullptr, [&](const std::optional<QString>& path) {
        ++calls;
        chosen = path;
    });
    EXPECT_EQ(chooser.lastPanel(), FakeFileChooser::Panel::open);
    EXPECT_EQ(chooser.lastRequest().title, QStringLiteral("Restore Vantorelle History Backup"));
    EXPECT_EQ(chooser.lastRequest().nameFilter, QStringLiteral("Vantorelle Backup (*.quellmarchbackup)"));
    // The path does not exist, yet it comes back unchanged and without an error: open() hands over
    // the choice and leaves reading and checking to its caller.
    chooser.answer(QStringLiteral("/nowhere/x.quellmarchbackup"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(chosen, std::optional<QString>(QStringLiteral("/nowhere/x.quellmarchbackup")));

    // A second request on the same service shows that a finished panel does not block the next
    // one, and that a cancel replaces the earlier path with no value.
    service.open(nullptr, [&](const std::optional<QString>& path) {
        ++calls;
        chosen = path;
    });
    chooser.cancel();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(chosen);
}

// Qt's own dialog, offscreen: the title and filter reach it, and a name
// typed without the extension is saved with it.
TEST(QtFileChooser, DrivesTheRealDialog)
{
    TemporaryFolder folder;
    QtFileChooser chooser;
    DataExportService service(chooser);
    Recorder recorder;
    service.save(QByteArrayLiteral("a,b\r\n"), QStringLiteral("Vantorelle Sessions.csv"),
        ExportContentType::commaSeparatedText, nullptr, recorder.completion());
    QFileDialog* dialog = nullptr;
    // The chooser does not hand out its dialog, so it is looked up among the top-level windows.
    // The visibility check passes over dialogs that are already closed.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
            dialog = d;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Export Vantorelle Data"));
    EXPECT_EQ(dialog->nameFilters(), QStringList {QStringLiteral("Comma-Separated Values (*.csv)")});
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // With this option off, Qt's dialog itself asks before an existing file is replaced.
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    // No parent window was passed, so the panel blocks no other window.
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    dialog->setDirectory(folder.path());
    dialog->selectFile(folder.filePath(QStringLiteral("table.txt")));
    // QFileDialog declares accept() as protected while QDialog has it public. The cast is there
    // for access; the call is virtual and still runs the file dialog's version.
    static_cast<QDialog*>(dialog)->accept();
    // Lets work that accept() may have queued run before the outcome is checked.
    QApplication::processEvents();
    ASSERT_EQ(recorder.calls, 1);
    ASSERT_EQ(recorder.last.kind, DataSaveOutcome::Kind::saved)
        << recorder.last.errorDescription.toStdString();
    EXPECT_EQ(recorder.last.path, folder.filePath(QStringLiteral("table.txt.csv")));
    // Read without text mode, so the carriage return in the line ending has to have survived the
    // save.
    EXPECT_EQ(contentOf(recorder.last.path), QByteArray("a,b\r\n"));

    // The open panel: one existing file.
    std::optional<QString> opened;
    chooser.chooseExistingFile({.title = QStringLiteral("Restore Vantorelle History Backup")}, nullptr,
        [&](std::optional<QString> path) { opened = path; });
    // The save dialog has been accepted and is hidden by now, so the same search finds the open
    // dialog.
    QFileDialog* openDialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
            openDialog = d;
    }
    ASSERT_NE(openDialog, nullptr);
    EXPECT_EQ(openDialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(openDialog->fileMode(), QFileDialog::ExistingFile);
    openDialog->reject();
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}
