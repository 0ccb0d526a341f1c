// The General category through its widgets: the goal and length bindings
// stored in the real user-defaults file, the minute fields in two locales,
// the name field, the remember checkboxes and the login item (the fake one,
// and once the real autostart writer).
#include "app/design/controls/VTCheckBoxStyle.h"
#include "app/design/controls/VTSwitchStyle.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/platform/linux/loginitem/XdgAutostartLoginItem.h"
#include "app/settings/view/SettingsMinuteField.h"
#include "tests/settings/SettingsViewFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace settingstest;

namespace {

// Types `text` into a field as a user would and commits it with Return.
void commit(QLineEdit* field, const QString& text)
{
    // Selecting the old text makes the typed keys replace it. Without this, "30" typed into a
    // field showing "120" would be added to those digits.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
}

// Picks an entry by its visible label. A missing label fails here, but the assertion leaves just
// this helper, so the calling test runs on and its own expectations fail too.
void choose(QComboBox* picker, const QString& label)
{
    const int index = picker->findText(label);
    ASSERT_GE(index, 0) << label.toStdString();
    picker->setCurrentIndex(index);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user.
    // It is sent by hand so that code listening for a user's choice runs.
    emit picker->activated(index);
    settle();
}

} // namespace

// One choice in the daily goal picker: the minutes stored before the view opens, the label picked,
// the minutes expected afterwards, and whether the custom row should then show.
struct GoalPickerCase
{
    qint64 stored;
    const char* pick;
    qint64 expected;
    bool customRow;
};

class DailyGoalPicker : public ::testing::TestWithParam<GoalPickerCase>
{ };

TEST_P(DailyGoalPicker, StoresThePickAndShowsTheCustomRowOnlyForACustomGoal)
{
    const auto& c = GetParam();
    SettingsFixture f;
    // Stored before the view is made, so the picker opens on this goal and the choice below is a
    // change from it.
    f.preferences().setDailyStudyGoalMinutes(c.stored);
    auto view = f.view();
    choose(find<QComboBox>(view.get(), u"settings.dailyGoal"_qs), QString::fromLatin1(c.pick));
    EXPECT_EQ(f.reopenedPreferences()->dailyStudyGoalMinutes(), c.expected);
    // Looked up after the choice, because the field exists or not depending on the goal. A missing
    // field and a hidden one both count as no custom row.
    QLineEdit* custom = find<QLineEdit>(view.get(), u"settings.customGoal"_qs);
    EXPECT_EQ(custom != nullptr && custom->isVisible(), c.customRow);
    if (c.customRow) {
        EXPECT_EQ(custom->text(), QString::number(c.expected));
        EXPECT_EQ(find<QComboBox>(view.get(), u"settings.dailyGoal"_qs)->currentText(), "Custom");
    }
}

// Custom picked over a goal of 0 starts at 120 minutes, while over 75 it keeps the 75. The other
// picks write the minutes in their label, and "Off" writes 0.
INSTANTIATE_TEST_SUITE_P(Picks, DailyGoalPicker,
    ::testing::Values(GoalPickerCase {0, "Custom", 120, true}, GoalPickerCase {75, "Custom", 75, true},
        GoalPickerCase {0, "45 minutes", 45, false}, GoalPickerCase {120, "Off", 0, false},
        GoalPickerCase {90, "30 minutes", 30, false}));

// The pickers are drawn as the app's other menu buttons: no box round them
// (nothing drawn along their edges away from the pointer), their choice in
// the body text, as tall as the app's menu buttons, with its chevron.
TEST(SettingsPickers, AreDrawnAsTheAppsMenuButtonsNotAsBoxes)
{
    SettingsFixture f;
    auto view = f.view();
    for (const char* name : {"settings.dailyGoal", "settings.defaultLength"}) {
        SCOPED_TRACE(name);
        auto* picker = find<QComboBox>(view.get(), QString::fromLatin1(name));
        ASSERT_TRUE(picker);
        const QFontMetrics body(VTFont::body());
        EXPECT_GE(picker->height(), body.height() + 12);
        // The image is filled with the card colour first, and render() gets DrawChildren without
        // DrawWindowBackground. Where the picker paints nothing, the fill stays and counts as
        // blank.
        QImage drawn(picker->size(), QImage::Format_ARGB32);
        const QColor ground = VTPalette::cardBackground.resolved();
        drawn.fill(ground);
        picker->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        // Adds up the differences of the three colour channels and ignores small ones: a pixel off
        // by 8 in each channel sums to 24 and still counts as ground, one more and it counts as
        // drawn.
        const auto differs = [&](int x, int y) {
            const QColor c = drawn.pixelColor(x, y);
            return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                + std::abs(c.blue() - ground.blue())
                > 24;
        };
        // Counts drawn pixels along the four outer lines. The corners are counted twice, which
        // does not matter against an expected zero.
        int edge = 0;
        for (int x = 0; x < drawn.width(); ++x)
            edge += (differs(x, 0) ? 1 : 0) + (differs(x, drawn.height() - 1) ? 1 : 0);
        for (int y = 0; y < drawn.height(); ++y)
            edge += (differs(0, y) ? 1 : 0) + (differs(drawn.width() - 1, y) ? 1 : 0);
        EXPECT_EQ(edge, 0) << "a box drawn round the picker";
        // A picker that painted nothing would pass the edge check, so the right half must also
        // hold more than 20 drawn pixels.
        int ink = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = drawn.width() / 2; x < drawn.width(); ++x)
                ink += differs(x, y) ? 1 : 0;
        EXPECT_GT(ink, 20) << "its choice and chevron at the trailing edge";
    }
}

// Text typed into the custom goal field, the minutes it should store, and the label the picker
// should then show.
struct GoalFieldCase
{
    const char* typed;
    qint64 stored;
    const char* picker;
};

class CustomGoalField : public ::testing::TestWithParam<GoalFieldCase>
{ };

TEST_P(CustomGoalField, WritesTheNormalisedGoalAndFollowsItWithThePicker)
{
    const auto& c = GetParam();
    SettingsFixture f;
    // A goal of 120 matches no preset, so the custom field is there to type into. It is also the
    // value that unreadable input must leave in place.
    f.preferences().setDailyStudyGoalMinutes(120);
    auto view = f.view();
    auto* field = find<QLineEdit>(view.get(), u"settings.customGoal"_qs);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "120");
    commit(field, QString::fromLatin1(c.typed));
    EXPECT_EQ(f.reopenedPreferences()->dailyStudyGoalMinutes(), c.stored);
    EXPECT_EQ(
        find<QComboBox>(view.get(), u"settings.dailyGoal"_qs)->currentText(), QString::fromLatin1(c.picker));
    // The field is looked up again because a goal that matches a preset takes the custom row away,
    // and the earlier pointer may then no longer be valid.
    auto* after = find<QLineEdit>(view.get(), u"settings.customGoal"_qs);
    if (QString::fromLatin1(c.picker) == u"Custom"_qs) {
        ASSERT_TRUE(after);
        EXPECT_EQ(after->text(), QString::number(c.stored));
    } else {
        EXPECT_EQ(after, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Typed, CustomGoalField,
    ::testing::Values(GoalFieldCase {"30", 30, "30 minutes"}, GoalFieldCase {"0", 0, "Off"},
        GoalFieldCase {"1000", 720, "Custom"}, GoalFieldCase {"-5", 1, "Custom"},
        GoalFieldCase {"0.5", 1, "Custom"}, GoalFieldCase {"44.4", 44, "Custom"},
        GoalFieldCase {"99999999999999999999", 720, "Custom"}, GoalFieldCase {"abc", 120, "Custom"},
        GoalFieldCase {"nan", 120, "Custom"}));

// Minutes as typed, the seconds they should be stored as, the text the field should show after the
// commit, and the preset that should be selected.
struct LengthFieldCase
{
    const char* typed;
    double stored;
    const char* shown;
    int pickerIndex; // -1: no preset matches
};

class CustomLengthField : public ::testing::TestWithParam<LengthFieldCase>
{ };

TEST_P(CustomLengthField, StoresMinutesAsSecondsAndSelectsAMatchingPreset)
{
    const auto& c = GetParam();
    SettingsFixture f;
    auto view = f.view();
    auto* length = find<QComboBox>(view.get(), u"settings.defaultLength"_qs);
    auto* field = find<QLineEdit>(view.get(), u"settings.customLength"_qs);
    // No length is set beforehand, so these two lines fix the starting point of 25 minutes. The
    // "abc" case relies on it: 1500 seconds, "25" and index 1 are this same state kept.
    EXPECT_EQ(length->currentText(), "25m");
    EXPECT_EQ(field->text(), "25");
    commit(field, QString::fromLatin1(c.typed));
    EXPECT_EQ(f.reopenedPreferences()->defaultDuration(), c.stored);
    EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(length->currentIndex(), c.pickerIndex);
}

// 12.5 minutes are stored as 12.5 × 60 = 750 seconds. 0 is raised to one minute, and 2000 is cut
// to 1440 minutes, which is 86400 seconds or one day. 90 and 15 match the last and the first
// preset.
INSTANTIATE_TEST_SUITE_P(Typed, CustomLengthField,
    ::testing::Values(LengthFieldCase {"50", 3000, "50", -1}, LengthFieldCase {"12.5", 750, "12.5", -1},
        LengthFieldCase {"0", 60, "1", -1}, LengthFieldCase {"2000", 86400, "1440", -1},
        LengthFieldCase {"90", 5400, "90", 4}, LengthFieldCase {"15", 900, "15", 0},
        LengthFieldCase {"abc", 1500, "25", 1}));

TEST(CustomLengthField, AChosenPresetShowsItsMinutesInTheField)
{
    SettingsFixture f;
    auto view = f.view();
    auto* length = find<QComboBox>(view.get(), u"settings.defaultLength"_qs);
    // The five entries are presets, with none for a custom length. That is why a length such as 50
    // minutes leaves the picker at index -1.
    EXPECT_EQ(length->count(), 5);
    EXPECT_EQ(length->itemText(4), "1h 30m");
    // The opposite direction to the typed cases: the picker writes 3600 seconds and the field
    // follows with 3600 / 60 = 60.
    choose(length, u"1h"_qs);
    EXPECT_EQ(f.preferences().defaultDuration(), 3600);
    EXPECT_EQ(find<QLineEdit>(view.get(), u"settings.customLength"_qs)->text(), "60");
}

TEST(MinuteFieldLocale, ReadsAndShowsADecimalCommaAndLeavingTheFieldCommitsToo)
{
    // The default locale belongs to the whole process, so it is kept here for putting back. Later
    // tests expect a decimal point, as in "12.5".
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        SettingsFixture f;
        // 90 seconds are 1.5 minutes, a value with a fraction, so the field's first text already
        // shows which decimal sign is in use.
        f.preferences().setDefaultDuration(90);
        auto view = f.view();
        auto* field = find<QLineEdit>(view.get(), u"settings.customLength"_qs);
        EXPECT_EQ(field->text(), "1,5");
        // A widget gets the keyboard focus only in an active window. Without real focus, moving on
        // to another field would send no focus-out and nothing would be committed.
        QApplication::setActiveWindow(view.get());
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, u"2,25"_qs);
        // Still text while being typed.
        EXPECT_EQ(f.preferences().defaultDuration(), 90);
        // Taking the focus away stands in for Return: the field commits 2,25 minutes, which is
        // 2.25 × 60 = 135 seconds.
        find<QLineEdit>(view.get(), u"settings.firstName"_qs)->setFocus();
        settle();
        EXPECT_EQ(f.preferences().defaultDuration(), 135);
        EXPECT_EQ(field->text(), "2,25");
    }
    // The inner block has ended, so the view and the fixture are gone before the locale changes
    // back.
    QLocale::setDefault(before);
}

TEST(FirstNameField, KeepsTheBlankOfATwoWordNameWhileTypingAndShowsTheStoredNameAfterwards)
{
    SettingsFixture f;
    auto view = f.view();
    QApplication::setActiveWindow(view.get());
    auto* field = find<QLineEdit>(view.get(), u"settings.firstName"_qs);
    auto* clear = find<QAbstractButton>(view.get(), u"settings.firstNameClear"_qs);
    EXPECT_FALSE(clear->isEnabled());
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // The store receives the tidied name while the field keeps the raw text. If the field took
    // over the stored name after each key, the blank after "Ada" would vanish and the next letters
    // would give "AdaLovelace".
    QTest::keyClicks(field, u"  Ada  Lovelace "_qs);
    EXPECT_EQ(field->text(), "  Ada  Lovelace ");
    EXPECT_EQ(f.preferences().firstName(), "Ada Lovelace");
    EXPECT_TRUE(clear->isEnabled());
    // Return ends the editing, and now the field takes the stored form, without the outer blanks
    // and with a single one between the words.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "Ada Lovelace");
    EXPECT_EQ(f.reopenedPreferences()->firstName(), "Ada Lovelace");

    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(clear->isEnabled());
    // Clearing removes the key from the defaults instead of storing an empty text.
    EXPECT_FALSE(f.preferences().defaults().value(u"personalisation.firstName"_qs).has_value());
}

TEST(FirstNameField, ShowsALongNameCutToFortyCharactersOnceEditingEnds)
{
    SettingsFixture f;
    auto view = f.view();
    QApplication::setActiveWindow(view.get());
    auto* field = find<QLineEdit>(view.get(), u"settings.firstName"_qs);
    field->setFocus();
    QTest::keyClicks(field, QString(45, u'x'));
    // The other way to end editing: the focus moves on without Return. Of the 45 characters typed,
    // the first 40 stay.
    find<QLineEdit>(view.get(), u"settings.defaultSubject"_qs)->setFocus();
    settle();
    EXPECT_EQ(field->text(), QString(40, u'x'));
    EXPECT_EQ(f.reopenedPreferences()->firstName(), QString(40, u'x'));
}

TEST(DefaultTexts, AreCutByTheStoreAndEachCheckboxChangesOnlyItsOwnPreference)
{
    SettingsFixture f;
    auto view = f.view();
    auto* subject = find<QLineEdit>(view.get(), u"settings.defaultSubject"_qs);
    // No Return and no change of focus follow here. Unlike the name field, this one shows the
    // shortened text while it still has the typing: 125 characters in, 120 left.
    QTest::keyClicks(subject, QString(125, u's'));
    EXPECT_EQ(f.reopenedPreferences()->defaultSubject(), QString(120, u's'));
    EXPECT_EQ(subject->text(), QString(120, u's'));
    auto* goal = find<QLineEdit>(view.get(), u"settings.defaultGoal"_qs);
    QTest::keyClicks(goal, u"Chapter 4"_qs);
    EXPECT_EQ(f.reopenedPreferences()->defaultGoal(), "Chapter 4");

    auto* length = find<QCheckBox>(view.get(), u"settings.rememberLength"_qs);
    auto* subjectBox = find<QCheckBox>(view.get(), u"settings.rememberSubject"_qs);
    auto* goalBox = find<QCheckBox>(view.get(), u"settings.rememberGoal"_qs);
    // A check box, not a switch.
    EXPECT_TRUE(qobject_cast<VTCheckBoxStyle*>(length->style()));
    EXPECT_FALSE(qobject_cast<VTSwitchStyle*>(length->style()));
    // One box is clicked alone first, so the two values that stay false show that it wrote nothing
    // but its own preference.
    QTest::mouseClick(subjectBox, Qt::LeftButton);
    auto stored = f.reopenedPreferences();
    EXPECT_FALSE(stored->rememberLastDuration());
    EXPECT_TRUE(stored->rememberLastSubject());
    EXPECT_FALSE(stored->rememberLastGoal());
    // Three more clicks give the reverse pattern, length and goal on and subject off. This catches
    // two boxes bound to one another's preference.
    QTest::mouseClick(length, Qt::LeftButton);
    QTest::mouseClick(goalBox, Qt::LeftButton);
    QTest::mouseClick(subjectBox, Qt::LeftButton);
    stored = f.reopenedPreferences();
    EXPECT_TRUE(stored->rememberLastDuration());
    EXPECT_FALSE(stored->rememberLastSubject());
    EXPECT_TRUE(stored->rememberLastGoal());
}

TEST(LoginItem, ARefusedRegistrationKeepsTheSwitchOnWithAWarningThatASuccessRemoves)
{
    SettingsFixture f;
    auto view = f.view();
    // Set after the view has opened, so that the click is the change that gets refused.
    f.h.loginItem.setFailChanges(true);
    QTest::mouseClick(find<QCheckBox>(view.get(), u"settings.launchAtLogin"_qs), Qt::LeftButton);
    settle();
    // The Startup group was built again with its notice: the switch is a new one.
    EXPECT_TRUE(find<QCheckBox>(view.get(), u"settings.launchAtLogin"_qs)->isChecked());
    // The preference records what the user asked for, not what the system accepted, so it stays on
    // although the registration failed.
    EXPECT_TRUE(f.reopenedPreferences()->launchAtLogin());
    auto* notice = find<SettingsNotice>(view.get(), u"settings.loginItemNotice"_qs);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(),
        "Vantorelle could not update its autostart entry. Check the startup applications in the desktop's "
        "settings.");
    EXPECT_EQ(notice->tone(), SettingsNoticeTone::warning);

    // The switch is still on, so this click turns it off. The change that succeeds and clears the
    // notice is therefore a removal, not a second try at registering.
    f.h.loginItem.setFailChanges(false);
    QTest::mouseClick(find<QCheckBox>(view.get(), u"settings.launchAtLogin"_qs), Qt::LeftButton);
    settle();
    EXPECT_FALSE(find<SettingsNotice>(view.get(), u"settings.loginItemNotice"_qs));
    EXPECT_FALSE(f.reopenedPreferences()->launchAtLogin());
}

TEST(LoginItem, AskingForApprovalShowsTheApprovalSentenceUntilTheNextRefreshFindsItRegistered)
{
    SettingsFixture f;
    // Set before the view is made, so the notice is there from the first reading of the state,
    // without a click.
    f.h.loginItem.setState(LoginItemState::approvalRequired);
    auto view = f.view();
    auto* notice = find<SettingsNotice>(view.get(), u"settings.loginItemNotice"_qs);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), "Approval is required in the desktop's settings.");
    f.h.loginItem.setState(LoginItemState::registered);
    // Leaving General and coming back makes the category read the login item again, which now says
    // registered.
    select(*view, QuellmarchSettingsCategory::about);
    select(*view, QuellmarchSettingsCategory::general);
    settle();
    EXPECT_FALSE(find<SettingsNotice>(view.get(), u"settings.loginItemNotice"_qs));
}

TEST(LoginItem, ThroughTheRealAutostartWriterAFileWhereItsFolderGoesGivesTheWarning)
{
    SettingsFixture f;
    // The harness's XDG config home; a plain file stands where the
    // autostart folder would be created.
    const QString config = f.h.home() + u"/config"_qs;
    // Opening a file for writing does not create missing folders, so the config folder has to
    // exist before the blocking file can be put in it.
    QDir().mkpath(config);
    QFile blocker(config + u"/autostart"_qs);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    // Declared before the view, which is given a pointer to it. Locals are destroyed in reverse
    // order, so the writer outlives the view.
    platform::XdgAutostartLoginItem autostart(u"/usr/bin/true"_qs);
    auto view = f.view(false, &autostart);
    QTest::mouseClick(find<QCheckBox>(view.get(), u"settings.launchAtLogin"_qs), Qt::LeftButton);
    settle();
    auto* notice = find<SettingsNotice>(view.get(), u"settings.loginItemNotice"_qs);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(),
        "Vantorelle could not update its autostart entry. Check the startup applications in the desktop's "
        "settings.");
    // The wish and the real state differ here: the preference is on, the login item is not
    // registered, and the notice tells the user why.
    EXPECT_TRUE(f.preferences().launchAtLogin());
    EXPECT_EQ(view->state().loginItem().state(), LoginItemState::notRegistered);
}
