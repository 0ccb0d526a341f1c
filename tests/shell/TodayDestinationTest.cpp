// The Today destination inside the main window, with the engine's own
// operations: a session started from Today's form ends into the post-session
// summary, and once that is closed the new session is the first recent row;
// a page's sheets go with it, unless they hold what the student typed.
#include "app/design/controls/VTButton.h"
#include "app/design/rows/VTNavigationRow.h"
#include "app/review/view/HistoryView.h"
#include "app/review/view/ReplayView.h"
#include "app/services/commands/CommandBus.h"
#include "app/services/commands/CommandNames.h"
#include "app/session/view/SessionSetupView.h"
#include "app/shell/LiveSessionList.h"
#include "app/shell/MainWindowView.h"
#include "app/templates/SessionTemplateStore.h"
#include "app/templates/view/SessionTemplateEditorView.h"
#include "app/templates/view/SessionTemplateLibraryView.h"
#include "app/today/view/ActiveSessionView.h"
#include "app/today/view/RecentSessionsSection.h"
#include "app/today/view/TodayView.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/shell/ShellHarness.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <string_view>

using namespace shelltest;

namespace {

// The app with its engine, started as after the setup assistant.
void launchPastTheAssistant(ShellHarness& h)
{
    h.useEngine = true;
    h.writeUserDefaults(R"({"onboarding.completedVersion":1})");
    h.launch();
    h.manager().setOnboardingPresented(false);
    h.app->start();
}

} // namespace

TEST(TodayDestination, ASessionFromTheFormEndsIntoTheSummaryAndThenTheNewRecentRow)
{
    ShellHarness h;
    launchPastTheAssistant(h);
    MainWindowView& window = *h.app->mainWindowView();
    auto* today = qobject_cast<TodayView*>(window.destinationView());
    ASSERT_TRUE(today);

    auto* subject = today->setupForm()->findChild<QLineEdit*>(QStringLiteral("subjectField"));
    ASSERT_TRUE(subject);
    subject->setFocus();
    QTest::keyClicks(subject, QStringLiteral("Thermodynamics"));
    today->setupForm()->startSession();
    QCoreApplication::processEvents();
    ASSERT_TRUE(h.manager().activeSession());
    ASSERT_TRUE(today->liveCard());

    h.monotonic.advance(600);
    h.wall.setNow(h.wall.now().addingSeconds(600));
    SessionManagerTestAccess::tick(h.manager());
    QCoreApplication::processEvents();
    today->liveCard()->endButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.manager().activeSession());
    ASSERT_TRUE(window.postSessionSheet());
    EXPECT_EQ(today->liveCard(), nullptr);

    window.dismissPostSessionSummary();
    qmtest::waitUntil([&] { return !today->findChildren<RecentSessionRow*>().isEmpty(); });
    EXPECT_FALSE(h.manager().pendingPostSession());
    // The same page, now idle, lists the session from the store.
    EXPECT_EQ(window.destinationView(), today);
    const auto rows = today->findChildren<RecentSessionRow*>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->values().title, QStringLiteral("Thermodynamics"));
}

// A page replaced by navigation takes its sheets with it at once, before the
// page itself is deleted: the template library (a window whose parent is the
// setup form) and the review of unclassified time (a window of the main
// window opened for the page) neither stay on screen nor keep the window
// modal under the next page's.
TEST(TodayDestination, NavigatingAwayClosesThePagesSheetsAtOnce)
{
    struct Case
    {
        const char* name;
        bool library;
        SidebarDestination to;
    };
    const Case cases[] = {
        {"the library, to History", true, SidebarDestination::history},
        {"the library, to Today again", true, SidebarDestination::today},
        {"the review of unclassified time, to Settings", false, SidebarDestination::settings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellHarness h;
        launchPastTheAssistant(h);
        MainWindowView& window = *h.app->mainWindowView();
        window.show();
        auto* today = qobject_cast<TodayView*>(window.destinationView());
        ASSERT_TRUE(today);

        QPointer<QDialog> sheet;
        if (c.library) {
            today->setupForm()->showTemplates();
            sheet = today->setupForm()->templateLibrary();
        } else {
            today->openReviewUnclassified();
            sheet = today->reviewSheet();
        }
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), sheet.data());

        // No events run in between: the old page is still waiting to be deleted.
        QPointer<QWidget> old = today;
        window.navigate(c.to);
        ASSERT_TRUE(old);
        EXPECT_TRUE(!sheet || !sheet->isVisible());
        EXPECT_NE(QApplication::activeModalWidget(), sheet.data());
        if (c.library && c.to == SidebarDestination::today) {
            // The new page's library opens alone over the window.
            auto* next = qobject_cast<TodayView*>(window.destinationView());
            ASSERT_TRUE(next);
            next->setupForm()->showTemplates();
            QPointer<QDialog> library = next->setupForm()->templateLibrary();
            ASSERT_TRUE(library);
            EXPECT_EQ(QApplication::activeModalWidget(), library.data());
            library->close();
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A sheet holding what the student typed is not dropped when the page is
// navigated away from elsewhere (the settings window's Navigate menu posts
// the command; a summary's review navigates the window itself): the page
// stays, the sheet stays open with the typing, and saving it stores it.
// The same sheet untouched, or with the typing taken back, goes with the
// page as before.
TEST(TodayDestination, ASheetHoldingTheStudentsTypingStaysWhenThePageIsNavigatedAwayFrom)
{
    enum class Sheet { historyEditor, reviewEditor, newTemplate };
    struct Case
    {
        const char* name;
        Sheet sheet;
        // What is typed: into the notes, the subject or the template's name
        // and subject; taken back again when `undone`.
        bool typed;
        bool undone;
        bool byCommand;
        SidebarDestination to;
    };
    const Case cases[] = {
        {"History's Edit Session, notes typed, Today from the menu", Sheet::historyEditor, true, false, true,
            SidebarDestination::today},
        {"Review's Edit Session, subject typed, History", Sheet::reviewEditor, true, false, false,
            SidebarDestination::history},
        {"a new template's name and subject, History from the menu", Sheet::newTemplate, true, false, true,
            SidebarDestination::history},
        {"a new template's name and subject, Today again from the menu", Sheet::newTemplate, true, false,
            true, SidebarDestination::today},
        {"History's Edit Session untouched", Sheet::historyEditor, false, false, true,
            SidebarDestination::today},
        {"History's Edit Session, notes typed and erased", Sheet::historyEditor, true, true, true,
            SidebarDestination::today},
        {"a new template untouched", Sheet::newTemplate, false, false, true, SidebarDestination::history},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellHarness h;
        h.useEngine = true;
        h.writeUserDefaults(R"({"onboarding.completedVersion":1})");
        {
            auto store = h.openStore();
            qmtest::SessionSpec spec;
            spec.start = h.wall.now().addingSeconds(-7200);
            spec.length = 1800;
            spec.subject = QStringLiteral("Organic chemistry");
            qmtest::addSegment(qmtest::addSession(*store, spec), {.from = 0, .to = 1800});
            ASSERT_TRUE(store->save());
        }
        h.launch();
        h.manager().setOnboardingPresented(false);
        h.app->start();
        MainWindowView& window = *h.app->mainWindowView();
        window.show();

        QPointer<QDialog> sheet;
        QPointer<QDialog> outer;
        QWidget* field = nullptr;
        QWidget* second = nullptr;
        SidebarDestination from = SidebarDestination::today;
        switch (c.sheet) {
        case Sheet::historyEditor: {
            window.navigate(from = SidebarDestination::history);
            auto* history = qobject_cast<HistoryView*>(window.destinationView());
            ASSERT_TRUE(history);
            ASSERT_EQ(h.app->sessions()->sessions().size(), 1u);
            history->editSession(h.app->sessions()->sessions().front());
            sheet = history->editorSheet();
            field = sheet ? sheet->findChild<QPlainTextEdit*>(QStringLiteral("editor.notes")) : nullptr;
            break;
        }
        case Sheet::reviewEditor: {
            window.openReplay(h.app->sessions()->sessions().front());
            from = SidebarDestination::replay;
            auto* review = qobject_cast<ReplayView*>(window.destinationView());
            ASSERT_TRUE(review);
            review->editDetails();
            sheet = review->editorSheet();
            field = sheet ? sheet->findChild<QLineEdit*>(QStringLiteral("editor.subject")) : nullptr;
            break;
        }
        case Sheet::newTemplate: {
            auto* today = qobject_cast<TodayView*>(window.destinationView());
            ASSERT_TRUE(today);
            today->setupForm()->showTemplates();
            outer = today->setupForm()->templateLibrary();
            auto* library = qobject_cast<SessionTemplateLibraryView*>(outer.data());
            ASSERT_TRUE(library);
            library->openEditor(std::nullopt);
            sheet = library->editor();
            field = sheet ? sheet->findChild<QLineEdit*>(QStringLiteral("nameField")) : nullptr;
            second = sheet ? sheet->findChild<QLineEdit*>(QStringLiteral("subjectField")) : nullptr;
            break;
        }
        }
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(field);
        ASSERT_TRUE(sheet->isVisible());
        const QString typing = QStringLiteral("Chapter 4 done");
        if (c.typed) {
            for (QWidget* w : {field, second}) {
                if (!w)
                    continue;
                w->setFocus();
                QTest::keyClicks(w, typing);
                if (c.undone) {
                    for (qsizetype i = 0; i < typing.size(); ++i)
                        QTest::keyClick(w, Qt::Key_Backspace);
                }
            }
        }
        const auto textOf = [](QWidget* w) {
            if (auto* line = qobject_cast<QLineEdit*>(w))
                return line->text();
            return static_cast<QPlainTextEdit*>(w)->toPlainText();
        };
        const QString held = textOf(field);

        QPointer<QWidget> page = window.destinationView();
        auto* rowBefore = window.sidebar()->selectedRow();
        if (c.byCommand) {
            CommandBus::instance().post(
                QString(c.to == SidebarDestination::today ? CommandNames::navigateToday
                                                          : CommandNames::navigateHistory));
        } else {
            window.navigate(c.to);
        }
        const bool kept = c.typed && !c.undone;
        if (!kept) {
            EXPECT_TRUE(!sheet || !sheet->isVisible());
            EXPECT_EQ(window.destination(), c.to);
            EXPECT_NE(window.destinationView(), page.data());
        } else {
            ASSERT_TRUE(sheet);
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(textOf(field), held);
            if (outer) {
                EXPECT_TRUE(outer->isVisible());
            }
            EXPECT_EQ(window.destination(), from);
            EXPECT_EQ(window.destinationView(), page.data());
            EXPECT_EQ(window.sidebar()->selectedRow(), rowBefore);
            EXPECT_EQ(QApplication::activeModalWidget(), sheet.data());
            // Saving it still stores what was typed.
            if (c.sheet == Sheet::newTemplate) {
                static_cast<SessionTemplateEditorView*>(sheet.data())->save();
                QCoreApplication::processEvents();
                const auto templates = h.app->dependencies().templateStore().templates();
                EXPECT_TRUE(std::any_of(templates.begin(), templates.end(),
                    [&](const SessionTemplate& t) { return t.name == typing && t.subject == typing; }));
            } else {
                auto* save = sheet->findChild<QAbstractButton*>(QStringLiteral("editor.save"));
                ASSERT_TRUE(save);
                save->click();
                QCoreApplication::processEvents();
                const auto& stored = h.app->sessions()->sessions().front();
                if (c.sheet == Sheet::historyEditor)
                    EXPECT_EQ(stored->notesStorage().value_or(QString()), typing);
                else
                    EXPECT_EQ(stored->subject(), held);
            }
            EXPECT_TRUE(!sheet || !sheet->isVisible());
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A menu command that goes to Today before it acts (Review Unclassified, New
// Study Session), chosen in the settings window, goes no further while a
// sheet of Today holds what the student typed: that sheet only comes
// forward, nothing opens over it, and the main window's keyboard place is
// left where the student had it. With the sheet untouched, Today is built
// anew and the command is carried out.
TEST(TodayDestination, ACommandThatGoesToTodayFirstOnlyBringsASheetHoldingTypingForward)
{
    struct Case
    {
        const char* name;
        const char* command;
        bool typed;
    };
    const Case cases[] = {
        {"Review Unclassified over a new template's typed name", "command.reviewUnclassified", true},
        {"New Study Session over a new template's typed name", "command.newSession", true},
        {"Review Unclassified over an untouched new template", "command.reviewUnclassified", false},
        {"New Study Session over an untouched new template", "command.newSession", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellHarness h;
        launchPastTheAssistant(h);
        MainWindowView& window = *h.app->mainWindowView();
        window.show();
        QPointer<TodayView> today = qobject_cast<TodayView*>(window.destinationView());
        ASSERT_TRUE(today);
        today->setupForm()->showTemplates();
        auto* library = today->setupForm()->templateLibrary();
        ASSERT_TRUE(library);
        library->openEditor(std::nullopt);
        QPointer<QDialog> editor = library->editor();
        ASSERT_TRUE(editor);
        auto* name = editor->findChild<QLineEdit*>(QStringLiteral("nameField"));
        ASSERT_TRUE(name);
        if (c.typed) {
            name->setFocus();
            QTest::keyClicks(name, QStringLiteral("Exam revision"));
        }
        QWidget* keyboardPlace = window.window()->focusWidget();

        h.app->openSettings();
        ASSERT_TRUE(h.app->settingsWindow());
        auto* command = h.app->settingsWindow()->findChild<QAction*>(QString::fromLatin1(c.command));
        ASSERT_TRUE(command);
        command->trigger();
        QCoreApplication::processEvents();

        const bool reviewAsked = c.command == std::string_view("command.reviewUnclassified");
        if (c.typed) {
            ASSERT_TRUE(editor);
            EXPECT_TRUE(editor->isVisible());
            EXPECT_EQ(name->text(), QStringLiteral("Exam revision"));
            EXPECT_EQ(window.destinationView(), today.data());
            EXPECT_EQ(today->reviewSheet(), nullptr);
            EXPECT_EQ(QApplication::activeModalWidget(), editor.data());
            EXPECT_EQ(window.window()->focusWidget(), keyboardPlace);
        } else {
            EXPECT_TRUE(!editor || !editor->isVisible());
            auto* next = qobject_cast<TodayView*>(window.destinationView());
            ASSERT_TRUE(next);
            EXPECT_NE(next, today.data());
            if (reviewAsked) {
                EXPECT_TRUE(next->reviewSheet());
            } else {
                EXPECT_EQ(window.window()->focusWidget(),
                    next->setupForm()->findChild<QLineEdit*>(QStringLiteral("subjectField")));
            }
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The question about time without input goes with Today when the student
// moves to another page, answering nothing: the prompt stays pending, and
// Today asks it again when it comes back.
TEST(TodayDestination, NavigatingAwayWithdrawsTheNoInputQuestionWithoutAnsweringIt)
{
    ShellHarness h;
    launchPastTheAssistant(h);
    MainWindowView& window = *h.app->mainWindowView();
    window.show();
    auto* today = qobject_cast<TodayView*>(window.destinationView());
    ASSERT_TRUE(today);

    NoInputClassificationPrompt prompt;
    prompt.id = QUuid::createUuid();
    prompt.sessionID = QUuid::createUuid();
    prompt.startDate = h.wall.now().addingSeconds(-600);
    prompt.endDate = h.wall.now();
    SessionManagerTestAccess::setPendingNoInputPrompt(h.manager(), prompt);
    QPointer<QDialog> sheet = today->promptSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());

    window.navigate(SidebarDestination::history);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(h.manager().pendingNoInputPrompt());
    EXPECT_EQ(h.manager().pendingNoInputPrompt()->id, prompt.id);

    window.navigate(SidebarDestination::today);
    auto* again = qobject_cast<TodayView*>(window.destinationView());
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->promptSheet());
    EXPECT_EQ(again->promptSheet()->prompt().id, prompt.id);
}

// The running card is Today's whole content while a session runs: after it,
// the form starts new, with no template applied before the session. A
// session then started without applying one is stored without a template
// and leaves every template's last use as it was.
TEST(TodayDestination, TheFormAfterASessionHoldsNoTemplateAppliedBeforeIt)
{
    ShellHarness h;
    launchPastTheAssistant(h);
    SessionTemplateStore& templates = h.app->dependencies().templateStore();
    ASSERT_FALSE(templates.create(QStringLiteral("Vocabulary"), QStringLiteral("French words"), 1500,
        SessionTimingMode::timer, QStringLiteral("Unit 3"), std::nullopt, true, false));
    const SessionTemplate vocabulary = templates.templates().constFirst();
    MainWindowView& window = *h.app->mainWindowView();
    auto* today = qobject_cast<TodayView*>(window.destinationView());
    ASSERT_TRUE(today);

    const auto runSession = [&] {
        today->setupForm()->startSession();
        QCoreApplication::processEvents();
        ASSERT_TRUE(h.manager().activeSession());
        ASSERT_TRUE(today->liveCard());
        h.monotonic.advance(600);
        h.wall.setNow(h.wall.now().addingSeconds(600));
        SessionManagerTestAccess::tick(h.manager());
        QCoreApplication::processEvents();
        today->liveCard()->endButton()->click();
        QCoreApplication::processEvents();
        ASSERT_FALSE(h.manager().activeSession());
        window.dismissPostSessionSummary();
        QCoreApplication::processEvents();
    };
    const auto lastUse = [&] {
        for (const SessionTemplate& t : templates.templates()) {
            if (t.id == vocabulary.id)
                return t.lastUsedDate;
        }
        return std::optional<Date>();
    };

    today->setupForm()->applyTemplate(vocabulary);
    ASSERT_EQ(today->setupForm()->state().selectedTemplateID, vocabulary.id);
    runSession();
    const std::optional<Date> usedOnce = lastUse();
    ASSERT_TRUE(usedOnce);

    SessionSetupView* form = today->setupForm();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->state().selectedTemplateID);
    EXPECT_FALSE(form->state().selectedTemplateName);
    auto* subject = form->findChild<QLineEdit*>(QStringLiteral("subjectField"));
    ASSERT_TRUE(subject);
    subject->setFocus();
    subject->selectAll();
    QTest::keyClicks(subject, QStringLiteral("Biology"));
    runSession();

    std::shared_ptr<StudySession> biology;
    for (const auto& session :
        h.openStore()->fetchSessions().value_or(std::vector<std::shared_ptr<StudySession>> {})) {
        if (session->subject() == QStringLiteral("Biology"))
            biology = session;
    }
    ASSERT_TRUE(biology);
    EXPECT_FALSE(biology->originatingTemplateIDStorage());
    EXPECT_EQ(lastUse(), usedOnce);
}
