// The no-input periods section, its confirmation banner, the period editor
// and the focus-score explainer, over the real engine and store.
#include "app/accounting/ReceiptMetrics.h"
#include "app/design/controls/VTButton.h"
#include "app/engine/passivestudy/SessionStudyStateEditor.h"
#include "app/session/view/FocusScoreExplainer.h"
#include "app/session/view/NoInputPeriodEditor.h"
#include "app/session/view/NoInputPeriodsSection.h"
#include "tests/engine/EngineHarness.h"
#include "tests/session/StoredSessionShape.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace enginetest;
using namespace sessiontest;

namespace {

// The times are offsets in seconds through wallAt(). Without a state the period is unconfirmed,
// and the last two fields stay empty because these tests do not use them.
NoInputPeriod period(double from, double to, std::optional<ConfirmedStudyState> state = std::nullopt)
{
    return NoInputPeriod {wallAt(from), wallAt(to), state, std::nullopt, std::nullopt};
}

class NoInputPeriodsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The preferences and the checkpoint choice are set before build(), so that the engine
        // comes up with them; m() is used only after that.
        ASSERT_TRUE(h.context);
        h.useMemoryCheckpoints = true;
        h.preferences.setOnboardingCompletedVersion(1);
        h.build();
    }

    SessionManager& m() { return *h.manager; }

    // 10 minutes of work, 450 s without input, 5 minutes of work.
    std::shared_ptr<StudySession> sessionWithAway(std::optional<int> version = 3)
    {
        SessionShape shape;
        shape.version = version;
        // 600 s of work, 450 s away and 300 s of work make 1350 s, so the stretches fill the timer
        // without a gap.
        shape.timer = 1350;
        Stretch away {600, 1050};
        away.inactive = true;
        shape.stretches = {{0, 600}, away, {1050, 1350}};
        // The date lies 1400 s back, more than the 1350 s of the timer, so the whole session fits
        // before the fake present.
        auto session = insertSession(*h.context, h.wall.now().addingSeconds(-1400), shape);
        EXPECT_TRUE(h.context->save());
        return session;
    }

    std::unique_ptr<NoInputPeriodsSection> showSection(const QUuid& id)
    {
        // The section has no parent, so the caller owns it. It is activated and events are
        // processed before it is returned, because the keyboard tests need an active window with
        // its focus settled.
        auto section = std::make_unique<NoInputPeriodsSection>(m(), id);
        section->resize(640, 400);
        section->show();
        QApplication::setActiveWindow(section.get());
        QCoreApplication::processEvents();
        return section;
    }

    std::vector<NoInputPeriod> periodsOf(const QUuid& id)
    {
        // Looks the session up through the manager on each call instead of trusting a pointer the
        // test already holds. An unknown session gives an empty list, so index 0 is valid only
        // when a period is known to exist.
        const auto session = m().session(id);
        return session ? SessionStudyStateEditor::noInputPeriods(*session) : std::vector<NoInputPeriod> {};
    }

    // As a member of the fixture it outlives the sections and editors, which are locals of the
    // tests and keep working with its manager.
    EngineHarness h;
};

TEST_F(NoInputPeriodsTest, periodsAreListedOrSummarisedByLengthAndLabel)
{
    struct Case
    {
        const char* name;
        std::vector<NoInputPeriod> periods;
        std::size_t listed;
        std::size_t shortGaps;
    };
    // An unconfirmed period longer than 90 s and shorter than 300 s is a short gap, and from 300 s
    // on it is listed. A label overrides the length, so a break of 30 s is listed as well. In the
    // mix, 120 s and 150 s are gaps, while 600 s and the labelled 10 s are listed.
    const std::vector<Case> cases {
        {"90 s unconfirmed is in neither list", {period(0, 90)}, 0, 0},
        {"91 s is a short gap", {period(0, 91)}, 0, 1},
        {"299 s is a short gap", {period(0, 299)}, 0, 1},
        {"300 s is listed", {period(0, 300)}, 1, 0},
        {"a 30 s break is listed", {period(0, 30, ConfirmedStudyState::confirmedBreak)}, 1, 0},
        {"a mix",
            {period(0, 120), period(200, 350), period(400, 1000),
                period(1100, 1110, ConfirmedStudyState::passiveStudy)},
            2, 2},
    };
    for (const Case& c : cases) {
        const auto lists = NoInputPeriodsSection::lists(c.periods);
        EXPECT_EQ(lists.listed.size(), c.listed) << c.name;
        EXPECT_EQ(lists.shortGaps.size(), c.shortGaps) << c.name;
    }
    const auto gaps = NoInputPeriodsSection::lists({period(0, 120), period(200, 350)}).shortGaps;
    EXPECT_EQ(NoInputPeriodsSection::shortGapText(gaps.size()), u"2 short unconfirmed gaps"_qs);
    EXPECT_EQ(NoInputPeriodsSection::shortGapText(1), u"1 short unconfirmed gap"_qs);
    // 120 s and 150 s add up to 270 s; the time between the two periods does not count.
    EXPECT_DOUBLE_EQ(NoInputPeriodsSection::shortGapTotal(gaps), 270);
}

TEST_F(NoInputPeriodsTest, changeChoosesALabelShowsTheBannerAndCtrlZRestoresIt)
{
    const auto session = sessionWithAway();
    auto section = showSection(session->id());
    ASSERT_FALSE(section->isEmpty());
    ASSERT_EQ(section->changeButtons().size(), 1u);
    // The away stretch of 450 s reads as 7m 30s. Screen readers get label and length from the
    // button because the visible text alone does not say which period it changes.
    EXPECT_EQ(section->changeButtons()[0]->accessibleDescription(), u"Unconfirmed, 7m 30s"_qs);
    EXPECT_FALSE(section->banner());

    section->changeButtons()[0]->click();
    ASSERT_TRUE(section->editor());
    NoInputPeriodEditor* editor = section->editor();
    // An empty state stands for the choice "Unconfirmed", which is the current one for a period
    // without a label.
    EXPECT_TRUE(editor->choice(std::nullopt)->isSelected());
    // Choosing is also saving: there is no further button to confirm it.
    editor->choice(ConfirmedStudyState::confirmedBreak)->click();
    QCoreApplication::processEvents();

    ASSERT_EQ(periodsOf(session->id()).size(), 1u);
    EXPECT_EQ(periodsOf(session->id())[0].confirmedState, ConfirmedStudyState::confirmedBreak);
    // The manager keeps the last edit with its old and new state. That record is what the banner
    // and the undo work from, so it must exist before the banner is looked for.
    ASSERT_TRUE(m().lastStudyStateEdit());
    EXPECT_EQ(m().lastStudyStateEdit()->previousState, std::nullopt);
    EXPECT_EQ(m().lastStudyStateEdit()->newState, ConfirmedStudyState::confirmedBreak);
    ASSERT_TRUE(section->banner());
    EXPECT_EQ(section->banner()->accessibleName(), u"7m 30s marked as Break. Undo is available."_qs);
    // The label was saved: another connection reads it.
    {
        // Reading through a reopened store shows that the label reached the storage and not just
        // the session object in memory.
        auto reader = h.reopen();
        auto again = reader->session(session->id());
        ASSERT_TRUE(again);
        const auto stored = SessionStudyStateEditor::noInputPeriods(*again);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].confirmedState, ConfirmedStudyState::confirmedBreak);
    }

    // Ctrl+Z undoes the relabelling while the banner shows.
    QApplication::setActiveWindow(section.get());
    // The editor was a window of its own, so activation and focus are brought back to the section
    // first. The focus is asserted separately so that a lost focus is not mistaken for a failed
    // undo.
    section->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(section->hasFocus());
    QTest::keyClick(section.get(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // Undoing also removes the edit record, so the same edit cannot be undone twice and the banner
    // goes away.
    EXPECT_FALSE(m().lastStudyStateEdit());
    EXPECT_EQ(periodsOf(session->id())[0].confirmedState, std::nullopt);
    EXPECT_FALSE(section->banner());
}

TEST_F(NoInputPeriodsTest, anEditOfAnotherSessionShowsNoBannerAndDismissKeepsTheLabel)
{
    const auto first = sessionWithAway();
    // Both sessions have the same shape and times, so the section can tell the edits apart only by
    // the session they belong to.
    const auto second = sessionWithAway();
    auto section = showSection(first->id());
    // The manager now holds an edit that could be undone, but it belongs to the second session,
    // and the section shows the first.
    ASSERT_TRUE(
        m().relabelNoInputPeriod(second, periodsOf(second->id())[0], ConfirmedStudyState::passiveStudy));
    QCoreApplication::processEvents();
    EXPECT_FALSE(section->banner());

    ASSERT_TRUE(
        m().relabelNoInputPeriod(first, periodsOf(first->id())[0], ConfirmedStudyState::passiveStudy));
    QCoreApplication::processEvents();
    ASSERT_TRUE(section->banner());
    // Dismissing gives up the undo and leaves the label in place, unlike Ctrl+Z in the test above.
    QTest::mouseClick(section->banner()->dismissButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(section->banner());
    EXPECT_EQ(periodsOf(first->id())[0].confirmedState, ConfirmedStudyState::passiveStudy);
}

TEST_F(NoInputPeriodsTest, olderAndUnknownVersionsAreListedReadOnly)
{
    // 1 and 2 are older calculation versions, 9 is an unknown one. In each case the period stays
    // visible, but the section offers no button to change it.
    for (const std::optional<int> version :
        {std::optional<int>(1), std::optional<int>(2), std::optional<int>(9)}) {
        const auto session = sessionWithAway(version);
        auto section = showSection(session->id());
        EXPECT_FALSE(section->isEmpty()) << *version;
        EXPECT_TRUE(section->changeButtons().empty()) << *version;
        EXPECT_FALSE(NoInputPeriodsSection::supportsConfirmation(*session)) << *version;
    }
    EXPECT_TRUE(NoInputPeriodsSection::supportsConfirmation(*sessionWithAway(3)));
}

TEST_F(NoInputPeriodsTest, theEditorsRefusalsSetTheErrorAndPublishNothing)
{
    struct Case
    {
        const char* name;
        std::optional<int> version;
        bool zeroLength;
        QString sentence;
    };
    const std::vector<Case> cases {
        {"version 2", 2, false,
            u"This session was recorded before confirmed off-computer study existed, so Vantorelle keeps its "
            "original totals rather than reinterpreting them."_qs},
        {"a period of 0 s", 3, true, u"Select a range longer than zero seconds."_qs},
    };
    for (const Case& c : cases) {
        // The error and the edit record belong to the manager and would survive from the case
        // before, so both are cleared before each round.
        m().clearLastError();
        m().dismissStudyStateEdit();
        const auto session = sessionWithAway(c.version);
        NoInputPeriod target = periodsOf(session->id()).at(0);
        // Only the copy handed to the editor is shortened to 0 s; the stored period keeps its 450
        // s.
        if (c.zeroLength)
            target.endDate = target.startDate;
        // Built directly and not through the section, which has no change button for a session of
        // version 2. The refusal therefore has to come from behind the editor.
        NoInputPeriodEditor editor(m(), session, target);
        editor.show();
        EXPECT_TRUE(editor.windowTitle() == u"Unconfirmed"_qs);
        editor.choice(ConfirmedStudyState::passiveStudy)->click();
        EXPECT_EQ(m().lastError(), c.sentence) << c.name;
        EXPECT_FALSE(m().lastStudyStateEdit()) << c.name;
        // The editor closes after a refusal as well; the reason remains available as the manager's
        // last error.
        EXPECT_FALSE(editor.isVisible()) << c.name;
        EXPECT_EQ(periodsOf(session->id()).at(0).confirmedState, std::nullopt) << c.name;
    }
}

TEST_F(NoInputPeriodsTest, theEditorMarksTheCurrentLabelAndRewritesAnUnchangedChoice)
{
    const auto session = sessionWithAway();
    ASSERT_TRUE(
        m().relabelNoInputPeriod(session, periodsOf(session->id())[0], ConfirmedStudyState::confirmedBreak));
    // Read again after the relabelling, because a period is a plain value and one fetched earlier
    // would still be unconfirmed.
    const NoInputPeriod labelled = periodsOf(session->id())[0];
    NoInputPeriodEditor editor(m(), session, labelled);
    editor.show();
    // The state is given in words and as a symbol, so it does not depend on colour; the choices
    // that do not apply must say so too.
    EXPECT_EQ(editor.choice(ConfirmedStudyState::confirmedBreak)->selectionText(), u"Selected"_qs);
    EXPECT_EQ(editor.choice(ConfirmedStudyState::confirmedBreak)->markSymbol(), u"checkmark.circle.fill"_qs);
    EXPECT_EQ(editor.choice(ConfirmedStudyState::passiveStudy)->selectionText(), u"Not selected"_qs);
    EXPECT_EQ(editor.choice(std::nullopt)->markSymbol(), u"circle"_qs);
    // Clears the record left by the relabelling above, so the one found after the click can only
    // come from the click.
    m().dismissStudyStateEdit();
    editor.choice(ConfirmedStudyState::confirmedBreak)->click();
    ASSERT_TRUE(m().lastStudyStateEdit());
    // Old and new state are both "break": choosing the current label again is carried out as an
    // edit and not skipped.
    EXPECT_EQ(m().lastStudyStateEdit()->previousState, ConfirmedStudyState::confirmedBreak);
    EXPECT_EQ(m().lastStudyStateEdit()->newState, ConfirmedStudyState::confirmedBreak);
}

TEST_F(NoInputPeriodsTest, leavingUnconfirmedRemovesTheLabelAndEscapeChangesNothing)
{
    const auto session = sessionWithAway();
    ASSERT_TRUE(
        m().relabelNoInputPeriod(session, periodsOf(session->id())[0], ConfirmedStudyState::passiveStudy));
    m().dismissStudyStateEdit();
    {
        // The block ends the first editor before the second is built, so each starts from the
        // stored state.
        NoInputPeriodEditor editor(m(), session, periodsOf(session->id())[0]);
        editor.show();
        QApplication::setActiveWindow(&editor);
        QTest::keyClick(&editor, Qt::Key_Escape);
        EXPECT_FALSE(editor.isVisible());
        // Escape closes the editor without an edit, so there is nothing to undo and the label is
        // still there.
        EXPECT_FALSE(m().lastStudyStateEdit());
        EXPECT_EQ(periodsOf(session->id())[0].confirmedState, ConfirmedStudyState::passiveStudy);
    }
    NoInputPeriodEditor editor(m(), session, periodsOf(session->id())[0]);
    editor.show();
    editor.choice(std::nullopt)->click();
    // This checks that an edit exists at all. Its new state is empty as well, which here means
    // "unconfirmed" and not "no edit".
    ASSERT_TRUE(m().lastStudyStateEdit());
    EXPECT_EQ(m().lastStudyStateEdit()->previousState, ConfirmedStudyState::passiveStudy);
    EXPECT_EQ(m().lastStudyStateEdit()->newState, std::nullopt);
    EXPECT_EQ(periodsOf(session->id())[0].confirmedState, std::nullopt);
}

TEST_F(NoInputPeriodsTest, aSessionWithoutStretchesShowsNoSection)
{
    SessionShape shape;
    const auto session = insertSession(*h.context, h.wall.now().addingSeconds(-700), shape);
    ASSERT_TRUE(h.context->save());
    QWidget page;
    // The page owns the section and is itself shown, so the section is invisible by its own doing
    // and not because its parent is hidden.
    auto* section = new NoInputPeriodsSection(m(), session->id(), &page);
    page.show();
    EXPECT_TRUE(section->isEmpty());
    EXPECT_FALSE(section->isVisible());
}

TEST(FocusScoreExplainer, linesAndLabelFollowTheBreakdown)
{
    struct Case
    {
        const char* name;
        double focused;
        double distracted;
        double passive;
        std::optional<double> score;
        int lines;
        bool passiveSentence;
    };
    // 30 s and 15 s give 45 s of scored time and no score, which leaves one line. 480 s of 600 s
    // gives 80 and two lines. Passive study adds one line in either case and does not alter the
    // score.
    const std::vector<Case> cases {
        {"45 s scored without a score", 30, 15, 0, std::nullopt, 1, false},
        {"45 s scored with passive study", 30, 15, 300, std::nullopt, 2, true},
        {"10 min scored", 480, 120, 0, 80.0, 2, false},
        {"10 min scored with passive study", 480, 120, 300, 80.0, 3, true},
    };
    for (const Case& c : cases) {
        ReceiptMetrics metrics;
        metrics.focusedDuration = c.focused;
        metrics.distractedDuration = c.distracted;
        metrics.passiveStudyDuration = c.passive;
        // The timer is the sum of the three parts, so the breakdown has no unexplained remainder.
        metrics.timerDuration = c.focused + c.distracted + c.passive;
        metrics.focusScore = c.score;
        const SessionBreakdown breakdown(metrics, TrackingCalculationVersion(TrackingCalculationVersion::v3));
        const QStringList lines = FocusScoreExplainer::lines(breakdown);
        EXPECT_EQ(lines.size(), c.lines) << c.name;
        EXPECT_EQ(lines.contains(FocusScoreExplainer::passiveStudyLine), c.passiveSentence) << c.name;
        const QString label = FocusScoreExplainer::accessibilityLabel(breakdown);
        if (!c.score) {
            EXPECT_EQ(lines.front(), FocusScoreExplainer::unavailableLine) << c.name;
            EXPECT_EQ(label, u"Focus score unavailable. Not enough Focused plus Distracted time."_qs)
                << c.name;
        } else {
            EXPECT_TRUE(label.startsWith(u"Focus score. "_qs)) << c.name;
            // Compared with the flag and not just asserted, so the closing sentence must also be
            // absent when there was no passive study.
            EXPECT_EQ(
                label.endsWith(u" Studying away from computer is outside the score."_qs), c.passiveSentence)
                << c.name;
        }
    }
}

} // namespace

// A page builds the section before it places it: until then it stays out
// of sight instead of opening for a moment as a window of its own (which
// the window manager may give the keyboard), and it shows with the page.
TEST_F(NoInputPeriodsTest, aSectionBuiltBeforeItsPageOpensNoWindowAndShowsWithThePage)
{
    const auto session = sessionWithAway();
    // Without a parent the section would become a window of its own if it were shown now.
    auto section = std::make_unique<NoInputPeriodsSection>(m(), session->id());
    ASSERT_FALSE(section->isEmpty());
    EXPECT_FALSE(section->isVisible());
    // Qt sets this attribute when a widget gets its native window, so it also catches a window
    // that was opened and hidden again, which isVisible() would miss.
    EXPECT_FALSE(section->testAttribute(Qt::WA_WState_Created)) << "no window was made for it";
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    // The page is shown first, so the section has to appear as a result of being placed.
    page.show();
    // Adding it to the layout makes it a child of the page, which then deletes it; the unique
    // pointer must let go or it would be deleted twice.
    layout->addWidget(section.release());
    QCoreApplication::processEvents();
    auto* placed = page.findChild<NoInputPeriodsSection*>();
    ASSERT_TRUE(placed);
    EXPECT_TRUE(placed->isVisible());
    EXPECT_FALSE(placed->isWindow());
}
