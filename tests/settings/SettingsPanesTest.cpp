// The Tracking, Classifications, Privacy and Data panes and the reset sheet
// over the launched app with the real engine and store: what each control
// changes, and the message and tone every action leaves.
#include "app/accounting/FocusCalculator.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/diagnostics/view/FeedbackMail.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/BuiltInClassifications.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/linux/opener/DesktopOpener.h"
#include "app/settings/view/StarterClassificationRow.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/platform/support/PlatformTestSupport.h"
#include "tests/settings/SettingsPanesFixture.h"
#include "tests/support/study/StoreFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <chrono>
#include <gtest/gtest.h>
#include <map>

using namespace settingstest;
using namespace Qt::StringLiterals;

namespace {

// Presses a button by object name as a user could: a missing or disabled button is a failure, not
// a silent no-op. The assertions leave only this helper, so the calling test continues and later
// checks may fail as a consequence.
void click(QWidget* root, const QString& name)
{
    auto* button = root->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    // The handlers connected directly run inside click(); the event pass afterwards delivers what
    // they queued. Work that needs more turns of the loop still needs settle() in the test.
    button->click();
    QApplication::processEvents();
}

std::optional<SettingsMessage> message(const QuellmarchSettingsView& view)
{
    // state() is reached through a non-const view, so the const is cast away here; the message is
    // only read.
    return const_cast<QuellmarchSettingsView&>(view).state().message();
}

// The notice shown in the category now.
SettingsNotice* shownNotice(const QuellmarchSettingsView& view)
{
    // Several notices can share this object name, one for each place a result may appear, so the
    // first that is not hidden within the sections is taken. Null means that no result is shown.
    for (auto* notice : view.sections()->findChildren<SettingsNotice*>(u"settings.message"_s)) {
        if (notice->isVisibleTo(view.sections()))
            return notice;
    }
    return nullptr;
}

} // namespace

// The session starts before the view is built, because the row that pauses only this session is
// expected from the start. Switching the preference off must reach the coordinator as well as the
// stored setting.
TEST(TrackingSettings, BrowserActivitySwitchedOffDuringASessionPausesItThroughTheEngine)
{
    PanesFixture f;
    ASSERT_TRUE(f.startSession());
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::tracking);
    auto* browser = find<QCheckBox>(view.get(), u"settings.recordBrowserActivity"_s);
    auto* hostnames = find<QCheckBox>(view.get(), u"settings.recordWebsiteNames"_s);
    auto* pdfs = find<QCheckBox>(view.get(), u"settings.detectPDFs"_s);
    auto* sessionOnly = find<QCheckBox>(view.get(), u"settings.pauseForThisSession"_s);
    ASSERT_TRUE(browser && hostnames && pdfs && sessionOnly);
    // The starting state, without which the checked box after the press would prove nothing.
    EXPECT_FALSE(sessionOnly->isChecked());
    EXPECT_TRUE(
        rowTexts(group(*view, u"settings.group.browserDetail"_s))
            .contains(
                u"Pause browser detail | Pausing closes the current browser detail; re-enabling needs a fresh event."_s));

    browser->click();
    QApplication::processEvents();
    // One press has three effects to agree on: the saved preference, the coordinator's pause and
    // the session row's box, which follows although nobody pressed it.
    EXPECT_FALSE(f.preferences().browserTrackingEnabled());
    EXPECT_TRUE(f.coordinator().browserTrackingPaused());
    EXPECT_TRUE(sessionOnly->isChecked());
    // The dependent switches keep their values but cannot be changed.
    EXPECT_FALSE(hostnames->isEnabled());
    // Both dependent boxes are disabled but not unchecked, so switching browser activity on again
    // brings back the user's earlier choice without any restoring step.
    EXPECT_FALSE(pdfs->isEnabled());
    EXPECT_TRUE(hostnames->isChecked());
    browser->click();
    QApplication::processEvents();
    EXPECT_TRUE(hostnames->isEnabled());
    EXPECT_TRUE(hostnames->isChecked());

    // The session ends: the session-only row goes and the detail changes.
    f.h.manager().endSession();
    // The rows are rebuilt in later turns of the event loop, so the lookups below have to wait for
    // them.
    settle();
    // Searched again by name: the row found earlier has been removed, and the old sessionOnly
    // pointer must not be used from here on.
    EXPECT_EQ(find<QCheckBox>(view.get(), u"settings.pauseForThisSession"_s), nullptr);
    EXPECT_TRUE(
        rowTexts(group(*view, u"settings.group.browserDetail"_s))
            .contains(u"Pause browser detail | Applies to every session until you turn it back on."_s));
}

TEST(TrackingSettings, ThePickersTheCustomThresholdAndTheNewPDFClassGoWhereTheyBelong)
{
    PanesFixture f;
    auto view = f.panesView();
    // The advanced part is opened before the category is selected, so the threshold, sleep and PDF
    // controls exist when they are looked up.
    view->state().setShowsTrackingAdvanced(true);
    select(*view, QuellmarchSettingsCategory::tracking);
    EXPECT_TRUE(rowTexts(group(*view, u"settings.group.browserDetail"_s))
                    .contains(u"Record website names | Domains only, such as “"_s
                        + SettingsSectionsState::exampleDomain() + u"”."_s));

    auto* threshold = find<QComboBox>(view.get(), u"settings.inactivityThreshold"_s);
    ASSERT_NE(threshold, nullptr);
    // 200 seconds matches no entry of the picker, so it shows no selection (index -1) rather than
    // the nearest entry.
    f.preferences().setInactivityThreshold(200);
    EXPECT_EQ(threshold->currentIndex(), -1);
    auto* field = find<QLineEdit>(view.get(), u"settings.customThreshold"_s);
    ASSERT_NE(field, nullptr);
    // Emptied first because typed keys are added to the text already there.
    field->clear();
    QTest::keyClicks(field, u"120"_s);
    QTest::keyClick(field, Qt::Key_Return);
    // The field takes seconds and commits on Return: 120 typed becomes 120.0 in the preferences,
    // and the picker, which had no selection at 200, finds its entry for 2 minutes.
    EXPECT_EQ(f.preferences().inactivityThreshold(), 120.0);
    EXPECT_EQ(threshold->currentText(), u"2 minutes"_s);

    auto* sleep = find<QComboBox>(view.get(), u"settings.longSleep"_s);
    ASSERT_NE(sleep, nullptr);
    EXPECT_EQ(sleep->currentText(), u"10 minutes"_s);
    // Setting the index in code does not emit activated, which Qt sends only for a user's choice.
    // The test therefore emits it by hand with the same index; without that line the handler for a
    // user's choice would not run.
    sleep->setCurrentIndex(3);
    emit sleep->activated(3);
    EXPECT_EQ(f.preferences().longSleep(), LongSleepPreference::never);

    auto* newPDFs = find<QComboBox>(view.get(), u"settings.newPDFClassification"_s);
    ASSERT_NE(newPDFs, nullptr);
    EXPECT_EQ(newPDFs->currentText(), u"Unclassified"_s);
    // The same two steps as for the sleep picker; index 0 is the focused class, and the engine
    // must report it at once.
    newPDFs->setCurrentIndex(0);
    emit newPDFs->activated(0);
    EXPECT_EQ(f.h.manager().newPDFClassification(), ActivityClassification::focused);
    // Saved: another connection on the file reads it.
    auto store = f.h.openStore();
    const auto rows = store->fetchAll<LocalPDFPreferences>();
    ASSERT_TRUE(rows);
    // Exactly one preferences row may exist: a change updates it and does not add another beside
    // it.
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front()->defaultClassification(), ActivityClassification::focused);
}

// Covers the summary line of each starter list, the lists behind the two toggles, and that an
// opened list stays open when the user leaves the category and returns.
TEST(ClassificationSettings, StarterListsShowBothTablesInOrderAndStayAsTheUserLeftThem)
{
    PanesFixture f;
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::classifications);
    // The expected count comes from the built-in table itself: each row adds 1 if it has a Linux
    // program and 0 if not. Adding a row to the table therefore does not break this test, while
    // the website count is fixed at 26 and must be changed here along with its table.
    qsizetype programsHere = 0;
    for (const auto& row : AppClassification::builtInApplications())
        programsHere += row.hasLinuxProgram;
    EXPECT_EQ(rowTexts(group(*view, u"settings.group.starterSuggestions"_s)),
        QStringList(
            {QString::number(programsHere).prepend(u"Applications | "_s) + u" recognised by default"_s,
                u"Websites | 26 recognised by default"_s}));
    click(view.get(), u"settings.starter.applicationsToggle"_s);
    settle();
    auto* apps = find(view.get(), u"settings.starter.applications"_s);
    ASSERT_NE(apps, nullptr);
    // The open list has as many rows as the summary line promised, so the two cannot drift apart.
    EXPECT_EQ(apps->findChildren<StarterClassificationRow*>().size(), programsHere);
    // The toggles are independent: opening the applications leaves the websites closed.
    EXPECT_EQ(find(view.get(), u"settings.starter.websites"_s), nullptr);
    EXPECT_EQ(find<VTButton>(view.get(), u"settings.starter.applicationsToggle"_s)->text(), u"Hide"_s);
    click(view.get(), u"settings.starter.websitesToggle"_s);
    settle();
    // Opened while the applications are still open, so from here both lists are shown together.
    auto* sites = find(view.get(), u"settings.starter.websites"_s);
    ASSERT_NE(sites, nullptr);
    const auto siteRows = sites->findChildren<StarterClassificationRow*>();
    ASSERT_EQ(siteRows.size(), 26);
    // Back from another category, both are still open.
    select(*view, QuellmarchSettingsCategory::privacy);
    select(*view, QuellmarchSettingsCategory::classifications);
    // Coming back builds the pane again, so the lists are looked up afresh and not through the
    // earlier pointers.
    settle();
    EXPECT_NE(find(view.get(), u"settings.starter.applications"_s), nullptr);
    EXPECT_NE(find(view.get(), u"settings.starter.websites"_s), nullptr);
}

TEST(ClassificationSettings, TheStarterApplicationsAreProgramsThatRunHere)
{
    PanesFixture f;
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::classifications);
    click(view.get(), u"settings.starter.applicationsToggle"_s);
    settle();
    auto* apps = find(view.get(), u"settings.starter.applications"_s);
    ASSERT_NE(apps, nullptr);
    QStringList spoken;
    // A row's accessible name is its label, a comma and its class, such as "Okular, Focused", so
    // one string checks both the program and its classification.
    for (const auto* row : apps->findChildren<StarterClassificationRow*>())
        spoken << row->accessibleName();
    // Rows kept only for the identifiers stored rules carry are not offered;
    // the programs of their roles here are, with the same class.
    for (const char* gone : {"Pages", "Numbers", "Keynote", "Preview", "Notes", "Xcode", "Mail", "Messages",
             "Microsoft OneNote", "Microsoft Word"})
        EXPECT_FALSE(std::any_of(spoken.begin(), spoken.end(), [gone](const QString& label) {
            // The comma is part of the prefix, so only the whole name counts: "Mail, " would match
            // a row "Mail, Neutral" but not one whose name merely begins with Mail. The class is
            // left open, since the row must be absent under every class.
            return label.startsWith(QString::fromUtf8(gone) + u", "_s);
        })) << gone;
    for (const char* here : {"LibreOffice Writer, Focused", "Evince, Focused", "Okular, Focused",
             "Xournal++, Focused", "Visual Studio Code, Focused", "Thunderbird, Neutral", "Signal, Neutral",
             "Anki, Focused", "Slack, Neutral", "Steam, Distracted"})
        EXPECT_TRUE(spoken.contains(QString::fromUtf8(here))) << here << "\n"
                                                              << spoken.join(u'\n').toStdString();
}

// Clearing the rules must also rewrite history: past application segments lose their class, the
// session's totals follow, and website segments are left alone. The result is read through a
// second connection, so it has to be in the file and not just in memory.
TEST(ClassificationSettings, ClearingApplicationRulesRelabelsPastSegmentsAndRecomputesTotals)
{
    PanesFixture f;
    SessionManager& manager = f.h.manager();
    ModelContext& context = manager.modelContext();
    // A session of 600 seconds that began two hours before the fixture's now: seconds 0 to 400 are
    // focused application time, and 400 to 600 are distracting time on a website.
    auto session = qmtest::addSession(context, {.start = f.h.wall.now().addingSeconds(-7200), .length = 600});
    qmtest::addSegment(session, {.from = 0, .to = 400, .classification = "focused"});
    qmtest::addSegment(session,
        {.from = 400,
            .to = 600,
            .classification = "distracting",
            .applicationName = u"Google Chrome"_s,
            .bundleIdentifier = u"com.google.Chrome"_s,
            .hostname = u"youtube.com"_s});
    // The segments were added directly, so the stored totals are computed here; the 400 focused
    // seconds checked below come from this call.
    FocusCalculator::recalculateTotals(*session);
    SessionManagerTestAccess::setApplicationClassification(
        manager, u"com.example.Editor"_s, u"Editor"_s, ActivityClassification::focused, false);
    // Written to the store before the action runs, so the history and the rule are saved data when
    // the clearing begins.
    ASSERT_TRUE(SessionManagerTestAccess::persist(manager, CheckpointWriteMode::none));
    ASSERT_EQ(session->focusedDuration(), 400.0);

    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::classifications);
    click(view.get(), u"settings.clear.applicationRules"_s);
    // The clearing needs no answer() from the test: it has finished, with its message set, by the
    // time the press returns.
    ASSERT_EQ(
        message(*view), (SettingsMessage {u"Application rules cleared"_s, SettingsNoticeTone::success}));
    ASSERT_NE(shownNotice(*view), nullptr);
    EXPECT_EQ(shownNotice(*view)->text(), u"Application rules cleared"_s);

    auto store = f.h.openStore();
    const auto sessions = store->fetchSessions();
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 1u);
    const auto& stored = sessions->front();
    // The only focused segment became unclassified, so the focused total falls from 400 to 0; a
    // total left at 400 would mean that the segments were relabelled without being added up again.
    EXPECT_EQ(stored->focusedDuration(), 0.0);
    QStringList classes;
    for (const auto& segment : stored->segments())
        classes << toRawValue(segment->classification());
    // Sorted so that the check does not depend on the order in which the store returns the
    // segments.
    classes.sort();
    // The website activity keeps its class.
    EXPECT_EQ(classes, QStringList({u"distracting"_s, u"unclassified"_s}));
    // Only the app's own ignored rule is left.
    const auto rules = store->fetchAll<AppClassification>();
    ASSERT_TRUE(rules);
    // The rule for com.example.Editor added above is gone, and the one that remains is checked by
    // its class.
    ASSERT_EQ(rules->size(), 1u);
    EXPECT_EQ(rules->front()->classification(), ActivityClassification::ignored);
}

// Runs each action through to its end and compares the message kept in the state with the notice
// on screen. A cancelled action expects no message at all, which also means that the earlier one
// has gone.
TEST(SettingsMessages, EveryActionLeavesItsSentenceInTheToneOfItsOutcome)
{
    using K = SettingsActionOutcome;
    struct Case
    {
        // Printed by SCOPED_TRACE, so a failure inside the loop names its row.
        const char* name;
        QuellmarchSettingsCategory category;
        const char* button;
        std::optional<SettingsActionOutcome> outcome; // none: the action answers itself
        std::optional<SettingsMessage> expected;
    };
    // Build the expected text and tone only; the source is added in the loop, because it follows
    // from the button's name.
    const auto ok = [](const QString& text) { return SettingsMessage {text, SettingsNoticeTone::success}; };
    const auto warn = [](const QString& text) { return SettingsMessage {text, SettingsNoticeTone::warning}; };
    const QString path = u"/tmp/out/Vantorelle Sessions.json"_s;
    const Case cases[] = {
        {"export saved", QuellmarchSettingsCategory::data, "settings.data.exportJSON", K::saved(path),
            ok(u"Export saved successfully"_s)},
        {"export failed", QuellmarchSettingsCategory::data, "settings.data.exportCSV",
            K::failed(u"No space left on device"_s), warn(u"Export failed: No space left on device"_s)},
        {"export cancelled", QuellmarchSettingsCategory::data, "settings.data.exportJSON", K::cancelled(),
            std::nullopt},
        {"backup saved", QuellmarchSettingsCategory::data, "settings.data.createBackup",
            K::saved(u"/tmp/b.quellmarchbackup"_s), ok(u"History backup created and verified"_s)},
        {"backup failed", QuellmarchSettingsCategory::data, "settings.data.createBackup",
            K::failed(u"Permission denied"_s), warn(u"Backup failed: Permission denied"_s)},
        {"backup cancelled", QuellmarchSettingsCategory::data, "settings.data.createBackup", K::cancelled(),
            std::nullopt},
        {"restore completed", QuellmarchSettingsCategory::data, "settings.data.restoreBackup",
            K::completed(u"Restore complete: 3 sessions added"_s),
            ok(u"Restore complete: 3 sessions added"_s)},
        {"restore refused", QuellmarchSettingsCategory::data, "settings.data.restoreBackup",
            K::failed(u"The selected backup file is empty."_s),
            warn(u"Restore validation failed: The selected backup file is empty."_s)},
        {"restore cancelled", QuellmarchSettingsCategory::data, "settings.data.restoreBackup", K::cancelled(),
            std::nullopt},
        {"report saved", QuellmarchSettingsCategory::privacy, "settings.privacy.save",
            K::saved(u"/tmp/r.txt"_s), ok(u"Diagnostic report saved"_s)},
        {"report failed", QuellmarchSettingsCategory::privacy, "settings.privacy.save",
            K::failed(u"Disk full"_s), warn(u"Diagnostic save failed: Disk full"_s)},
        {"report cancelled", QuellmarchSettingsCategory::privacy, "settings.privacy.save", K::cancelled(),
            std::nullopt},
        {"summary copied", QuellmarchSettingsCategory::privacy, "settings.privacy.copy", std::nullopt,
            ok(u"Diagnostic summary copied"_s)},
        {"browser diagnostics cleared", QuellmarchSettingsCategory::privacy,
            "settings.privacy.clearBrowserDiagnostics", std::nullopt,
            ok(u"Browser diagnostic history cleared"_s)},
        {"website rules cleared", QuellmarchSettingsCategory::classifications, "settings.clear.websiteRules",
            std::nullopt, ok(u"Website rules cleared"_s)},
        {"typed labels cleared", QuellmarchSettingsCategory::classifications,
            "settings.clear.manualPDFLabels", std::nullopt, ok(u"Manual PDF labels cleared"_s)},
        {"file-name labels cleared", QuellmarchSettingsCategory::classifications,
            "settings.clear.filenamePDFLabels", std::nullopt, ok(u"Filename-derived PDF labels cleared"_s)},
    };
    // Each result answers the actions of its group and shows beside them.
    const auto sourceOf = [](const QString& button) {
        // The longer prefix has to be tested first. "settings.data.exportCSV" also begins with
        // "settings.data." and would otherwise be expected in the backup group;
        // "settings.data.createBackup" fails this test and is taken by the next one.
        if (button.startsWith(u"settings.data.export"_s))
            return std::pair(SettingsMessageSource::exports, u"settings.group.export"_s);
        if (button.startsWith(u"settings.data."_s))
            return std::pair(SettingsMessageSource::backup, u"settings.group.historyBackup"_s);
        if (button.startsWith(u"settings.privacy."_s))
            return std::pair(SettingsMessageSource::diagnostics, u"settings.group.diagnostics"_s);
        // What is left are the "settings.clear." buttons, whose results belong to the group for
        // starting over.
        return std::pair(SettingsMessageSource::classifications, u"settings.group.startOver"_s);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new app and view for each row, so no message, open action or last result carries over
        // from the row before.
        PanesFixture f;
        auto view = f.panesView();
        // The diagnostics tools open before the pane is built.
        view->state().setShowsDiagnosticsDetail(true);
        select(*view, c.category);
        const auto [source, group] = sourceOf(QString::fromUtf8(c.button));
        // An earlier notice of the same actions, which every action replaces
        // or clears.
        view->state().setMessage(SettingsMessage {u"Earlier"_s, SettingsNoticeTone::success, source});
        click(view.get(), QString::fromUtf8(c.button));
        // Rows without an outcome have nothing pending, and answer() would fail on the empty
        // queue.
        if (c.outcome)
            f.actions.answer(*c.outcome);
        // A copy, because the table is const and its messages do not yet carry a source.
        std::optional<SettingsMessage> expected = c.expected;
        if (expected)
            expected->source = source;
        // Compares the optionals whole: for a cancelled action both must be empty, so an "Earlier"
        // message left standing fails here.
        EXPECT_EQ(message(*view), expected);
        SettingsNotice* notice = shownNotice(*view);
        if (expected) {
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->text(), expected->text);
            EXPECT_EQ(notice->tone(), expected->tone);
            // Beside the action that produced it, and nowhere else.
            QWidget* holder = notice->parentWidget();
            // Climbs the parents to the nearest settings group; the loop ends with null if the
            // notice is in none, which the assertion then reports.
            while (holder && !holder->objectName().startsWith(u"settings.group."_s))
                holder = holder->parentWidget();
            ASSERT_TRUE(holder);
            EXPECT_EQ(holder->objectName(), group);
            int shown = 0;
            // Counted over the whole view and not just the sections, since a notice shown anywhere
            // else would be a second copy of the result.
            for (auto* any : view->findChildren<SettingsNotice*>(u"settings.message"_s))
                shown += any->isVisibleTo(view.get()) ? 1 : 0;
            EXPECT_EQ(shown, 1);
        } else {
            // The state is already known to hold no message; this checks that the screen agrees
            // and no old notice is still visible.
            EXPECT_EQ(notice, nullptr);
        }
    }
}

// After an action the page may scroll only as far as its message needs: a message already in view,
// or an action that leaves none, must not move it. The bottom edge of the notice is compared
// exactly, so scrolling too far fails as well as scrolling too little.
TEST(SettingsMessages, AResultBelowThePageScrollsJustIntoViewAndNothingElseMovesThePage)
{
    using K = SettingsActionOutcome;
    struct Case
    {
        const char* name;
        QuellmarchSettingsCategory category;
        const char* button;
        std::optional<SettingsActionOutcome> outcome; // none: the action answers itself
        bool leavesMessage;
        bool belowThePage; // where the message lands at the window's opening size
    };
    const Case cases[] = {
        {"rules cleared", QuellmarchSettingsCategory::classifications, "settings.clear.applicationRules",
            std::nullopt, true, true},
        {"labels cleared", QuellmarchSettingsCategory::classifications, "settings.clear.filenamePDFLabels",
            std::nullopt, true, true},
        {"backup restored", QuellmarchSettingsCategory::data, "settings.data.restoreBackup",
            K::completed(u"Restore complete: 3 sessions added"_s), true, true},
        {"backup failed", QuellmarchSettingsCategory::data, "settings.data.createBackup",
            K::failed(u"Permission denied"_s), true, true},
        {"restore cancelled", QuellmarchSettingsCategory::data, "settings.data.restoreBackup", K::cancelled(),
            false, false},
        {"export saved", QuellmarchSettingsCategory::data, "settings.data.exportJSON",
            K::saved(u"/tmp/out/Vantorelle Sessions.json"_s), true, false},
        {"summary copied", QuellmarchSettingsCategory::privacy, "settings.privacy.copy", std::nullopt, true,
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanesFixture f;
        auto view = f.panesView();
        // Made lower than the fixture's 620 so that the rows marked belowThePage really have their
        // message outside the visible part. Changing this height, or the length of a pane, can
        // make those flags wrong.
        view->resize(880, 520);
        view->state().setShowsDiagnosticsDetail(true);
        select(*view, c.category);
        settle();
        QScrollArea* detail = view->detailScrollArea();
        ASSERT_NE(detail, nullptr);
        // The page has to start at the top, since the checks below read any other scroll value as
        // a movement caused by the action.
        ASSERT_EQ(detail->verticalScrollBar()->value(), 0);

        click(view.get(), QString::fromUtf8(c.button));
        if (c.outcome)
            f.actions.answer(*c.outcome);
        if (!c.leavesMessage) {
            // Scrolling happens in later turns of the loop, so the test waits a little before it
            // concludes that nothing moved.
            QTest::qWait(50);
            EXPECT_EQ(shownNotice(*view), nullptr);
            EXPECT_EQ(detail->verticalScrollBar()->value(), 0);
            continue;
        }
        SettingsNotice* notice = shownNotice(*view);
        ASSERT_NE(notice, nullptr);
        // Translates the notice into the viewport's coordinates at each call, so it follows a
        // scroll still in progress, and it requires the whole notice to be inside and not just a
        // part.
        const auto inViewport = [&] {
            const QRect at(notice->mapTo(detail->viewport(), QPoint(0, 0)), notice->size());
            return detail->viewport()->rect().contains(at);
        };
        // Polls until the reveal is done, so the test does not depend on how many turns of the
        // loop the layout and the scroll take.
        EXPECT_TRUE(QTest::qWaitFor(inViewport, qmtest::patientWaitMs));
        // Let every deferred step run: the page stays where the reveal left it.
        QTest::qWait(50);
        EXPECT_TRUE(inViewport());
        // The y just below the notice. In a viewport 500 high, a notice 40 high that was revealed
        // with the least movement starts at 460 and gives 500, equal to the height.
        const int bottom = notice->mapTo(detail->viewport(), QPoint(0, notice->height())).y();
        if (c.belowThePage) {
            EXPECT_GT(detail->verticalScrollBar()->value(), 0);
            // Just enough: the message ends at the bottom of the visible page.
            EXPECT_EQ(bottom, detail->viewport()->height());
        } else {
            // The message was in view without scrolling, so the bar must still be at its start.
            EXPECT_EQ(detail->verticalScrollBar()->value(), 0);
        }
    }
}

TEST(SettingsMessages, ADataResultShowsInItsCardWhichHoldsNoRoomWithoutOne)
{
    // Without a result the groups follow each other at the pane's spacing,
    // with no empty band under a card; a result appears in the card of its
    // action, under its buttons, which keep their places in the card.
    using K = SettingsActionOutcome;
    struct Step
    {
        const char* button;
        SettingsActionOutcome outcome;
        const char* group;
    };
    const Step steps[] = {
        {"settings.data.exportJSON", K::saved(u"/tmp/out/Vantorelle Sessions.json"_s),
            "settings.group.export"},
        {"settings.data.exportCSV", K::failed(u"No space left on device"_s), "settings.group.export"},
        {"settings.data.createBackup", K::saved(u"/tmp/b.quellmarchbackup"_s),
            "settings.group.historyBackup"},
        {"settings.data.restoreBackup", K::failed(u"The selected backup file is empty."_s),
            "settings.group.historyBackup"},
    };
    PanesFixture f;
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::data);
    settle();
    QScrollArea* detail = view->detailScrollArea();
    ASSERT_TRUE(detail && detail->widget());
    // Looks the card up at each call, so every step below works with the widget that exists at
    // that time.
    const auto group
        = [&](const char* name) { return view->sections()->findChild<QWidget*>(QString::fromUtf8(name)); };
    // Measured in the scrolled page and not in the viewport, so distances between cards do not
    // change with the scroll position.
    const auto top = [&](QWidget* w) { return w->mapTo(detail->widget(), QPoint(0, 0)).y(); };
    QWidget* exportGroup = group("settings.group.export");
    QWidget* backupGroup = group("settings.group.historyBackup");
    QWidget* permanent = group("settings.group.permanentActions");
    ASSERT_TRUE(exportGroup && backupGroup && permanent);
    // From the last button of a group to the next group: the card's edge
    // and the pane's spacing, no room held for a notice.
    const auto lastButtonBottom = [&](QWidget* card) {
        // Stays 0 if the card has no visible button, which would make the distance computed from
        // it large and fail the limit below.
        int bottom = 0;
        for (auto* button : card->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(card))
                bottom = std::max(bottom, top(button) + button->height());
        }
        return bottom;
    };
    // Example: if the last button of the export card ends at 300 and the backup card starts at
    // 340, the distance is 40 and within the limit. A hidden notice that kept its place would add
    // its height and exceed 50.
    const int afterExport = top(backupGroup) - lastButtonBottom(exportGroup);
    const int afterBackup = top(permanent) - lastButtonBottom(backupGroup);
    EXPECT_LE(afterExport, 50);
    EXPECT_LE(afterBackup, 50);
    for (QWidget* card : {exportGroup, backupGroup}) {
        for (auto* divider : card->findChildren<QWidget*>(u"vtSettingsDivider"_s)) {
            // Hidden dividers are skipped: the one that would separate the buttons from a notice
            // may exist, but must not show while there is no result.
            if (divider->isVisibleTo(card)) {
                // Every divider shown lies between two rows with buttons.
                const QList<QAbstractButton*> buttons = card->findChildren<QAbstractButton*>();
                // A visible button has to start below the divider; a line with none under it would
                // be the edge of an empty band.
                EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [&](QAbstractButton* b) {
                    return b->isVisibleTo(card)
                        && b->mapTo(card, QPoint()).y() > divider->mapTo(card, QPoint()).y();
                }));
            }
        }
    }

    // The steps share one view on purpose, so every step after the first begins with the notice of
    // the step before still showing.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        QWidget* card = group(step.group);
        // The press clears the earlier result; then the new one arrives.
        click(view.get(), QString::fromUtf8(step.button));
        // Each level of the page lays itself out again at a turn of the loop.
        for (int turn = 0; turn < 4; ++turn)
            settle();
        // With the action open and not yet answered, no card shows a result, so the positions
        // recorded next are those of a card without a notice.
        EXPECT_EQ(shownNotice(*view), nullptr);
        // Keyed by object name and measured within the card, so a scroll of the page or a move of
        // the whole card does not count as a change.
        std::map<QString, QPoint> before;
        for (auto* button : card->findChildren<QAbstractButton*>())
            before[button->objectName()] = button->mapTo(card, QPoint(0, 0));
        f.actions.answer(step.outcome);
        settle();
        SettingsNotice* notice = shownNotice(*view);
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(card->isAncestorOf(notice));
        for (auto* button : card->findChildren<QAbstractButton*>()) {
            // A button that was not there before reads as the point (0, 0) from the map, so one
            // that appears with the result fails here unless it sits in the card's corner.
            EXPECT_EQ(button->mapTo(card, QPoint(0, 0)), before[button->objectName()])
                << button->objectName().toStdString();
            // Both heights are taken within the card: the notice starts lower than every button,
            // so its arrival pushes none of them down.
            EXPECT_LT(button->mapTo(card, QPoint(0, 0)).y(), notice->mapTo(card, QPoint(0, 0)).y());
        }
    }
}

// Opening the mail program is no result worth a notice, so success leaves the current message as
// it is; only a failure replaces it.
TEST(SettingsMessages, TheFeedbackMailWarnsOnlyWhenItCannotBeOpened)
{
    PanesFixture f;
    auto view = f.panesView();
    view->state().setShowsDiagnosticsDetail(true);
    select(*view, QuellmarchSettingsCategory::privacy);
    // Set by hand as a marker: if a successful request cleared or replaced the message, the
    // comparison after the first press would show it.
    view->state().setMessage(SettingsMessage {u"Diagnostic summary copied"_s, SettingsNoticeTone::success});
    click(view.get(), u"settings.privacy.feedback"_s);
    EXPECT_EQ(f.mailRequests, 1);
    EXPECT_EQ(message(*view)->text, u"Diagnostic summary copied"_s);
    // The same view is used again: the fixture reads this flag at each request, so no new services
    // are needed.
    f.mailOpens = false;
    click(view.get(), u"settings.privacy.feedback"_s);
    EXPECT_EQ(message(*view),
        (SettingsMessage {u"Email is unavailable. You can save a reviewed report and attach it manually."_s,
            SettingsNoticeTone::warning, SettingsMessageSource::diagnostics}));
}

// Uses the real route from the button to a process started through the desktop opener, with a
// small program in the place of xdg-open. The hard case is an opener that is still running when
// the grace ends: it first counts as a success, and its later failure must still reach the
// message.
TEST(SettingsMessages, SendFeedbackHearsTheDesktopsOpenerAlsoWhenItGivesUpLate)
{
    using namespace qmtest;
    // A stand-in xdg-open ending with the given status (none: no xdg-open
    // at all), at once or once the test releases it (`held`); the opener's
    // grace is 100 ms here.
    struct Case
    {
        const char* name;
        std::optional<int> status;
        bool held;
        bool unavailable;
    };
    const Case cases[] = {
        {"a mail program took the link", 0, false, false},
        {"no method for mailto links", 3, false, true},
        {"the mail program failed", 4, false, true},
        {"no opener on the desktop", std::nullopt, false, true},
        {"a slow opener, then a failure", 4, true, true},
    };
    const SettingsMessage earlier {
        u"Diagnostic summary copied"_s, SettingsNoticeTone::success, SettingsMessageSource::diagnostics};
    const SettingsMessage unavailable {
        u"Email is unavailable. You can save a reviewed report and attach it manually."_s,
        SettingsNoticeTone::warning, SettingsMessageSource::diagnostics};
    PanesFixture f;
    SettingsSectionsState::Services services = f.panesServices();
    // Declared before the view because the callback stored in the view's services holds a
    // reference to it.
    QStringList links;
    services.openFeedbackMail = [&links](std::function<void(bool)> answered) {
        openFeedbackMail(
            u"1.4.0"_s, u"140"_s, SystemDescription::current(),
            [&links](const QString& link, std::function<void(bool)> heard) {
                links << link;
                // The grace is shortened to 100 ms so that the slow case can pass it without a
                // long wait; the link is noted first, so it is known even if no opener can be
                // started.
                platform::DesktopOpener::open(link, std::move(heard), std::chrono::milliseconds {100});
            },
            std::move(answered));
    };
    // Built here and not by panesView(), because the mail callback in the services has been
    // replaced.
    QuellmarchSettingsView view(services, false);
    view.resize(880, 620);
    view.show();
    view.state().setShowsDiagnosticsDetail(true);
    select(view, QuellmarchSettingsCategory::privacy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder bin;
        if (c.status && c.held) {
            ASSERT_TRUE(writeHeldArgumentRecorder(bin.path(), u"xdg-open"_qs, *c.status));
        } else if (c.status) {
            ASSERT_TRUE(writeArgumentRecorder(bin.path(), u"xdg-open"_qs, *c.status));
        }
        // PATH holds this folder alone, so the desktop's own xdg-open cannot be reached and a test
        // run never opens a real mail program.
        ScopedEnv path("PATH", bin.path());
        links.clear();
        // The view is shared by all rows, so the message that a failure left behind is put back to
        // the known one before each press.
        view.state().setMessage(earlier);
        click(&view, u"settings.privacy.feedback"_s);
        ASSERT_EQ(links.size(), 1);
        if (c.status) {
            // The opener received exactly the link that was handed over, as its one argument and
            // unchanged.
            EXPECT_EQ(recordedArguments(bin.path(), u"xdg-open"_qs), links);
        }
        if (c.held) {
            // Counted as taken while it runs past its grace.
            waitUntil([] { return false; }, 300);
            EXPECT_EQ(message(view), earlier);
            ASSERT_TRUE(releaseArgumentRecorder(bin.path(), u"xdg-open"_qs));
        }
        if (c.unavailable) {
            EXPECT_TRUE(waitUntil([&] { return message(view) != earlier; })) << "the opener's failure heard";
        } else {
            // Nothing comes to change the message (a short look).
            waitUntil([&] { return message(view) != earlier; }, 500);
        }
        // Compares text, tone and source together: a failure must give the full warning, and a
        // success must leave the earlier message untouched.
        EXPECT_EQ(message(view), c.unavailable ? unavailable : earlier);
        if (c.unavailable) {
            EXPECT_NE(shownNotice(view), nullptr);
        }
    }
}

// The subject is a made-up word that no report would contain by chance, so finding it in one of
// the three reports can only mean that it came from the session.
TEST(PrivacySettings, ADistinctiveSubjectNeverReachesACopiedSavedOrPreviewedReport)
{
    PanesFixture f;
    const QString subject = u"Quokka-Zanzibar-7731"_s;
    ASSERT_TRUE(f.startSession(subject));
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::privacy);
    auto* disclosure = find<VTDisclosure>(view.get(), u"settings.diagnosticsDisclosure"_s);
    ASSERT_NE(disclosure, nullptr);
    // The tools start folded away, so the user has to open them before any report can be made.
    EXPECT_FALSE(disclosure->isExpanded());
    disclosure->header()->click();
    // Opening the disclosure is kept in the view's state and not just in the widget.
    EXPECT_TRUE(view->state().showsDiagnosticsDetail());
    click(view.get(), u"settings.privacy.copy"_s);
    // The save stays unanswered; the fake has recorded the report at the press, and its text is
    // all this test needs.
    click(view.get(), u"settings.privacy.save"_s);
    click(view.get(), u"settings.privacy.preview"_s);
    ASSERT_EQ(f.clipboard.copied.size(), 1);
    ASSERT_EQ(f.actions.savedReports.size(), 1);
    ASSERT_EQ(f.actions.previewed.size(), 1);
    for (const QString& text :
        {f.clipboard.copied.front(), f.actions.savedReports.front().text, f.actions.previewed.front().text}) {
        // Without this check an empty report would pass the two searches below and prove nothing.
        EXPECT_FALSE(text.isEmpty());
        // The two ends of the subject are searched separately, and the word in any letter case, so
        // a shortened or recased subject is found as well.
        EXPECT_FALSE(text.contains(u"Quokka"_s, Qt::CaseInsensitive));
        EXPECT_FALSE(text.contains(u"7731"_s));
    }
    // The preview's dismissal clears the report.
    EXPECT_TRUE(view->state().diagnosticReport().has_value());
    // The fake shows no window, so the test plays the user closing the preview by running the
    // callback that was handed over; the view drops the report only then.
    f.actions.dismissPreview();
    EXPECT_FALSE(view->state().diagnosticReport().has_value());
}

// The cleared event must leave the visible status as well as the record: the press has to
// recompute the statuses without a refresh() by the test.
TEST(PrivacySettings, ClearingBrowserDiagnosticsForgetsEventsAndRecomputesTheStatuses)
{
    PanesFixture f;
    f.statusService().recordEvent(
        bridge::SupportedBrowser::googleChrome, f.h.wall.now(), bridge::BrowserLocalFilePermission::enabled);
    // Recording alone is not relied on; the statuses are recomputed for the same moment, so the
    // event is in them before the view is built.
    f.statusService().refresh(f.h.wall.now());
    // Proves that there is something to clear, and that the first status is the one for the
    // browser the event was recorded for.
    ASSERT_TRUE(f.statusService().statuses().front().lastEventReceived.has_value());
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::privacy);
    view->state().setShowsDiagnosticsDetail(true);
    click(view.get(), u"settings.privacy.clearBrowserDiagnostics"_s);
    const BrowserExtensionStatus chrome = f.statusService().statuses().front();
    // The local file permission came with the event, so it has to be forgotten together with it,
    // and a browser known only through that event may no longer count as connected.
    EXPECT_FALSE(chrome.lastEventReceived.has_value());
    EXPECT_FALSE(chrome.localPDFPermission.has_value());
    EXPECT_NE(chrome.state, BrowserExtensionConnectionState::connected);
}

// Two parts with one view: first the folder buttons follow the results of the last export and
// backup, then a session begins while the pane is open and locks the actions that would replace or
// delete history.
TEST(DataSettings, BackupAndRestoreWaitForTheSessionAndTheFoldersFollowTheLastResults)
{
    PanesFixture f;
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::data);
    auto* lastExport = find<VTButton>(view.get(), u"settings.data.lastExport"_s);
    auto* reveal = find<VTButton>(view.get(), u"settings.data.revealLast"_s);
    ASSERT_TRUE(lastExport && reveal);
    // Neither an export nor a backup has been made yet, so both buttons have nothing to open.
    EXPECT_FALSE(lastExport->isEnabled());
    EXPECT_FALSE(reveal->isEnabled());
    click(view.get(), u"settings.data.exportCSV"_s);
    f.actions.answer(SettingsActionOutcome::saved(u"/home/u/Exports/Vantorelle Sessions.csv"_s));
    // Enabled by the saved outcome just given; click() would fail if it were still disabled.
    click(view.get(), u"settings.data.lastExport"_s);
    click(view.get(), u"settings.data.createBackup"_s);
    f.actions.answer(SettingsActionOutcome::saved(u"/home/u/B/Vantorelle History Backup.quellmarchbackup"_s));
    click(view.get(), u"settings.data.revealLast"_s);
    click(view.get(), u"settings.data.openBackupFolder"_s);
    click(view.get(), u"settings.data.dataFolder"_s);
    // The export's folder is derived from the saved path by dropping the file name:
    // "/home/u/Exports/Vantorelle Sessions.csv" opens "/home/u/Exports". The list keeps the order
    // of the presses, and the backup is missing from it because it is revealed as a file and not
    // opened as a folder.
    EXPECT_EQ(f.files.openedFolders(),
        QStringList({u"/home/u/Exports"_s, f.h.home() + u"/data/Quellmarch/Backups"_s,
            f.h.home() + u"/data/Quellmarch"_s}));
    EXPECT_EQ(
        f.files.revealedFiles(), QStringList({u"/home/u/B/Vantorelle History Backup.quellmarchbackup"_s}));

    ASSERT_TRUE(f.startSession());
    // The pane was built without a session and has to rebuild itself, so the buttons below are
    // looked up again and the earlier pointers are not used.
    settle();
    EXPECT_FALSE(find<VTButton>(view.get(), u"settings.data.createBackup"_s)->isEnabled());
    EXPECT_FALSE(find<VTButton>(view.get(), u"settings.data.restoreBackup"_s)->isEnabled());
    EXPECT_FALSE(find<VTButton>(view.get(), u"settings.data.deleteAll"_s)->isEnabled());
    EXPECT_FALSE(find<VTButton>(view.get(), u"settings.data.reset"_s)->isEnabled());
    // An export only reads history, so it stays available during a session while backup, restore,
    // deletion and reset wait.
    EXPECT_TRUE(find<VTButton>(view.get(), u"settings.data.exportJSON"_s)->isEnabled());
    EXPECT_NE(find(view.get(), u"settings.data.activeSessionNotice"_s), nullptr);
    // The explanation takes the place of the row's usual detail, so the user learns why the button
    // is disabled.
    EXPECT_EQ(rowTexts(group(*view, u"settings.group.historyBackup"_s)).first(),
        u"Create a history backup | Finish the active session first."_s);
}

TEST(DataSettings, EachFolderButtonSaysBesideItWhenNothingCouldShowItsFolder)
{
    struct Case
    {
        const char* button;
        const char* group;
        // UTF-8 text, converted where it is compared; the escape in one row is a typographic
        // apostrophe.
        const char* text;
    };
    const Case cases[] = {
        {"settings.data.dataFolder", "settings.group.export",
            "The Vantorelle data folder could not be opened: no file manager answered."},
        {"settings.data.lastExport", "settings.group.export",
            "The export\u2019s folder could not be opened: no file manager answered."},
        {"settings.data.revealLast", "settings.group.historyBackup",
            "The backup could not be shown: no file manager answered."},
        {"settings.data.openBackupFolder", "settings.group.historyBackup",
            "The backups folder could not be opened: no file manager answered."},
    };
    // Every button runs with a file manager that fails and with one that succeeds, which makes
    // eight separate runs, each with its own fixture.
    for (const bool shows : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.button) + (shows ? " shown" : " not shown"));
            PanesFixture f;
            auto view = f.panesView();
            select(*view, QuellmarchSettingsCategory::data);
            // A last export and a last backup to show.
            click(view.get(), u"settings.data.exportCSV"_s);
            // Both saved results are needed in every run, because the buttons for the last export
            // and the last backup are disabled without them.
            f.actions.answer(SettingsActionOutcome::saved(u"/home/u/Exports/Vantorelle Sessions.csv"_s));
            click(view.get(), u"settings.data.createBackup"_s);
            f.actions.answer(
                SettingsActionOutcome::saved(u"/home/u/B/Vantorelle History Backup.quellmarchbackup"_s));
            // The backup's success message is still standing; it is removed so that any notice
            // found later comes from the folder button.
            view->state().setMessage(std::nullopt);
            f.files.shows = shows;
            click(view.get(), QString::fromUtf8(c.button));
            // Exactly one request reached the file manager, either to open a folder or to reveal a
            // file, so a silent button cannot pass as a success.
            ASSERT_EQ(f.files.openedFolders().size() + f.files.revealedFiles().size(), 1);
            SettingsNotice* notice = shownNotice(*view);
            if (shows) {
                // The folder is in front of the user: nothing to say.
                EXPECT_EQ(notice, nullptr);
                continue;
            }
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->text(), QString::fromUtf8(c.text));
            EXPECT_EQ(notice->tone(), SettingsNoticeTone::warning);
            QWidget* holder = notice->parentWidget();
            // The same climb to the enclosing group as in the message tests: the warning must
            // stand in the card that holds the pressed button.
            while (holder && !holder->objectName().startsWith(u"settings.group."_s))
                holder = holder->parentWidget();
            ASSERT_TRUE(holder);
            EXPECT_EQ(holder->objectName(), QString::fromUtf8(c.group));
        }
    }
}

// Follows one message through several attempts in a single view: a failure, a success with another
// button that clears it, a late failure of that success, and a success that must leave another
// action's message alone.
TEST(DataSettings, AFolderButtonsFailureGoesWhenALaterAttemptShowsAFolderAndALateFailureStillShows)
{
    const SettingsMessage dataFolderFailed {
        u"The Vantorelle data folder could not be opened: no file manager answered."_s,
        SettingsNoticeTone::warning, SettingsMessageSource::exports};
    PanesFixture f;
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::data);

    f.files.shows = false;
    click(view.get(), u"settings.data.dataFolder"_s);
    EXPECT_EQ(message(*view), dataFolderFailed);
    // Another button's folder opens: nothing failed to answer any more.
    f.files.shows = true;
    click(view.get(), u"settings.data.openBackupFolder"_s);
    // The warning was about the data folder and the success about the backups folder; any folder
    // shown is enough to withdraw it.
    EXPECT_EQ(message(*view), std::nullopt);
    EXPECT_EQ(shownNotice(*view), nullptr);

    // A slow opener counted as done, then giving up, says so after all.
    const auto slow = f.files.lastFinished;
    ASSERT_TRUE(slow);
    slow(false);
    settle();
    // The late warning names the folder of the request it belongs to, the backups, and not the
    // data folder that failed earlier.
    EXPECT_EQ(message(*view)->text, u"The backups folder could not be opened: no file manager answered."_s);
    ASSERT_NE(shownNotice(*view), nullptr);

    // A success clears only the folders' own word, never another notice.
    click(view.get(), u"settings.data.exportCSV"_s);
    f.actions.answer(SettingsActionOutcome::saved(u"/home/u/Exports/Vantorelle Sessions.csv"_s));
    EXPECT_EQ(message(*view)->text, u"Export saved successfully"_s);
    click(view.get(), u"settings.data.lastExport"_s);
    // The file manager still succeeds here, so this press would clear a folder warning; the
    // export's own message has another origin and stays.
    EXPECT_EQ(message(*view)->text, u"Export saved successfully"_s);
}

// The word must match exactly, in capitals and with nothing around it, and Return must not get
// past a disabled button. Escape closes the sheet and leaves nothing of the typed text for the
// next time.
TEST(ResetSheet, NeedsExactlyRESETAndTakesEscapeAndReturn)
{
    PanesFixture f;
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::data);
    click(view.get(), u"settings.data.reset"_s);
    QDialog* sheet = view->sections()->resetSheet();
    ASSERT_NE(sheet, nullptr);
    auto* field = sheet->findChild<QLineEdit*>(u"settings.resetField"_s);
    auto* confirm = sheet->findChild<VTButton*>(u"settings.resetConfirm"_s);
    ASSERT_TRUE(field && confirm);
    // One input for each way to be almost right: lower case, a space after, a space before, and
    // one letter short. Trimming or ignoring case in the comparison would let one of the first
    // three through.
    for (const QString& typed : {u"reset"_s, u"RESET "_s, u" RESET"_s, u"RESE"_s}) {
        field->clear();
        QTest::keyClicks(field, typed);
        EXPECT_FALSE(confirm->isEnabled()) << typed.toStdString();
        // Return is pressed although the button is disabled; the sheet still being open shows that
        // it confirmed nothing.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(view->state().showsReset());
    }
    field->clear();
    QTest::keyClicks(field, u"RESET"_s);
    EXPECT_TRUE(confirm->isEnabled());
    // Escape cancels; the next "Reset…" starts empty.
    QTest::keyClick(field, Qt::Key_Escape);
    // The sheet closes in later turns of the loop; afterwards the view must have none, and the old
    // sheet, field and button pointers must not be used.
    settle();
    EXPECT_FALSE(view->state().showsReset());
    EXPECT_EQ(view->sections()->resetSheet(), nullptr);
    click(view.get(), u"settings.data.reset"_s);
    sheet = view->sections()->resetSheet();
    ASSERT_NE(sheet, nullptr);
    // Taken from the new sheet, whose field has to be empty and whose button has to be disabled
    // again.
    field = sheet->findChild<QLineEdit*>(u"settings.resetField"_s);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(sheet->findChild<VTButton*>(u"settings.resetConfirm"_s)->isEnabled());
}

// Seeds one item of each kind a reset removes, confirms through the sheet and reads the result
// from the file. The second half starts a session between opening the sheet and resetting, when
// the disabled button can no longer prevent it, so the engine has to refuse.
TEST(ResetSheet, AResetLeavesAFirstLaunchAndSaysSoAndARefusalWarns)
{
    PanesFixture f;
    SessionManager& manager = f.h.manager();
    // A focused session of 1800 seconds, begun two hours before the fixture's now.
    qmtest::addFocusedSession(manager.modelContext(), f.h.wall.now().addingSeconds(-7200), 1800);
    SessionManagerTestAccess::setWebsiteClassification(
        manager, u"example.org"_s, ActivityClassification::focused);
    // Saved first, so the empty lists read back later mean that the reset removed stored rows and
    // not that they were never written.
    ASSERT_TRUE(SessionManagerTestAccess::persist(manager, CheckpointWriteMode::none));
    // Any value other than the default of 90 would do; the check after the reset needs a
    // difference to see.
    f.preferences().setInactivityThreshold(300);
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::data);
    click(view.get(), u"settings.data.reset"_s);
    auto* field = view->sections()->resetSheet()->findChild<QLineEdit*>(u"settings.resetField"_s);
    QTest::keyClicks(field, u"RESET"_s);
    // With the exact word in the field, Return confirms just as the button would.
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(view->sections()->resetSheet(), nullptr);
    EXPECT_EQ(message(*view),
        (SettingsMessage {u"History and preferences reset"_s, SettingsNoticeTone::success,
            SettingsMessageSource::permanentActions}));
    EXPECT_EQ(f.preferences().inactivityThreshold(), 90.0);
    // A separate connection, so the checks see what the reset wrote to the file.
    auto store = f.h.openStore();
    EXPECT_TRUE(store->fetchSessions()->empty());
    EXPECT_TRUE(store->fetchAll<WebsiteClassification>()->empty());
    const auto rules = store->fetchAll<AppClassification>();
    // The application rules are not left empty: one rule with the ignored class is there, as at a
    // first launch.
    ASSERT_EQ(rules->size(), 1u);
    EXPECT_EQ(rules->front()->classification(), ActivityClassification::ignored);

    // A session started while the sheet is open: the engine refuses, and the
    // notice warns with its sentence.
    click(view.get(), u"settings.data.reset"_s);
    // The first sheet has closed, so the field comes from the new one.
    field = view->sections()->resetSheet()->findChild<QLineEdit*>(u"settings.resetField"_s);
    QTest::keyClicks(field, u"RESET"_s);
    ASSERT_TRUE(f.startSession());
    // Called on the state directly, because the session that has just started is the point of the
    // check: the refusal must come from below the sheet and not from a disabled control.
    view->state().reset();
    // The sheet closes on a refusal too, so the warning in the pane behind it can be seen.
    EXPECT_FALSE(view->state().showsReset());
    EXPECT_EQ(message(*view),
        (SettingsMessage {u"End the active session before resetting Vantorelle."_s,
            SettingsNoticeTone::warning, SettingsMessageSource::permanentActions}));
}

// The reset forgets the folder of the last export, in the settings where it
// was made and in settings built afresh (the app started again): Last Export
// has nothing to open until the next export.
TEST(ResetSheet, AResetForgetsTheFolderOfTheLastExport)
{
    // Shared by both views, so whatever the first one saved is still there for the second.
    PanesFixture f;
    {
        auto view = f.panesView();
        select(*view, QuellmarchSettingsCategory::data);
        click(view.get(), u"settings.data.exportCSV"_s);
        f.actions.answer(SettingsActionOutcome::saved(u"/home/u/Exports/Vantorelle Sessions.csv"_s));
        auto* lastExport = find<VTButton>(view.get(), u"settings.data.lastExport"_s);
        ASSERT_TRUE(lastExport);
        // Shows that the folder was remembered before the reset, so the disabled button afterwards
        // is the reset's doing.
        ASSERT_TRUE(lastExport->isEnabled());
        click(view.get(), u"settings.data.reset"_s);
        auto* field = view->sections()->resetSheet()->findChild<QLineEdit*>(u"settings.resetField"_s);
        QTest::keyClicks(field, u"RESET"_s);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        ASSERT_EQ(message(*view)->text, u"History and preferences reset"_s);
        // Looked up again because the reset may have rebuilt the row; the button and the state
        // behind it must both have forgotten the folder.
        EXPECT_FALSE(find<VTButton>(view.get(), u"settings.data.lastExport"_s)->isEnabled());
        EXPECT_FALSE(view->state().lastExportFolder().has_value());
    }
    // The first view has been destroyed with its scope, so this one can know the folder only from
    // what was saved.
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::data);
    // If the reset had cleared only the first view's memory, the saved folder would enable this
    // button.
    EXPECT_FALSE(find<VTButton>(view.get(), u"settings.data.lastExport"_s)->isEnabled());
}

// The folder of the last export is kept with the user's defaults: settings
// built afresh (the app started again) still open it from Last Export.
TEST(DataSettings, LastExportKeepsItsFolderWhenTheSettingsAreBuiltAgain)
{
    // Outlives the first view, so the saved defaults pass from one view to the next and nothing
    // else does.
    PanesFixture f;
    {
        auto view = f.panesView();
        select(*view, QuellmarchSettingsCategory::data);
        click(view.get(), u"settings.data.exportJSON"_s);
        // The saved outcome is the only place where the folder is learned; the view is destroyed
        // right after it, so the folder must have been kept by then.
        f.actions.answer(SettingsActionOutcome::saved(u"/home/u/Exports/Vantorelle Sessions.json"_s));
    }
    auto view = f.panesView();
    select(*view, QuellmarchSettingsCategory::data);
    auto* lastExport = find<VTButton>(view.get(), u"settings.data.lastExport"_s);
    ASSERT_TRUE(lastExport);
    // No export was made in this view, so an enabled button can only come from the kept folder.
    EXPECT_TRUE(lastExport->isEnabled());
    click(view.get(), u"settings.data.lastExport"_s);
    // The folder without the file name is opened, and just once, since the first view made no such
    // request.
    EXPECT_EQ(f.files.openedFolders(), QStringList {u"/home/u/Exports"_s});
}
