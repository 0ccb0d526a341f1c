// The settings' data flows and the review's one-session export over a real
// session manager, store and files, with the fake chooser answering: the
// message of every outcome, cancel included.
#include "app/data/view/DataSettingsController.h"

#include "app/data/QuellmarchBackupService.h"
#include "app/data/view/SessionExportService.h"
#include "app/design/panels/FileChooser.h"
#include "tests/data/BackupStoreFixture.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionDriving.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace backuptest;

namespace {

// Follows each data flow from its request to the outcome a user would be told. A test stores a
// known history first, then builds the controller over the harness's manager and the shared panel
// service, starts a flow with record() as its completion, and lets the chooser answer or cancel.
// Outcomes are appended in the order they arrive, so a test that runs several flows reads them by
// index. The last test takes the same panel service through SessionExportService, which reports
// through a pair of callbacks instead.
class DataSettingsFlows : public ::testing::Test
{
protected:
    enginetest::EngineHarness h;
    qmtest::TemporaryFolder out;
    FakeFileChooser chooser;
    // Holds on to the chooser, so it has to be declared after it: members are built in this order
    // and destroyed in reverse.
    DataExportService panels {chooser};
    std::vector<DataSettingsOutcome> outcomes;

    // Builds the manager on first use. The tests store their history before the first call, so the
    // sessions are already in the store when the manager comes up.
    SessionManager& manager()
    {
        if (!h.manager)
            h.build();
        return *h.manager;
    }

    DataSettingsController controller() { return DataSettingsController(manager(), panels); }

    // The callback writes into the fixture, which outlives the flows a test starts.
    DataSettingsController::Done record()
    {
        return [this](const DataSettingsOutcome& o) { outcomes.push_back(o); };
    }

    // Two sessions, stored against their order in time: session 1 starts at 0 and goes in first,
    // session 10 starts an hour earlier at -3600 and goes in second. An export in order of
    // insertion would therefore show.
    void storeHistory()
    {
        auto& c = *h.context;
        auto a = storeSession(c, 1, 0, 600);
        storeSegment(a, 2, 0, 300);
        auto b = storeSession(c, 10, -3600, 900);
        storeSegment(b, 11, -3600, -3000, QStringLiteral("distracting"));
        ASSERT_TRUE(c.save());
    }

    QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(DataSettingsFlows, ExportsAllSessionsAndSaysWhereTheyWent)
{
    storeHistory();
    auto flows = controller();
    std::vector<DataOperationProgress> heard;
    flows.exportAllSessions(DataExportService::Format::json, nullptr, record(),
        [&](const DataOperationProgress& p) { heard.push_back(p); });
    EXPECT_EQ(chooser.lastRequest().suggestedName, QStringLiteral("Vantorelle Sessions.json"));
    EXPECT_EQ(chooser.lastRequest().title, QStringLiteral("Export Vantorelle Data"));
    // Checked before the chooser answers: both sessions have been worked through, 2 of 2, while
    // the panel is still open.
    EXPECT_EQ(heard.back(), (DataOperationProgress {DataOperationPhase::exportingSessions, 2, 2}));
    // Typed without an extension; the file is read back below as all.json.
    chooser.answer(out.filePath(QStringLiteral("all")));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].kind, DataSettingsOutcome::Kind::succeeded);
    EXPECT_EQ(outcomes[0].message, QStringLiteral("Export saved successfully"));
    EXPECT_FALSE(outcomes[0].isWarning());
    // A finished export reports the folder it went to, whereas a finished backup reports the file
    // itself.
    EXPECT_EQ(outcomes[0].path, out.path());
    const QByteArray bytes = contentOf(out.filePath(QStringLiteral("all.json")));
    const auto root = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
    ASSERT_EQ(root["sessions"].size(), 2u);
    // Earliest start first.
    EXPECT_EQ(root["sessions"][0]["id"], "00000000-0000-4000-8000-000000000010");

    // The progress callback is left out here, so a flow has to run without one.
    flows.exportAllSessions(DataExportService::Format::csv, nullptr, record());
    EXPECT_EQ(chooser.lastRequest().suggestedName, QStringLiteral("Vantorelle Sessions.csv"));
    chooser.cancel();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1].kind, DataSettingsOutcome::Kind::cancelled);
    // A cancel still produces an outcome, but with no message, since there is nothing to tell the
    // user.
    EXPECT_TRUE(outcomes[1].message.isEmpty());

    flows.exportAllSessions(DataExportService::Format::csv, nullptr, record());
    // The folder "gone" was never created, so the write fails. The message puts the flow's own
    // prefix before the sentence that comes from the save.
    chooser.answer(out.filePath(QStringLiteral("gone/all.csv")));
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[2].kind, DataSettingsOutcome::Kind::failed);
    EXPECT_EQ(outcomes[2].message,
        QStringLiteral("Export failed: Could not save \u201Call.csv\u201D: No such file or directory."));
    // A failed export counts as a warning; the backup refusal and the restore failures in the
    // tests below do not, so the flag cannot be derived from the kind alone.
    EXPECT_TRUE(outcomes[2].isWarning());
}

TEST_F(DataSettingsFlows, CreatesAVerifiedBackupOrSaysWhyNot)
{
    storeHistory();
    auto flows = controller();
    flows.createBackup(nullptr, record());
    EXPECT_EQ(chooser.lastRequest().title, QStringLiteral("Create Vantorelle History Backup"));
    chooser.answer(out.filePath(QStringLiteral("mine.quellmarchbackup")));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].message, QStringLiteral("History backup created and verified"));
    EXPECT_EQ(outcomes[0].path, out.filePath(QStringLiteral("mine.quellmarchbackup")));
    // Read back from disk through the backup service, so the claim in the message is checked
    // against the file and not against the controller's word.
    auto read = QuellmarchBackupService::readBackup(outcomes[0].path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->document.sessions.size(), 2u);

    flows.createBackup(nullptr, record());
    chooser.cancel();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1].kind, DataSettingsOutcome::Kind::cancelled);

    // Refused before any panel opens while a session runs.
    const int panelsBefore = chooser.requestCount();
    // The controller works on this same manager, so the running session is what it sees at the
    // next request.
    ASSERT_TRUE(manager().startSession(enginetest::timerRequest(1800)));
    flows.createBackup(nullptr, record());
    // The count of requests is unchanged, so the refusal came before a panel was opened. The
    // outcome arrives without the chooser answering.
    EXPECT_EQ(chooser.requestCount(), panelsBefore);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[2].message,
        QStringLiteral("Backup failed: Finish the active session before creating or restoring a backup."));
    EXPECT_FALSE(outcomes[2].isWarning());
}

TEST_F(DataSettingsFlows, ChoosingABackupGivesItsReportOrTheReadersSentence)
{
    storeHistory();
    // Builds a valid backup of the stored history straight through the service, with no panel
    // involved, to serve as file content for the rows below.
    auto document = QuellmarchBackupService::makeDocument(manager(), at(86400));
    ASSERT_TRUE(document.ok());
    const auto bytes = QuellmarchBackupService::encodeVerified(*document);
    ASSERT_TRUE(bytes.ok());
    struct Case
    {
        const char* name;
        QString file;
        std::optional<QByteArray> content;
        DataSettingsOutcome::Kind kind;
        QString message;
    };
    // The notes.json row holds the bytes of the good backup, so it is refused for its extension
    // alone. An empty file name stands for a cancel, and a row without content writes no file.
    const Case cases[] = {
        {"a good backup", QStringLiteral("good.quellmarchbackup"), *bytes,
            DataSettingsOutcome::Kind::succeeded, QString()},
        {"an empty file", QStringLiteral("empty.quellmarchbackup"), QByteArray(),
            DataSettingsOutcome::Kind::failed,
            QStringLiteral("Restore validation failed: The selected backup file is empty.")},
        {"another type", QStringLiteral("notes.json"), *bytes, DataSettingsOutcome::Kind::failed,
            QStringLiteral("Restore validation failed: Choose a .quellmarchbackup file.")},
        {"cancelled", QString(), std::nullopt, DataSettingsOutcome::Kind::cancelled, QString()},
    };
    auto flows = controller();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per row so that index 0 is this row's outcome; the controller itself is kept
        // across rows, so a refused file must not stop the next choice.
        outcomes.clear();
        if (c.content) {
            // The file lives in this block and is closed at its end, before the chooser hands the
            // path over.
            QFile file(out.filePath(c.file));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(*c.content);
        }
        flows.chooseBackupToRestore(nullptr, record());
        EXPECT_EQ(chooser.lastPanel(), FakeFileChooser::Panel::open);
        if (c.file.isEmpty())
            chooser.cancel();
        else
            chooser.answer(out.filePath(c.file));
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].kind, c.kind);
        EXPECT_EQ(outcomes[0].message, c.message);
        EXPECT_FALSE(outcomes[0].isWarning());
        // The report comes with success alone; a caller has to test for it before use on the other
        // outcomes.
        EXPECT_EQ(outcomes[0].restoreReport.has_value(), c.kind == DataSettingsOutcome::Kind::succeeded);
        if (outcomes[0].restoreReport) {
            EXPECT_EQ(outcomes[0].restoreReport->document.sessions.size(), 2u);
        }
    }
}

TEST_F(DataSettingsFlows, TheReviewsOneSessionExportGoesThroughTheSharedPanel)
{
    storeHistory();
    SessionExportService exporter(panels);
    auto session = manager().modelContext().session(fixedID(1));
    ASSERT_TRUE(session);
    std::optional<QString> message;
    QString reported;
    // Success and failure take separate ways: the first callback sets or clears the message, the
    // second receives the error sentence.
    const sessionExport::Callbacks callbacks {
        [&](const std::optional<QString>& m) { message = m; }, [&](const QString& e) { reported = e; }};

    sessionExport::start(
        exporter, *session, SessionExporting::Format::segmentsCSV, false, at(1000), callbacks);
    EXPECT_EQ(chooser.lastRequest().suggestedName, QStringLiteral("Vantorelle Session.csv"));
    EXPECT_EQ(chooser.lastRequest().nameFilter, QStringLiteral("Comma-Separated Values (*.csv)"));
    chooser.answer(out.filePath(QStringLiteral("one.csv")));
    EXPECT_EQ(message, std::optional<QString>(QStringLiteral("Export saved successfully.")));
    // The header has to begin at the first byte, so a byte order mark in front of it would fail
    // this.
    EXPECT_TRUE(
        contentOf(out.filePath(QStringLiteral("one.csv"))).startsWith("\"format_version\",\"session_id\""));

    sessionExport::start(exporter, *session, SessionExporting::Format::json, false, at(1000), callbacks);
    EXPECT_EQ(chooser.lastRequest().suggestedName, QStringLiteral("Vantorelle Session.json"));
    chooser.answer(out.filePath(QStringLiteral("gone/one.json")));
    // The message still held the success text of the first export, so an empty value shows that
    // the failed one cleared it and did not leave it standing beside the error.
    EXPECT_FALSE(message);
    EXPECT_EQ(reported,
        QStringLiteral("Export failed: Could not save \u201Cone.json\u201D: No such file or directory."));
}
