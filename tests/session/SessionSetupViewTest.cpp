// The setup form driven through its widgets against the real engine (an
// SQLite store in a temporary folder, fake clocks) and the real template file
// in the same temporary data folder.
#include "app/session/view/SessionSetupView.h"

#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTChipButton.h"
#include "app/design/controls/VTMenuButton.h"
#include "app/design/controls/VTSegmentedControl.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/session/view/SessionBreakdownColor.h"
#include "app/session/view/SessionSetupShortcutRow.h"
#include "app/templates/FileSessionTemplateRepository.h"
#include "app/templates/SessionTemplateStore.h"
#include "tests/engine/EngineHarness.h"
#include "tests/support/ShownToolTip.h"
#include "tests/templates/TemplateTestSupport.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace enginetest;
using Choice = SessionSetupState::DurationChoice;

namespace {

// A missing child is reported by name but does not end the test, because EXPECT_NE carries on and
// null is returned. Callers that use the result directly therefore depend on the object name being
// right.
template<typename T> T* child(const QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A null block or one without lines gives an empty string, so a comparison fails in the ordinary
// way and nothing is dereferenced.
QString firstLine(const VTTextBlock* block)
{
    return block && !block->lines().isEmpty() ? block->lines().first().text : QString();
}

// Clicks the middle of the segment with a real mouse event, so the control's own hit testing runs
// too. Indexes start at 0, and for the length they run 15m, 25m, 45m, 60m, 90m, Custom.
void chooseSegment(VTSegmentedControl* control, int index)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center());
}

// Each test sets its preferences, calls buildWith, and then works through the widgets, found by
// object name. Results are checked in three places: the widgets, the live engine, and the files as
// read afresh by storedTemplates and storedSession. Preferences that the form should appear with
// must be set before buildWith, because showing the view is what fills the fields.
class SessionSetupViewTest : public ::testing::Test
{
protected:
    // The templates are written before the store loads them.
    void buildWith(const QList<SessionTemplate>& templates = {}, int width = 720)
    {
        auto repository = FileSessionTemplateRepository::makeDefault(engine.wall);
        if (!templates.isEmpty()) {
            SessionTemplateDocument document;
            document.templates = templates;
            // ASSERT_EQ leaves the function with a bare return, which is why this helper has to
            // return void. It ends buildWith, not the calling test.
            ASSERT_EQ(repository->save(document), std::nullopt);
        }
        store = std::make_unique<SessionTemplateStore>(repository, engine.wall);
        SessionManager& manager = engine.build();
        view.reset(makeCompactSessionSetupView({manager, *store, engine.preferences}));
        view->resize(width, 420);
        view->show();
        // Lets the pending layout and show events run, so that sizes and the choice between chips
        // and menu are settled before a test looks.
        QCoreApplication::processEvents();
    }

    // Loads through a new repository, so the answer comes from the file and not from what the
    // store holds in memory. Any result other than a document gives an empty list, which the size
    // checks in the tests then catch.
    QList<SessionTemplate> storedTemplates() const
    {
        const auto result = FileSessionTemplateRepository::makeDefault(engine.wall)->load();
        if (result.kind() != SessionTemplateRepositoryLoadResult::Kind::document)
            return {};
        return result.document().templates;
    }

    // Reads through a reopened context, which shows that the session was really saved. Null stands
    // for a failed fetch and also for any number of sessions other than one, so a duplicate start
    // fails as well.
    std::shared_ptr<StudySession> storedSession() const
    {
        const auto sessions = engine.reopen()->fetchSessions();
        if (!sessions || sessions->size() != 1)
            return nullptr;
        return sessions->front();
    }

    // These look the widget up on each call, so they find the current view's widget even after
    // buildWith has replaced the view.
    QLineEdit* subject() const { return child<QLineEdit>(view.get(), "subjectField"); }
    QLineEdit* goal() const { return child<QLineEdit>(view.get(), "goalField"); }
    VTButton* start() const { return child<VTButton>(view.get(), "startButton"); }
    VTTextBlock* hint() const { return child<VTTextBlock>(view.get(), "startHint"); }

    // Members are destroyed in reverse order: the view goes first, then the store, and last the
    // engine that both were built from.
    EngineHarness engine;
    std::unique_ptr<SessionTemplateStore> store;
    std::unique_ptr<SessionSetupView> view;
};

TEST_F(SessionSetupViewTest, AFreshFormWaitsForASubjectWithFocusInIt)
{
    buildWith();
    EXPECT_EQ(subject()->text(), QString());
    EXPECT_EQ(goal()->text(), QString());
    // QWidget::focusWidget() names the child that last took focus inside this form, so the check
    // does not need the window to be the active one.
    EXPECT_EQ(view->focusWidget(), subject());
    EXPECT_EQ(child<VTSegmentedControl>(view.get(), "timingModeControl")->currentIndex(), 0);
    // Index 1 is 25m, the length a fresh form starts with.
    EXPECT_EQ(child<VTSegmentedControl>(view.get(), "durationControl")->currentIndex(), 1);
    EXPECT_FALSE(start()->isEnabled());
    // isVisibleTo asks whether the widget would show if the form did, which keeps the answer apart
    // from the state of the window on screen.
    EXPECT_TRUE(hint()->isVisibleTo(view.get()));
    EXPECT_EQ(firstLine(hint()), QStringLiteral("Add a subject to start."));
    EXPECT_FALSE(child<QWidget>(view.get(), "errorLine")->isVisibleTo(view.get()));
    EXPECT_FALSE(child<QWidget>(view.get(), "recentRow")->isVisibleTo(view.get()));

    // Blanks are no subject.
    QTest::keyClicks(subject(), QStringLiteral("  "));
    EXPECT_FALSE(start()->isEnabled());
    QTest::keyClicks(subject(), QStringLiteral("Maths"));
    EXPECT_TRUE(start()->isEnabled());
    EXPECT_FALSE(hint()->isVisibleTo(view.get()));
}

TEST_F(SessionSetupViewTest, StartHandsTheEngineWhatWasTyped)
{
    buildWith();
    // The blanks at both ends are expected to be gone from the session but still there in the
    // field: trimming happens on the way to the engine, not while typing.
    QTest::keyClicks(subject(), QStringLiteral("  Organic chemistry "));
    QTest::keyClicks(goal(), QStringLiteral("Chapter 4 & 5"));
    chooseSegment(child<VTSegmentedControl>(view.get(), "durationControl"), 2);
    // Index 2 is 45m, and 45 times 60 is 2700. Asserted first so that a missed click is not
    // mistaken for a fault in the start.
    ASSERT_EQ(view->plannedDuration(), 2700);
    // Return in the goal field starts the session, with no click on the button.
    QTest::keyClick(goal(), Qt::Key_Return);

    const auto& active = engine.manager->activeSession();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->subject(), QStringLiteral("Organic chemistry"));
    EXPECT_EQ(active->goal(), QStringLiteral("Chapter 4 & 5"));
    EXPECT_EQ(active->plannedDuration(), 2700);
    EXPECT_EQ(active->timingMode(), SessionTimingMode::timer);
    EXPECT_EQ(active->studyMode(), StudySessionMode::mixedStudy);
    EXPECT_EQ(active->originatingTemplateIDStorage(), std::nullopt);
    const auto stored = storedSession();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->subject(), QStringLiteral("Organic chemistry"));
    EXPECT_EQ(stored->studyMode(), StudySessionMode::mixedStudy);
    // A successful start leaves the form as it was.
    EXPECT_EQ(subject()->text(), QStringLiteral("  Organic chemistry "));
}

TEST_F(SessionSetupViewTest, OpenEndedStartsWithAnUnreadableCustomLength)
{
    buildWith();
    QTest::keyClicks(subject(), QStringLiteral("History"));
    chooseSegment(child<VTSegmentedControl>(view.get(), "durationControl"), 5);
    auto* custom = child<QLineEdit>(view.get(), "customMinutesField");
    ASSERT_TRUE(custom->isVisibleTo(view.get()));
    // Typed keys are added to the text already in the field, so it is emptied first to leave
    // exactly "abc".
    custom->clear();
    QTest::keyClicks(custom, QStringLiteral("abc"));
    EXPECT_FALSE(start()->isEnabled());
    EXPECT_EQ(firstLine(hint()), QStringLiteral("Choose a valid duration to start."));
    // Open-ended takes the custom field away and ignores its text, so the start is allowed again
    // although "abc" is still unreadable.
    chooseSegment(child<VTSegmentedControl>(view.get(), "timingModeControl"), 1);
    EXPECT_FALSE(custom->isVisibleTo(view.get()));
    EXPECT_TRUE(child<QWidget>(view.get(), "openEndedNote")->isVisibleTo(view.get()));
    ASSERT_TRUE(start()->isEnabled());
    start()->click();
    const auto& active = engine.manager->activeSession();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->timingMode(), SessionTimingMode::openEnded);
    // The form's state has no planned length in this mode, but the session records it as 0.
    EXPECT_EQ(active->plannedDuration(), 0);
    EXPECT_EQ(engine.preferences.lastTimingMode(), SessionTimingMode::openEnded);
}

TEST_F(SessionSetupViewTest, ATemplateChipFillsTheFormAndStartingMarksItUsed)
{
    SessionTemplate reading = templatetest::makeTemplate(QStringLiteral("Reading & notes"), 0, 1);
    reading.subject = QStringLiteral("Biology");
    reading.duration = 1500;
    SessionTemplate drill = templatetest::makeTemplate(QStringLiteral("Drill"), 1, 2);
    drill.defaultGoal = QStringLiteral("Past papers");
    drill.isFavorite = true;
    buildWith({reading, drill});

    const auto chips = child<QWidget>(view.get(), "templateRowChips")
                           ->findChildren<VTChipButton*>(QStringLiteral("templateChip"));
    // Asserted, not expected, because the calls to at() below would run past the end of a shorter
    // list.
    ASSERT_EQ(chips.size(), 2);
    // The favourite first, with its star; the other by stored order.
    EXPECT_EQ(chips.at(0)->title(), QStringLiteral("Drill"));
    EXPECT_EQ(chips.at(0)->systemImage(), QStringLiteral("star.fill"));
    EXPECT_EQ(chips.at(1)->title(), QStringLiteral("Reading & notes"));
    EXPECT_EQ(chips.at(1)->systemImage(), QString());
    // U+2066 and U+2069 are Unicode's directional isolates. They keep a user's text from changing
    // the reading order of the words around it, and they are part of the string compared here.
    EXPECT_EQ(chips.at(1)->accessibleName(), QStringLiteral("Use \u2066Reading & notes\u2069 template"));
    const auto tip = qmtest::showToolTip(chips.at(1));
    ASSERT_TRUE(tip);
    // The 1500 seconds appear as 25m, and the ampersand stays single because a tooltip has no
    // mnemonics.
    EXPECT_EQ(tip->text, QStringLiteral("Use \u2066Reading & notes\u2069: \u2066Biology\u2069, 25m"));
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("manageTemplatesChip")), nullptr);

    chips.at(1)->click();
    EXPECT_EQ(subject()->text(), QStringLiteral("Biology"));
    EXPECT_EQ(goal()->text(), QString());
    // The template leaves the goal empty, so the form moves focus there for the user to fill in.
    EXPECT_EQ(view->focusWidget(), goal());
    auto* badge = child<StatusBadge>(view.get(), "selectedTemplateBadge");
    EXPECT_EQ(badge->title(), QStringLiteral("Reading & notes"));
    // In a tool button's text a single ampersand marks a mnemonic and would vanish, so it is
    // doubled here; the badge above shows the name as it is.
    EXPECT_EQ(child<QToolButton>(view.get(), "templateRowMenu")->text(),
        QStringLiteral("Template: Reading && notes"));

    // Moves the clock on from the moment the form was built, so the date recorded by the start can
    // be told from an earlier one.
    engine.wall.advance(120);
    const Date startedAt = engine.wall.now();
    engine.wall.setNow(startedAt);
    start()->click();
    ASSERT_NE(engine.manager->activeSession(), nullptr);
    EXPECT_EQ(engine.manager->activeSession()->originatingTemplateIDStorage(), templatetest::idNumber(1));
    // The file keeps its own order: index 0 is the reading template that was used, although the
    // favourite drill came first among the chips. The drill must stay without a date.
    const auto stored = storedTemplates();
    ASSERT_EQ(stored.size(), 2);
    ASSERT_TRUE(stored.at(0).lastUsedDate.has_value());
    EXPECT_GE(stored.at(0).lastUsedDate->secondsSinceReferenceDate(), startedAt.secondsSinceReferenceDate());
    EXPECT_EQ(stored.at(1).lastUsedDate, std::nullopt);
}

TEST_F(SessionSetupViewTest, ADeletedTemplateStillStartsAndNothingIsReported)
{
    SessionTemplate reading = templatetest::makeTemplate(QStringLiteral("Reading"), 0, 1);
    buildWith({reading});
    view->applyTemplate(reading);
    // The form still holds the deleted template's id and the text it filled in. Marking the
    // template as used has nothing to find any more, and that must neither stop the start nor show
    // an error line.
    ASSERT_EQ(store->deleteTemplate(reading.id), std::nullopt);
    start()->click();
    EXPECT_NE(engine.manager->activeSession(), nullptr);
    EXPECT_FALSE(child<QWidget>(view.get(), "errorLine")->isVisibleTo(view.get()));
}

TEST_F(SessionSetupViewTest, ARefusalShowsTheEnginesSentenceAndKeepsTheFields)
{
    buildWith();
    QTest::keyClicks(subject(), QStringLiteral("Physics"));
    // The first session stays active, which is what makes the engine refuse the second start
    // below.
    start()->click();
    ASSERT_NE(engine.manager->activeSession(), nullptr);
    // The form keeps its text after a successful start, so the new subject would otherwise be
    // added to "Physics".
    subject()->clear();
    QTest::keyClicks(subject(), QStringLiteral("Second"));
    QTest::keyClicks(goal(), QStringLiteral("Kept"));
    start()->click();
    auto* error = child<VTTextBlock>(view.get(), "errorLine");
    EXPECT_TRUE(error->isVisibleTo(view.get()));
    EXPECT_EQ(firstLine(error), QStringLiteral("A study session is already active."));
    EXPECT_EQ(error->lines().first().systemImage, QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(subject()->text(), QStringLiteral("Second"));
    EXPECT_EQ(goal()->text(), QStringLiteral("Kept"));
    // The refused start must not have changed the running session either.
    EXPECT_EQ(engine.manager->activeSession()->subject(), QStringLiteral("Physics"));
}

TEST_F(SessionSetupViewTest, WithoutTemplatesTheRowOffersToCreateOne)
{
    SessionTemplate off = templatetest::makeTemplate(QStringLiteral("Off"), 0, 1);
    // A disabled template is stored but not offered, so the row has to behave as if there were
    // none.
    off.isEnabled = false;
    buildWith({off});
    const auto chips = child<QWidget>(view.get(), "templateRowChips")->findChildren<VTChipButton*>();
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips.at(0)->objectName(), QStringLiteral("createTemplateChip"));
    EXPECT_EQ(chips.at(0)->title(), QStringLiteral("Create Template"));
    // The folded menu offers the same choice as the chips. It exists even while the chips are the
    // ones showing, so its actions can be read without opening it.
    const auto items = child<QToolButton>(view.get(), "templateRowMenu")->menu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("Create Template\u2026"));
    chips.at(0)->click();
    // The library has to exist before it can be asked whether it is visible; a null here ends the
    // test instead of crashing it.
    ASSERT_NE(view->templateLibrary(), nullptr);
    EXPECT_TRUE(view->templateLibrary()->isVisible());
}

TEST_F(SessionSetupViewTest, RecentSettingsFillOneThingEach)
{
    // Set before the view is built, so the form appears with these 5400 seconds, written "1h 30m"
    // on the chip.
    engine.preferences.setRememberLastDuration(true);
    engine.preferences.setDefaultDuration(5400);
    buildWith();
    auto* row = child<SessionSetupShortcutRow>(view.get(), "recentRow");
    ASSERT_TRUE(row->isVisibleTo(view.get()));
    EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("recentSubjectChip")), nullptr);
    auto* duration = child<VTChipButton>(row, "recentDurationChip");
    EXPECT_EQ(duration->title(), QStringLiteral("1h 30m"));
    // The form appeared with the remembered 90 minutes; pick another first.
    chooseSegment(child<VTSegmentedControl>(view.get(), "durationControl"), 0);
    // Index 1 is open-ended. The chip below must bring back the 90 minutes without switching the
    // timing mode to timer.
    chooseSegment(child<VTSegmentedControl>(view.get(), "timingModeControl"), 1);
    duration->click();
    EXPECT_EQ(view->state().durationChoice, Choice::ninety);
    EXPECT_EQ(view->state().timingMode, SessionTimingMode::openEnded);

    // Changed while the form is showing: the chip has to turn up in the row that already exists,
    // with no rebuild.
    engine.preferences.setRememberLastSubject(true);
    engine.preferences.setDefaultSubject(QStringLiteral("Latin & Greek"));
    auto* subjectChip = child<VTChipButton>(row, "recentSubjectChip");
    EXPECT_EQ(subjectChip->title(), QStringLiteral("Latin & Greek"));
    subjectChip->click();
    EXPECT_EQ(subject()->text(), QStringLiteral("Latin & Greek"));
    // The subject chip fills the subject and nothing else, so the goal is still empty.
    EXPECT_EQ(goal()->text(), QString());
}

TEST_F(SessionSetupViewTest, EachRowTurnsIntoItsMenuAloneWhenItsChipsDoNotFit)
{
    // Eighty wide letters cannot fit in 400 pixels, while the short duration chip in the other row
    // can. The two rows decide separately, so one folds and the other keeps its chips.
    SessionTemplate longName = templatetest::makeTemplate(QString(80, u'W'), 0, 1);
    engine.preferences.setRememberLastDuration(true);
    buildWith({longName}, 400);
    auto* templates = child<SessionSetupShortcutRow>(view.get(), "templateRow");
    auto* recent = child<SessionSetupShortcutRow>(view.get(), "recentRow");
    EXPECT_FALSE(templates->showsChips());
    EXPECT_TRUE(child<QToolButton>(view.get(), "templateRowMenu")->isVisibleTo(view.get()));
    EXPECT_TRUE(recent->showsChips());
    EXPECT_FALSE(view->isWideArrangement());

    view->resize(1400, 420);
    // The resize reaches the rows through events; without this the old arrangement could still be
    // seen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(templates->showsChips());
    EXPECT_TRUE(view->isWideArrangement());
}

TEST_F(SessionSetupViewTest, TheFoldedRowsAreMenuButtonsLikeTheAppsOthers)
{
    SessionTemplate longName = templatetest::makeTemplate(QString(80, u'W'), 0, 1);
    // A long remembered subject folds the recent row as well, so both menus can be examined in one
    // pass.
    engine.preferences.setRememberLastSubject(true);
    engine.preferences.setDefaultSubject(QString(80, u'M'));
    buildWith({longName}, 400);
    view->applyTemplate(longName);
    for (const char* name : {"recentRowMenu", "templateRowMenu"}) {
        SCOPED_TRACE(name);
        auto* button = child<QToolButton>(view.get(), name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisibleTo(view.get()));
        // Drawn by the app (room round the symbol, its own chevron), not as
        // the platform's tool button with the arrow in its corner.
        auto* drawn = dynamic_cast<VTMenuButton*>(button);
        ASSERT_NE(drawn, nullptr);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->font(), VTFont::body());
        // Adds up the parts of the button: padding on both sides, symbol, gap, label, gap and
        // chevron. A smaller hint would mean that some part has to overlap or be cut.
        EXPECT_GE(button->sizeHint().width(),
            2 * VTMenuButton::horizontalPadding + button->iconSize().width() + VTMenuButton::symbolGap
                + button->fontMetrics().horizontalAdvance(button->text()) + VTMenuButton::chevronGap
                + VTMenuButton::chevronWidth);
        // The label in the app's text colour in either look.
        for (const auto mode : {VTAppearance::Mode::dark, VTAppearance::Mode::light}) {
            VTAppearance::instance().setMode(mode);
            // resolved() gives the colour for the mode just set, so the button has to update its
            // palette on each change and cannot keep the colour it was built with.
            EXPECT_EQ(button->palette().color(QPalette::Active, QPalette::ButtonText),
                VTPalette::primaryText.resolved());
        }
    }
}

TEST_F(
    SessionSetupViewTest, ALongTemplateNameInTheFoldedMenuIsShortenedWithAnEllipsisAndShownWholeInItsTooltip)
{
    const QString name
        = QStringLiteral("Organic chemistry & the mechanisms of every reaction in chapter twelve");
    SessionTemplate longName = templatetest::makeTemplate(name, 0, 1);
    // The setup form in a narrow main window, and in the tray panel.
    for (const int width : {400, 380}) {
        SCOPED_TRACE(width);
        buildWith({longName}, width);
        view->applyTemplate(longName);
        QCoreApplication::processEvents();
        auto* row = child<SessionSetupShortcutRow>(view.get(), "templateRow");
        auto* button = child<QToolButton>(view.get(), "templateRowMenu");
        ASSERT_TRUE(button->isVisibleTo(view.get()));
        // Makes sure that the full label really is too wide; with room to spare, nothing would be
        // shortened and the checks below would say nothing.
        ASSERT_LT(row->width(), button->sizeHint().width());
        // Within the row, and no narrower than it can be drawn.
        EXPECT_LE(button->geometry().right(), row->width() - 1);
        EXPECT_GE(button->width(), button->minimumSizeHint().width());
        auto* drawn = dynamic_cast<VTMenuButton*>(button);
        ASSERT_NE(drawn, nullptr);
        const QString shown = drawn->shownLabel();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Template: Organic"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        // The size hint minus the full label's width is the space taken by everything but text. If
        // the hint were 500 with a label of 440, that would be 60, and a button 380 wide would
        // have 320 left for the shortened label.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(shown),
            button->width()
                - (drawn->sizeHint().width()
                    - button->fontMetrics().horizontalAdvance(QStringLiteral("Template: ") + name)));
        // The whole name in its tooltip and accessible name.
        const auto tip = qmtest::showToolTip(button);
        ASSERT_TRUE(tip);
        EXPECT_EQ(tip->text, QStringLiteral("Template: ") + name);
        EXPECT_EQ(button->accessibleName(), QStringLiteral("Selected template: ") + name);
    }
}

// The shortcuts' tooltips each show on one line where the screen has room
// for it, as typed: Qt had wrapped them at a width of its own ("Use
// Reading: Biology, 37m 30s" on two lines).
TEST_F(SessionSetupViewTest, EachShortcutsTooltipShowsOnOneLineAsTyped)
{
    SessionTemplate reading = templatetest::makeTemplate(QStringLiteral("Reading"), 0, 1);
    reading.subject = QStringLiteral("Biology");
    reading.duration = 2250;
    // Looks like markup on purpose: the tooltip has to show the tags as typed, not turn the word
    // bold.
    SessionTemplate marked = templatetest::makeTemplate(QStringLiteral("<b>Past</b> papers & notes"), 1, 2);
    marked.subject = QStringLiteral("Chemistry");
    marked.duration = 5400;
    engine.preferences.setRememberLastSubject(true);
    engine.preferences.setDefaultSubject(QStringLiteral("Organic chemistry, chapters 4 to 7"));
    engine.preferences.setRememberLastGoal(true);
    engine.preferences.setDefaultGoal(QStringLiteral("Every practice question of the last two papers"));
    // 2250 seconds read "37m 30s". Remembering the duration is not switched on in this test, yet
    // its chip is expected beside the remembered subject and goal.
    engine.preferences.setDefaultDuration(2250);
    struct Case
    {
        int width;
        const char* objectName;
        // Picks among widgets that share an object name: templateChip 1 is the second template in
        // stored order.
        int index;
        QString shown;
    };
    // The width decides which form of the rows is tested: 720 has room for the chips, 360 folds
    // both rows into their menus.
    const std::vector<Case> cases {
        {720, "templateChip", 0, QStringLiteral("Use \u2066Reading\u2069: \u2066Biology\u2069, 37m 30s")},
        {720, "templateChip", 1,
            QStringLiteral("Use \u2066<b>Past</b> papers & notes\u2069: \u2066Chemistry\u2069, 1h 30m")},
        {720, "recentSubjectChip", 0, QStringLiteral("Use \u2066Organic chemistry, chapters 4 to 7\u2069")},
        {720, "recentGoalChip", 0,
            QStringLiteral("Use \u2066Every practice question of the last two papers\u2069")},
        {720, "recentDurationChip", 0, QStringLiteral("Use 37m 30s")},
        {360, "templateRowMenu", 0, QStringLiteral("Template: Reading")},
        {360, "recentRowMenu", 0, QStringLiteral("Use recent settings")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // Builds a new form for each case, because the width decides between chips and menus.
        buildWith({reading, marked}, c.width);
        view->applyTemplate(reading);
        QCoreApplication::processEvents();
        const auto found = view->findChildren<QWidget*>(QString::fromLatin1(c.objectName));
        ASSERT_GT(found.size(), c.index);
        QWidget* control = found.at(c.index);
        ASSERT_TRUE(control->isVisibleTo(view.get()));
        const auto tip = qmtest::showToolTip(control);
        ASSERT_TRUE(tip);
        EXPECT_EQ(tip->text, c.shown);
        // The number of lines is checked apart from the text, since a wrapped tooltip would still
        // hold the same string. The size is printed to help when it fails.
        EXPECT_EQ(tip->lines, 1) << tip->size.width() << "x" << tip->size.height();
    }
}

TEST_F(SessionSetupViewTest, AppearingAgainReplacesTheTypedSubjectButKeepsTheTemplate)
{
    SessionTemplate reading = templatetest::makeTemplate(QStringLiteral("Reading"), 0, 1);
    buildWith({reading});
    view->applyTemplate(reading);
    subject()->clear();
    QTest::keyClicks(subject(), QStringLiteral("Typed"));
    engine.preferences.setRememberLastGoal(true);
    engine.preferences.setDefaultGoal(QStringLiteral("Remembered goal"));
    // Hiding and showing counts as appearing again, which fills the fields from the preferences.
    // No subject is remembered, so the typed one is emptied and takes focus; the goal is
    // remembered and comes in. The chosen template is not part of that and stays.
    view->hide();
    view->show();
    EXPECT_EQ(subject()->text(), QString());
    EXPECT_EQ(goal()->text(), QStringLiteral("Remembered goal"));
    EXPECT_EQ(view->focusWidget(), subject());
    EXPECT_EQ(view->state().selectedTemplateName, QStringLiteral("Reading"));
    EXPECT_NE(view->findChild<StatusBadge*>(QStringLiteral("selectedTemplateBadge")), nullptr);
}

TEST_F(SessionSetupViewTest, TheNewSessionCommandFocusesTheSubject)
{
    // With a subject filled in, merely appearing would not move focus. The command has to move it
    // even so, and focus is put on the goal first to make the move visible.
    engine.preferences.setRememberLastSubject(true);
    engine.preferences.setDefaultSubject(QStringLiteral("Maths"));
    buildWith();
    goal()->setFocus();
    EXPECT_EQ(view->focusWidget(), goal());
    view->focusSubjectForNewSession();
    EXPECT_EQ(view->focusWidget(), subject());
}

// Several kinds share a role: neutral and confirmedBreak are both blue, systemExcluded and ignored
// both grey. Colour alone therefore does not tell these apart.
TEST(SessionBreakdownColorTest, KindsPaintInTheirPaletteRoles)
{
    using Kind = SessionBreakdown::Kind;
    EXPECT_EQ(vtColor(Kind::focused), VTPalette::green);
    EXPECT_EQ(vtColor(Kind::distracted), VTPalette::red);
    EXPECT_EQ(vtColor(Kind::neutral), VTPalette::blue);
    EXPECT_EQ(vtColor(Kind::confirmedBreak), VTPalette::blue);
    EXPECT_EQ(vtColor(Kind::unclassified), VTPalette::purple);
    EXPECT_EQ(vtColor(Kind::passiveStudy), VTPalette::accent);
    EXPECT_EQ(vtColor(Kind::unconfirmedNoInput), VTPalette::gold);
    EXPECT_EQ(vtColor(Kind::systemExcluded), VTPalette::grey);
    EXPECT_EQ(vtColor(Kind::ignored), VTPalette::grey);
    // A role, never a fixed colour: it follows the appearance when painted.
    for (const Kind kind : allCases<Kind>())
        EXPECT_TRUE(vtColor(kind).isRole());
}

} // namespace
