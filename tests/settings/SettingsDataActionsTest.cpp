// The settings' data actions over the real backup service and store: a
// verified backup through the save panel, the restore's read cap at its
// boundary (sparse files), the report's save, the hooks still open, and the
// real file panels answered by key, button and double click.
#include "app/data/QuellmarchBackupService.h"
#include "app/data/view/DataExportService.h"
#include "app/data/view/RestorePreviewView.h"
#include "app/data/view/SessionExportService.h"
#include "app/design/panels/FileChooser.h"
#include "app/engine/SessionManager.h"
#include "app/receipts/preview/ReceiptExportService.h"
#include "app/settings/view/AppSettingsDataActions.h"
#include "tests/data/ProgressSheetWatcher.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/settings/SettingsPanesFixture.h"
#include "tests/support/Waiting.h"
#include "tests/support/study/StoreFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

using namespace settingstest;
using namespace Qt::StringLiterals;

namespace {

// Fits only actions that complete before they return: the completion writes to a local by
// reference, so a later call would write to a dead stack frame. Tests with a panel or preview
// still open take the outcome through their own callback instead.
SettingsActionOutcome run(const std::function<void(SettingsDataActions::Completion)>& action)
{
    std::optional<SettingsActionOutcome> result;
    action([&](const SettingsActionOutcome& outcome) { result = outcome; });
    EXPECT_TRUE(result.has_value());
    // The fallback only lets the caller go on. If the completion never came, the expectation above
    // has already failed the test, so this cancelled outcome can't pass for a real one.
    return result.value_or(SettingsActionOutcome::cancelled());
}

} // namespace

// Three backups run through one chooser: one answered with a path, one cancelled, and one tried
// during an active session. The order matters, since starting the session makes the later backup
// fail.
TEST(SettingsDataActions, ABackupIsWrittenWhereChosenAndReadsBackAsARestoreWould)
{
    PanesFixture f;
    qmtest::addFocusedSession(f.h.manager().modelContext(), f.h.wall.now().addingSeconds(-7200), 1800);
    // Stops the test if the store can't be saved, because the session counts checked further down
    // would then mean nothing.
    ASSERT_TRUE(SessionManagerTestAccess::persist(f.h.manager(), CheckpointWriteMode::none));
    QTemporaryDir folder;
    FakeFileChooser chooser;
    AppSettingsDataActions actions(f.h.manager(), chooser, f.clipboard);

    // The immediate answer makes the fake reply inside the request, which run() depends on. The
    // name is given without an extension on purpose: "mine" has to come back as
    // "mine.quellmarchbackup".
    chooser.setImmediateAnswer(std::optional<QString>(folder.filePath(u"mine"_s)));
    const SettingsActionOutcome saved = run([&](auto done) { actions.createBackup(nullptr, done); });
    EXPECT_EQ(chooser.lastRequest().title, u"Create Vantorelle History Backup"_s);
    EXPECT_EQ(chooser.lastRequest().suggestedName, u"Vantorelle History Backup.quellmarchbackup"_s);
    ASSERT_EQ(saved.kind, SettingsActionOutcome::Kind::done) << saved.text.toStdString();
    EXPECT_EQ(saved.path, folder.filePath(u"mine.quellmarchbackup"_s));
    // The file is read again through the service and not taken on the outcome's word. One session
    // was added above, so one must come back.
    const auto report = QuellmarchBackupService::readBackup(saved.path);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->document.sessions.size(), 1u);

    // An empty optional path is the answer of a cancelled panel. It differs from passing
    // std::nullopt itself, which sets no answer and leaves the panel open for answer() or
    // cancel().
    chooser.setImmediateAnswer(std::optional<QString>());
    EXPECT_EQ(
        run([&](auto done) { actions.createBackup(nullptr, done); }), SettingsActionOutcome::cancelled());

    // During a session nothing is asked: the document is refused first.
    ASSERT_TRUE(f.startSession());
    // The count is compared with its earlier value and not with zero, because the two backups
    // above have already gone through this chooser.
    const int asked = chooser.requestCount();
    const SettingsActionOutcome refused = run([&](auto done) { actions.createBackup(nullptr, done); });
    // The chooser still holds the cancelling answer from above. Had the panel been asked, the
    // outcome would be cancelled, so a failed one also shows that the refusal came first.
    EXPECT_EQ(refused.kind, SettingsActionOutcome::Kind::failed);
    EXPECT_EQ(refused.text, u"Finish the active session before creating or restoring a backup."_s);
    EXPECT_EQ(chooser.requestCount(), asked);
}

// The sizes tried are the cap plus one, the cap itself and zero, followed by a real backup. The
// first three must fail for different reasons, which is why their sentences are compared and not
// only their kind.
TEST(SettingsDataActions, TheRestoreRefusesAFileOneByteOverTheCapButReadsOneAtIt)
{
    PanesFixture f;
    FakeFileChooser chooser;
    AppSettingsDataActions actions(f.h.manager(), chooser, f.clipboard);
    std::optional<BackupValidationReport> presented;
    // Replaces the real preview with one that records the report and answers at once, which keeps
    // the restore synchronous for run(). The text given to done comes back as the text of the
    // completed outcome.
    actions.presentRestorePreview = [&](const BackupValidationReport& report, QWidget*, auto done) {
        presented = report;
        done(u"Restore complete"_s);
    };
    QTemporaryDir folder;
    // Growing a new file by resize sets its length without writing the content, so a file as large
    // as the cap costs little where the file system supports holes. It reads back as zeros. The
    // file is closed when the lambda returns, before the restore opens it.
    const auto sparse = [&](const QString& name, qint64 size) {
        const QString path = folder.filePath(name);
        QFile file(path);
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and would not
        // compile in a lambda that returns a path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    };
    const SettingsActionOutcome over = run([&](auto done) {
        // The smallest size that must be refused. Paired with the file exactly at the cap below,
        // it shows a limit that is off by one in either direction.
        actions.restoreFromFile(sparse(u"over.quellmarchbackup"_s, backupReadCap + 1), nullptr, done);
    });
    EXPECT_EQ(over, SettingsActionOutcome::failed(u"The selected backup exceeds the 128 MB safety limit."_s));
    // At the cap the size passes; the zeros then fail to decode.
    const SettingsActionOutcome at = run([&](auto done) {
        actions.restoreFromFile(sparse(u"at.quellmarchbackup"_s, backupReadCap), nullptr, done);
    });
    // Both files fail, so the kind can't tell them apart. Only a text different from the size
    // sentence shows that the file at the cap got past the size check.
    EXPECT_EQ(at.kind, SettingsActionOutcome::Kind::failed);
    EXPECT_NE(at.text, over.text);
    // A file of no bytes has a sentence of its own and is not reported as one that fails to
    // decode.
    const SettingsActionOutcome empty = run(
        [&](auto done) { actions.restoreFromFile(sparse(u"empty.quellmarchbackup"_s, 0), nullptr, done); });
    EXPECT_EQ(empty, SettingsActionOutcome::failed(u"The selected backup file is empty."_s));
    // Checked before the good file is restored, because from then on the hook has filled this in.
    EXPECT_FALSE(presented.has_value());

    // A good file reaches the preview, whose sentence completes the action.
    chooser.setImmediateAnswer(std::optional<QString>(folder.filePath(u"good"_s)));
    // The good file comes from the same actions object, and its path is taken from the outcome
    // because the extension is added to "good" on the way.
    const SettingsActionOutcome saved = run([&](auto done) { actions.createBackup(nullptr, done); });
    ASSERT_EQ(saved.kind, SettingsActionOutcome::Kind::done);
    EXPECT_EQ(run([&](auto done) { actions.restoreFromFile(saved.path, nullptr, done); }),
        SettingsActionOutcome::completed(u"Restore complete"_s));
    EXPECT_TRUE(presented.has_value());
}

// Covers two exports whose exact content is known: a report with the text passed in, and a
// sessions table with no rows, since this test adds no session to the store.
TEST(SettingsDataActions, TheReportIsSavedAsTextAndAnEmptyStoreExportsTheHeaderAlone)
{
    PanesFixture f;
    QTemporaryDir folder;
    FakeFileChooser chooser;
    AppSettingsDataActions actions(f.h.manager(), chooser, f.clipboard);
    chooser.setImmediateAnswer(std::optional<QString>(folder.filePath(u"report"_s)));
    const SettingsActionOutcome saved = run([&](auto done) {
        actions.saveDiagnosticReport(
            DiagnosticReport {Date(), u"Vantorelle Diagnostic Report\nline"_s}, nullptr, done);
    });
    EXPECT_EQ(chooser.lastRequest().title, u"Export Vantorelle Data"_s);
    EXPECT_EQ(chooser.lastRequest().suggestedName, u"Vantorelle Diagnostic.txt"_s);
    ASSERT_EQ(saved.kind, SettingsActionOutcome::Kind::done);
    // The path is taken from the outcome, as the chosen name "report" had no extension.
    QFile file(saved.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so no line ending is translated on reading. The saved
    // bytes must equal the given text exactly, with a bare line feed and nothing added at the end.
    EXPECT_EQ(file.readAll(), QByteArray("Vantorelle Diagnostic Report\nline"));

    // An empty store exports the sessions table's header row alone.
    chooser.setImmediateAnswer(std::optional<QString>(folder.filePath(u"sessions"_s)));
    const SettingsActionOutcome exported
        = run([&](auto done) { actions.exportAllSessions(SettingsExportFormat::csv, nullptr, done); });
    EXPECT_EQ(chooser.lastRequest().suggestedName, u"Vantorelle Sessions.csv"_s);
    EXPECT_EQ(chooser.lastRequest().title, u"Export Vantorelle Data"_s);
    ASSERT_EQ(exported, SettingsActionOutcome::saved(folder.filePath(u"sessions.csv"_s)));
    QFile csv(exported.path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray text = csv.readAll();
    EXPECT_TRUE(text.startsWith("\"format_version\","));
    // A single CRLF means the header line and its ending and nothing more; a session's row would
    // bring a second one.
    EXPECT_EQ(text.count("\r\n"), 1);
}

// The preview hook is left as it is here, so the real preview opens over the window. The outcome
// then depends on how that sheet is closed, which is why this test takes it through a callback and
// not through run().
TEST(SettingsDataActions, RestoreOpensTheSharedPanelThenThePreviewAndClosingItRestoresNothing)
{
    PanesFixture f;
    qmtest::addFocusedSession(f.h.manager().modelContext(), f.h.wall.now().addingSeconds(-7200), 1800);
    ASSERT_TRUE(SessionManagerTestAccess::persist(f.h.manager(), CheckpointWriteMode::none));
    QTemporaryDir folder;
    FakeFileChooser chooser;
    AppSettingsDataActions actions(f.h.manager(), chooser, f.clipboard);
    chooser.setImmediateAnswer(std::optional<QString>(folder.filePath(u"mine"_s)));
    const SettingsActionOutcome saved = run([&](auto done) { actions.createBackup(nullptr, done); });
    ASSERT_EQ(saved.kind, SettingsActionOutcome::Kind::done) << saved.text.toStdString();
    // Takes back the immediate answer used for the backup, so the next request stays open and can
    // be looked at before it is answered.
    chooser.setImmediateAnswer(std::nullopt);

    QWidget window;
    window.show();
    std::optional<SettingsActionOutcome> outcome;
    actions.restoreBackup(&window, [&](const SettingsActionOutcome& o) { outcome = o; });
    ASSERT_TRUE(chooser.isOpen());
    EXPECT_EQ(chooser.lastPanel(), FakeFileChooser::Panel::open);
    chooser.answer(saved.path);
    // findChild searches all descendants, so finding the view here also shows that its sheet
    // belongs to the settings window.
    auto* preview = window.findChild<RestorePreviewView*>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->report().document.sessions.size(), 1u);
    // Choosing a file must not complete the action yet; the outcome has to wait for the preview.
    EXPECT_FALSE(outcome.has_value());

    // The view itself is no dialog. Its top-level window is the sheet, and rejecting that is what
    // closing the preview amounts to.
    QDialog* sheet = qobject_cast<QDialog*>(preview->window());
    ASSERT_TRUE(sheet);
    sheet->reject();
    // Gives anything queued by the closing sheet a turn before the outcome is checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, SettingsActionOutcome::cancelled());
    const auto stored = f.h.manager().modelContext().fetchSessions();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 1u);
}

// Three exports share one chooser and one recorder: a JSON export that succeeds, a CSV export that
// is cancelled, and one into a folder that doesn't exist.
TEST(SettingsDataActions, AllSessionsAreExportedEarliestFirstThroughTheSharedPanelOrSayWhyNot)
{
    PanesFixture f;
    const Date now = f.h.wall.now();
    // The later session is added first, so the order of insertion is the reverse of the order in
    // time. An export that merely kept the stored order would put "Later" first and fail below.
    qmtest::addFocusedSession(f.h.manager().modelContext(), now.addingSeconds(-3600), 600, u"Later"_s);
    qmtest::addFocusedSession(f.h.manager().modelContext(), now.addingSeconds(-7200), 600, u"Earlier"_s);
    ASSERT_TRUE(SessionManagerTestAccess::persist(f.h.manager(), CheckpointWriteMode::none));
    QTemporaryDir folder;
    FakeFileChooser chooser;
    AppSettingsDataActions actions(f.h.manager(), chooser, f.clipboard);

    std::optional<SettingsActionOutcome> outcome;
    // Shared by all three exports, so the outcome is reset before the second and third; otherwise
    // an earlier result could stand in for one that never came.
    const auto record = [&](const SettingsActionOutcome& o) { outcome = o; };
    actions.exportAllSessions(SettingsExportFormat::json, nullptr, record);
    EXPECT_EQ(chooser.lastRequest().title, u"Export Vantorelle Data"_s);
    EXPECT_EQ(chooser.lastRequest().suggestedName, u"Vantorelle Sessions.json"_s);
    chooser.answer(folder.filePath(u"all"_s));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, SettingsActionOutcome::saved(folder.filePath(u"all.json"_s)));
    QFile file(outcome->path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // With its default settings the parser throws on malformed JSON, which fails the test. The
    // range is given by pointer and size, so it doesn't rely on a terminating zero.
    const auto root = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
    ASSERT_EQ(root["sessions"].size(), 2u);
    // With exactly two sessions, the first one's subject settles the whole order.
    EXPECT_EQ(root["sessions"][0]["subject"], "Earlier");

    outcome.reset();
    actions.exportAllSessions(SettingsExportFormat::csv, nullptr, record);
    EXPECT_EQ(chooser.lastRequest().suggestedName, u"Vantorelle Sessions.csv"_s);
    chooser.cancel();
    EXPECT_EQ(outcome, std::optional(SettingsActionOutcome::cancelled()));

    outcome.reset();
    actions.exportAllSessions(SettingsExportFormat::csv, nullptr, record);
    // No folder "gone" was created in the temporary directory, so the write must fail. The name
    // already ends in .csv and gets no second extension, and the sentence quotes the file's name
    // without its folder.
    chooser.answer(folder.filePath(u"gone/all.csv"_s));
    EXPECT_EQ(outcome,
        std::optional(SettingsActionOutcome::failed(
            u"Could not save \u201Call.csv\u201D: No such file or directory."_s)));
}

// Each case writes its file, answers the open panel with it and compares the whole outcome, the
// sentence included. The preview must be reached exactly in the cases that end as done.
TEST(SettingsDataActions, AChosenBackupReachesThePreviewOrFailsWithTheReadersSentence)
{
    PanesFixture f;
    qmtest::addFocusedSession(f.h.manager().modelContext(), f.h.wall.now().addingSeconds(-7200), 1800);
    ASSERT_TRUE(SessionManagerTestAccess::persist(f.h.manager(), CheckpointWriteMode::none));
    // The backup is built in memory and not through a save panel, so the same valid bytes can be
    // written under whatever name a case needs.
    auto document = QuellmarchBackupService::makeDocument(f.h.manager(), f.h.wall.now());
    ASSERT_TRUE(document.ok());
    const auto bytes = QuellmarchBackupService::encodeVerified(*document);
    ASSERT_TRUE(bytes.ok());
    QTemporaryDir folder;
    FakeFileChooser chooser;
    AppSettingsDataActions actions(f.h.manager(), chooser, f.clipboard);
    std::optional<BackupValidationReport> presented;
    actions.presentRestorePreview = [&](const BackupValidationReport& report, QWidget*, auto done) {
        presented = report;
        done(u"Restore complete"_s);
    };
    // A case without content writes no file, and a case without a file name cancels the panel.
    // Empty content is not the same as none: it still creates a file, of zero bytes.
    struct Case
    {
        const char* name;
        QString file;
        std::optional<QByteArray> content;
        SettingsActionOutcome expected;
    };
    // The "another type" case holds the same valid bytes as the good backup, so only the file's
    // extension can be the reason for its refusal.
    const Case cases[] = {
        {"a good backup", u"good.quellmarchbackup"_s, *bytes,
            SettingsActionOutcome::completed(u"Restore complete"_s)},
        {"an empty file", u"empty.quellmarchbackup"_s, QByteArray(),
            SettingsActionOutcome::failed(u"The selected backup file is empty."_s)},
        {"another type", u"notes.json"_s, *bytes,
            SettingsActionOutcome::failed(u"Choose a .quellmarchbackup file."_s)},
        {"cancelled", QString(), std::nullopt, SettingsActionOutcome::cancelled()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the report recorded for the good backup would still be set in the failing
        // cases after it.
        presented.reset();
        if (c.content) {
            // Declared inside the block so that the file is flushed and closed before the restore
            // reads it.
            QFile file(folder.filePath(c.file));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(*c.content);
        }
        std::optional<SettingsActionOutcome> outcome;
        actions.restoreBackup(nullptr, [&](const SettingsActionOutcome& o) { outcome = o; });
        EXPECT_EQ(chooser.lastPanel(), FakeFileChooser::Panel::open);
        if (c.file.isEmpty())
            chooser.cancel();
        else
            chooser.answer(folder.filePath(c.file));
        EXPECT_EQ(outcome, std::optional(c.expected));
        EXPECT_EQ(presented.has_value(), c.expected.kind == SettingsActionOutcome::Kind::done);
        // The expectation above doesn't stop the test, so the report is looked into only if there
        // is one.
        if (presented) {
            EXPECT_EQ(presented->document.sessions.size(), 1u);
        }
    }
}

// A watcher is created before each action and records the sheets shown, the windows they were over
// and the lines they painted. Both actions get a real window, since that is what the sheets must
// appear over.
TEST(SettingsDataActions, CreatingAndReadingABackupShowTheirProgressOverTheSettingsWindow)
{
    PanesFixture f;
    // Thirty sessions, one a day going back: the first lies 86400 seconds before the fixture's
    // clock, the last thirty days before it. The count returns in the "30 of 30" lines below.
    for (int s = 0; s < 30; ++s)
        qmtest::addFocusedSession(
            f.h.manager().modelContext(), f.h.wall.now().addingSeconds(-86400.0 * (s + 1)), 1800);
    ASSERT_TRUE(SessionManagerTestAccess::persist(f.h.manager(), CheckpointWriteMode::none));
    QTemporaryDir folder;
    FakeFileChooser chooser;
    AppSettingsDataActions actions(f.h.manager(), chooser, f.clipboard);
    QWidget window;
    window.show();

    // Building and checking the backup, then writing and reading it back
    // once a place is chosen; the panel is asked only after the first sheet
    // has gone.
    ProgressSheetWatcher creating;
    bool sheetGoneWhenAsked = false;
    std::optional<SettingsActionOutcome> saved;
    actions.createBackup(&window, [&](const SettingsActionOutcome& o) { saved = o; });
    ASSERT_TRUE(chooser.isOpen());
    // Has to be read between the request and the answer, because the answer starts the second
    // sheet. The value is kept and checked once the outcome is in.
    sheetGoneWhenAsked = !ProgressSheetWatcher::sheetVisible();
    chooser.answer(folder.filePath(u"mine"_s));
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->kind, SettingsActionOutcome::Kind::done) << saved->text.toStdString();
    EXPECT_TRUE(sheetGoneWhenAsked);
    // One sheet before the panel for building and checking, and one after it for writing and
    // reading back.
    EXPECT_EQ(creating.shown, 2);
    for (const auto& over : creating.shownOver) {
        EXPECT_EQ(over, &window);
    }
    // front() and back() are undefined on an empty list, so the test must stop here if nothing was
    // painted.
    ASSERT_FALSE(creating.painted.empty());
    EXPECT_TRUE(creating.painted.front().startsWith(u"Reading sessions: "_s));
    EXPECT_TRUE(creating.paintedLineStartingWith(u"Writing the backup: "_s));
    EXPECT_TRUE(creating.paintedLineStartingWith(u"Saving the file"_s));
    // The last line is a check of the sessions and not the save, which shows that the written file
    // was read back before the action completed.
    EXPECT_EQ(creating.painted.back(), u"Checking sessions: 30 of 30"_s);
    EXPECT_FALSE(ProgressSheetWatcher::sheetVisible());

    // Reading a chosen backup, before its preview.
    ProgressSheetWatcher reading;
    bool sheetGoneAtPreview = false;
    // Notes whether the sheet is gone at the moment the preview would open. Completing with no
    // sentence ends the restore as cancelled, whereas the hooks with a sentence end it as done.
    actions.presentRestorePreview = [&](const BackupValidationReport&, QWidget*, auto done) {
        sheetGoneAtPreview = !ProgressSheetWatcher::sheetVisible();
        done(std::nullopt);
    };
    EXPECT_EQ(run([&](auto done) { actions.restoreFromFile(saved->path, &window, done); }),
        SettingsActionOutcome::cancelled());
    // Only one sheet this time, since reading and checking the chosen file happen in a single
    // stretch before the preview.
    EXPECT_EQ(reading.shown, 1);
    ASSERT_FALSE(reading.painted.empty());
    EXPECT_EQ(reading.painted.front(), u"Reading the file\u2026"_s);
    EXPECT_TRUE(reading.paintedLineStartingWith(u"Checking the backup: "_s));
    EXPECT_EQ(reading.painted.back(), u"Checking sessions: 30 of 30"_s);
    EXPECT_TRUE(sheetGoneAtPreview);
}

// ---- The real file panels, answered as a person would -----------------------------

namespace {

// The app's file panel while it is on screen.
QFileDialog* openPanel()
{
    // The list holds hidden windows too. Asking for a visible one with this object name passes
    // over other file dialogs, and counts a panel that is closed but not yet deleted as gone.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->objectName() == u"fileChooserDialog"_s && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Returns null if the wait ends without a panel, so callers must assert the result before using
// it.
QFileDialog* waitForPanel()
{
    QFileDialog* dialog = nullptr;
    qmtest::waitUntil([&] { return (dialog = openPanel()) != nullptr; });
    return dialog;
}

// Keys and clicks reach the panel as the window system delivers them: to its
// window, which passes them on to the focused name field or the widget under
// the pointer.
void pressKey(QFileDialog* dialog, Qt::Key key)
{
    // This is the object name Qt's own file dialog gives its name field, so the helper needs the
    // Qt dialog and not a platform's native one. A failed assertion here leaves only the helper;
    // the calling test goes on.
    QLineEdit* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
    ASSERT_TRUE(name);
    dialog->activateWindow();
    name->setFocus(Qt::OtherFocusReason);
    // A key sent to the window goes to its focused widget, so the window has to be active before
    // the key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, qmtest::patientWaitMs));
    QTest::keyClick(dialog->windowHandle(), key);
}

void typeName(QFileDialog* dialog, const QString& text)
{
    // Unlike pressKey, the characters go straight to the field, so the window needn't be active
    // for them.
    QLineEdit* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
    ASSERT_TRUE(name);
    name->setFocus(Qt::OtherFocusReason);
    // Selecting everything lets the typed text replace the name the panel suggests instead of
    // being inserted into it.
    name->selectAll();
    QTest::keyClicks(name, text);
}

// The file list the panel shows now (list or details).
QAbstractItemView* fileList(QFileDialog* dialog)
{
    // The Qt dialog owns both views and shows one at a time, so finding a view by name isn't
    // enough; it must also be visible.
    for (const QString& name : {u"listView"_s, u"treeView"_s}) {
        auto* view = dialog->findChild<QAbstractItemView*>(name);
        if (view && view->isVisible())
            return view;
    }
    return nullptr;
}

// The row of `file` in the list, once the panel has read the folder.
QModelIndex rowOf(QFileDialog* dialog, const QString& file)
{
    // Stays invalid if the file never turns up, so callers check isValid(). A plain index isn't
    // kept up to date when the model changes, so it should be used at once.
    QModelIndex found;
    qmtest::waitUntil([&] {
        // View and root are fetched again on every try: the dialog fills its list in the
        // background, and setDirectory gives the view a new root.
        QAbstractItemView* view = fileList(dialog);
        if (!view)
            return false;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex index = view->model()->index(row, 0, root);
            // Compares the text shown in the list, so the name must be given as displayed,
            // extension included.
            if (index.data().toString() == file) {
                found = index;
                return true;
            }
        }
        return false;
    });
    return found;
}

void clickFile(QFileDialog* dialog, const QString& file, bool twice)
{
    const QModelIndex index = rowOf(dialog, file);
    ASSERT_TRUE(index.isValid()) << file.toStdString();
    QAbstractItemView* view = fileList(dialog);
    // A row outside the visible part would give a point outside the viewport, and the click would
    // miss it.
    view->scrollTo(index);
    // The click is sent to the dialog's window, so the row's centre is converted from the
    // viewport's coordinates to the dialog's.
    const QPoint at = view->viewport()->mapTo(dialog, view->visualRect(index).center());
    if (twice)
        QTest::mouseDClick(dialog->windowHandle(), Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, at);
}

void clickAcceptButton(QFileDialog* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>(u"buttonBox"_s);
    ASSERT_TRUE(buttons);
    // The button box holds Save or Open according to the panel's mode, so one helper serves both
    // tests.
    QPushButton* accept = buttons->button(
        dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    ASSERT_TRUE(accept);
    // A click on a disabled button does nothing. Failing here names the cause, where the test
    // would otherwise wait for an outcome that never comes.
    ASSERT_TRUE(accept->isEnabled());
    QTest::mouseClick(
        dialog->windowHandle(), Qt::LeftButton, {}, accept->mapTo(dialog, accept->rect().center()));
}

// Says yes to the panel's "already exists ... replace it?" once it asks;
// the flag tells whether it asked.
std::shared_ptr<bool> replaceWhenAsked()
{
    auto asked = std::make_shared<bool>(false);
    // Queued before the double click, because that click doesn't return until the question is
    // answered; code placed after it would run too late. The flag is shared so that the timer's
    // callback and the caller both hold it.
    QTimer::singleShot(0, qApp, [asked] {
        qmtest::waitUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); });
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The wait can end without a question, in which case the flag stays false and the caller's
        // check fails.
        QAbstractButton* yes = box ? box->button(QMessageBox::Yes) : nullptr;
        if (!yes)
            return;
        *asked = true;
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, yes->mapTo(box, yes->rect().center()));
    });
    return asked;
}

// Whether the panel was deleted while still closing: between its accepted
// or rejected signal and the end of its finished signal, the key or click
// that answered it is still being handled on the panel's stack. Deleting it
// there is the fault this looks for, even when it happens not to crash.
class ClosingWatch
{
public:
    explicit ClosingWatch(QFileDialog* panel)
    {
        // After the chooser's own connections, so `finished` here comes
        // after its handler.
        const auto state = m_state;
        // The connections live as long as the panel, so they hold the shared state and not this
        // object. The panel can outlive the watch, or the watch the panel, without a dangling
        // pointer.
        QObject::connect(panel, &QDialog::accepted, [state] { state->closing = true; });
        QObject::connect(panel, &QDialog::rejected, [state] { state->closing = true; });
        QObject::connect(panel, &QDialog::finished, [state] { state->closing = false; });
        // The result is only ever switched on: a deletion while closing is set stays recorded, and
        // one after finished adds nothing.
        QObject::connect(
            panel, &QObject::destroyed, [state] { state->deletedWhileClosing |= state->closing; });
    }
    bool deletedWhileClosing() const { return m_state->deletedWhileClosing; }

private:
    struct State
    {
        bool closing = false;
        bool deletedWhileClosing = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

enum class Answer { returnKey, acceptButton, doubleClick, escape };

struct PanelCase
{
    const char* name;
    Answer answer;
};

// Used by both the save and the open test. Their switches have no default, so a new way of
// answering needs a branch in each of them.
const PanelCase panelCases[] = {
    {"Return in the name field", Answer::returnKey},
    {"the accept button", Answer::acceptButton},
    {"a double click on a file", Answer::doubleClick},
    {"Escape", Answer::escape},
};

} // namespace

// Runs the whole backup through the real panel once for each way of answering. The outcome arrives
// later through the event loop, so each case waits for it instead of using run().
TEST(SettingsDataActions, TheRealSavePanelWritesAndVerifiesTheBackupHoweverItIsAnswered)
{
    PanesFixture f;
    qmtest::addFocusedSession(f.h.manager().modelContext(), f.h.wall.now().addingSeconds(-7200), 1800);
    ASSERT_TRUE(SessionManagerTestAccess::persist(f.h.manager(), CheckpointWriteMode::none));
    QtFileChooser chooser;
    AppSettingsDataActions actions(f.h.manager(), chooser, f.clipboard);
    QWidget window;
    window.resize(600, 400);
    window.show();

    for (const PanelCase& c : panelCases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that no earlier backup appears in the list and the Escape
        // case can name exactly the files it expects.
        QTemporaryDir folder;
        // An older backup the double click replaces.
        const QString older = folder.filePath(u"older.quellmarchbackup"_s);
        {
            QFile file(older);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("older");
        }
        std::optional<SettingsActionOutcome> outcome;
        actions.createBackup(&window, [&](const SettingsActionOutcome& o) { outcome = o; });
        QFileDialog* panel = waitForPanel();
        ASSERT_TRUE(panel);
        // Created before anything answers the panel, since it must be connected when accepted or
        // rejected is sent.
        const ClosingWatch watch(panel);
        panel->setDirectory(folder.path());
        // Stays empty for Escape, which leaves the loop body before it would be compared.
        QString expected;
        switch (c.answer) {
        case Answer::returnKey:
            typeName(panel, u"typed"_s);
            pressKey(panel, Qt::Key_Return);
            expected = folder.filePath(u"typed.quellmarchbackup"_s);
            break;
        case Answer::acceptButton:
            typeName(panel, u"clicked"_s);
            clickAcceptButton(panel);
            expected = folder.filePath(u"clicked.quellmarchbackup"_s);
            break;
        case Answer::doubleClick: {
            // The answer is set up only once the list shows the file, so it
            // meets the question and not the wait for the list.
            ASSERT_TRUE(rowOf(panel, u"older.quellmarchbackup"_s).isValid());
            const auto asked = replaceWhenAsked();
            clickFile(panel, u"older.quellmarchbackup"_s, true);
            // Without the question, the existing file would have been replaced unasked or not
            // chosen at all.
            EXPECT_TRUE(*asked);
            expected = older;
            break;
        }
        case Answer::escape:
            pressKey(panel, Qt::Key_Escape);
            break;
        }
        // Waits for both conditions, as the outcome and the panel's disappearance needn't come in
        // a fixed order.
        ASSERT_TRUE(qmtest::waitUntil([&] { return outcome.has_value() && !openPanel(); }));
        EXPECT_FALSE(watch.deletedWhileClosing());
        EXPECT_FALSE(ProgressSheetWatcher::sheetVisible());
        if (c.answer == Answer::escape) {
            EXPECT_EQ(*outcome, SettingsActionOutcome::cancelled());
            // The older file must be the only one left: a cancelled panel writes nothing, not even
            // a partial file.
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList {u"older.quellmarchbackup"_s});
            continue;
        }
        ASSERT_EQ(outcome->kind, SettingsActionOutcome::Kind::done) << outcome->text.toStdString();
        EXPECT_EQ(outcome->path, expected);
        // In the double click case the file held only the word "older" before, so reading a valid
        // backup from it also proves that it was replaced.
        const auto report = QuellmarchBackupService::readBackup(expected);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->document.sessions.size(), 1u);
    }
}

// Each case goes from the real open panel to the real preview and closes it again. The cases share
// one window, so each must leave no preview behind for the next.
TEST(SettingsDataActions, TheRealOpenPanelLeadsToThePreviewHoweverItIsAnswered)
{
    PanesFixture f;
    qmtest::addFocusedSession(f.h.manager().modelContext(), f.h.wall.now().addingSeconds(-7200), 1800);
    ASSERT_TRUE(SessionManagerTestAccess::persist(f.h.manager(), CheckpointWriteMode::none));
    QTemporaryDir folder;
    const QString backup = folder.filePath(u"mine.quellmarchbackup"_s);
    {
        // The file to open is made with the fake chooser, so this test doesn't depend on the real
        // save panel working.
        FakeFileChooser fake;
        AppSettingsDataActions writer(f.h.manager(), fake, f.clipboard);
        fake.setImmediateAnswer(std::optional<QString>(backup));
        ASSERT_EQ(run([&](auto done) { writer.createBackup(nullptr, done); }).kind,
            SettingsActionOutcome::Kind::done);
    }
    QtFileChooser chooser;
    AppSettingsDataActions actions(f.h.manager(), chooser, f.clipboard);
    QWidget window;
    window.resize(600, 400);
    window.show();

    for (const PanelCase& c : panelCases) {
        SCOPED_TRACE(c.name);
        std::optional<SettingsActionOutcome> outcome;
        actions.restoreBackup(&window, [&](const SettingsActionOutcome& o) { outcome = o; });
        QFileDialog* panel = waitForPanel();
        ASSERT_TRUE(panel);
        const ClosingWatch watch(panel);
        EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptOpen);
        panel->setDirectory(folder.path());
        switch (c.answer) {
        case Answer::returnKey:
            typeName(panel, u"mine.quellmarchbackup"_s);
            pressKey(panel, Qt::Key_Return);
            break;
        case Answer::acceptButton:
            // A single click only selects the file; it is the button that then accepts it.
            clickFile(panel, u"mine.quellmarchbackup"_s, false);
            clickAcceptButton(panel);
            break;
        case Answer::doubleClick:
            clickFile(panel, u"mine.quellmarchbackup"_s, true);
            break;
        case Answer::escape:
            pressKey(panel, Qt::Key_Escape);
            break;
        }
        if (c.answer == Answer::escape) {
            ASSERT_TRUE(qmtest::waitUntil([&] { return outcome.has_value() && !openPanel(); }));
            EXPECT_FALSE(watch.deletedWhileClosing());
            EXPECT_EQ(*outcome, SettingsActionOutcome::cancelled());
            // Finds nothing only because every earlier case waited for its sheet to be deleted.
            EXPECT_FALSE(window.findChild<RestorePreviewView*>());
            continue;
        }
        RestorePreviewView* preview = nullptr;
        ASSERT_TRUE(qmtest::waitUntil([&] {
            // Looked up again on each try, because the preview is created only after the panel has
            // closed and the file has been read.
            preview = window.findChild<RestorePreviewView*>();
            return preview && preview->isVisible() && !openPanel();
        }));
        EXPECT_FALSE(watch.deletedWhileClosing());
        EXPECT_EQ(preview->report().document.sessions.size(), 1u);
        EXPECT_FALSE(outcome.has_value());
        EXPECT_FALSE(ProgressSheetWatcher::sheetVisible());
        // Closing the preview ends the restore as cancelled.
        QPointer<QDialog> sheet = qobject_cast<QDialog*>(preview->window());
        ASSERT_TRUE(sheet);
        sheet->reject();
        ASSERT_TRUE(qmtest::waitUntil([&] { return outcome.has_value() && !sheet; }));
        EXPECT_EQ(*outcome, SettingsActionOutcome::cancelled());
    }
}

// Every panel that writes or reads a file keeps its folder for the next panel
// only once the save or read there worked. A receipt saved into a kernel
// folder (where the save fails) left that folder remembered, and every later
// panel of the app opened there.
TEST(SettingsDataActions, EveryPanelKeepsAFolderOnlyOnceItsSaveOrReadThereWorked)
{
    PanesFixture f;
    qmtest::addFocusedSession(f.h.manager().modelContext(), f.h.wall.now().addingSeconds(-7200), 1800);
    ASSERT_TRUE(SessionManagerTestAccess::persist(f.h.manager(), CheckpointWriteMode::none));
    QtFileChooser chooser;
    AppSettingsDataActions actions(f.h.manager(), chooser, f.clipboard);
    // Stands in for the preview and completes at once with a sentence, so a successful read ends
    // as done and needs no sheet to be closed.
    actions.presentRestorePreview
        = [](const BackupValidationReport&, QWidget*, auto done) { done(u"Restore complete"_s); };
    // The session export is given the same chooser as the settings and the receipts, so its panel
    // can be checked against the same remembered folder.
    DataExportService panels(chooser);
    SessionExportService sessionExport(panels);
    QWidget window;
    window.resize(600, 400);
    window.show();

    // Holds a real PNG, encoded in memory, whose pixel size agrees with the width and height set
    // beside it.
    RenderedReceipt receipt;
    {
        QImage image(20, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QBuffer buffer(&receipt.pngData);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "png"));
        receipt.pixelWidth = 20;
        receipt.pixelHeight = 30;
    }
    ReceiptContent content;
    content.title = u"Algebra"_s;

    // Serves only as the folder remembered before each case; nothing is saved there. It must
    // differ from the folders of the working files, or a changed memory couldn't be told from an
    // unchanged one.
    QTemporaryDir earlier;
    QTemporaryDir backups;
    const QString goodBackup = backups.filePath(u"good.quellmarchbackup"_s);
    {
        FakeFileChooser fake;
        AppSettingsDataActions writer(f.h.manager(), fake, f.clipboard);
        fake.setImmediateAnswer(std::optional<QString>(goodBackup));
        ASSERT_EQ(run([&](auto done) { writer.createBackup(nullptr, done); }).kind,
            SettingsActionOutcome::Kind::done);
    }
    // The restore needs a file that exists, since an open panel doesn't accept a missing one. Its
    // content is no backup, so the failure comes in the reading, after the panel has been
    // accepted.
    QTemporaryDir broken;
    const QString brokenBackup = broken.filePath(u"broken.quellmarchbackup"_s);
    {
        QFile file(brokenBackup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a backup");
    }

    // Each action ends with whether its file was written (or read).
    using Action = std::function<void(std::function<void(bool)>)>;
    // Reduces the outcome to whether it worked: failed and cancelled both count as false.
    const auto fromSettings = [](std::function<void(bool)> ended) {
        return [ended](const SettingsActionOutcome& outcome) {
            ended(outcome.kind == SettingsActionOutcome::Kind::done);
        };
    };
    // The receipt result can hold no outcome at all, so it is tested before its kind is read.
    // Anything but saved counts as not written.
    const auto fromReceipt = [](std::function<void(bool)> ended) {
        return [ended](const ReceiptSaveResult& result) {
            ended(result && result->kind == ReceiptSaveOutcome::Kind::saved);
        };
    };
    struct Case
    {
        const char* name;
        Action action;
        // Where the failing answer points, and the file that works.
        QString failing;
        QString working;
    };
    // The saving cases all write here under different names, so no panel stops to ask about
    // replacing a file.
    QTemporaryDir saved;
    // Saving into /sys fails for every user, root too, and its top folder
    // holds folders only.
    const QString kernelFolder = u"/sys"_s;
    // The save cases fail in the kernel folder and succeed in the saved one. Restore uses the
    // broken and the good backup instead. The actions capture the test's locals by reference, so
    // the table can't outlive the test.
    const Case cases[] = {
        {"Export as JSON",
            [&](auto ended) {
                actions.exportAllSessions(SettingsExportFormat::json, &window, fromSettings(ended));
            },
            kernelFolder + u"/sessions.json"_s, saved.filePath(u"sessions.json"_s)},
        {"Export as CSV",
            [&](auto ended) {
                actions.exportAllSessions(SettingsExportFormat::csv, &window, fromSettings(ended));
            },
            kernelFolder + u"/sessions.csv"_s, saved.filePath(u"sessions.csv"_s)},
        {"Create Backup", [&](auto ended) { actions.createBackup(&window, fromSettings(ended)); },
            kernelFolder + u"/history.quellmarchbackup"_s, saved.filePath(u"history.quellmarchbackup"_s)},
        {"Save Report",
            [&](auto ended) {
                actions.saveDiagnosticReport(
                    DiagnosticReport {Date(), u"Report"_s}, &window, fromSettings(ended));
            },
            kernelFolder + u"/report.txt"_s, saved.filePath(u"report.txt"_s)},
        {"Restore", [&](auto ended) { actions.restoreBackup(&window, fromSettings(ended)); }, brokenBackup,
            goodBackup},
        {"a session's export",
            [&](auto ended) {
                sessionExport.save("{}", u"Vantorelle Session.json"_s, SessionExporting::Format::json,
                    [ended](const SessionExporting::SaveOutcome& outcome) {
                        ended(std::holds_alternative<SessionExporting::Saved>(outcome));
                    });
            },
            kernelFolder + u"/session.json"_s, saved.filePath(u"session.json"_s)},
        {"Save PNG",
            [&](auto ended) {
                ReceiptExportService::saveWithPanel(chooser, &window, receipt, content, fromReceipt(ended));
            },
            kernelFolder + u"/receipt.png"_s, saved.filePath(u"receipt.png"_s)},
        {"Export PDF",
            [&](auto ended) {
                ReceiptExportService::savePDFWithPanel(
                    chooser, &window, receipt, content, fromReceipt(ended));
            },
            kernelFolder + u"/receipt.pdf"_s, saved.filePath(u"receipt.pdf"_s)},
    };

    QString kept;
    // This memory is set through a free function and not on the chooser, and its callbacks refer
    // to the local above. They must be taken out before the test returns, so the code from here to
    // the reset uses EXPECT, not ASSERT.
    setFileChooserFolderMemory({
        .recall = [&kept] { return kept; },
        .keep = [&kept](const QString& folder) { kept = folder; },
    });
    // Answers the next panel with `path`; gives whether the action's file
    // was written (or read), and where the panel started.
    const auto answer = [&](const Case& c, const QString& path) -> std::pair<std::optional<bool>, QString> {
        // Stays empty if the action never completes, which equals neither true nor false and so
        // fails both comparisons below.
        std::optional<bool> ended;
        c.action([&ended](bool worked) { ended = worked; });
        QFileDialog* panel = waitForPanel();
        if (!panel)
            return {std::nullopt, QString()};
        // Read before selectFile, because selecting a full path also moves the dialog to that
        // path's folder.
        const QString startedIn = panel->directory().absolutePath();
        panel->selectFile(path);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(panel)->accept();
        qmtest::waitUntil([&] { return ended.has_value() && !openPanel(); });
        return {ended, startedIn};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = QDir(earlier.path()).absolutePath();
        // Put back for each case, since the case before it ended with the folder of its own
        // working file remembered.
        kept = before;
        const auto failed = answer(c, c.failing);
        EXPECT_EQ(failed.first, std::optional<bool>(false));
        // The panel must have started in the remembered folder, which shows that recall was used
        // and not only keep.
        EXPECT_EQ(failed.second, before);
        // The panel was accepted with a path in another folder, yet nothing may be kept, because
        // the save or read there failed.
        EXPECT_EQ(kept, before);
        const auto worked = answer(c, c.working);
        EXPECT_EQ(worked.first, std::optional<bool>(true));
        // The failed save left the start where it was.
        EXPECT_EQ(worked.second, before);
        // Only the success moves the memory: to the saved folder for the exports, and to the good
        // backup's folder for Restore.
        EXPECT_EQ(kept, QFileInfo(c.working).absolutePath());
    }
    // Removes the callbacks while the string they refer to still exists; a panel opened by a later
    // test would otherwise call into this finished one.
    setFileChooserFolderMemory({});
}
