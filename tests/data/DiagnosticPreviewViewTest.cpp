// The diagnostic report preview: copying, saving through the save panel,
// and what its message line says after each.
#include "app/data/view/DiagnosticPreviewView.h"

#include "app/data/view/SaveDiagnosticReport.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/panels/FileChooser.h"
#include "app/diagnostics/ClipboardWriting.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using qmtest::TemporaryFolder;

namespace {

// Opens the diagnostic preview with a fake chooser and this fake clipboard, and compares its
// message with what was copied or written. A save runs in two steps: the button or save() opens
// the panel, and the chooser's answer writes the file and sets the message. A copy is complete in
// one call. The clipboard counts attempts as well as keeping the text, so a test can show that an
// action left it alone. The last test calls saveDiagnosticReport() directly, without the view.
class FakeClipboard final : public ClipboardWriting
{
public:
    // The attempt is counted before the refusal, so a count of zero means that nobody even tried.
    // A refused write leaves the earlier text in place.
    bool writeText(const QString& text) override
    {
        ++writes;
        if (refuses)
            return false;
        copied = text;
        return true;
    }
    bool refuses = false;
    int writes = 0;
    QString copied;
};

// A file that cannot be opened gives a marker instead of an empty array. The save test needs the
// difference: its "empty" case expects a file that exists and holds no bytes.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

const QString sample
    = QStringLiteral("Vantorelle Diagnostic Report\nGenerated: 2026-01-01T00:00:00Z\n- Sessions: 3");

} // namespace

TEST(DiagnosticPreviewView, ShowsTheTextVerbatimSelectableAndMonospaced)
{
    FakeFileChooser chooser;
    FakeClipboard clipboard;
    // The date passed in is not the one in the text's "Generated" line, so the equality below also
    // shows that the view adds no heading of its own. The indent and the tab would expose
    // trimming.
    DiagnosticPreviewView view(
        {Date::fromUnixSeconds(0), sample + QStringLiteral("\n  indented\t tab")}, chooser, clipboard);
    EXPECT_EQ(view.textView()->toPlainText(), sample + QStringLiteral("\n  indented\t tab"));
    EXPECT_TRUE(view.textView()->isReadOnly());
    // Read-only text could still refuse selection, so the mouse flag is tested separately.
    EXPECT_TRUE(view.textView()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(view.textView()->font().pixelSize(), 13);
    // QFontInfo describes the font that was actually found, while QFont would just repeat what was
    // asked for.
    EXPECT_TRUE(QFontInfo(view.textView()->font()).fixedPitch());
    EXPECT_FALSE(view.message());
    for (VTButton* button : {view.copyButton(), view.saveButton(), view.closeButton()}) {
        EXPECT_TRUE(button->isEnabled());
    }
    EXPECT_EQ(view.copyButton()->text(), "Copy Summary");
    EXPECT_EQ(view.saveButton()->text(), "Save Report…");
    EXPECT_EQ(view.saveButton()->kind(), VTButton::Kind::primary);
    EXPECT_EQ(view.closeButton()->text(), "Close");
}

TEST(DiagnosticPreviewView, SavesTheTextAsUtf8UnderItsNameAndSaysSo)
{
    struct Case
    {
        const char* name;
        QString text;
    };
    // The empty report is still a valid save: it writes a file of zero bytes and says "Saved" like
    // the others.
    for (const Case& c : {Case {"plain", sample}, Case {"empty", QString()},
             Case {"non-ASCII", QStringLiteral("Grüße → 東京 — café\nline two")}}) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        FakeFileChooser chooser;
        FakeClipboard clipboard;
        DiagnosticPreviewView view({Date::fromUnixSeconds(0), c.text}, chooser, clipboard);
        QTest::mouseClick(view.saveButton(), Qt::LeftButton);
        ASSERT_TRUE(chooser.isOpen());
        EXPECT_EQ(chooser.lastRequest().suggestedName, "Vantorelle Diagnostic.txt");
        EXPECT_EQ(chooser.lastRequest().title, "Export Vantorelle Data");
        EXPECT_EQ(
            chooser.lastRequest().nameFilter, DataExportService::nameFilterOf(ExportContentType::plainText));
        const QString path = folder.filePath(QStringLiteral("Vantorelle Diagnostic.txt"));
        ASSERT_TRUE(chooser.answer(path));
        EXPECT_EQ(view.message(), "Saved");
        // The view is never shown, so isVisible() would be false whatever the message.
        // isVisibleTo() asks whether the line would appear if the view were shown.
        EXPECT_TRUE(view.messageLine()->isVisibleTo(&view));
        EXPECT_EQ(view.messageLine()->lines().at(0).text, "Saved");
        const QByteArray bytes = fileBytes(path);
        EXPECT_EQ(bytes, c.text.toUtf8());
        // EF BB BF is the UTF-8 byte order mark, which the file must not start with.
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_EQ(QString::fromUtf8(bytes), c.text);
        EXPECT_EQ(clipboard.writes, 0);
    }
}

TEST(DiagnosticPreviewView, SavingOverAnExistingReportReplacesIt)
{
    TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("Vantorelle Diagnostic.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Much longer than the three bytes of "new", so a write over the old content would leave
        // the rest of this sentence in the file.
        old.write("an older and much longer report that must not leave a tail behind");
    }
    FakeFileChooser chooser;
    FakeClipboard clipboard;
    DiagnosticPreviewView view({Date::fromUnixSeconds(0), QStringLiteral("new")}, chooser, clipboard);
    // Calls the view directly where the test above clicks the button; both lead to the same panel.
    view.save();
    ASSERT_TRUE(chooser.answer(path));
    EXPECT_EQ(fileBytes(path), "new");
    EXPECT_EQ(view.message(), "Saved");
}

TEST(DiagnosticPreviewView, CopyThenCancelClearsTheMessage)
{
    FakeFileChooser chooser;
    FakeClipboard clipboard;
    DiagnosticPreviewView view({Date::fromUnixSeconds(0), sample}, chooser, clipboard);
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    EXPECT_EQ(clipboard.copied, sample);
    EXPECT_EQ(view.message(), "Copied");
    view.save();
    // A cancel is not silent for the message line: "Copied" belongs to an earlier action and would
    // otherwise look like the answer to the save.
    ASSERT_TRUE(chooser.cancel());
    EXPECT_FALSE(view.message());
    EXPECT_FALSE(view.messageLine()->isVisibleTo(&view));
}

TEST(DiagnosticPreviewView, ARefusedCopyAndAFailedSaveSaySo)
{
    TemporaryFolder folder;
    FakeFileChooser chooser;
    FakeClipboard clipboard;
    clipboard.refuses = true;
    DiagnosticPreviewView view({Date::fromUnixSeconds(0), sample}, chooser, clipboard);
    view.copy();
    EXPECT_EQ(view.message(), "Could not copy the diagnostic report");

    // The folder is gone by the time the panel answers.
    const QString gone = folder.filePath(QStringLiteral("gone"));
    // Created before the panel opens and removed while it is open, so the loss is met when the
    // file is written.
    ASSERT_TRUE(QDir().mkpath(gone));
    view.save();
    ASSERT_TRUE(QDir(gone).removeRecursively());
    ASSERT_TRUE(chooser.answer(gone + QStringLiteral("/Vantorelle Diagnostic.txt")));
    EXPECT_EQ(view.message(),
        QStringLiteral("Diagnostic save failed: Could not save \u201CVantorelle "
                       "Diagnostic.txt\u201D: No such file or directory."));
    // The failed save must not recreate the folder.
    EXPECT_FALSE(QFile::exists(gone));
}

TEST(DiagnosticPreviewView, EscapeAndCloseShutTheSheetWithoutTouchingAnything)
{
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Close");
        QWidget window;
        window.show();
        FakeFileChooser chooser;
        FakeClipboard clipboard;
        // The dialog may delete itself when it closes. QPointer turns null in that case, which is
        // why the check after closing accepts either a missing or a hidden sheet.
        QPointer<QDialog> sheet
            = DiagnosticPreviewView::present(&window, {Date::fromUnixSeconds(0), sample}, chooser, clipboard);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_GE(sheet->minimumWidth(), 660);
        EXPECT_GE(sheet->minimumHeight(), 540);
        if (escape) {
            // Sent straight to the dialog, so the result does not depend on which window has the
            // focus. QDialog itself answers Escape by rejecting.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(sheet, &key);
        } else {
            QTest::mouseClick(sheet->findChild<DiagnosticPreviewView*>()->closeButton(), Qt::LeftButton);
        }
        EXPECT_TRUE(!sheet || !sheet->isVisible());
        EXPECT_EQ(clipboard.writes, 0);
        EXPECT_EQ(chooser.requestCount(), 0);
    }
}

TEST(SaveDiagnosticReport, HandsTheBytesToThePanelAndReportsTheOutcome)
{
    TemporaryFolder folder;
    FakeFileChooser chooser;
    DataExportService service(chooser);
    std::optional<DataSaveOutcome> outcome;
    // Stays empty until the chooser answers, so the check before the dereference below also proves
    // that the completion ran.
    saveDiagnosticReport(service, {Date::fromUnixSeconds(0), QStringLiteral("ä")}, nullptr,
        [&](const DataSaveOutcome& o) { outcome = o; });
    const QString path = folder.filePath(QStringLiteral("Vantorelle Diagnostic.txt"));
    ASSERT_TRUE(chooser.answer(path));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, DataSaveOutcome::Kind::saved);
    EXPECT_EQ(outcome->path, path);
    // One character, two bytes: in UTF-8 "ä" is C3 A4, while Latin-1 would have written the single
    // byte E4.
    EXPECT_EQ(fileBytes(path), QByteArray("\xC3\xA4"));
}
