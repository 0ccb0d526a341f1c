#include "app/design/panels/FileChooser.h"

#include "tests/support/Waiting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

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

    // Saved into a folder: kept, and the next panel starts there.
    Answers answers;
    chooser.chooseSaveLocation(jsonRequest(requested.path()), &window, answers.completion());
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(saved.filePath(QStringLiteral("sessions.json")));
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.calls > 0; }, qmtest::patientWaitMs));
    EXPECT_EQ(kept, QDir(saved.path()).absolutePath());
    EXPECT_EQ(startsIn(requested.path()), QDir(saved.path()).absolutePath());

    // Started again: the folder kept from before counts.
    kept = earlier.path();
    EXPECT_EQ(startsIn(QString()), QDir(earlier.path()).absolutePath());

    setFileChooserFolderMemory({});
    ASSERT_TRUE(QDir::setCurrent(launchFolder));
}
