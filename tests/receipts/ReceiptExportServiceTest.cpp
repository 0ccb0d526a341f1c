/*
 * Checks the ways a receipt leaves the app: saved as PNG or PDF through a file chooser, copied to
 * the clipboard, or written to a temporary file for sharing. Save tests hand a rendered receipt to
 * the service, answer a fake panel and read the outcome from the callback. Share tests work on
 * real files in a temporary folder, with the current time passed in, and ReceiptShareRemovals
 * deletes shared folders later by a fake clock. Failure cases check the message as well as what is
 * left on disk or on the clipboard.
 */
#include "app/receipts/preview/ReceiptExportService.h"

#include "app/platform/fakes/FakeMonotonicClock.h"
#include "app/receipts/preview/ReceiptShareRemovals.h"
#include "app/receipts/view/ReceiptRenderer.h"
#include "common/files/SafeFile.h"
#include "tests/support/ReceiptFixtures.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QMimeData>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace qmtest;
namespace RES = ReceiptExportService;

namespace {

RenderedReceipt rendered(const ReceiptContent& content = receiptfixtures::session())
{
    const auto result = ReceiptRenderer::render(content, ReceiptTheme::light, 2.0);
    EXPECT_TRUE(result.ok());
    return result.value();
}

ReceiptContent dated(ReceiptKind kind, const QString& title, Date date)
{
    ReceiptContent c = receiptfixtures::session(title);
    c.kind = kind;
    c.date = date;
    return c;
}

// Sets a path's modification time to `unixSeconds` (not following a link).
void touch(const QString& path, double unixSeconds)
{
    // Index 0 is the access time and index 1 the modification time; both are set alike. The
    // function returns void because an ASSERT macro leaves it with a plain return.
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(unixSeconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, encoded(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Plays one panel through: open, answer or cancel, collect the outcome. An empty answer means
// cancel. The callback writes to a local by reference and the result is checked straight after, so
// the fake has to call it inside answer() or cancel().
ReceiptSaveResult saveThrough(FakeFileChooser& chooser, const std::optional<QString>& answer,
    bool pdf = false, const RenderedReceipt& receipt = rendered())
{
    std::optional<ReceiptSaveResult> outcome;
    const auto done = [&](const ReceiptSaveResult& r) { outcome = r; };
    if (pdf)
        RES::savePDFWithPanel(chooser, nullptr, receipt, receiptfixtures::session(), done);
    else
        RES::saveWithPanel(chooser, nullptr, receipt, receiptfixtures::session(), done);
    EXPECT_TRUE(chooser.isOpen());
    EXPECT_FALSE(outcome); // nothing happens until the panel is answered
    if (answer)
        chooser.answer(*answer);
    else
        chooser.cancel();
    EXPECT_TRUE(outcome);
    return outcome ? *outcome : ReceiptSaveResult::failure(QStringLiteral("no answer"));
}

} // namespace

// ---- names -----------------------------------------------------------------------------

TEST(ReceiptExportService, suggestsFileNamesByKindAndUtcDate)
{
    struct Row
    {
        const char* name;
        ReceiptContent content;
        QString png;
        QString pdf;
    };
    // 00:30 in Berlin on 12 March is still 11 March in UTC.
    const Date berlinHalfPastMidnight = local("Europe/Berlin", 2025, 3, 12, 0, 30);
    // "Math: Ch/2?" loses its colon, slash and question mark, and a title with nothing left falls
    // back to Study Session. Daily and weekly names do not use the title. The date is the UTC day
    // whatever the zone, so the Berlin row gives 2025-03-11.
    const Row rows[] = {
        {"forbiddenCharactersDropped", dated(ReceiptKind::session, u"Math: Ch/2?"_qs, utc(2025, 3, 12, 9)),
            u"Vantorelle - Math Ch2 - 2025-03-12.png"_qs, u"Vantorelle - Math Ch2 - 2025-03-12.pdf"_qs},
        {"titleThatCleansToNothing", dated(ReceiptKind::session, u" /?* "_qs, utc(2025, 3, 12, 9)),
            u"Vantorelle - Study Session - 2025-03-12.png"_qs,
            u"Vantorelle - Study Session - 2025-03-12.pdf"_qs},
        {"daily", dated(ReceiptKind::daily, u"ignored"_qs, utc(2025, 3, 12, 0)),
            u"Vantorelle - Daily - 2025-03-12.png"_qs, u"Vantorelle - Daily - 2025-03-12.pdf"_qs},
        {"weekly", dated(ReceiptKind::weekly, u"Weekly Study Summary"_qs, utc(2025, 3, 10, 0)),
            u"Vantorelle - Weekly - 2025-03-10.png"_qs, u"Vantorelle - Weekly - 2025-03-10.pdf"_qs},
        {"zoneAheadOfUtc", dated(ReceiptKind::session, u"Art"_qs, berlinHalfPastMidnight),
            u"Vantorelle - Art - 2025-03-11.png"_qs, u"Vantorelle - Art - 2025-03-11.pdf"_qs},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(RES::suggestedFileName(row.content), row.png) << row.name;
        EXPECT_EQ(RES::pdfFileName(row.content), row.pdf) << row.name;
    }
}

// ---- save panels ------------------------------------------------------------------------

TEST(ReceiptExportService, panelsAskWithTheirTitleLabelNameAndOneFilter)
{
    const ReceiptContent content = receiptfixtures::session();
    const FileChooserRequest png = RES::pngRequest(content);
    EXPECT_EQ(png.title, u"Save Vantorelle Receipt"_qs);
    EXPECT_EQ(png.acceptLabel, u"Save PNG"_qs);
    EXPECT_EQ(png.suggestedName, RES::suggestedFileName(content));
    EXPECT_EQ(png.nameFilter, u"PNG Image (*.png)"_qs);
    EXPECT_EQ(png.defaultSuffix, u"png"_qs);
    const FileChooserRequest pdf = RES::pdfRequest(content);
    EXPECT_EQ(pdf.title, u"Export Vantorelle Receipt"_qs);
    EXPECT_EQ(pdf.acceptLabel, u"Export PDF"_qs);
    EXPECT_EQ(pdf.suggestedName, RES::pdfFileName(content));
    EXPECT_EQ(pdf.nameFilter, u"PDF Document (*.pdf)"_qs);
    EXPECT_EQ(pdf.defaultSuffix, u"pdf"_qs);
}

TEST(ReceiptExportService, startsInPicturesForPngAndDocumentsForPdf)
{
    TemporaryFolder home;
    ASSERT_TRUE(makeFolder(home.filePath(u"Pictures"_qs)));
    ASSERT_TRUE(makeFolder(home.filePath(u"Documents"_qs)));
    ASSERT_TRUE(writeAll(home.filePath(u".config/user-dirs.dirs"_qs),
        "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"));
    // Qt finds the standard folders through HOME and the user-dirs.dirs file under
    // XDG_CONFIG_HOME, so both variables must be set before a request is built. They are declared
    // after the temporary folder and so are undone before it goes.
    ScopedEnv homeEnv("HOME", home.path());
    ScopedEnv config("XDG_CONFIG_HOME", home.filePath(u".config"_qs));
    EXPECT_EQ(RES::pngRequest(receiptfixtures::session()).startDirectory, home.filePath(u"Pictures"_qs));
    EXPECT_EQ(RES::pdfRequest(receiptfixtures::session()).startDirectory, home.filePath(u"Documents"_qs));
}

TEST(ReceiptExportService, cancellingEitherPanelWritesNothing)
{
    TemporaryFolder folder;
    FakeFileChooser chooser;
    for (const bool pdf : {false, true}) {
        const ReceiptSaveResult result = saveThrough(chooser, std::nullopt, pdf);
        // Cancelling is a successful result with an outcome of its own, so a caller has no error
        // to show.
        ASSERT_TRUE(result.ok()) << pdf;
        EXPECT_EQ(result.value(), ReceiptSaveOutcome::cancelled());
    }
    EXPECT_TRUE(entries(folder.path()).isEmpty());
}

TEST(ReceiptExportService, savingReplacesAnOldFileWithTheRenderedBytesAsADocument)
{
    TemporaryFolder folder;
    const QString target = folder.filePath(u"receipt.png"_qs);
    ASSERT_TRUE(writeAll(target, "an older receipt"));
    // Narrow permissions on the old file: the check below expects documentMode(), not the mode of
    // the file that was replaced.
    ASSERT_EQ(::chmod(encoded(target).constData(), 0600), 0);
    FakeFileChooser chooser;
    const RenderedReceipt receipt = rendered();
    const ReceiptSaveResult result = saveThrough(chooser, target, false, receipt);
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    EXPECT_EQ(result.value(), ReceiptSaveOutcome::saved(target));
    EXPECT_EQ(readAll(target), receipt.pngData);
    EXPECT_EQ(modeOf(target), int(safefile::documentMode()));
    EXPECT_EQ(entries(folder.path()), QStringList {u"receipt.png"_qs}); // no temporary left
}

TEST(ReceiptExportService, exportingWritesAOnePagePdfOfTheReceipt)
{
    TemporaryFolder folder;
    const QString target = folder.filePath(u"receipt.pdf"_qs);
    FakeFileChooser chooser;
    const ReceiptSaveResult result = saveThrough(chooser, target, true);
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    EXPECT_EQ(result.value(), ReceiptSaveOutcome::saved(target));
    EXPECT_TRUE(readAll(target).startsWith("%PDF-"));
}

TEST(ReceiptExportService, aFailingWriteShowsTheSystemsReasonAndLeavesNothing)
{
    struct Row
    {
        const char* name;
        QString file; // relative to the folder
        QString reason;
        bool pdf;
    };
    // The folder gone does not exist and is not created for the user; taken.png is a folder made
    // in the loop, so a file cannot take its place. The PDF row shows that export reports write
    // errors in the same words as saving.
    const Row rows[] = {
        {"missingFolder", u"gone/receipt.png"_qs, u"No such file or directory"_qs, false},
        {"folderAtTheName", u"taken.png"_qs, u"Is a directory"_qs, false},
        {"missingFolderPdf", u"gone/receipt.pdf"_qs, u"No such file or directory"_qs, true},
    };
    for (const Row& row : rows) {
        TemporaryFolder folder;
        ASSERT_TRUE(makeFolder(folder.filePath(u"taken.png"_qs)));
        FakeFileChooser chooser;
        const ReceiptSaveResult result = saveThrough(chooser, folder.filePath(row.file), row.pdf);
        ASSERT_FALSE(result.ok()) << row.name;
        // The message names the last part of the path alone: gone/receipt.png is reported as
        // receipt.png, followed by the system's reason and a full stop.
        const QString name = QFileInfo(row.file).fileName();
        EXPECT_EQ(result.error(), u"Could not save \u201C"_qs + name + u"\u201D: "_qs + row.reason + u"."_qs)
            << row.name;
        // Looks for a half-written target or a left-over temporary, both beside the folder and
        // inside it.
        EXPECT_EQ(entries(folder.path()), QStringList {u"taken.png"_qs}) << row.name;
        EXPECT_TRUE(entries(folder.filePath(u"taken.png"_qs)).isEmpty()) << row.name;
    }
}

TEST(ReceiptExportService, aPdfThatCannotBeMadeWritesNothing)
{
    TemporaryFolder folder;
    const QString target = folder.filePath(u"receipt.pdf"_qs);
    ASSERT_TRUE(writeAll(target, "kept"));
    RenderedReceipt broken = rendered();
    // The first four bytes are a correct PNG prefix, so a prefix check alone would accept them and
    // the failure must come from decoding. The old content survives only if the PDF is made before
    // the target is replaced.
    broken.pngData = QByteArray("\x89PNG not really", 15);
    FakeFileChooser chooser;
    const ReceiptSaveResult result = saveThrough(chooser, target, true, broken);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), u"Vantorelle could not create a valid PNG image."_qs);
    EXPECT_EQ(readAll(target), QByteArray("kept"));
}

TEST(ReceiptExportService, qtsOwnDialogIsFreeStandingWithTheTitleLabelNameAndFilter)
{
    // The dialog is a child of the window and is found by its object name. Being non-modal, it
    // leaves the window usable while open, so the result has to arrive through the callback.
    QtFileChooser chooser;
    QWidget window;
    window.show();
    std::optional<ReceiptSaveResult> outcome;
    RES::saveWithPanel(chooser, &window, rendered(), receiptfixtures::session(),
        [&](const ReceiptSaveResult& r) { outcome = r; });
    auto* dialog = window.findChild<QFileDialog*>(u"fileChooserDialog"_qs);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    EXPECT_EQ(dialog->windowTitle(), u"Save Vantorelle Receipt"_qs);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), u"Save PNG"_qs);
    EXPECT_EQ(dialog->nameFilters(), QStringList {u"PNG Image (*.png)"_qs});
    EXPECT_EQ(dialog->defaultSuffix(), u"png"_qs);
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().first()).fileName(),
        RES::suggestedFileName(receiptfixtures::session()));
    dialog->reject();
    // The answer comes from the event loop once the dialog has closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, qmtest::patientWaitMs));
    ASSERT_TRUE(outcome->ok());
    EXPECT_EQ(outcome->value(), ReceiptSaveOutcome::cancelled());
}

// ---- clipboard --------------------------------------------------------------------------

TEST(ReceiptExportService, copyPutsOneItemWithPngThenTiff)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const RenderedReceipt receipt = rendered();
    // An empty result means success; otherwise it holds the render error.
    ASSERT_FALSE(RES::copyToPasteboard(receipt, *clipboard));
    const QMimeData* held = clipboard->mimeData();
    ASSERT_TRUE(held);
    const QStringList formats = held->formats();
    // A receiver may simply take the first format it knows, so the order matters as much as the
    // presence. The PNG must be the rendered bytes, not a new encoding, while the TIFF is checked
    // by decoding it to the same pixel size.
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[0], u"image/png"_qs);
    EXPECT_EQ(formats[1], u"image/tiff"_qs);
    EXPECT_EQ(held->data(u"image/png"_qs), receipt.pngData);
    QImage tiff;
    ASSERT_TRUE(tiff.loadFromData(held->data(u"image/tiff"_qs), "tiff"));
    EXPECT_EQ(tiff.size(), QSize(receipt.pixelWidth, receipt.pixelHeight));
}

TEST(ReceiptExportService, withoutATiffWriterTheCopyIsRefusedAndTheClipboardKept)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Text put there first shows whether a refused copy touched the clipboard. The third argument
    // below replaces the TIFF format with one that has no image writer; the PNG is good, so both
    // formats must be ready before the clipboard is changed.
    clipboard->setText(u"before"_qs);
    EXPECT_EQ(RES::copyToPasteboard(rendered(), *clipboard, QByteArrayLiteral("no-such-format")),
        ReceiptRenderError::invalidPNG);
    EXPECT_EQ(clipboard->text(), u"before"_qs);
}

TEST(ReceiptExportService, bytesThatAreNoImageLeaveTheClipboardAsItWas)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(u"before"_qs);
    RenderedReceipt broken = rendered();
    broken.pngData = "not an image";
    EXPECT_EQ(RES::copyToPasteboard(broken, *clipboard), ReceiptRenderError::invalidPNG);
    EXPECT_EQ(clipboard->text(), u"before"_qs);
}

// ---- sharing ----------------------------------------------------------------------------

TEST(ReceiptExportService, aSharedFileIsPrivateInAFolderOfItsOwn)
{
    TemporaryFolder temp;
    const RenderedReceipt receipt = rendered();
    const Date now = utc(2025, 3, 12, 10);
    const auto first = RES::temporaryShareFile(receipt, receiptfixtures::session(), temp.path(), now);
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    // Below the temporary folder come two fixed folders, then one named by an upper-case UUID,
    // then the file under its suggested name. The extra level lets two shares of the same receipt
    // keep the same file name.
    const QString root = temp.filePath(u"Quellmarch/ReceiptSharing"_qs);
    const QFileInfo file(first.value());
    EXPECT_EQ(file.fileName(), RES::suggestedFileName(receiptfixtures::session()));
    EXPECT_EQ(QFileInfo(file.absolutePath()).absolutePath(), root);
    EXPECT_TRUE(QUuid::fromString(QFileInfo(file.absolutePath()).fileName()).isNull() == false);
    EXPECT_EQ(QFileInfo(file.absolutePath()).fileName(), QFileInfo(file.absolutePath()).fileName().toUpper());
    EXPECT_EQ(readAll(first.value()), receipt.pngData);
    // 0700 on the folders and 0600 on the file restrict them to their owner, which matters because
    // a temporary directory is commonly shared between users.
    EXPECT_EQ(modeOf(temp.filePath(u"Quellmarch"_qs)), 0700);
    EXPECT_EQ(modeOf(root), 0700);
    EXPECT_EQ(modeOf(file.absolutePath()), 0700);
    EXPECT_EQ(modeOf(first.value()), 0600);

    // A root that exists with a looser mode is tightened; a second share has
    // its own folder.
    ASSERT_EQ(::chmod(encoded(root).constData(), 0755), 0);
    const auto second = RES::temporaryShareFile(receipt, receiptfixtures::session(), temp.path(), now);
    ASSERT_TRUE(second.ok());
    EXPECT_NE(QFileInfo(second.value()).absolutePath(), file.absolutePath());
    EXPECT_EQ(modeOf(root), 0700);
    // The first share is still there: a new one sweeps by age and does not clear the root.
    EXPECT_EQ(entries(root).size(), 2);
}

TEST(ReceiptExportService, aPlantedLinkInThePathIsRefused)
{
    // Tries a link at either fixed level. For the second level the first has to be a real folder,
    // which is made just below.
    for (const QString& planted : {u"Quellmarch"_qs, u"Quellmarch/ReceiptSharing"_qs}) {
        TemporaryFolder temp;
        TemporaryFolder elsewhere;
        if (planted.contains(u'/')) {
            ASSERT_TRUE(makeFolder(temp.filePath(u"Quellmarch"_qs)));
        }
        ASSERT_TRUE(makeLink(elsewhere.path(), temp.filePath(planted)));
        const auto result = RES::temporaryShareFile(
            rendered(), receiptfixtures::session(), temp.path(), utc(2025, 3, 12, 10));
        ASSERT_FALSE(result.ok()) << planted.toStdString();
        const QString name = QFileInfo(planted).fileName();
        // The error names the path component that was refused, not the receipt. An empty folder
        // behind the link and a link still in place show that it was neither followed nor
        // replaced.
        EXPECT_EQ(result.error(), u"Could not save \u201C"_qs + name + u"\u201D: Not a directory."_qs)
            << planted.toStdString();
        EXPECT_TRUE(entries(elsewhere.path()).isEmpty()) << planted.toStdString();
        EXPECT_TRUE(isSymlink(temp.filePath(planted))) << planted.toStdString();
    }
}

TEST(ReceiptExportService, aFailedWriteLeavesNoShareFolder)
{
    TemporaryFolder temp;
    const RenderedReceipt receipt = rendered();
    // Files may not grow past 100 bytes: the write of the PNG fails with
    // EFBIG (the signal that would end the process is ignored meanwhile).
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, because an unprivileged process may raise that again up to
    // the hard limit.
    rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The receipt was rendered before the limit applied, and the limit is lifted before the result
    // is checked, as it holds for the whole process and would also hit test output written to a
    // file. The signal handler is restored last, so SIGXFSZ stays ignored for as long as the limit
    // is low.
    const auto result
        = RES::temporaryShareFile(receipt, receiptfixtures::session(), temp.path(), utc(2025, 3, 12, 10));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), u"The receipt could not be prepared for sharing."_qs);
    EXPECT_TRUE(entries(temp.filePath(u"Quellmarch/ReceiptSharing"_qs)).isEmpty());
}

TEST(ReceiptExportService, theNextShareSweepsFoldersOlderThanADay)
{
    TemporaryFolder temp;
    const Date now = utc(2025, 3, 12, 10);
    const QString root = temp.filePath(u"Quellmarch/ReceiptSharing"_qs);
    ASSERT_TRUE(makeFolder(root + u"/DAY"_qs));
    ASSERT_TRUE(writeAll(root + u"/OLDER/receipt.png"_qs, "png"));
    ASSERT_TRUE(writeAll(root + u"/.hidden"_qs, "kept"));
    // Set after the contents are written, as adding an entry renews a folder's modification time.
    // A folder exactly 86400 s old is kept and one of 86401 s goes, so the comparison is strict.
    // The hidden entry is far older and still stays.
    touch(root + u"/DAY"_qs, now.unixSeconds() - 86400);
    touch(root + u"/OLDER"_qs, now.unixSeconds() - 86401);
    touch(root + u"/.hidden"_qs, now.unixSeconds() - 999999);
    // The sweep runs as part of this call and measures age against the time passed in, not the
    // system clock.
    const auto shared = RES::temporaryShareFile(rendered(), receiptfixtures::session(), temp.path(), now);
    ASSERT_TRUE(shared.ok());
    EXPECT_TRUE(isDirectory(root + u"/DAY"_qs));
    EXPECT_FALSE(entryExists(root + u"/OLDER"_qs));
    EXPECT_TRUE(entryExists(root + u"/.hidden"_qs));
    // Passing false leaves hidden names out of the count.
    EXPECT_EQ(entries(root, false).size(), 2); // DAY and the new share
}

TEST(ReceiptExportService, aSharedFolderGoesAfter600SecondsOnTheSuspendCountingClockOrAtQuit)
{
    TemporaryFolder temp;
    platform::FakeMonotonicClock clock;
    // Time moves only through advance(), and removals that have fallen due are done by the time it
    // returns, so the test never really waits.
    ReceiptShareRemovals removals(clock);
    const auto first
        = RES::temporaryShareFile(rendered(), receiptfixtures::session(), temp.path(), utc(2025, 3, 12, 10));
    const auto second
        = RES::temporaryShareFile(rendered(), receiptfixtures::session(), temp.path(), utc(2025, 3, 12, 10));
    ASSERT_TRUE(first.ok() && second.ok());
    const QString firstFolder = QFileInfo(first.value()).absolutePath();
    const QString secondFolder = QFileInfo(second.value()).absolutePath();
    removals.removeLater(firstFolder, RES::shareLifetime);
    clock.advance(300);
    // Starts 300 s after the first, so the two deadlines lie at 600 and 900 s on this clock and
    // the first removal must not take the second folder along.
    removals.removeLater(secondFolder, RES::shareLifetime);
    clock.advance(299);
    EXPECT_TRUE(isDirectory(firstFolder)); // 599 s
    clock.advance(1);
    EXPECT_FALSE(entryExists(firstFolder)); // 600 s
    EXPECT_TRUE(isDirectory(secondFolder));
    EXPECT_EQ(removals.pendingCount(), 1);
    // Quitting removes what is still waiting.
    removals.removePending();
    EXPECT_FALSE(entryExists(secondFolder));
    EXPECT_EQ(removals.pendingCount(), 0);
}
