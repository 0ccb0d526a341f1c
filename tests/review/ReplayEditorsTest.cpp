// The metadata editor and the PDF label editor, opened from the page and
// saved through the engine.
#include "app/review/view/LocalPDFLabelEditor.h"
#include "app/review/view/SessionMetadataEditor.h"
#include "common/values/TextMetrics.h"
#include "tests/review/ReviewHarness.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace reviewtest;

namespace {

// Drives the two editor sheets of the review page through their widgets and checks what reaches
// the store. Each test adds a session to a harness, shows it, opens a sheet from the view, fills
// fields found by object name, and then saves or leaves by key or by direct call. Events are
// settled before a test expects the sheet to be gone, and stored values are read through
// storedSession() rather than from the widgets. A refused save also sets the manager's last error,
// a state shared with other screens. The identifier here marks both stretches of the PDF test as
// one document.
const QUuid pdf = QUuid::fromString(u"{0b0c0d0e-0000-4000-8000-0000000000aa}"_qs);

} // namespace

// Runs the refusals and the good save on one open sheet, so it also shows that a refused save does
// not block a later one.
TEST(SessionMetadataEditor, refusalsShowInPlaceAndAGoodSaveClosesTheSheet)
{
    ReviewHarness r;
    auto session = r.addSession(u"Chemistry"_qs, 0, 600, {});
    auto view = r.show(session);
    view->actionsMenu()->findChild<QAction*>(u"review.action.edit"_qs)->trigger();
    QDialog* sheet = view->editorSheet();
    ASSERT_TRUE(sheet);
    auto* editor = find<SessionMetadataEditor>(sheet, u"review.editor"_qs);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->counterText(), u"0/5000"_qs);
    auto* subject = find<QLineEdit>(sheet, u"editor.subject"_qs);
    auto* goal = find<QLineEdit>(sheet, u"editor.goal"_qs);
    auto* notes = find<QPlainTextEdit>(sheet, u"editor.notes"_qs);
    struct Case
    {
        QString subject, goal;
        QString error;
    };
    // The first case breaks two rules at once, a blank subject and a goal of 501 characters, and
    // expects the subject's message: the subject is judged first. The other two are each one
    // character over their limit.
    const Case refusals[] = {
        {u"   "_qs, QString(501, u'g'), u"Subject cannot be empty."_qs},
        {QString(201, u's'), QString(), u"Subject must be 200 characters or fewer."_qs},
        {u"Fine"_qs, QString(501, u'g'), u"Goal must be 500 characters or fewer."_qs},
    };
    for (const auto& c : refusals) {
        subject->setText(c.subject);
        goal->setText(c.goal);
        editor->save();
        EXPECT_EQ(editor->validationError(), c.error);
        // A refusal must leave the sheet open, or the user would lose what was typed.
        EXPECT_TRUE(view->editorSheet());
        EXPECT_EQ(subject->text(), c.subject); // the user's text stays
    }
    // None of the three refused saves may have written anything.
    EXPECT_EQ(enginetest::storedSession(r.h, session->id())->subject(), u"Chemistry"_qs);

    subject->setText(u"  Organic chemistry "_qs);
    goal->setText(u"Chapter 5"_qs);
    // A family emoji counts once; trailing blanks count until saved.
    notes->setPlainText(QString(4999, u'n') + u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs + u"   "_qs);
    // 4999 letters, one emoji and three blanks make 5003. That is over the limit, yet the save
    // below passes, because trimming comes first and leaves 4999 + 1 = 5000.
    EXPECT_EQ(editor->counterText(), u"5003/5000"_qs);
    // Return in a single-line field saves, unlike Return in the notes.
    QTest::keyClick(subject, Qt::Key_Return);
    ReviewHarness::settle();
    EXPECT_FALSE(view->editorSheet());
    auto stored = enginetest::storedSession(r.h, session->id());
    EXPECT_EQ(stored->subject(), u"Organic chemistry"_qs);
    EXPECT_EQ(text::graphemeCount(stored->notesStorage().value_or(QString())), 5000);
}

TEST(SessionMetadataEditor, escapeCancelsAndReturnInTheNotesBreaksTheLine)
{
    ReviewHarness r;
    auto session = r.addSession(u"History"_qs, 0, 600, {});
    auto view = r.show(session);
    view->editDetails();
    QDialog* sheet = view->editorSheet();
    ASSERT_TRUE(sheet);
    auto* notes = find<QPlainTextEdit>(sheet, u"editor.notes"_qs);
    notes->setFocus();
    QTest::keyClicks(notes, u"one"_qs);
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, u"two"_qs);
    // Return in the notes must not have saved and closed the sheet as it does from the subject
    // field.
    EXPECT_TRUE(view->editorSheet());
    EXPECT_EQ(notes->toPlainText(), u"one\ntwo"_qs);
    QTest::keyClick(find<QLineEdit>(sheet, u"editor.goal"_qs), Qt::Key_Escape);
    ReviewHarness::settle();
    EXPECT_FALSE(view->editorSheet());
    // Notes that were never stored count as empty here, so the check holds whether the store has
    // no notes or older ones.
    EXPECT_FALSE(enginetest::storedSession(r.h, session->id())
                     ->notesStorage()
                     .value_or(QString())
                     .contains(u"two"_qs));
}

TEST(SessionMetadataEditor, leavingTakesItsRefusalOutOfTheEnginesErrorButLeavesOtherErrors)
{
    ReviewHarness r;
    auto session = r.addSession(u"History"_qs, 0, 600, {});
    auto view = r.show(session);
    struct Case
    {
        const char* name;
        // Whether another error replaces the refusal while the sheet is still open.
        bool otherErrorAfterwards;
        bool closeWithEscape;
    };
    const Case cases[] = {
        {"cancel", false, false},
        {"escape", false, true},
        {"a later error of another screen", true, false},
    };
    // All cases share one view and one manager, so each must open a new sheet and start without an
    // error left by the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->editDetails();
        QDialog* sheet = view->editorSheet();
        ASSERT_TRUE(sheet);
        auto* editor = find<SessionMetadataEditor>(sheet, u"review.editor"_qs);
        find<QLineEdit>(sheet, u"editor.subject"_qs)->setText(u"   "_qs);
        editor->save();
        // The refusal is the engine's error too, which the main window shows.
        ASSERT_EQ(r.manager().lastError(), u"Subject cannot be empty."_qs);
        // Has to come after the refused save: the later error then stands in the refusal's place,
        // and leaving the sheet must clear only its own message.
        if (c.otherErrorAfterwards)
            r.manager().reportError(u"Study activity could not be saved: disk full"_qs);
        if (c.closeWithEscape)
            QTest::keyClick(find<QLineEdit>(sheet, u"editor.goal"_qs), Qt::Key_Escape);
        else
            editor->cancel();
        ReviewHarness::settle();
        EXPECT_FALSE(view->editorSheet());
        // The type is spelled out because both branches of the choice need a common one with
        // nullopt.
        EXPECT_EQ(r.manager().lastError(),
            c.otherErrorAfterwards
                ? std::optional<QString>(u"Study activity could not be saved: disk full"_qs)
                : std::nullopt);
        // The case with the other error ends with it still set; cleared here, it cannot leak into
        // a following case.
        r.manager().clearLastError();
    }
}

TEST(LocalPDFLabelEditor, savesTrimmedOnEverySegmentOfThePdfAndBlankClears)
{
    ReviewHarness r;
    Segment first {.from = 0,
        .length = 60,
        .app = u"Chrome"_qs,
        .bundle = u"com.google.Chrome"_qs,
        .source = u"localPDF"_qs,
        .pdf = pdf,
        .browser = u"com.google.Chrome"_qs,
        .label = u"Old"_qs};
    // A copy, so it shares the PDF, browser and old label and differs only in its start.
    Segment second = first;
    second.from = 60;
    auto session = r.addSession(u"Reading"_qs, 0, 120, {first, second});
    auto view = r.show(session);
    // The sheet is opened for the first segment only; the second must follow because it holds the
    // same PDF.
    view->editPDFLabel(session->segments()[0]->id());
    QDialog* sheet = view->pdfLabelSheet();
    ASSERT_TRUE(sheet);
    auto* field = find<QLineEdit>(sheet, u"pdfLabel.field"_qs);
    EXPECT_EQ(field->text(), u"Old"_qs);
    // Escape changes nothing.
    QTest::keyClick(field, Qt::Key_Escape);
    ReviewHarness::settle();
    EXPECT_FALSE(view->pdfLabelSheet());
    // Looks at the second segment, the one the sheet was not opened for.
    EXPECT_EQ(
        enginetest::storedSession(r.h, session->id())->segments()[1]->pdfDisplayLabelStorage(), u"Old"_qs);

    view->editPDFLabel(session->segments()[0]->id());
    // The first sheet is closed, so its field must not be used again; this one belongs to the new
    // sheet.
    field = find<QLineEdit>(view->pdfLabelSheet(), u"pdfLabel.field"_qs);
    field->setText(u"  Lecture 4  "_qs);
    QTest::keyClick(field, Qt::Key_Return);
    ReviewHarness::settle();
    EXPECT_FALSE(view->pdfLabelSheet());
    auto stored = enginetest::storedSession(r.h, session->id());
    // Both segments must carry the trimmed label and be marked as labelled by hand.
    for (const auto& segment : stored->segments()) {
        EXPECT_EQ(segment->pdfDisplayLabelStorage(), u"Lecture 4"_qs);
        EXPECT_EQ(segment->pdfLabelSourceRawValue(), u"manual"_qs);
    }

    view->editPDFLabel(session->segments()[0]->id());
    find<QLineEdit>(view->pdfLabelSheet(), u"pdfLabel.field"_qs)->setText(u"   "_qs);
    view->pdfLabelSheet()->findChild<LocalPDFLabelEditor*>()->save();
    ReviewHarness::settle();
    stored = enginetest::storedSession(r.h, session->id());
    // A blank label is stored as no value at all, not as an empty string.
    EXPECT_FALSE(stored->segments()[0]->pdfDisplayLabelStorage());
    // The raw log is read below without a check, so the details must be shown and the mode set to
    // raw first.
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    // With the label gone, the row falls back to the general title.
    EXPECT_EQ(view->rawLog()->row(0).title(), u"Local PDF"_qs);
}

TEST(LocalPDFLabelEditor, aSegmentWithoutPdfClosesAndChangesNothing)
{
    ReviewHarness r;
    auto session = r.addSession(u"Plain"_qs, 0, 60, {Segment {}});
    auto view = r.show(session);
    view->editPDFLabel(session->segments()[0]->id());
    // The sheet opens even for a segment without a PDF; it is the save that finds nothing to
    // label.
    ASSERT_TRUE(view->pdfLabelSheet());
    // Text that is not blank, so that a label written by mistake would show up in the store.
    find<QLineEdit>(view->pdfLabelSheet(), u"pdfLabel.field"_qs)->setText(u"x"_qs);
    view->pdfLabelSheet()->findChild<LocalPDFLabelEditor*>()->save();
    ReviewHarness::settle();
    EXPECT_FALSE(view->pdfLabelSheet());
    EXPECT_FALSE(enginetest::storedSession(r.h, session->id())->segments()[0]->pdfDisplayLabelStorage());
}
