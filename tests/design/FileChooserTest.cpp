#include "app/design/panels/FileChooser.h"

#include "app/design/controls/VTFocusRing.h"
#include "tests/support/Waiting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QFileDialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->objectName() == QStringLiteral("fileChooserDialog") && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

struct Answers
{
    int calls = 0;
    std::optional<QString> last;

    FileChooser::Completion completion()
    {
        return [this](std::optional<QString> path) {
            ++calls;
            last = std::move(path);
        };
    }
};

FileChooserRequest jsonRequest(const QString& folder)
{
    return FileChooserRequest {
        .title = QStringLiteral("Export Vantorelle Data"),
        .acceptLabel = QStringLiteral("Export"),
        .suggestedName = QStringLiteral("Vantorelle Sessions.json"),
        .nameFilter = QStringLiteral("JSON (*.json)"),
        .defaultSuffix = QStringLiteral("json"),
        .startDirectory = folder,
    };
}

} // namespace

TEST(QtFileChooser, ShowsTheRequestWithoutBlockingAndAnswersOnceWithTheChosenPath)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QWidget window;
    window.show();
    QtFileChooser chooser;
    Answers answers;
    chooser.chooseSaveLocation(jsonRequest(folder.path()), &window, answers.completion());

    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Export Vantorelle Data"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Export"));
    EXPECT_EQ(dialog->nameFilters(), QStringList {QStringLiteral("JSON (*.json)")});
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(answers.calls, 0);

    // A name without the type's suffix gets it.
    dialog->selectFile(QStringLiteral("notes"));
    // QFileDialog::accept is protected; through QDialog it still runs the
    // file dialog's own accept.
    static_cast<QDialog*>(dialog)->accept();
    // The answer comes from the event loop, after the dialog has closed.
    EXPECT_EQ(answers.calls, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.calls > 0; }, qmtest::patientWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.calls, 1);
    ASSERT_TRUE(answers.last.has_value());
    EXPECT_EQ(*answers.last, folder.filePath(QStringLiteral("notes.json")));
}

TEST(QtFileChooser, CancelAndAParentClosedUnderTheDialogAnswerNothingOnce)
{
    QTemporaryDir folder;
    QtFileChooser chooser;
    {
        QWidget window;
        window.show();
        Answers answers;
        chooser.chooseSaveLocation(jsonRequest(folder.path()), &window, answers.completion());
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        static_cast<QDialog*>(dialog)->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.calls > 0; }, qmtest::patientWaitMs));
        // The dialog's deletion after its answer is no second answer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(answers.calls, 1);
        EXPECT_FALSE(answers.last.has_value());
    }
    Answers answers;
    {
        auto window = std::make_unique<QWidget>();
        window->show();
        chooser.chooseSaveLocation(jsonRequest(folder.path()), window.get(), answers.completion());
        ASSERT_NE(openDialog(), nullptr);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.calls > 0; }, qmtest::patientWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.calls, 1);
    EXPECT_FALSE(answers.last.has_value());
}

TEST(QtFileChooser, AnswersAfterTheDialogHasClosedSoTheCallerMaySpinTheEventLoop)
{
    // What a caller does with the answer: show a progress sheet, which lets
    // the event loop run, deferred deletions included.
    struct Case
    {
        const char* name;
        bool save;
        Qt::Key key;
        std::optional<QString> expected;
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        QFile existing(folder.filePath(QStringLiteral("kept.json")));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    const Case cases[] = {
        {"Return in the save panel", true, Qt::Key_Return, folder.filePath(QStringLiteral("typed.json"))},
        {"Return in the open panel", false, Qt::Key_Return, folder.filePath(QStringLiteral("kept.json"))},
        {"Escape in the save panel", true, Qt::Key_Escape, std::nullopt},
        {"Escape in the open panel", false, Qt::Key_Escape, std::nullopt},
    };
    QWidget window;
    window.show();
    QtFileChooser chooser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        std::optional<QString> answer;
        bool whileClosing = false;
        auto closing = std::make_shared<bool>(false);
        QPointer<QFileDialog> dialog;
        const FileChooser::Completion done = [&](std::optional<QString> path) {
            ++calls;
            answer = std::move(path);
            whileClosing = *closing;
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        if (c.save)
            chooser.chooseSaveLocation(jsonRequest(folder.path()), &window, done);
        else
            chooser.chooseExistingFile(jsonRequest(folder.path()), &window, done);
        dialog = openDialog();
        ASSERT_TRUE(dialog);
        // Between accepted (or rejected) and the end of finished the dialog
        // is still handling the key that closed it.
        QObject::connect(dialog, &QDialog::accepted, [closing] { *closing = true; });
        QObject::connect(dialog, &QDialog::rejected, [closing] { *closing = true; });
        QObject::connect(dialog, &QDialog::finished, [closing] { *closing = false; });

        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, qmtest::patientWaitMs));
        name->setFocus(Qt::OtherFocusReason);
        if (c.key == Qt::Key_Return) {
            name->selectAll();
            QTest::keyClicks(name, c.save ? QStringLiteral("typed") : QStringLiteral("kept.json"));
        }
        // As the window system delivers it: to the window, then the field.
        QTest::keyClick(dialog->windowHandle(), c.key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, qmtest::patientWaitMs));
        EXPECT_FALSE(whileClosing);
        EXPECT_EQ(answer, c.expected);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, qmtest::patientWaitMs));
        EXPECT_EQ(calls, 1);
    }
}

// The toolkit can lose track of the window that has the keyboard while a
// panel's completion list opens and closes under fast typing on a busy
// machine: it drops the window system's word that the panel has the keyboard
// back while the list is open. The student still types into the panel's name
// field. A path typed there names folders on the way to the file; Return
// answers with the typed path, in the open and the save panel, whenever the
// toolkit lost track, rather than opening one of those folders.
TEST(QtFileChooser, ReturnAnswersWithTheTypedPathWhereTheToolkitLostTrackOfTheKeyboard)
{
    QTemporaryDir start;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(start.isValid());
    ASSERT_TRUE(elsewhere.isValid());
    const QString folder = elsewhere.filePath(QStringLiteral("Backups"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString backup = folder + QStringLiteral("/History.quellmarchbackup");
    {
        QFile file(backup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    struct Case
    {
        const char* name;
        bool save;
        // How much of the path is typed before the toolkit loses track.
        qsizetype typedBefore;
        QString path;
    };
    const QString newName = folder + QStringLiteral("/Sessions.json");
    const Case cases[] = {
        {"open panel, lost before typing", false, 0, backup},
        {"open panel, lost once the folder was typed", false, folder.size(), backup},
        {"save panel, lost before typing", true, 0, newName},
        {"save panel, lost once the folder was typed", true, folder.size(), newName},
    };
    QWidget window;
    window.show();
    QtFileChooser chooser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileChooserRequest request {.title = QStringLiteral("Choose"), .startDirectory = start.path()};
        Answers answers;
        if (c.save)
            chooser.chooseSaveLocation(request, &window, answers.completion());
        else
            chooser.chooseExistingFile(request, &window, answers.completion());
        QPointer<QFileDialog> dialog = openDialog();
        ASSERT_TRUE(dialog);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, qmtest::patientWaitMs));
        name->setFocus(Qt::OtherFocusReason);
        name->clear();
        // Typed as the window system delivers keys: to the panel's window
        // (or its open completion list), then the field.
        const auto type = [&](const QString& text) {
            for (const QChar character : text)
                QTest::keyClick(dialog->windowHandle(), character.toLatin1());
        };
        type(c.path.left(c.typedBefore));
        // As the toolkit loses track: with no completion list open (while
        // one is, it keeps its idea of the active window).
        if (QCompleter* completion = name->completer(); completion && completion->popup())
            completion->popup()->hide();
        QApplication::setActiveWindow(nullptr);
        ASSERT_FALSE(name->hasFocus());
        type(c.path.mid(c.typedBefore));
        // The field keeps what was typed, not the name of a file the panel
        // chose on the way.
        EXPECT_EQ(name->text(), c.path);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.calls > 0; }, qmtest::patientWaitMs))
            << "the panel shows " << dialog->directory().path().toStdString() << " and the name \""
            << name->text().toStdString() << "\"";
        EXPECT_EQ(answers.last, std::optional<QString>(c.path));
        if (dialog)
            static_cast<QDialog*>(dialog)->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, qmtest::patientWaitMs));
    }
}

TEST(FakeFileChooser, HoldsTheRequestUntilAnsweredAndAnswersEachOnce)
{
    FakeFileChooser chooser;
    Answers first;
    chooser.chooseSaveLocation(jsonRequest(QString()), nullptr, first.completion());
    EXPECT_TRUE(chooser.isOpen());
    EXPECT_EQ(chooser.lastRequest().suggestedName, QStringLiteral("Vantorelle Sessions.json"));

    // A second panel replaces the first, which counts as cancelled.
    Answers second;
    chooser.chooseSaveLocation(jsonRequest(QString()), nullptr, second.completion());
    EXPECT_EQ(first.calls, 1);
    EXPECT_FALSE(first.last.has_value());

    EXPECT_TRUE(chooser.answer(QStringLiteral("/tmp/out.json")));
    EXPECT_FALSE(chooser.answer(QStringLiteral("/tmp/again.json")));
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.last, std::optional<QString>(QStringLiteral("/tmp/out.json")));

    chooser.setImmediateAnswer(std::optional<QString>());
    Answers third;
    chooser.chooseSaveLocation(jsonRequest(QString()), nullptr, third.completion());
    EXPECT_EQ(third.calls, 1);
    EXPECT_FALSE(third.last.has_value());
    EXPECT_FALSE(chooser.isOpen());
    EXPECT_EQ(chooser.requestCount(), 3);
}

// A panel starts in the folder of the file last chosen in one, kept across
// launches where the app keeps it; else in the request's folder, else in the
// home folder, never in the folder the program was started from.
TEST(QtFileChooser, StartsWhereTheStudentLastChoseAFileElseInTheRequestsFolderElseAtHome)
{
    QTemporaryDir started;
    QTemporaryDir requested;
    QTemporaryDir saved;
    QTemporaryDir earlier;
    ASSERT_TRUE(started.isValid() && requested.isValid() && saved.isValid() && earlier.isValid());
    const QString launchFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(started.path()));
    QString kept;
    setFileChooserFolderMemory({
        .recall = [&kept] { return kept; },
        .keep = [&kept](const QString& folder) { kept = folder; },
    });
    QWidget window;
    window.show();
    QtFileChooser chooser;
    const auto startsIn = [&](const QString& requestFolder) {
        Answers answers;
        chooser.chooseSaveLocation(jsonRequest(requestFolder), &window, answers.completion());
        QFileDialog* dialog = openDialog();
        const QString folder = dialog ? dialog->directory().absolutePath() : QString();
        if (dialog)
            static_cast<QDialog*>(dialog)->reject();
        return QTest::qWaitFor([&] { return answers.calls > 0; }, qmtest::patientWaitMs) ? folder : QString();
    };

    EXPECT_EQ(startsIn(QString()), QDir::homePath());
    EXPECT_EQ(startsIn(requested.path()), QDir(requested.path()).absolutePath());

    // A folder chosen in a panel is not kept by the answer alone: the save
    // there may still fail. Once the caller's save worked it is kept, and the
    // next panel starts there.
    Answers answers;
    chooser.chooseSaveLocation(jsonRequest(requested.path()), &window, answers.completion());
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(saved.filePath(QStringLiteral("sessions.json")));
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.calls > 0; }, qmtest::patientWaitMs));
    EXPECT_TRUE(kept.isEmpty());
    EXPECT_EQ(startsIn(requested.path()), QDir(requested.path()).absolutePath());
    ASSERT_TRUE(answers.last.has_value());
    keepFileChooserFolderOf(*answers.last);
    EXPECT_EQ(kept, QDir(saved.path()).absolutePath());
    EXPECT_EQ(startsIn(requested.path()), QDir(saved.path()).absolutePath());

    // Started again: the folder kept from before counts.
    kept = earlier.path();
    EXPECT_EQ(startsIn(QString()), QDir(earlier.path()).absolutePath());

    setFileChooserFolderMemory({});
    ASSERT_TRUE(QDir::setCurrent(launchFolder));
}

// A panel never starts in a remembered folder that cannot serve it: one gone
// since, a file in its place, one this user cannot list, or one of the
// kernel's pseudo-file folders, where a save fails and some files never
// answer a read. The request's folder (or home) is taken instead.
TEST(QtFileChooser, PassesOverARememberedFolderThatIsGoneUnreadableOrOfTheKernel)
{
    QTemporaryDir scratch;
    QTemporaryDir requested;
    ASSERT_TRUE(scratch.isValid() && requested.isValid());
    const QString gone = scratch.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(gone));
    ASSERT_TRUE(QDir(gone).removeRecursively());
    const QString file = scratch.filePath(QStringLiteral("file"));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    const QString link = scratch.filePath(QStringLiteral("to-proc"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), link));
    const QString locked = scratch.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);

    struct Case
    {
        const char* name;
        QString remembered;
    };
    std::vector<Case> cases = {
        {"a folder removed since", gone},
        {"a file where the folder was", file},
        {"/proc", QStringLiteral("/proc")},
        {"a folder below /proc", QStringLiteral("/proc/self/fdinfo")},
        {"a link to /proc", link},
        {"a folder below /sys", QStringLiteral("/sys/kernel")},
        {"/dev", QStringLiteral("/dev")},
    };
    // Permissions do not hold back root.
    if (::geteuid() != 0)
        cases.push_back({"a folder this user cannot list", locked});

    QString kept;
    setFileChooserFolderMemory({
        .recall = [&kept] { return kept; },
        .keep = [&kept](const QString& folder) { kept = folder; },
    });
    // Where the dialog opens (see the test above); no dialog is shown here,
    // as one shown in /proc would list it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kept = c.remembered;
        for (const QString& requestFolder : {requested.path(), QString()}) {
            EXPECT_EQ(fileChooserStartFolder(jsonRequest(requestFolder)),
                requestFolder.isEmpty() ? QDir::homePath() : requestFolder);
        }
    }
    // A folder that serves is still taken.
    kept = requested.path();
    EXPECT_EQ(fileChooserStartFolder(jsonRequest(QString())), requested.path());
    setFileChooserFolderMemory({});
    ::chmod(QFile::encodeName(locked).constData(), 0700);
}

// What a panel shows of a folder comes from the names and the file system's
// own facts: it opens none of the files there. Qt's own type guess reads a
// file whose name says nothing, on the main thread, and in /proc such a read
// (kmsg) never returns: the app stopped answering, even to SIGTERM.
TEST(QtFileChooser, ListsAFolderWithoutOpeningAnyOfItsFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList names {QStringLiteral("kmsg"), QStringLiteral("notes"), QStringLiteral("receipt.png"),
        QStringLiteral("Vantorelle Sessions.json")};
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<6>[    0.000000] Linux version\n");
    }
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(
        ::inotify_add_watch(watcher, QFile::encodeName(folder.path()).constData(), IN_OPEN | IN_ACCESS), 0);
    // The names of the files (not the folder) opened or read since the last look.
    const auto filesTouched = [watcher] {
        QStringList touched;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(watcher, buffer, sizeof buffer);
            if (n <= 0)
                return touched;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    touched << QFile::decodeName(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    };

    QWidget window;
    window.show();
    QtFileChooser chooser;
    // Every listed file with its type: what the list asks of each.
    const auto listedWithTypes = [&](QFileDialog* dialog) {
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (!model)
            return false;
        const QModelIndex root = model->index(folder.path());
        int typed = 0;
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex name = model->index(row, 0, root);
            if (names.contains(name.data().toString())
                && !model->index(row, 2, root).data().toString().isEmpty())
                ++typed;
        }
        return typed == names.size();
    };
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save panel" : "open panel");
        const FileChooserRequest request {.title = QStringLiteral("Look"), .startDirectory = folder.path()};
        Answers answers;
        if (save)
            chooser.chooseSaveLocation(request, &window, answers.completion());
        else
            chooser.chooseExistingFile(request, &window, answers.completion());
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return listedWithTypes(dialog); }, qmtest::patientWaitMs));
        EXPECT_EQ(filesTouched(), QStringList());
        static_cast<QDialog*>(dialog)->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.calls > 0; }, qmtest::patientWaitMs));
    }
    ::close(watcher);
}

// Opened by its shortcut from a button the student had clicked (no ring),
// the panel closed by Escape gives the keyboard back to that button with its
// ring: the last input was a key. Closed by a click on Cancel, it shows none.
TEST(QtFileChooser, TheControlUnderItShowsTheKeyboardAsTheAnswerThatClosedIt)
{
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Escape" : "a click on Cancel");
        QTemporaryDir folder;
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Save"), &window);
        button->setObjectName(QStringLiteral("saveButton"));
        VTFocusRing::track(button);
        QtFileChooser chooser;
        Answers answers;
        auto* save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &window);
        QObject::connect(save, &QShortcut::activated, &window,
            [&] { chooser.chooseSaveLocation(jsonRequest(folder.path()), &window, answers.completion()); });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->hasFocus());
        ASSERT_FALSE(VTFocusRing::isVisible(button));

        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        // The panel has the keyboard, the button none.
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }));
        ASSERT_FALSE(button->hasFocus());
        if (byKey) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.calls > 0; }, qmtest::patientWaitMs));
        // The window manager gives the window the keyboard back.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
        ASSERT_TRUE(button->hasFocus());
        EXPECT_EQ(VTFocusRing::isVisible(button), byKey);
    }
}
