/*
 * Checks how a receipt preview model turns a source and stored settings into content, an image and
 * messages, and how it saves, copies and shares the result. Tests build a Services fixture first
 * and a model on top of it, then act on the model and read both sides: the model's state and what
 * the fixture recorded. An export runs in stages, so tests begin it, let posted events run, and
 * then answer or cancel the chooser. The clipboard belongs to the whole process, while a new
 * Services gives fresh defaults, chooser and folders.
 */
#include "app/receipts/preview/ReceiptPreviewViewModel.h"

#include "app/receipts/preview/ReceiptExportService.h"
#include "tests/receipts/PreviewTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace qmtest;
using namespace previewtest;
using VM = ReceiptPreviewViewModel;

namespace {

// Builds a model over the fixture, by default from one finished session. Callers declare the
// Services before the model, so that the services it was given outlive it.
std::shared_ptr<VM> make(Services& s, ReceiptPreviewSource source = SessionReceiptSource {finishedInput()})
{
    return VM::make(std::move(source), s.services());
}

// Lets the begun export reach its panel.
void runPosted()
{
    // savePNG and exportPDF only mark the model as saving and post the rest, so the chooser has no
    // request until the event queue has been run here.
    QCoreApplication::processEvents();
}

// Derives an unfinished session from the finished one. Status and end date change together, since
// a running session has no end yet.
SessionReceiptInput running()
{
    SessionReceiptInput in = finishedInput();
    in.status = StudySessionStatus::running;
    in.endDate.reset();
    return in;
}

} // namespace

// ---- defaults ------------------------------------------------------------------------

TEST(ReceiptPreviewViewModel, withNoKeysStoredItUsesTheDefaultsAndWritesNothing)
{
    Services s;
    const auto model = make(s);
    EXPECT_EQ(model->theme(), ReceiptTheme::light);
    EXPECT_TRUE(model->options().includeStudyGoal);
    EXPECT_FALSE(model->options().includeExactTimes);
    EXPECT_TRUE(model->options().includeBranding);
    EXPECT_TRUE(model->options().includeSubjectSummary);
    // The log holds the writes to the defaults. Reading absent keys must not store the default
    // values back.
    EXPECT_TRUE(s.defaults.log().isEmpty());
    // These two are assertions because the lines after them dereference the optionals.
    ASSERT_TRUE(model->content());
    ASSERT_TRUE(model->previewImage());
    EXPECT_EQ(model->previewImage()->width(), 330); // scale 1
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(model->feedbackMessage());
    EXPECT_FALSE(model->isSaving());
}

TEST(ReceiptPreviewViewModel, readsTheStoredStyleAndFlags)
{
    struct ThemeRow
    {
        nlohmann::json stored;
        ReceiptTheme expected;
    };
    // Only the exact text "dark" selects the dark style. Another letter case, an unknown name or a
    // number falls back to light without an error.
    for (const ThemeRow& row : {ThemeRow {"dark", ReceiptTheme::dark}, ThemeRow {"Dark", ReceiptTheme::light},
             ThemeRow {"minimal", ReceiptTheme::light}, ThemeRow {"light", ReceiptTheme::light},
             ThemeRow {2, ReceiptTheme::light}}) {
        InMemoryUserDefaults defaults;
        defaults.setValue(VM::themeKey, row.stored);
        EXPECT_EQ(VM::readTheme(defaults), row.expected) << row.stored.dump();
    }

    struct FlagRow
    {
        nlohmann::json stored;
        bool expected;
    };
    // A value of another type reads as a flag the way the defaults store reads one.
    for (const FlagRow& row : {FlagRow {false, false}, FlagRow {true, true}, FlagRow {0, false},
             FlagRow {2, true}, FlagRow {0.5, true}, FlagRow {"yes", true}, FlagRow {"TRUE", true},
             FlagRow {"1", true}, FlagRow {"no", false}, FlagRow {"", false},
             FlagRow {nlohmann::json::array(), false}, FlagRow {nullptr, false}}) {
        // Both fallbacks are tried because the key is present: even a stored null or an empty
        // array must decide the flag by itself, so the fallback may not show through.
        for (const bool fallback : {false, true}) {
            InMemoryUserDefaults defaults;
            defaults.setValue(VM::includeGoalKey, row.stored);
            EXPECT_EQ(VM::readFlag(defaults, VM::includeGoalKey, fallback), row.expected)
                << row.stored.dump();
        }
    }

    // The same reading, now through a whole model and with mixed types: the text "yes" turns exact
    // times on and the integer 0 turns branding off.
    Services s;
    s.defaults.setString(VM::themeKey, u"dark"_qs);
    s.defaults.setBool(VM::includeGoalKey, false);
    s.defaults.setString(VM::includeExactTimesKey, u"yes"_qs);
    s.defaults.setInteger(VM::includeBrandingKey, 0);
    s.defaults.setBool(VM::includeSubjectSummaryKey, false);
    const auto model = make(s);
    EXPECT_EQ(model->theme(), ReceiptTheme::dark);
    // Exact times is the only flag that comes out true.
    EXPECT_EQ(model->options(), (ReceiptContentOptions {false, true, false, false}));
    ASSERT_TRUE(model->content());
    EXPECT_EQ(model->content()->options, model->options());
    // With its flag off the goal is left out of the content itself, not merely hidden when
    // drawing.
    EXPECT_FALSE(model->content()->goal);
}

TEST(ReceiptPreviewViewModel, anIncludeFlagWritesAllFourKeysAndRebuildsWhileTheStyleOnlyRendersAgain)
{
    Services s;
    const auto model = make(s);
    // A copy, because the model replaces its preview image when the options or the style change.
    const QImage paper = *model->previewImage();
    // Attached after construction, so the first build is not counted and the count starts at 0.
    QSignalSpy contents(model.get(), &VM::contentChanged);

    ReceiptContentOptions options = model->options();
    options.includeExactTimes = true;
    model->setOptions(options);
    // One changed flag still writes all four, in this order; the comparison below is sensitive to
    // order as well as to number.
    const QStringList written {
        VM::includeGoalKey, VM::includeExactTimesKey, VM::includeBrandingKey, VM::includeSubjectSummaryKey};
    QStringList keys;
    for (const auto& op : s.defaults.log())
        keys << op.key;
    EXPECT_EQ(keys, written);
    EXPECT_EQ(s.defaults.boolValue(VM::includeExactTimesKey), true);
    EXPECT_EQ(s.defaults.boolValue(VM::includeGoalKey), true);
    EXPECT_EQ(contents.count(), 1);
    EXPECT_TRUE(model->content()->options.includeExactTimes);

    // Emptied so that the single entry expected below can only come from setTheme.
    s.defaults.clearLog();
    const ReceiptContent before = *model->content();
    model->setTheme(ReceiptTheme::dark);
    ASSERT_EQ(s.defaults.log().size(), 1);
    EXPECT_EQ(s.defaults.log().front().key, VM::themeKey);
    EXPECT_EQ(s.defaults.stringValue(VM::themeKey), u"dark"_qs);
    // The count is still the 1 left by setOptions. The style affects drawing only, so the content
    // stays equal while the image changes.
    EXPECT_EQ(contents.count(), 1); // not rebuilt
    EXPECT_EQ(*model->content(), before);
    // Samples one point halfway across the 330 pixel width, where the light and dark images
    // differ.
    EXPECT_NE(model->previewImage()->pixel(165, 100), paper.pixel(165, 100));
}

// ---- what the user can meet ----------------------------------------------------------

TEST(ReceiptPreviewViewModel, aReceiptThatCannotBeBuiltSaysWhyAndActsOnNothing)
{
    // Each of these inputs spoils one thing: the first lacks its calculation version, the second
    // has a timer two seconds longer than its activity accounts for, and the daily source asks for
    // a day on which its session does not fall.
    SessionReceiptInput unavailable = finishedInput();
    unavailable.calculationVersion.reset();
    SessionReceiptInput incomplete = finishedInput();
    incomplete.timerDuration += 2.0;
    DailyReceiptSource otherDay {utc(2026, 6, 5, 12), {finishedInput()}, StudyCalendar(zone("UTC"))};
    struct Row
    {
        const char* name;
        ReceiptPreviewSource source;
        QString message;
    };
    // Pairs each source with the exact text the user reads. week(0) is a week without sessions.
    const Row rows[] = {
        {"running", SessionReceiptSource {running()},
            u"Finish the study session before creating its receipt."_qs},
        {"noSessionsForDay", otherDay, u"There are no finished study sessions for this day."_qs},
        {"noSessionsForWeek", WeeklyReceiptSource {week(0)},
            u"There are no finished study sessions for this week."_qs},
        {"unavailable", SessionReceiptSource {unavailable}, u"This session is no longer available."_qs},
        {"incomplete", SessionReceiptSource {incomplete},
            u"This receipt is unavailable because the session activity record is incomplete."_qs},
    };
    for (const Row& row : rows) {
        // A new fixture for each row keeps the request count and the sharing folder from carrying
        // over.
        Services s;
        // Known text on the shared clipboard reveals whether copyImage replaced it.
        QGuiApplication::clipboard()->setText(u"untouched"_qs);
        const auto model = make(s, row.source);
        EXPECT_FALSE(model->content()) << row.name;
        EXPECT_FALSE(model->previewImage()) << row.name;
        EXPECT_EQ(model->errorMessage(), row.message) << row.name;

        model->savePNG();
        model->exportPDF();
        model->copyImage();
        QWidget anchor;
        // A real anchor is passed, so the missing receipt is what stops the share and not a
        // missing anchor, which has an error of its own.
        model->share(&anchor);
        // Without this a wrongly begun export would still be waiting in the queue, and the request
        // count of 0 would prove nothing.
        runPosted();
        EXPECT_FALSE(model->isSaving()) << row.name;
        EXPECT_EQ(s.chooser.requestCount(), 0) << row.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), u"untouched"_qs) << row.name;
        // Not even the root folder for shares may be created when there is nothing to share.
        EXPECT_FALSE(entryExists(s.sharingRoot())) << row.name;
        EXPECT_FALSE(model->feedbackMessage()) << row.name;

        // A new style leaves the preview absent and the error as it was.
        model->setTheme(ReceiptTheme::dark);
        EXPECT_FALSE(model->previewImage()) << row.name;
        EXPECT_EQ(model->errorMessage(), row.message) << row.name;
    }
}

TEST(ReceiptPreviewViewModel, dailyAndWeeklySourcesBuildTheirKinds)
{
    Services s;
    // Both sessions have to fall on the day of `morning` for the count to be 2. The calendar is
    // fixed to UTC so that the machine's own time zone cannot move them to another day.
    const auto daily = make(s,
        DailyReceiptSource {morning,
            {finishedInput(), finishedInput(600, 0, u"Maths"_qs, morning.addingSeconds(4000))},
            StudyCalendar(zone("UTC"))});
    ASSERT_TRUE(daily->content());
    EXPECT_EQ(daily->kind(), ReceiptKind::daily);
    EXPECT_EQ(daily->content()->sessionCount, 2);
    const auto weekly = make(s, WeeklyReceiptSource {week(3)});
    ASSERT_TRUE(weekly->content());
    EXPECT_EQ(weekly->kind(), ReceiptKind::weekly);
    EXPECT_EQ(weekly->content()->title, u"Weekly Study Summary"_qs);
}

// The saving state guards exports against each other only. Copy and share go on working and set
// their own feedback while the panel is open.
TEST(ReceiptPreviewViewModel, aSaveHeldOpenBlocksASecondExportButNotCopyOrShare)
{
    Services s;
    const auto model = make(s);
    QSignalSpy saving(model.get(), &VM::isSavingChanged);
    model->savePNG();
    EXPECT_TRUE(model->isSaving()); // at once, before the panel shows
    runPosted();
    ASSERT_TRUE(s.chooser.isOpen());
    EXPECT_EQ(s.chooser.lastRequest().title, u"Save Vantorelle Receipt"_qs);

    // Both calls are ignored, PNG and PDF alike. Posted events are run again so that a second
    // panel would have had its chance to appear before the count is read.
    model->savePNG();
    model->exportPDF();
    runPosted();
    EXPECT_EQ(s.chooser.requestCount(), 1);

    model->copyImage();
    EXPECT_EQ(model->feedbackMessage(), u"High-resolution image copied"_qs);
    QWidget anchor;
    model->share(&anchor);
    EXPECT_EQ(model->feedbackMessage(), u"Share options opened"_qs);
    // Copy and share must not end the save that is still waiting for its answer.
    EXPECT_TRUE(model->isSaving());

    const QString target = s.temp.filePath(u"receipt.png"_qs);
    // The answer carries the export to its end inside this call, so the results can be checked at
    // once without running events.
    ASSERT_TRUE(s.chooser.answer(target));
    EXPECT_FALSE(model->isSaving());
    // One signal for the start and one for the end; the two ignored exports added none.
    EXPECT_EQ(saving.count(), 2);
    EXPECT_EQ(model->feedbackMessage(), u"PNG saved"_qs);
    EXPECT_FALSE(model->errorMessage());
    QImage saved;
    ASSERT_TRUE(saved.load(target, "png"));
    // Twice the 330 pixels of the preview: the file is rendered again for saving rather than
    // written from the image on screen.
    EXPECT_EQ(saved.width(), 660); // scale 2
}

TEST(ReceiptPreviewViewModel, eachExportEndingSetsItsMessages)
{
    // An empty `feedback` or `error` means that the model must hold no such message afterwards,
    // not that it goes unchecked.
    struct Row
    {
        const char* name;
        bool pdf;
        std::optional<QString> answer; // relative to the folder; nothing: cancelled
        std::optional<QString> feedback;
        std::optional<QString> error;
    };
    const std::optional<QString> earlier = u"High-resolution image copied"_qs;
    // Success replaces the earlier feedback, a cancel clears it, and a failure keeps it and adds
    // an error. The failures come from a folder "gone" that does not exist; the message names only
    // the file, not its path.
    const Row rows[] = {
        {"pngSaved", false, u"r.png"_qs, u"PNG saved"_qs, std::nullopt},
        {"pdfExported", true, u"r.pdf"_qs, u"PDF exported"_qs, std::nullopt},
        {"cancelledClearsBoth", false, std::nullopt, std::nullopt, std::nullopt},
        {"failureKeepsFeedback", false, u"gone/r.png"_qs, earlier,
            u"Could not save \u201Cr.png\u201D: No such file or directory."_qs},
        {"pdfFailureKeepsFeedback", true, u"gone/r.pdf"_qs, earlier,
            u"Could not save \u201Cr.pdf\u201D: No such file or directory."_qs},
    };
    for (const Row& row : rows) {
        Services s;
        const auto model = make(s);
        model->copyImage(); // an earlier feedback text
        if (row.pdf)
            model->exportPDF();
        else
            model->savePNG();
        runPosted();
        ASSERT_TRUE(s.chooser.isOpen()) << row.name;
        EXPECT_EQ(s.chooser.lastRequest().acceptLabel, row.pdf ? u"Export PDF"_qs : u"Save PNG"_qs)
            << row.name;
        // An empty answer stands for the user closing the panel without choosing a file.
        if (row.answer)
            s.chooser.answer(s.temp.filePath(*row.answer));
        else
            s.chooser.cancel();
        EXPECT_FALSE(model->isSaving()) << row.name;
        EXPECT_EQ(model->feedbackMessage(), row.feedback) << row.name;
        EXPECT_EQ(model->errorMessage(), row.error) << row.name;
    }
}

TEST(ReceiptPreviewViewModel, aBegunExportReportsAfterItsWindowLetGo)
{
    Services s;
    auto model = make(s);
    // Watches the model without keeping it alive, so its lifetime can be seen from outside.
    std::weak_ptr<VM> weak = model;
    model->savePNG();
    runPosted();
    ASSERT_TRUE(s.chooser.isOpen());
    int feedbacks = 0;
    // Counted in a local variable, which can still be read after the model has been destroyed
    // during the answer.
    QObject::connect(model.get(), &VM::feedbackMessageChanged, [&] { ++feedbacks; });
    model.reset(); // the window closed
    ASSERT_FALSE(weak.expired()); // the export holds it
    const QString target = s.temp.filePath(u"late.png"_qs);
    // Writes the file, reports the feedback and then lets go of the model, all before returning;
    // the weak pointer has expired by the checks below.
    s.chooser.answer(target);
    EXPECT_EQ(feedbacks, 1);
    EXPECT_TRUE(entryExists(target));
    EXPECT_TRUE(weak.expired());

    // An export whose model is gone before it runs does nothing.
    auto second = make(s);
    // Here the model is dropped before posted events run. A queued export does not own the model;
    // only one whose panel has opened does, as above.
    second->exportPDF();
    second.reset();
    runPosted();
    // Still the one request of the first export.
    EXPECT_EQ(s.chooser.requestCount(), 1);
}

TEST(ReceiptPreviewViewModel, sharingOpensTheMenuAndRemovesTheFolderLater)
{
    Services s;
    const auto model = make(s);
    QWidget anchor;
    model->share(&anchor);
    EXPECT_EQ(model->feedbackMessage(), u"Share options opened"_qs);
    QMenu* picker = model->sharingPicker();
    ASSERT_TRUE(picker);
    // Each share gets a folder of its own below the root, which lets the file keep its plain
    // suggested name.
    const QStringList shares = entries(s.sharingRoot());
    ASSERT_EQ(shares.size(), 1);
    const QString folder = s.sharingRoot() + u'/' + shares.front();
    const QString file = folder + u'/' + ReceiptExportService::suggestedFileName(*model->content());
    EXPECT_TRUE(entryExists(file));

    QStringList texts;
    for (QAction* action : picker->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList {u"Open With\u2026"_qs, u"Send by Email\u2026"_qs, u"Show in Files"_qs}));
    // Triggers the items in menu order, so the recorded calls must come in that order, all with
    // the same file.
    for (QAction* action : picker->actions())
        action->trigger();
    EXPECT_EQ(
        s.sharing.calls, (QStringList {u"openWith:"_qs + file, u"email:"_qs + file, u"show:"_qs + file}));

    // A second share has its own folder, its own removal and a new menu.
    s.sharing.emailAvailable = false;
    // Time 300 since the first share. The first folder is still there at 300 and gone at 600; the
    // second, made at 300, goes at 900.
    s.monotonic.advance(300);
    model->share(&anchor);
    // Carries out deletions that were put off, which the new menu must survive. From here on
    // `picker` is only compared by address and no longer used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(model->sharingPicker());
    EXPECT_NE(model->sharingPicker(), picker);
    EXPECT_EQ(model->sharingPicker()->actions().size(), 2); // no mail composer
    EXPECT_EQ(entries(s.sharingRoot()).size(), 2);
    s.monotonic.advance(300);
    EXPECT_FALSE(entryExists(folder));
    EXPECT_EQ(entries(s.sharingRoot()).size(), 1);
    s.monotonic.advance(300);
    EXPECT_TRUE(entries(s.sharingRoot()).isEmpty());
}

TEST(ReceiptPreviewViewModel, sharingWithoutAnAnchorFailsAndOpensNoMenu)
{
    Services s;
    const auto model = make(s);
    // Leaves a feedback text behind, so that the failed share can be seen to keep it.
    model->copyImage();
    model->share(nullptr);
    EXPECT_EQ(model->errorMessage(), u"The receipt could not be prepared for sharing."_qs);
    EXPECT_EQ(model->feedbackMessage(), u"High-resolution image copied"_qs); // unchanged
    EXPECT_FALSE(model->sharingPicker());
    EXPECT_TRUE(s.sharing.calls.isEmpty());
}

TEST(ReceiptPreviewViewModel, aFailedCopyAfterASaveKeepsTheSaveFeedback)
{
    Services s;
    const auto model = make(s);
    model->savePNG();
    runPosted();
    s.chooser.answer(s.temp.filePath(u"r.png"_qs));
    // Asserted because the last checks mean something only if the save had set this text.
    ASSERT_EQ(model->feedbackMessage(), u"PNG saved"_qs);
    // No clipboard to copy to.
    model->setClipboard(nullptr);
    model->copyImage();
    EXPECT_EQ(model->feedbackMessage(), u"PNG saved"_qs);
    EXPECT_EQ(model->errorMessage(), u"The receipt could not be copied to the clipboard."_qs);
}
