// The backup progress sheet: its line and bar for each step, and the sheet
// really drawn over the window while the backup panel writes a history and
// reads it back, then gone.
#include "app/data/view/BackupProgressView.h"

#include "app/data/QuellmarchBackupService.h"
#include "app/data/view/DataExportService.h"
#include "app/data/view/DataProgressText.h"
#include "app/design/controls/VTProportionBar.h"
#include "app/design/panels/FileChooser.h"
#include "tests/data/BackupStoreFixture.h"
#include "tests/data/ProgressSheetWatcher.h"
#include "tests/engine/EngineHarness.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace backuptest;
namespace svc = QuellmarchBackupService;
using Phase = DataOperationPhase;

// Checks the line and the bar that a progress report turns into, and then the sheet as it appears
// during a save. The first test hands reports straight to one view. The second sends a real backup
// through DataExportService with a chooser that answers at once, while a watcher records which
// sheets were shown and which lines were painted. The save finishes inside the call, so the
// outcome is read right after it without waiting.
TEST(BackupProgressView, EachStepHasItsLineAndItsShareOfTheBar)
{
    struct Case
    {
        DataOperationProgress progress;
        QString line;
        double done;
    };
    // The share is completed divided by total, so 60 of 240 gives 0.25. Steps without a count have
    // a total of 0 and must give 0.0, not the result of a division by zero.
    const Case cases[] = {
        {{Phase::collectingHistory, 0, 240}, QStringLiteral("Reading sessions: 0 of 240"), 0.0},
        {{Phase::collectingHistory, 60, 240}, QStringLiteral("Reading sessions: 60 of 240"), 0.25},
        {{Phase::encodingBackup, 240, 240}, QStringLiteral("Writing the backup: 240 of 240"), 1.0},
        // Bytes are told as a share, never as a count of bytes.
        {{Phase::decodingBackup, 5242880, 10485760}, QStringLiteral("Checking the backup: 50%"), 0.5},
        {{Phase::validatingBackup, 3, 4}, QStringLiteral("Checking sessions: 3 of 4"), 0.75},
        {{Phase::writingBackupFile, 0, 0}, QStringLiteral("Saving the file\u2026"), 0.0},
        {{Phase::readingBackupFile, 0, 0}, QStringLiteral("Reading the file\u2026"), 0.0},
    };
    // One view takes the cases in turn, so each report has to replace the line and the bar left by
    // the one before, also when the share falls from 1.0 to 0.5.
    BackupProgressView view {QString(BackupProgressView::creatingTitle)};
    for (const auto& c : cases) {
        view.showProgress(c.progress);
        EXPECT_EQ(view.text(), c.line);
        EXPECT_EQ(dataProgressText(c.progress), c.line);
        const auto* bar = view.findChild<VTProportionBar*>(QStringLiteral("backupProgress.bar"));
        ASSERT_NE(bar, nullptr);
        // The bar is made of the done part and the rest, which add up to 1.
        ASSERT_EQ(bar->segments().size(), 2);
        EXPECT_DOUBLE_EQ(bar->segments()[0].value, c.done) << c.line.toStdString();
        EXPECT_DOUBLE_EQ(bar->segments()[1].value, 1.0 - c.done) << c.line.toStdString();
    }
}

TEST(BackupProgressView, TheBackupPanelShowsItsProgressOverTheWindowWhileWritingAndReadingBack)
{
    enginetest::EngineHarness h;
    // Ten numbers are set aside for each session: s = 1 uses 11 for itself and 12 to 16 for its
    // segments. The 150 sessions are the count expected in the last painted line.
    for (int s = 0; s < 150; ++s) {
        auto session = storeSession(*h.context, 1 + s * 10, s * 86400.0, 3600);
        for (int g = 0; g < 5; ++g)
            storeSegment(session, 2 + s * 10 + g, s * 86400.0 + g * 600, s * 86400.0 + g * 600 + 500);
    }
    ASSERT_TRUE(h.context->save());
    h.build();
    auto document = svc::makeDocument(*h.manager, at(200 * 86400.0));
    ASSERT_TRUE(document.ok());
    // The bytes are made before the watcher exists, so what it records comes from the save alone.
    auto bytes = svc::encodeVerified(*document);
    ASSERT_TRUE(bytes.ok());

    QWidget window;
    window.resize(800, 600);
    window.show();
    qmtest::TemporaryFolder folder;
    FakeFileChooser chooser;
    chooser.setImmediateAnswer(std::optional<QString>(QDir(folder.path()).filePath(QStringLiteral("mine"))));
    ProgressSheetWatcher watcher;
    std::optional<DataSaveOutcome> outcome;
    bool sheetGoneBeforeOutcome = false;
    DataExportService(chooser).save(*bytes, &window, [&](const DataSaveOutcome& o) {
        // Sampled inside the callback, because a look after save has returned could not tell
        // whether the sheet went before or after the outcome was delivered.
        sheetGoneBeforeOutcome = !ProgressSheetWatcher::sheetVisible();
        outcome = o;
    });

    ASSERT_TRUE(outcome.has_value());
    ASSERT_EQ(outcome->kind, DataSaveOutcome::Kind::saved) << outcome->errorDescription.toStdString();
    EXPECT_EQ(watcher.shown, 1);
    ASSERT_EQ(watcher.shownOver.size(), 1u);
    EXPECT_EQ(watcher.shownOver[0], &window);
    // Drawn while the thread was held: the write, the reading back of the
    // bytes and of the sessions, the last count complete.
    ASSERT_FALSE(watcher.painted.empty());
    EXPECT_EQ(watcher.painted.front(), QStringLiteral("Saving the file\u2026"));
    EXPECT_TRUE(watcher.paintedLineStartingWith(QStringLiteral("Reading the file")));
    EXPECT_TRUE(watcher.paintedLineStartingWith(QStringLiteral("Checking the backup: ")));
    EXPECT_EQ(watcher.painted.back(), QStringLiteral("Checking sessions: 150 of 150"));
    EXPECT_TRUE(sheetGoneBeforeOutcome);

    // A refused save shows nothing.
    chooser.setImmediateAnswer(std::optional<QString>());
    // The first outcome is cleared, so a callback that is not called cannot pass unnoticed. The
    // watcher's count runs on from the first save and must stay at 1.
    outcome.reset();
    DataExportService(chooser).save(*bytes, &window, [&](const DataSaveOutcome& o) { outcome = o; });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->kind, DataSaveOutcome::Kind::cancelled);
    EXPECT_EQ(watcher.shown, 1);
}
