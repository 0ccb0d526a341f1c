#include "app/design/panels/FileChooser.h"

#include <QApplication>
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
    EXPECT_EQ(answers.calls, 1);
    EXPECT_FALSE(answers.last.has_value());
}

// A completion that lets events in, as a progress sheet does while it waits
// for its window, runs while the panel's own finished() is still on the
// stack: the panel must still be whole then, and go only afterwards.
TEST(QtFileChooser, APanelOutlivesACompletionThatLetsEventsInAndGoesAfterwards)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QWidget window;
    window.show();
    QtFileChooser chooser;
    QPointer<QFileDialog> panel;
    int calls = 0;
    bool panelWholeAfterEvents = false;
    chooser.chooseSaveLocation(jsonRequest(folder.path()), &window, [&](std::optional<QString> path) {
        ++calls;
        EXPECT_EQ(path, std::optional<QString>(folder.filePath(QStringLiteral("notes.json"))));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        panelWholeAfterEvents = !panel.isNull();
    });
    panel = openDialog();
    ASSERT_NE(panel, nullptr);
    panel->selectFile(QStringLiteral("notes"));
    static_cast<QDialog*>(panel.data())->accept();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(panelWholeAfterEvents);
    // The event loop deletes it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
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
