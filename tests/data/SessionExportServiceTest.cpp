// The review's and the history list's one-session export over a real
// session manager, store and files, with the fake chooser answering.
#include "app/data/view/SessionExportService.h"

#include "app/data/view/DataExportService.h"
#include "app/design/panels/FileChooser.h"
#include "tests/data/BackupStoreFixture.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionDriving.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace backuptest;

namespace {

// Wires the export to a chooser that the test answers itself, so a file dialog's request can be
// inspected before a path is given.
class SessionExportFlows : public ::testing::Test
{
protected:
    enginetest::EngineHarness h;
    qmtest::TemporaryFolder out;
    FakeFileChooser chooser;
    // Built on the chooser above, which therefore has to be declared first.
    DataExportService panels {chooser};

    SessionManager& manager()
    {
        if (!h.manager)
            h.build();
        return *h.manager;
    }

    void storeHistory()
    {
        auto& c = *h.context;
        auto a = storeSession(c, 1, 0, 600);
        storeSegment(a, 2, 0, 300);
        // Starts an hour before at(0) and lasts 900 seconds; its segment covers the first 600 of
        // them.
        auto b = storeSession(c, 10, -3600, 900);
        storeSegment(b, 11, -3600, -3000, QStringLiteral("distracting"));
        ASSERT_TRUE(c.save());
    }

    // A file that cannot be opened reads as empty, so a missing export fails the comparison of its
    // content.
    QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(SessionExportFlows, TheReviewsOneSessionExportGoesThroughTheSharedPanel)
{
    storeHistory();
    SessionExportService exporter(panels);
    auto session = manager().modelContext().session(fixedID(1));
    ASSERT_TRUE(session);
    std::optional<QString> message;
    QString reported;
    // Success arrives as a message, failure as an error text in the second callback.
    const sessionExport::Callbacks callbacks {
        [&](const std::optional<QString>& m) { message = m; }, [&](const QString& e) { reported = e; }};

    sessionExport::start(
        exporter, *session, SessionExporting::Format::segmentsCSV, false, at(1000), callbacks);
    // Nothing is written yet: the request waits in the chooser until the answer below gives it a
    // path.
    EXPECT_EQ(chooser.lastRequest().suggestedName, QStringLiteral("Vantorelle Session.csv"));
    EXPECT_EQ(chooser.lastRequest().nameFilter, QStringLiteral("Comma-Separated Values (*.csv)"));
    chooser.answer(out.filePath(QStringLiteral("one.csv")));
    EXPECT_EQ(message, std::optional<QString>(QStringLiteral("Export saved successfully.")));
    EXPECT_TRUE(
        contentOf(out.filePath(QStringLiteral("one.csv"))).startsWith("\"format_version\",\"session_id\""));

    sessionExport::start(exporter, *session, SessionExporting::Format::json, false, at(1000), callbacks);
    EXPECT_EQ(chooser.lastRequest().suggestedName, QStringLiteral("Vantorelle Session.json"));
    // The folder "gone" was never created, so opening the file for writing fails.
    chooser.answer(out.filePath(QStringLiteral("gone/one.json")));
    // The message still held the success text of the first export, so the second one must have
    // cleared it.
    EXPECT_FALSE(message);
    // The error names the file alone, without its folder.
    EXPECT_EQ(reported,
        QStringLiteral("Export failed: Could not save \u201Cone.json\u201D: No such file or directory."));
}
