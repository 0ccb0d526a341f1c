// The one save panel of exports, backups and the diagnostic report: what it
// asks the chooser, and what reaches the disk on each answer.
#include "app/data/view/DataExportService.h"

#include "app/design/panels/FileChooser.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using qmtest::TemporaryFolder;

namespace {

struct Recorder
{
    int calls = 0;
    DataSaveOutcome last;

    DataExportService::Completion completion()
    {
        return [this](const DataSaveOutcome& outcome) {
            ++calls;
            last = outcome;
        };
    }
};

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
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));
    }
    FakeFileChooser chooser;
    DataExportService service(chooser);
    Recorder recorder;
    const mode_t previous = ::umask(022);
    service.save(QByteArrayLiteral(R"({"sessions":[]})"), QStringLiteral("Vantorelle Sessions.json"),
        ExportContentType::json, nullptr, recorder.completion());
    chooser.answer(path);
    ::umask(previous);
    ASSERT_EQ(recorder.last.kind, DataSaveOutcome::Kind::saved);
    EXPECT_EQ(recorder.last.path, path);
    EXPECT_EQ(contentOf(path), QByteArray(R"({"sessions":[]})"));
    struct stat info
    { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // Nothing but the file itself: no temporary left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList {QStringLiteral("out.json")});
}

TEST(DataExportService, AFolderThatVanishedFailsWithTheSystemsReasonAndLeavesNothing)
{
    TemporaryFolder folder;
    const QString gone = folder.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(gone));
    FakeFileChooser chooser;
    DataExportService service(chooser);
    Recorder recorder;
    service.save(QByteArrayLiteral("text"), QStringLiteral("Vantorelle Diagnostic.txt"),
        ExportContentType::plainText, nullptr, recorder.completion());
    ASSERT_TRUE(QDir(gone).removeRecursively());
    chooser.answer(gone + QStringLiteral("/report.txt"));
    ASSERT_EQ(recorder.last.kind, DataSaveOutcome::Kind::failed);
    EXPECT_EQ(recorder.last.errorDescription,
        QStringLiteral("Could not save \u201Creport.txt\u201D: No such file or directory."));
    EXPECT_FALSE(QFileInfo::exists(gone));
}
