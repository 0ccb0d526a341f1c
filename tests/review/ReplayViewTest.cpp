// The review page as a whole: its sections, the picker, the shared
// selection, the actions with their sheets and dialogs, deletion with undo
// and export over a fake seam.
#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTMenu.h"
#include "app/design/controls/VTMetric.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/rows/VTValueRow.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/format/VTFormat.h"
#include "app/services/commands/CommandBus.h"
#include "app/session/view/FocusScoreExplainer.h"
#include "app/session/view/NoInputPeriodsSection.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/review/ReviewHarness.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QToolButton>

using namespace reviewtest;

namespace {

// Returns the text of the named block's first line. A block that is missing or has no lines gives
// an empty string, so a comparison with real text fails as an ordinary expectation and nothing
// dereferences null.
QString textOf(const QWidget* root, const QString& name)
{
    const auto* block = find<VTTextBlock>(root, name);
    if (!block || block->lines().isEmpty())
        return QString();
    return block->lines().front().text;
}

// Like textOf, but for a metric tile: a missing tile reads as a null string, which no expected
// figure equals.
QString valueOf(const QWidget* root, const QString& name)
{
    if (const auto* metric = find<VTMetric>(root, name))
        return metric->value();
    return QString();
}

// A v3 session: 20 minutes focused, 5 distracted, 10 away of which the
// last 4 were confirmed as study.
std::vector<Segment> mixedSegments()
{
    // The three stretches lie end to end, 0 to 1200, 1200 to 1500 and 1500 to 2100 seconds. Leave
    // no hole or overlap when changing a length, and keep the 2100 that most callers pass as the
    // session's length in step. The focused stretch leaves its app at the default of Segment,
    // which the selection test reads back as Xcode.
    Segment focused {.from = 0, .length = 1200};
    Segment distracted {.from = 1200,
        .length = 300,
        .app = u"Safari"_qs,
        .bundle = u"com.apple.Safari"_qs,
        .classification = u"distracting"_qs,
        .source = u"website"_qs,
        .host = u"video.example"_qs};
    // Marked inactive, so it counts as time away and stays out of both the focused and the
    // distracted figure.
    Segment away {.from = 1500,
        .length = 600,
        .app = u"Xcode"_qs,
        .classification = u"unclassified"_qs,
        .inactive = true};
    return {focused, distracted, away};
}

} // namespace

// The expected figures follow from mixedSegments: 2100 seconds are 35m, 1200 are 20m and 300 are
// 5m. The score is focused time over focused plus distracted, 1200 / 1500 = 80%; the 600 seconds
// away are not in the divisor, or it would come to 57%.
TEST(ReplayView, showsTheSessionsFiguresInEverySection)
{
    ReviewHarness r;
    auto session = r.addSession(u"Organic chemistry"_qs, 0, 2100, mixedSegments());
    auto view = r.show(session);
    EXPECT_EQ(view->derivation()->breakdown.duration(SessionBreakdown::Kind::focused), 1200);
    EXPECT_EQ(valueOf(view.get(), u"review.tile.duration"_qs), u"35m"_qs);
    EXPECT_EQ(valueOf(view.get(), u"review.tile.focusScore"_qs), u"80%"_qs);
    EXPECT_EQ(valueOf(view.get(), u"review.tile.focused"_qs), u"20m"_qs);
    EXPECT_EQ(valueOf(view.get(), u"review.tile.distracted"_qs), u"5m"_qs);
    EXPECT_TRUE(find(view.get(), u"review.breakdown.onThisMac"_qs));
    EXPECT_TRUE(find(view.get(), u"review.breakdown.away"_qs));
    EXPECT_TRUE(find(view.get(), u"review.breakdown.unconfirmedNoInput"_qs));
    // The session has no ignored stretch, so that row is left out altogether instead of showing a
    // zero. The gap warning and the notes below follow the same pattern.
    EXPECT_FALSE(find(view.get(), u"review.breakdown.ignored"_qs));
    EXPECT_FALSE(find(view.get(), u"review.gapWarning"_qs));
    EXPECT_FALSE(find(view.get(), u"review.notesSection"_qs));
    EXPECT_TRUE(find(view.get(), u"review.back"_qs));
    // The focus-score explanation and the time away from the computer.
    EXPECT_TRUE(find<FocusScoreExplainer>(view.get(), u"review.focusScoreExplainer"_qs));
    EXPECT_TRUE(find<NoInputPeriodsSection>(view.get(), u"review.noInputPeriods"_qs));
    const auto* method = find<VTValueRow>(view.get(), u"review.method.label"_qs);
    ASSERT_TRUE(method);
    // Both sides are cut to 30 characters, so the test holds just the opening of the description
    // and the rest may be reworded. The literal has 31 characters and loses its last letter to the
    // cut.
    EXPECT_EQ(textOf(view.get(), u"review.method.description"_qs).left(30),
        u"Calculation v3 keeps the v2 com"_qs.left(30));
    // A complete record makes a receipt.
    auto* receipt = find<QAbstractButton>(view.get(), u"review.createReceipt"_qs);
    ASSERT_TRUE(receipt);
    EXPECT_TRUE(receipt->isEnabled());
    EXPECT_EQ(receipt->toolTip(), u"Create a locally generated session receipt"_qs);
}

TEST(ReplayView, withoutASessionOffersToStartOneOnToday)
{
    ReviewHarness r;
    auto view = r.show(nullptr);
    EXPECT_TRUE(find<QuellmarchEmptyState>(view.get(), u"review.empty"_qs));
    EXPECT_FALSE(find(view.get(), u"review.picker"_qs));
    // A spy records what is emitted after it is built, so it has to exist before the click. The
    // bus is a shared instance, and a late spy would count nothing.
    QSignalSpy posted(&CommandBus::instance(), &CommandBus::posted);
    auto* start = find<QAbstractButton>(view.get(), u"review.startSession"_qs);
    ASSERT_TRUE(start);
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_EQ(posted.count(), 1);
    // The command's name travels as the first argument of the signal; the page asks for navigation
    // over the bus and does not navigate by itself.
    EXPECT_EQ(posted.at(0).at(0).toString(), u"Quellmarch.Navigate.Today"_qs);
}

// Writes raw stored values, among them an empty subject and goal and notes of two blanks, and
// checks what the header makes of them.
TEST(ReplayView, headerBadgesAndNotesFollowTheStoredValues)
{
    ReviewHarness r;
    auto session = r.addSession(QString(), 0, 600, {}, 3, u"interrupted"_qs);
    session->setGoal(QString());
    // Notes made of blanks still bring up the notes section further down, so the page goes by the
    // stored value being there and not by its trimmed text.
    session->setNotesStorage(u"  "_qs);
    session->setTimingModeStorage(u"open_ended"_qs);
    ASSERT_TRUE(r.context().save());
    // The empty third argument stands for no way back, and the back button is then left out. The
    // first test leaves that argument at its default and does find the button.
    auto view = r.show(session, {}, {});
    EXPECT_FALSE(find(view.get(), u"review.back"_qs));
    EXPECT_TRUE(find(view.get(), u"review.notesSection"_qs));
    auto* status = find<StatusBadge>(view.get(), u"review.badge.status"_qs);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->title(), u"Interrupted"_qs);
    EXPECT_EQ(status->tone(), QuellmarchStatusTone::warning);
    EXPECT_TRUE(find<StatusBadge>(view.get(), u"review.badge.openEnded"_qs));
    // No timer: no receipt, and the help says why.
    auto* receipt = find<QAbstractButton>(view.get(), u"review.createReceipt"_qs);
    EXPECT_TRUE(receipt->isEnabled() == false);
    // With no subject the option starts straight at the separator: its first three characters are
    // blank, dash, blank, with no isolate marks around an empty name.
    EXPECT_EQ(view->picker()->itemText(0).left(3), u" \u2014 "_qs);
}

TEST(ReplayView, thePickerAsksForTheChosenSession)
{
    ReviewHarness r;
    auto older = r.addSession(u"Older"_qs, 0, 600, {});
    auto newer = r.addSession(u"Newer"_qs, 7200, 600, {});
    std::vector<std::shared_ptr<StudySession>> chosen;
    auto view = r.show(newer, [&](const std::shared_ptr<StudySession>& s) { chosen.push_back(s); });
    // The picker lists the newest session first: the one starting at 7200 seconds is row 0 and the
    // one starting at 0 is row 1, whatever the order in which they were added.
    ASSERT_EQ(view->picker()->count(), 2);
    EXPECT_EQ(view->picker()->currentIndex(), 0);
    // The subject stands between U+2066 and U+2069, the marks that isolate its text direction, so
    // a right-to-left subject cannot reorder the dash and date after it.
    EXPECT_TRUE(view->picker()->itemText(1).startsWith(u"\u2066Older\u2069 \u2014 Jan 1, 2026"_qs));
    // Emits the signal a user's choice would emit. Setting the current index in code does not emit
    // activated, so the callback would not run that way.
    view->picker()->activated(1);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0]->id(), older->id());
}

// A subject of a hundred characters: the open list of the picker stays
// inside the window, no wider than it, and the long option shortens its
// subject while its date and time read whole. Closed again, the options
// are whole.
TEST(ReplayView, thePickersOpenListStaysInsideTheWindowWithLongOptionsShortened)
{
    ReviewHarness r;
    QString subject;
    // The phrase has 39 characters, so the loop ends after three rounds at 117 and the truncation
    // brings it to exactly 100.
    while (subject.size() < 100)
        subject += u"Comparative Constitutional Law Seminar "_qs;
    subject.truncate(100);
    auto wordy = r.addSession(subject, 0, 600, {});
    auto newer = r.addSession(u"Statistics"_qs, 7200, 600, {});
    auto view = r.show(newer);
    // A fixed place and width give the later comparisons a known window. Settling afterwards lets
    // the layout take the new size before the list opens.
    view->move(0, 0);
    view->resize(700, 560);
    ReviewHarness::settle();
    QComboBox* picker = view->picker();
    ASSERT_EQ(picker->count(), 2);
    // The accessible text keeps the whole option even while the visible text is shortened, so it
    // serves as the reference for both.
    const QString whole = picker->itemData(1, Qt::AccessibleTextRole).toString();
    ASSERT_TRUE(whole.contains(subject));
    // Searches from the end so that a dash inside a subject could not be mistaken for the
    // separator. The result keeps the separator and everything after it.
    const QString date = whole.mid(whole.lastIndexOf(u" \u2014 "_qs));
    EXPECT_EQ(picker->itemText(1), whole);

    picker->showPopup();
    // The popup is a top-level window of its own. Its geometry and that of the page are therefore
    // both in screen coordinates and can be compared directly.
    QWidget* list = picker->view()->window();
    ASSERT_NE(list, view.get());
    ASSERT_TRUE(list->isVisible());
    const QRect window = view->geometry();
    const QRect open = list->geometry();
    EXPECT_LE(open.width(), window.width());
    EXPECT_GE(open.left(), window.left()) << open.left();
    EXPECT_LE(open.right(), window.right()) << open.right();
    EXPECT_GE(open.width(), picker->width());
    // Shortened in the subject only, and drawn whole in the list's room.
    const QString shown = picker->itemText(1);
    EXPECT_TRUE(shown.endsWith(date)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // The short option in row 0 fits and must not be touched: its visible text still equals its
    // accessible text.
    EXPECT_EQ(picker->itemText(0), picker->itemData(0, Qt::AccessibleTextRole).toString());
    // Asks the delegate how wide the shortened option would be drawn. If that were wider than the
    // viewport, painting would cut the text a second time and could take the date with it.
    QStyleOptionViewItem item;
    item.initFrom(picker->view());
    item.rect = QRect(0, 0, picker->fontMetrics().horizontalAdvance(shown), picker->fontMetrics().height());
    EXPECT_LE(picker->view()->itemDelegate()->sizeHint(item, picker->model()->index(1, 0)).width(),
        picker->view()->viewport()->width());
    // The closed box shows the reviewed session's whole text.
    EXPECT_EQ(picker->currentIndex(), 0);

    // Closing the list has to undo the shortening, since the item text itself was changed while it
    // was open.
    picker->hidePopup();
    EXPECT_EQ(picker->itemText(1), whole);
    Q_UNUSED(wordy);
}

TEST(ReplayView, thePickersOpenListShowsAFewSessionsWithTheChosenOneInView)
{
    ReviewHarness r;
    std::vector<std::shared_ptr<StudySession>> sessions;
    // Sessions start two hours apart and last ten minutes, so none overlap. With the newest first,
    // sessions[30] is row 59 - 30 = 29, in the middle of the list, where it comes into view only
    // if the list scrolls to it.
    for (int i = 0; i < 60; ++i)
        sessions.push_back(r.addSession(u"Session %1"_qs.arg(i), i * 7200.0, 600, {}));
    auto view = r.show(sessions[30]);
    view->move(0, 0);
    view->resize(900, 560);
    ReviewHarness::settle();
    QComboBox* picker = view->picker();
    ASSERT_EQ(picker->count(), 60);
    picker->showPopup();
    QWidget* list = picker->view()->window();
    ASSERT_NE(list, view.get());
    ASSERT_TRUE(list->isVisible());
    const int row = picker->view()->sizeHintForRow(0);
    // The height of a row is the unit of the two limits below; at zero they would say nothing
    // useful.
    ASSERT_GT(row, 0);
    // As many rows as the box says, not the screen's height of them.
    EXPECT_LE(picker->view()->viewport()->height(), picker->maxVisibleItems() * row);
    // The popup may exceed its viewport by up to four rows' height, which leaves room for frame
    // and margins without tying the test to one style.
    EXPECT_LT(list->height(), (picker->maxVisibleItems() + 4) * row);
    EXPECT_TRUE(list->screen()->availableGeometry().contains(list->geometry()));
    // visualRect is in viewport coordinates, so a top of at least 0 and a bottom within the
    // viewport's height mean the row can be seen without scrolling.
    const QRect chosen = picker->view()->visualRect(picker->view()->currentIndex());
    EXPECT_GE(chosen.top(), 0);
    EXPECT_LE(chosen.bottom(), picker->view()->viewport()->height()) << chosen.bottom();
    // Ties the highlighted row to the text of the closed box, so that the visible row is also the
    // right one.
    EXPECT_EQ(picker->currentText(), picker->itemText(picker->view()->currentIndex().row()));
    picker->hidePopup();
}

TEST(ReplayView, anotherSessionResetsSelectionModeDisclosuresAndMessage)
{
    ReviewHarness r;
    auto first = r.addSession(u"First"_qs, 0, 2100, mixedSegments());
    auto second = r.addSession(u"Second"_qs, 7200, 600, {Segment {}});
    auto view = r.show(first);
    // Moves each piece of page state off its default first; otherwise the expectations after the
    // change of session would hold without a reset.
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    view->setShowsMethodDetail(true);
    view->selectSegment(first->segments().front()->id());
    EXPECT_TRUE(find(view.get(), u"review.selectionCard"_qs));
    // The same session again keeps everything.
    view->setSession(first, r.sessions());
    EXPECT_TRUE(view->selectedSegmentID());
    EXPECT_EQ(view->activityMode(), replay::ActivityMode::raw);
    // What counts is whether the session differs: the call above with the same one kept selection
    // and mode, while this one returns to grouped activity, closed disclosures and no selection.
    view->setSession(second, r.sessions());
    ReviewHarness::settle();
    EXPECT_FALSE(view->selectedSegmentID());
    EXPECT_EQ(view->activityMode(), replay::ActivityMode::grouped);
    EXPECT_FALSE(view->showsActivityDetails());
    EXPECT_FALSE(view->showsMethodDetail());
    EXPECT_FALSE(view->exportMessage());
    EXPECT_FALSE(find(view.get(), u"review.selectionCard"_qs));
}

TEST(ReplayView, timelineCardAndRawLogShareOneSelection)
{
    ReviewHarness r;
    auto session = r.addSession(u"Biology"_qs, 0, 2100, mixedSegments());
    auto view = r.show(session);
    // The raw log exists only while the details are open and the mode is raw, so both are set
    // before rawLog() is used.
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    ASSERT_TRUE(view->rawLog());
    const QUuid website = session->segments()[1]->id();
    // A click on the stretch selects it.
    view->timeline()->toggleSelection(website, view->timeline()->isSelected(website));
    EXPECT_EQ(view->selectedSegmentID(), website);
    // For a website stretch the title is the host, not the app Safari. The focused stretch further
    // down has no host and is titled by its app.
    EXPECT_EQ(textOf(view.get(), u"review.selectionCard.title"_qs), u"video.example"_qs);
    EXPECT_TRUE(textOf(view.get(), u"review.selectionCard.detail"_qs).startsWith(u"Distracted \u00B7 "_qs));
    const int row = view->rawLog()->rowOfSegment(website);
    ASSERT_EQ(row, 1);
    EXPECT_TRUE(view->rawLog()->row(row).isSelected());
    EXPECT_FALSE(view->rawLog()->row(0).isSelected());
    // Choosing a raw row moves it; the card follows.
    QTest::mouseClick(
        view->rawLog(), Qt::LeftButton, {}, view->rawLog()->rowRect(0).center() - QPoint(200, 0));
    EXPECT_EQ(view->selectedSegmentID(), session->segments()[0]->id());
    EXPECT_EQ(textOf(view.get(), u"review.selectionCard.title"_qs), u"Xcode"_qs);
    EXPECT_EQ(view->timeline()->selection(), session->segments()[0]->id());
    // Clicking the selected stretch again clears; so does Clear.
    view->timeline()->toggleSelection(*view->selectedSegmentID(), true);
    EXPECT_FALSE(view->selectedSegmentID());
    EXPECT_FALSE(find(view.get(), u"review.selectionCard"_qs));
    view->selectSegment(website);
    QTest::mouseClick(find<QAbstractButton>(view.get(), u"review.clearSelection"_qs), Qt::LeftButton);
    EXPECT_FALSE(view->selectedSegmentID());
    EXPECT_FALSE(view->rawLog()->row(row).isSelected());
}

TEST(ReplayView, emptyActivityShowsBothEmptyStates)
{
    ReviewHarness r;
    // The one segment has zero length. It is recorded, yet counts as no activity in either mode,
    // and in raw mode no table is built at all.
    auto session = r.addSession(u"Empty"_qs, 0, 600, {Segment {.from = 0, .length = 0}});
    auto view = r.show(session);
    view->setShowsActivityDetails(true);
    EXPECT_TRUE(find(view.get(), u"review.groupedEmpty"_qs));
    view->setActivityMode(replay::ActivityMode::raw);
    EXPECT_TRUE(find(view.get(), u"review.rawEmpty"_qs));
    EXPECT_FALSE(view->rawLog());
}

TEST(ReplayView, deletionAsksThenDeletesThroughTheEngineWhichOffersUndo)
{
    ReviewHarness r;
    auto session = r.addSession(u"Physics"_qs, 0, 5400, {Segment {.length = 5400}});
    auto view = r.show(session);
    auto* remove = view->actionsMenu()->findChild<QAction*>(u"review.action.delete"_qs);
    ASSERT_TRUE(remove);
    ASSERT_TRUE(remove->isEnabled());
    EXPECT_TRUE(VTMenu::isDestructive(remove));
    EXPECT_TRUE(qobject_cast<VTMenu*>(view->actionsMenu()));
    // Cancel leaves the session alone.
    remove->trigger();
    ASSERT_TRUE(view->deleteConfirmation());
    EXPECT_EQ(view->deleteConfirmation()->title(), u"Delete Session?"_qs);
    // 5400 seconds read as 1h 30m. The subject is isolated here as in the picker, so its direction
    // cannot disturb the line.
    EXPECT_EQ(view->deleteConfirmation()->message(),
        u"\u2066Physics\u2069\nJanuary 1, 2026 \u00B7 1h 30m\nThe recorded activity segments will also be deleted."_qs);
    // Clicked once the alert has been laid out at its opening size.
    ReviewHarness::settle();
    QTest::mouseClick(
        find<QAbstractButton>(view->deleteConfirmation(), u"review.cancelDelete"_qs), Qt::LeftButton);
    EXPECT_FALSE(view->pendingDeletionID());
    EXPECT_FALSE(session->isDeleted());
    // Return (Cancel is the default) and Escape leave it alone too.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // Gives the dialog of the previous round time to go away, so that the assertion below sees
        // the one opened in this round.
        ReviewHarness::settle();
        view->requestDeletion();
        ASSERT_TRUE(view->deleteConfirmation());
        QTest::keyClick(view->deleteConfirmation(), key);
        ReviewHarness::settle();
        EXPECT_FALSE(view->pendingDeletionID()) << key;
        EXPECT_FALSE(session->isDeleted()) << key;
        EXPECT_FALSE(view->deleteConfirmation()) << key;
    }

    ReviewHarness::settle();
    view->requestDeletion();
    ASSERT_TRUE(view->deleteConfirmation());
    ReviewHarness::settle();
    QTest::mouseClick(
        find<QAbstractButton>(view->deleteConfirmation(), u"review.confirmDelete"_qs), Qt::LeftButton);
    EXPECT_FALSE(view->pendingDeletionID());
    EXPECT_TRUE(r.sessions().empty());
    EXPECT_TRUE(r.manager().canUndoSessionDeletion());
    // Undo goes through the manager, not the page, and brings back a session with the same ID, so
    // references by ID still hold after the round trip.
    ASSERT_TRUE(r.manager().undoSessionDeletion());
    ASSERT_EQ(r.sessions().size(), 1u);
    EXPECT_EQ(r.sessions()[0]->id(), session->id());
}

namespace {

// Where a symbol has ink, whatever its colour: the shape that tells one
// symbol from another.
QImage shapeOf(const QIcon& icon)
{
    // Alpha8 keeps coverage and drops colour, so an icon tinted for the menu compares equal to the
    // same symbol drawn in black. The fixed 15 by 15 size makes the images comparable pixel by
    // pixel.
    return icon.pixmap(QSize(15, 15)).toImage().convertToFormat(QImage::Format_Alpha8);
}

} // namespace

TEST(ReplayView, theActionsMenuAndEachOfItsItemsShowTheirSymbols)
{
    ReviewHarness r;
    auto session = r.addSession(u"Physics"_qs, 0, 5400, {Segment {.length = 5400}});
    auto view = r.show(session);
    auto* button = find<QToolButton>(view.get(), u"review.actions"_qs);
    ASSERT_TRUE(button);
    EXPECT_NE(button->toolButtonStyle(), Qt::ToolButtonTextOnly);
    ASSERT_FALSE(button->icon().isNull());
    EXPECT_EQ(shapeOf(button->icon()), shapeOf(VTSymbol::icon(u"ellipsis.circle"_qs, Qt::black)));
    const std::pair<const char*, const char*> items[]
        = {{"review.action.edit", "square.and.pencil"}, {"review.action.exportJSON", "curlybraces"},
            {"review.action.exportCSV", "tablecells"}, {"review.action.delete", "trash"}};
    QList<QImage> shapes;
    for (const auto& [name, symbol] : items) {
        auto* item = view->actionsMenu()->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        ASSERT_FALSE(item->icon().isNull()) << name;
        const QImage shape = shapeOf(item->icon());
        EXPECT_EQ(shape, shapeOf(VTSymbol::icon(QString::fromLatin1(symbol), Qt::black))) << name;
        // Each shape is checked against those collected so far, which covers every pair of items
        // once the loop is through.
        EXPECT_FALSE(shapes.contains(shape)) << name << " looks like another item's symbol";
        shapes << shape;
    }
}

TEST(ReplayView, whileTheSessionRunsNothingChangesOrExportsIt)
{
    ReviewHarness r;
    StartSessionRequest request;
    request.subject = u"Live"_qs;
    request.timingMode = SessionTimingMode::openEnded;
    ASSERT_TRUE(r.manager().startSession(request));
    // Moves both test clocks by the same 120 seconds and then ticks by hand, so the session gains
    // time without any real waiting.
    r.h.monotonic.advance(120);
    r.h.wall.setNow(r.h.wall.now().addingSeconds(120));
    SessionManagerTestAccess::tick(r.manager());
    auto view = r.show(r.manager().activeSession());
    for (const char* name : {"review.action.edit", "review.action.exportJSON", "review.action.exportCSV",
             "review.action.delete"}) {
        auto* item = view->actionsMenu()->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        EXPECT_FALSE(item->isEnabled()) << name;
    }
    EXPECT_FALSE(find<QAbstractButton>(view.get(), u"review.createReceipt"_qs)->isEnabled());
    auto* status = find<StatusBadge>(view.get(), u"review.badge.status"_qs);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->title(), u"Recording"_qs);
    // Calls the page directly, past the disabled menu item: the request itself has to refuse a
    // running session, not just the menu.
    view->requestDeletion();
    EXPECT_FALSE(view->deleteConfirmation());
}

namespace {

// Stands in for the export service and leaves the timing to the test. encode answers at once and
// notes the format; save writes nothing and keeps the callback, which the test calls with the
// outcome it wants.
class FakeExporter final : public SessionExporting
{
public:
    // While set, every encode fails with this text; otherwise the result is a fixed "{}".
    std::optional<QString> encodeError;
    std::vector<Format> formats;
    // Holds the callback of the latest save. A new save replaces it, and calling it does not clear
    // it, so a test must start a fresh export before reporting the next outcome.
    std::function<void(SaveOutcome)> pending;

    Result<QByteArray, QString> encode(const StudySession&, Format format, bool, Date) override
    {
        formats.push_back(format);
        if (encodeError)
            return Result<QByteArray, QString>::failure(*encodeError);
        return Result<QByteArray, QString>::success(QByteArray("{}"));
    }
    void save(QByteArray, const QString&, Format, std::function<void(SaveOutcome)> done) override
    {
        pending = std::move(done);
    }
};

} // namespace

TEST(ReplayView, exportReportsSuccessInItsLineAndFailureAsTheEngineError)
{
    ReviewHarness r;
    auto session = r.addSession(u"Export"_qs, 0, 600, {Segment {.length = 600}});
    // Without the export service the items stay disabled.
    {
        auto view = r.show(session);
        EXPECT_FALSE(view->actionsMenu()->findChild<QAction*>(u"review.action.exportJSON"_qs)->isEnabled());
    }
    // Declared before the view that gets its address, as are the failures that the callback
    // captures by reference. Locals are destroyed in reverse order, so both outlive the view.
    FakeExporter exporter;
    std::vector<QString> failures;
    auto services = r.services();
    services.exporter = &exporter;
    services.reportFailure = [&](const QString& sentence) { failures.push_back(sentence); };
    auto view = r.show(
        session, {}, [] {}, services);
    auto* json = view->actionsMenu()->findChild<QAction*>(u"review.action.exportJSON"_qs);
    ASSERT_TRUE(json->isEnabled());
    json->trigger();
    ASSERT_TRUE(exporter.pending);
    exporter.pending(SessionExporting::Saved {u"/tmp/a.json"_qs});
    EXPECT_EQ(view->exportMessage(), u"Export saved successfully."_qs);
    EXPECT_EQ(textOf(view.get(), u"review.exportMessage"_qs), u"Export saved successfully."_qs);
    // A cancelled next export leaves no message.
    view->actionsMenu()->findChild<QAction*>(u"review.action.exportCSV"_qs)->trigger();
    EXPECT_EQ(exporter.formats.back(), SessionExporting::Format::segmentsCSV);
    // The old success line goes as soon as a new export starts, before its outcome is known.
    EXPECT_FALSE(find(view.get(), u"review.exportMessage"_qs));
    exporter.pending(SessionExporting::Cancelled {});
    EXPECT_FALSE(view->exportMessage());
    EXPECT_TRUE(failures.empty());
    // Both failures.
    view->startExport(SessionExporting::Format::json);
    exporter.pending(SessionExporting::WriteFailed {u"Disk full"_qs});
    exporter.encodeError = u"Not encodable"_qs;
    // This export ends in encode, so save is not reached and the failure is reported before
    // startExport returns. The disk failure above needed the callback to be called.
    view->startExport(SessionExporting::Format::json);
    // Each failure reaches the callback once, in order, with the same prefix, and leaves no
    // message in the page's own line.
    EXPECT_EQ(failures,
        (std::vector<QString> {u"Export failed: Disk full"_qs, u"Export failed: Not encodable"_qs}));
    EXPECT_FALSE(view->exportMessage());
}

TEST(ReplayView, aStoredChangeShowsOnTheNextTurn)
{
    ReviewHarness r;
    auto session = r.addSession(u"Before"_qs, 0, 600, {Segment {.length = 600}});
    auto view = r.show(session);
    ASSERT_TRUE(r.manager().updateSessionDetails(*session, u"After"_qs, u"Goal"_qs, u"Some notes"_qs));
    // No refresh is called here: the page takes up a change made through the manager by itself
    // once the event loop has run.
    ReviewHarness::settle();
    EXPECT_TRUE(find(view.get(), u"review.notesSection"_qs));
    EXPECT_EQ(textOf(view.get(), u"review.notes"_qs), u"Some notes"_qs);
}

TEST(ReplayView, theRunningSessionsFiguresChangeInTheSectionsThereAre)
{
    ReviewHarness r;
    StartSessionRequest request;
    request.subject = u"Live"_qs;
    request.timingMode = SessionTimingMode::openEnded;
    r.manager().startSession(request);
    auto session = r.manager().activeSession();
    ASSERT_TRUE(session);
    auto view = r.show(session);
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    ReviewHarness::settle();
    // Brings an app to the front and lets the given number of seconds pass one by one, with a tick
    // after each, then settles so the page can take up the result.
    auto tick = [&](const QString& app, int seconds) {
        r.h.frontmost.activate(app, u"com.example."_qs + app);
        for (int i = 0; i < seconds; ++i) {
            r.h.monotonic.advance(1);
            r.h.wall.setNow(r.h.wall.now().addingSeconds(1));
            SessionManagerTestAccess::tick(r.manager());
        }
        ReviewHarness::settle();
    };
    tick(u"Editor"_qs, 30);
    // A QPointer turns null when its widget is destroyed. Should the page rebuild itself instead
    // of updating, the assertion below fails cleanly and no dangling pointer is read.
    QPointer<VTMetric> duration = find<VTMetric>(view.get(), u"review.tile.duration"_qs);
    QPointer<AttentionTimelineView> timeline = view->timeline();
    QPointer<RawLogTable> log = view->rawLog();
    ASSERT_TRUE(duration);
    ASSERT_TRUE(timeline);
    ASSERT_TRUE(log);
    const QString before = duration->value();
    ASSERT_GE(log->rowCount(), 1);
    const double recorded
        = log->row(log->rowCount() - 1).segment().fields.endDate.secondsSinceReferenceDate();
    // Keeps a copy, not a reference, because the timeline's input is replaced while the session
    // runs and there would be nothing left to compare with.
    const AttentionTimelineInput input = timeline->input();

    tick(u"Browser"_qs, 45);
    // The same widgets show the new figures.
    ASSERT_TRUE(duration && timeline && log);
    EXPECT_EQ(find<VTMetric>(view.get(), u"review.tile.duration"_qs), duration.data());
    EXPECT_EQ(view->timeline(), timeline.data());
    EXPECT_EQ(view->rawLog(), log.data());
    EXPECT_NE(duration->value(), before);
    EXPECT_EQ(duration->value(), VTFormat::compactDuration(session->timerDuration()));
    EXPECT_GT(log->row(log->rowCount() - 1).segment().fields.endDate.secondsSinceReferenceDate(), recorded);
    EXPECT_FALSE(timeline->input() == input);
    // The table must grow along with its rows; a height kept from before the second app would cut
    // off the newest ones.
    EXPECT_EQ(log->height(), log->sizeHint().height());
    // A change of what the page holds builds it again: notes appear.
    session->setNotesStorage(u"Remember the proofs"_qs);
    // The notes were written straight to the session and not through the manager, so the refresh
    // is asked for by hand.
    view->refresh();
    EXPECT_EQ(textOf(view.get(), u"review.notes"_qs), u"Remember the proofs"_qs);
    r.manager().endSession();
}

TEST(ReplayView, activityDetailsOpenedWhileHiddenShowWithThePage)
{
    ReviewHarness r;
    auto session = r.addSession(u"Hidden"_qs, 0, 600, mixedSegments());
    auto view = r.show(session);
    view->hide();
    for (const auto mode : {replay::ActivityMode::grouped, replay::ActivityMode::raw}) {
        // Closes the details first so that opening them is a real change in the second round too,
        // where the first has left them open. The mode is set while they are closed and the page
        // is hidden.
        view->setShowsActivityDetails(false);
        view->setActivityMode(mode);
        view->setShowsActivityDetails(true);
        view->show();
        ReviewHarness::settle();
        auto* section = find<QWidget>(view.get(), u"review.activityDetails"_qs);
        ASSERT_TRUE(section);
        EXPECT_TRUE(section->isVisible()) << replay::rawValue(mode).toStdString();
        // The section is as tall as its opened content, not its header alone.
        auto* content = find<QWidget>(view.get(), u"review.activityContent"_qs);
        ASSERT_TRUE(content);
        EXPECT_TRUE(content->isVisible());
        // A height above 100 pixels tells content that was laid out from content that is marked
        // visible but has collapsed.
        EXPECT_GT(content->height(), 100);
        view->hide();
    }
}
