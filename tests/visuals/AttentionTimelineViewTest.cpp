// The attention timeline widget driven through QTest: the compact and full
// forms, hover, selection, the legend, the time labels and what assistive
// technologies read.
#include "app/visuals/view/AttentionTimelineView.h"

#include "app/design/tokens/VTAppearance.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

namespace {

using RC = ReceiptEffectiveClassification;

// 14:00 UTC is 15:00 in Berlin on this date, so texts shown in that zone start at 3:00 PM.
const Date t0 = qmtest::utc(2026, 3, 2, 14);

QUuid idOf(int n)
{
    return QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

// The number goes into both the identifier and the name, so a tooltip reading "App 2" can be
// traced back to idOf(2).
TimelineSegment segment(
    int n, double start, double length, const char* classification = "focused", bool inactive = false)
{
    return TimelineSegment {idOf(n), t0.addingSeconds(start), t0.addingSeconds(start + length), length,
        QStringLiteral("App %1").arg(n), QString::fromLatin1(classification), inactive, std::nullopt};
}

// Four stretches of 100 s: on a 400 wide track each piece is 100 wide.
AttentionTimelineInput fourPieces()
{
    AttentionTimelineInput input;
    input.segments = {segment(1, 0, 100), segment(2, 100, 100, "distracting"),
        segment(3, 200, 100, "neutral"), segment(4, 300, 100, "unclassified")};
    return input;
}

// The argument order differs from that of the struct, which takes legend, height, labels,
// selection. Three of the four are booleans, so a mix-up there would still compile.
AttentionTimelineOptions options(qreal height, bool selection, bool legend = true, bool labels = true)
{
    return AttentionTimelineOptions {legend, height, labels, selection};
}

struct Shown
{
    // Zone and locale are set before the height is asked for and the view is shown. The width of
    // 400 is what the pixel positions in the tests rest on, and handling pending events lets the
    // layout settle before a test reads any geometry.
    explicit Shown(AttentionTimelineInput input, AttentionTimelineOptions options)
        : view(std::move(input), options)
    {
        view.setTimeZone(qmtest::zone("Europe/Berlin"));
        view.setLocale(QLocale(QStringLiteral("en_US")));
        view.resize(400, view.heightForWidth(400));
        view.show();
        QCoreApplication::processEvents();
    }

    // Finds parts of the view by object name and gives null for an unknown one, so renaming a part
    // in the widget breaks these tests.
    QWidget* child(const char* name) const { return view.findChild<QWidget*>(QString::fromLatin1(name)); }
    QWidget* track() const { return child("attentionTimelineTrack"); }
    // In the track's own coordinates, because the mouse events below are sent to the track and not
    // to the whole view. The index is not checked.
    QPoint centreOf(int piece) const
    {
        const QRectF r
            = AttentionTimelineView::pieceRect(view.pieces()[piece], track()->width(), track()->height());
        return r.center().toPoint();
    }
    // Delivers the Leave event directly and at once, leaving the real pointer where it is.
    void leaveTrack() const
    {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(track(), &leave);
    }

    AttentionTimelineView view;
};

// Overrides the application-wide motion setting for one scope, so that a failing ASSERT cannot
// carry it into the next test. The destructor clears the override and does not bring back an
// earlier one, so two of these must not be nested.
class ReducedMotion
{
public:
    explicit ReducedMotion(bool on) { VTAppearance::instance().setReduceMotion(on); }
    ~ReducedMotion() { VTAppearance::instance().setReduceMotion(std::nullopt); }
};

} // namespace

// The compact form includes 12 itself. Selection is switched on for both heights, so what differs
// between them comes from the height alone: spacing, tooltips, and whether a click selects.
TEST(AttentionTimelineView, TwelveIsCompactAndThirteenIsFull)
{
    ReducedMotion reduced(true);
    for (const qreal height : {12.0, 13.0}) {
        SCOPED_TRACE(height);
        const bool full = height > 12;
        Shown shown(fourPieces(), options(height, true, false, false));
        // A compact track is rounded by half its height, 12 to 6 and 5 to 2.5. A full one takes a
        // fixed 7, which at a height of 13 is more than the half, 6.5.
        EXPECT_EQ(AttentionTimelineView::cornerRadius(height), full ? 7.0 : 6.0);
        EXPECT_EQ(shown.view.layout()->spacing(), full ? 10 : 0);
        EXPECT_EQ(shown.track()->height(), static_cast<int>(height));
        EXPECT_EQ(shown.view.isSelectable(shown.view.pieces()[0]), full);
        EXPECT_EQ(shown.view.pieceToolTip(shown.view.pieces()[0]).isEmpty(), !full);
        // A click selects only on the full form.
        QSignalSpy changed(&shown.view, &AttentionTimelineView::selectionChanged);
        QTest::mouseClick(shown.track(), Qt::LeftButton, {}, shown.centreOf(1));
        EXPECT_EQ(changed.count(), full ? 1 : 0);
        EXPECT_EQ(shown.view.selection(), full ? std::optional<QUuid>(idOf(2)) : std::nullopt);
    }
    EXPECT_EQ(AttentionTimelineView::cornerRadius(5), 2.5);
    EXPECT_EQ(AttentionTimelineView::cornerRadius(46), 7.0);
}

TEST(AttentionTimelineView, AnEmptyFullTrackSaysSoAndShowsNothingElse)
{
    Shown full(AttentionTimelineInput {}, AttentionTimelineOptions::sessionReview());
    EXPECT_TRUE(full.child("attentionTimelineTrack")->isVisible());
    EXPECT_TRUE(full.child("attentionTimelineEmptyText")->isVisible());
    EXPECT_FALSE(full.child("attentionTimelineTimeLabels")->isVisible());
    EXPECT_FALSE(full.child("attentionTimelineLegend")->isVisible());
    // The legend's items must not exist at all; a hidden legend that still holds them would fail
    // here.
    EXPECT_EQ(full.view.findChildren<QWidget*>(QStringLiteral("attentionTimelineLegendItem")).size(), 0);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&full.view);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->text(QAccessible::Name), "Attention timeline. No recorded activity.");
    EXPECT_EQ(a11y->childCount(), 0);

    // The compact form has no room for the sentence, and its height stays 6 without any pieces, so
    // an empty row is as high as a filled one.
    Shown compact(AttentionTimelineInput {}, AttentionTimelineOptions::todayRow());
    EXPECT_FALSE(compact.child("attentionTimelineEmptyText")->isVisible());
    EXPECT_EQ(compact.view.heightForWidth(400), 6);
}

// Visibility is compared with height 46 in both directions, so the labels and the legend must
// appear on the session review and stay away from the three compact uses.
TEST(AttentionTimelineView, TheFourUsesHaveTheirHeights)
{
    const std::pair<AttentionTimelineOptions, int> uses[]
        = {{AttentionTimelineOptions::sessionReview(), 46}, {AttentionTimelineOptions::todayRow(), 6},
            {AttentionTimelineOptions::liveCard(), 8}, {AttentionTimelineOptions::historyRow(), 5}};
    for (const auto& [use, height] : uses) {
        Shown shown(fourPieces(), use);
        EXPECT_EQ(shown.track()->height(), height);
        EXPECT_EQ(shown.child("attentionTimelineLegend")->isVisible(), height == 46);
        EXPECT_EQ(shown.child("attentionTimelineTimeLabels")->isVisible(), height == 46);
        // Compact rows are exactly their track.
        if (height != 46) {
            EXPECT_EQ(shown.view.heightForWidth(400), height);
        }
    }
}

TEST(AttentionTimelineView, ATinyPieceIsDrawnOnePointWide)
{
    TimelinePiece tiny;
    tiny.offset = 0.5;
    tiny.fraction = 0.2 / 400;
    const QRectF rect = AttentionTimelineView::pieceRect(tiny, 400, 46);
    EXPECT_EQ(rect, QRectF(200, 0, 1, 46));
    // From right to left the piece still begins at the middle, x = 200, but its one point of width
    // grows leftwards: 400 - 200 - 1 = 199.
    EXPECT_EQ(AttentionTimelineView::pieceRect(tiny, 400, 46, Qt::RightToLeft), QRectF(199, 0, 1, 46));

    // 0.05 s among 100 s: 0.2 wide on a 400 wide track, yet there to point at.
    AttentionTimelineInput input;
    // The tiny segment starts at 50 of 100 s, so at x = 200, and its 0.2 is widened to cover 200
    // to 201. The third starts at x = 240, which makes 201.5 a gap where no piece may be found.
    // The lower edge, y = 46, is already outside.
    input.segments = {segment(1, 0, 50), segment(2, 50, 0.05, "distracting"), segment(3, 60, 40, "neutral")};
    Shown shown(input, options(46, true));
    ASSERT_EQ(shown.view.pieces().size(), 3u);
    EXPECT_EQ(shown.view.pieceAt(QPointF(200.5, 10)), 1);
    EXPECT_EQ(shown.view.pieceAt(QPointF(201.5, 10)), -1);
    EXPECT_EQ(shown.view.pieceAt(QPointF(200.5, 46)), -1);
}

// Reduced motion makes the opacity jump, so it can be read straight after each move without
// waiting. Hover is held by the piece's identifier, not by its segment's.
TEST(AttentionTimelineView, ThePointerDimsTheOtherSelectablePieces)
{
    ReducedMotion reduced(true);
    Shown shown(fourPieces(), options(46, true));
    const auto& pieces = shown.view.pieces();
    QTest::mouseMove(shown.track(), shown.centreOf(0));
    ASSERT_EQ(shown.view.hoveredID(), pieces[0].id);
    EXPECT_EQ(shown.view.pieceOpacity(0), 1.0);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(shown.view.pieceOpacity(i), 0.38) << i;
    QTest::mouseMove(shown.track(), shown.centreOf(2));
    EXPECT_EQ(shown.view.hoveredID(), pieces[2].id);
    EXPECT_EQ(shown.view.pieceOpacity(0), 0.38);
    EXPECT_EQ(shown.view.pieceOpacity(2), 1.0);
    shown.leaveTrack();
    EXPECT_FALSE(shown.view.hoveredID());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shown.view.pieceOpacity(i), 1.0) << i;
}

// A page scrolled by the wheel under a pointer that stays put: what is lit
// is the piece now under the pointer, or none once the track has gone from
// under it, without waiting for the pointer to move.
TEST(AttentionTimelineView, AfterAWheelScrollWhatIsLitFollowsThePointer)
{
    ReducedMotion reduced(true);
    QScrollArea page;
    page.setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* above = new QWidget;
    // The track thus starts 100 below the top of the page, and the tall widget under it gives the
    // page room to scroll. The positions further down count on this 100.
    above->setFixedHeight(100);
    column->addWidget(above);
    auto* view = new AttentionTimelineView(fourPieces(), options(46, true, false, false));
    view->setFixedWidth(400);
    column->addWidget(view, 0, Qt::AlignLeft);
    auto* below = new QWidget;
    below->setFixedHeight(600);
    column->addWidget(below);
    page.setWidget(content);
    page.resize(430, 200);
    page.show();
    // The pointer is moved on the real screen here, so the window has to be exposed before
    // positions on it mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, qmtest::patientWaitMs));
    QWidget* track = view->findChild<QWidget*>(QStringLiteral("attentionTimelineTrack"));
    ASSERT_TRUE(track);
    const auto centre = [&](int piece) {
        return AttentionTimelineView::pieceRect(view->pieces()[piece], track->width(), track->height())
            .center()
            .toPoint();
    };
    // The wheel over the track, which leaves it to the page it lies in.
    const auto wheel = [&](int notches) {
        // The event is built at the pointer's present position and sent to the viewport. No mouse
        // movement is sent along with it, which is the situation being tested. An angle of 120 is
        // one wheel notch, and the minus sign scrolls the page down.
        const QPoint global = QCursor::pos();
        QWidget* viewport = page.viewport();
        QWheelEvent event(viewport->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(),
            QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        QCoreApplication::processEvents();
    };

    // The pointer over the second piece, then the page scrolled down by
    // more than the track is high: the track has left the pointer.
    QCursor::setPos(track->mapToGlobal(centre(1)));
    QCoreApplication::processEvents();
    ASSERT_EQ(view->hoveredID(), view->pieces()[1].id);
    const int before = page.verticalScrollBar()->value();
    ASSERT_GT(page.verticalScrollBar()->maximum(), 200);
    wheel(1);
    // The pointer sits at the middle of the track, so the page must scroll by more than half its
    // height to bring the track out from under it. A shorter step would leave the piece rightly
    // lit and make the next check meaningless.
    ASSERT_GT(page.verticalScrollBar()->value() - before, track->height() / 2 + 1);
    EXPECT_FALSE(view->hoveredID());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->pieceOpacity(i), 1.0) << i;

    // The pointer above the track on the fourth piece's line, then the
    // page scrolled until the track lies under it: that piece is lit.
    page.verticalScrollBar()->setValue(0);
    // 40 above the track is 60 below the top of the page. After scrolling by 60 the track begins
    // at 40 in the viewport while the pointer stays at 60, so it lies 20 inside a track 46 high.
    QCursor::setPos(track->mapToGlobal(QPoint(centre(3).x(), -40)));
    QCoreApplication::processEvents();
    ASSERT_FALSE(view->hoveredID());
    page.verticalScrollBar()->setValue(60);
    QCoreApplication::processEvents();
    // Confirms the geometry first, so that a failure of the next line points at the hover and not
    // at the position of the pointer.
    ASSERT_TRUE(track->rect().contains(track->mapFromGlobal(QCursor::pos())));
    EXPECT_EQ(view->hoveredID(), view->pieces()[3].id);
    EXPECT_EQ(view->pieceOpacity(0), 0.38);
}

// The exit of the first piece arrives after the entry of the second. An exit clears the hover only
// if it names the piece now lit; clearing it regardless would make the highlight vanish while
// moving between neighbours.
TEST(AttentionTimelineView, ALateExitKeepsTheNextPiecesHover)
{
    Shown shown(fourPieces(), options(46, true));
    const auto& pieces = shown.view.pieces();
    shown.view.updateHover(true, pieces[0]);
    shown.view.updateHover(true, pieces[1]);
    shown.view.updateHover(false, pieces[0]);
    EXPECT_EQ(shown.view.hoveredID(), pieces[1].id);
    shown.view.updateHover(false, pieces[1]);
    EXPECT_FALSE(shown.view.hoveredID());
}

TEST(AttentionTimelineView, WithoutASelectionNothingIsDimmedOrSelected)
{
    ReducedMotion reduced(true);
    Shown shown(fourPieces(), options(46, false));
    QSignalSpy changed(&shown.view, &AttentionTimelineView::selectionChanged);
    QTest::mouseMove(shown.track(), shown.centreOf(1));
    QTest::mouseClick(shown.track(), Qt::LeftButton, {}, shown.centreOf(1));
    EXPECT_FALSE(shown.view.hoveredID());
    EXPECT_EQ(shown.view.pieceOpacity(0), 1.0);
    EXPECT_EQ(changed.count(), 0);
    // Tooltips stay on a full-size track.
    EXPECT_EQ(shown.view.pieceToolTip(shown.view.pieces()[1]),
        "\u2066App 2\u2069 · Distracted · 3:01:40 PM · 1m 40s");
    // A piece without a segment has nothing to select, so it is refused even where the view allows
    // selection.
    TimelinePiece withoutSegment = shown.view.pieces()[1];
    withoutSegment.segmentID.reset();
    Shown selectable(fourPieces(), options(46, true));
    EXPECT_FALSE(selectable.view.isSelectable(withoutSegment));
    // With nothing selected the selection is nullopt as well. A bare comparison would call every
    // piece without a segment selected, so nullopt has to be refused first.
    EXPECT_FALSE(selectable.view.isSelected(std::nullopt));
}

// The first click selects, one on another piece replaces the selection, and one on the selected
// piece clears it. Each sends one signal, hence three.
TEST(AttentionTimelineView, ClicksToggleTheSelection)
{
    Shown shown(fourPieces(), options(46, true));
    QSignalSpy changed(&shown.view, &AttentionTimelineView::selectionChanged);
    QTest::mouseClick(shown.track(), Qt::LeftButton, {}, shown.centreOf(0));
    EXPECT_EQ(shown.view.selection(), idOf(1));
    QTest::mouseClick(shown.track(), Qt::LeftButton, {}, shown.centreOf(3));
    EXPECT_EQ(shown.view.selection(), idOf(4));
    QTest::mouseClick(shown.track(), Qt::LeftButton, {}, shown.centreOf(3));
    EXPECT_FALSE(shown.view.selection());
    // Must be an ASSERT, since the next lines index into the recorded signals.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed[0][0].value<std::optional<QUuid>>(), idOf(1));
    EXPECT_EQ(changed[2][0].value<std::optional<QUuid>>(), std::nullopt);
    // Pressed on one piece and released on another is no click.
    QTest::mousePress(shown.track(), Qt::LeftButton, {}, shown.centreOf(0));
    QTest::mouseRelease(shown.track(), Qt::LeftButton, {}, shown.centreOf(1));
    EXPECT_EQ(changed.count(), 3);
    // The screen's own change of selection is shown, not announced back.
    shown.view.setSelection(idOf(2));
    // A selection set from outside must not come back as a signal; a screen that answers the
    // signal by setting the selection would otherwise be called for its own change.
    EXPECT_TRUE(shown.view.isSelected(shown.view.pieces()[1].segmentID));
    EXPECT_EQ(changed.count(), 3);
}

// The ring moves with the arrow keys without selecting; Space or Return then acts on the piece
// inside it. The steps build on one another, so moving or removing a key press shifts the
// positions expected after it.
TEST(AttentionTimelineView, TheKeyboardMovesARingFromPieceToPieceAndSelectsWithSpace)
{
    ReducedMotion reduced(true);
    Shown shown(fourPieces(), options(46, true));
    QWidget* track = shown.track();
    ASSERT_TRUE(track->focusPolicy() & Qt::TabFocus);
    QSignalSpy changed(&shown.view, &AttentionTimelineView::selectionChanged);
    // Focus given before any input shows its ring: take the track without it.
    track->clearFocus();
    // Kept to compare with a later picture: the reported ring position alone would not show that a
    // ring is drawn.
    const QImage unfocused = track->grab().toImage();
    // The track reports the ring as its input cursor rectangle, the same query that input methods
    // use, so its position can be read without searching the pixels.
    const auto ringAt = [&] { return track->inputMethodQuery(Qt::ImCursorRectangle).toRect(); };
    const auto pieceRect = [&](int piece) {
        return AttentionTimelineView::pieceRect(shown.view.pieces()[piece], track->width(), track->height())
            .toAlignedRect();
    };

    // Reached by Tab, the ring is on the first piece.
    shown.view.activateWindow();
    // A widget has keyboard focus only while its window is active, so the hasFocus check below
    // would fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.view, qmtest::patientWaitMs));
    track->clearFocus();
    QTest::keyClick(track, Qt::Key_Shift);
    track->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(track->hasFocus());
    EXPECT_EQ(ringAt(), pieceRect(0));
    EXPECT_NE(track->grab().toImage(), unfocused);
    QTest::keyClick(track, Qt::Key_Right);
    QTest::keyClick(track, Qt::Key_Right);
    EXPECT_EQ(ringAt(), pieceRect(2));
    QTest::keyClick(track, Qt::Key_Left);
    EXPECT_EQ(ringAt(), pieceRect(1));
    // Past the ends it stays.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(track, Qt::Key_Right);
    // Five steps to the right from the second piece would run past the fourth. The ring stops
    // there and does not wrap round to the first.
    EXPECT_EQ(ringAt(), pieceRect(3));

    // Space selects the piece in the ring, and Return again clears it.
    QTest::keyClick(track, Qt::Key_Space);
    EXPECT_EQ(shown.view.selection(), idOf(4));
    QTest::keyClick(track, Qt::Key_Return);
    EXPECT_FALSE(shown.view.selection());
    ASSERT_EQ(changed.count(), 2);

    // Where a piece is selected, Tab brings the ring there.
    shown.view.setSelection(idOf(2));
    // The ring was left on the fourth piece. Giving the focus up and taking it again must move it
    // to the selected second one, so its place is chosen afresh when focus arrives.
    track->clearFocus();
    track->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(ringAt(), pieceRect(1));

    // A timeline without selection, or a compact one, is no stop.
    Shown plain(fourPieces(), options(46, false));
    EXPECT_EQ(plain.track()->focusPolicy(), Qt::NoFocus);
    // Selection is asked for here, but the compact height overrules it, as it does for clicks.
    Shown compact(fourPieces(), options(12, true));
    EXPECT_EQ(compact.track()->focusPolicy(), Qt::NoFocus);
}

// The study label cuts the second segment into three pieces, at indexes 1 to 3, and the focused
// one stays at index 0. Clicking the middle of the three selects a segment, not a piece, so its
// neighbours light up with it.
TEST(AttentionTimelineView, PiecesCutFromOneSegmentAreSelectedTogether)
{
    AttentionTimelineInput input;
    input.segments = {segment(1, 0, 60), segment(2, 60, 120, "focused", true)};
    input.calculationVersion = TrackingCalculationVersion::v3;
    input.timerDuration = 1000;
    input.sessionStart = t0;
    input.confirmedIntervals = {ConfirmedStudyInterval {QUuid::createUuid(), t0.addingSeconds(90),
        t0.addingSeconds(150), ConfirmedStudyState::passiveStudy, ConfirmedStudyStateSource::returnPrompt}};
    Shown shown(input, AttentionTimelineOptions::sessionReview());
    ASSERT_EQ(shown.view.pieces().size(), 4u);
    QTest::mouseClick(shown.track(), Qt::LeftButton, {}, shown.centreOf(2));
    int selected = 0;
    for (const auto& piece : shown.view.pieces())
        selected += shown.view.isSelected(piece.segmentID) ? 1 : 0;
    EXPECT_EQ(selected, 3);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&shown.view);
    ASSERT_TRUE(a11y);
    // Accessible children follow the order of the pieces, so child 0 is the focused one and child
    // 3 is the last cut of the selected segment.
    EXPECT_FALSE(a11y->child(0)->state().selected);
    EXPECT_TRUE(a11y->child(3)->state().selected);
}

// Six items are listed whatever the pieces hold. Studying Away and Break join only when a piece
// has them, and they go between Unclassified and Unconfirmed in that order, however the pieces are
// ordered. System-excluded time gets no item.
TEST(AttentionTimelineView, LegendListsTheAlwaysItemsAndWhatThePiecesHave)
{
    const auto titles = [](const std::vector<TimelinePiece>& pieces) {
        QStringList out;
        for (const auto& item : AttentionTimelineView::legendItems(pieces))
            out << item.title;
        return out;
    };
    const auto of = [](std::initializer_list<RC> classes) {
        std::vector<TimelinePiece> pieces;
        for (const RC c : classes) {
            TimelinePiece p;
            p.classification = c;
            pieces.push_back(p);
        }
        return pieces;
    };
    const QStringList always {"Focused", "Distracted", "Neutral", "Unclassified", "Unconfirmed", "Ignored"};
    EXPECT_EQ(titles(of({RC::focused})), always);
    EXPECT_EQ(titles(of({RC::systemExcluded, RC::focused})), always);
    EXPECT_EQ(titles(of({RC::confirmedBreak})),
        (QStringList {
            "Focused", "Distracted", "Neutral", "Unclassified", "Break", "Unconfirmed", "Ignored"}));
    EXPECT_EQ(titles(of({RC::confirmedBreak, RC::passiveStudy})),
        (QStringList {"Focused", "Distracted", "Neutral", "Unclassified", "Studying Away", "Break",
            "Unconfirmed", "Ignored"}));
    // With Studying Away at index 4, Unconfirmed moves to 5 and Ignored to 6. The item takes the
    // palette's inactive colour, so a change to that colour reaches it too.
    const auto items = AttentionTimelineView::legendItems(of({RC::passiveStudy}));
    EXPECT_EQ(items[4].systemImage, "book.closed.fill");
    EXPECT_EQ(items[4].color, VTPalette::inactive);
    EXPECT_EQ(items[6].color, VTPalette::ignored);

    Shown shown(fourPieces(), AttentionTimelineOptions::sessionReview());
    const auto chips = shown.view.findChildren<QWidget*>(QStringLiteral("attentionTimelineLegendItem"));
    QStringList shownTitles;
    for (QWidget* chip : chips)
        shownTitles << QAccessible::queryAccessibleInterface(chip)->text(QAccessible::Name);
    EXPECT_EQ(shownTitles, always);
    // Columns of at least 104: three fit in 400, so six items take two rows.
    EXPECT_EQ(chips[3]->x(), chips[0]->x());
    // Four columns of 104 would need 416, more than the 400 there is, so the fourth item starts
    // the second row below the first.
    EXPECT_GT(chips[3]->y(), chips[0]->y());
    EXPECT_GE(chips[1]->x() - chips[0]->x(), 104);
}

// The pieces span 400 s, so the middle is 3:03:20 and the end 3:06:40. The labels cut the seconds
// off and do not round; otherwise the end would read 3:07. A change of locale must reach a view
// that is already shown.
TEST(AttentionTimelineView, TimeLabelsShowStartMiddleAndEnd)
{
    Shown shown(fourPieces(), AttentionTimelineOptions::sessionReview());
    EXPECT_EQ(shown.view.timeLabelTexts(), (QStringList {"3:00 PM", "3:03 PM", "3:06 PM"}));
    shown.view.setLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(shown.view.timeLabelTexts(), (QStringList {"15:00", "15:03", "15:06"}));
}

// The view reads as the summary, and its children are the pieces. A child is a button where pieces
// can be selected and plain text where they cannot.
TEST(AttentionTimelineView, AssistiveTechnologiesHearTheSummaryAndEachPiece)
{
    Shown review(fourPieces(), AttentionTimelineOptions::sessionReview());
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&review.view);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->text(QAccessible::Name),
        "Attention timeline, total 6m 40s. Distracted 1m 40s, Focused 1m 40s, Neutral 1m 40s, Unclassified "
        "1m 40s.");
    ASSERT_EQ(a11y->childCount(), 4);
    QAccessibleInterface* first = a11y->child(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_EQ(first->text(QAccessible::Name), "Focused, 1m 40s, starting 3:00 PM");
    EXPECT_EQ(a11y->indexOfChild(first), 0);
    EXPECT_EQ(first->parent(), a11y);
    EXPECT_FALSE(first->state().selected);
    // Pressing the piece selects its segment, as a click does.
    QAccessibleActionInterface* action = first->actionInterface();
    ASSERT_TRUE(action);
    // The press goes through the accessible action, with no mouse event, and must end in the same
    // selection. The state is read from the same child afterwards, so it has to be current and not
    // a copy from when the child was made.
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(review.view.selection(), idOf(1));
    EXPECT_TRUE(first->state().selected);

    // New pieces: new children.
    AttentionTimelineInput one;
    one.segments = {segment(9, 0, 90)};
    review.view.setInput(one);
    EXPECT_EQ(a11y->childCount(), 1);
    EXPECT_EQ(a11y->text(QAccessible::Name), "Attention timeline, total 1m 30s. Focused 1m 30s.");
    // A reader may still hold a child of the old pieces. It must report itself invalid once the
    // pieces are replaced, and not start speaking for whichever piece now has its index.
    EXPECT_FALSE(first->isValid());

    Shown row(fourPieces(), AttentionTimelineOptions::historyRow());
    QAccessibleInterface* rowA11y = QAccessible::queryAccessibleInterface(&row.view);
    ASSERT_EQ(rowA11y->childCount(), 4);
    EXPECT_EQ(rowA11y->child(1)->role(), QAccessible::StaticText);
    // The action interface is still there on a row, but it offers no actions, so the row cannot be
    // pressed.
    EXPECT_TRUE(rowA11y->child(1)->actionInterface()->actionNames().isEmpty());
}

// Equal input must give equal pieces. The fifth segment lengthens the track from 400 to 500 s, and
// the first piece shrinks from a quarter to 100/500 = 0.2, so the old pieces are recomputed along
// with the new one.
TEST(AttentionTimelineView, PiecesAreComputedWhenTheInputChanges)
{
    Shown shown(fourPieces(), AttentionTimelineOptions::liveCard());
    const auto before = shown.view.pieces();
    shown.view.setInput(fourPieces());
    EXPECT_EQ(shown.view.pieces(), before);
    AttentionTimelineInput longer = fourPieces();
    longer.segments.push_back(segment(5, 400, 100, "ignored"));
    shown.view.setInput(longer);
    ASSERT_EQ(shown.view.pieces().size(), 5u);
    EXPECT_DOUBLE_EQ(shown.view.pieces()[0].fraction, 0.2);
}

TEST(AttentionTimelineView, HoverFadesUnlessMotionIsReduced)
{
    // Motion is switched on outright, so the test does not depend on the setting of the machine it
    // runs on.
    ReducedMotion reduced(false);
    Shown shown(fourPieces(), options(46, true));
    QTest::mouseMove(shown.track(), shown.centreOf(0));
    EXPECT_EQ(shown.view.targetPieceOpacity(shown.view.pieces()[1]), 0.38);
    // The change starts from where it was and settles within the 0.12 s.
    EXPECT_GT(shown.view.pieceOpacity(1), 0.38);
    // Compares exactly, so the fade has to finish on the target itself and not merely near it.
    EXPECT_TRUE(qmtest::waitUntil([&] { return shown.view.pieceOpacity(1) == 0.38; }));
    // From one piece straight to the next: a piece dimmed before and after
    // stays dimmed throughout, and only the two pieces involved change.
    QTest::mouseMove(shown.track(), shown.centreOf(1));
    EXPECT_EQ(shown.view.hoveredID(), shown.view.pieces()[1].id);
    // Read right after the move: had the change of hover restarted every fade from full opacity,
    // these two would briefly stand above 0.38.
    EXPECT_EQ(shown.view.pieceOpacity(2), 0.38);
    EXPECT_EQ(shown.view.pieceOpacity(3), 0.38);
    EXPECT_TRUE(qmtest::waitUntil([&] { return shown.view.pieceOpacity(0) == 0.38; }));
    // Not waited for separately, so the piece that brightens has to be done by the time the one
    // that dims is.
    EXPECT_EQ(shown.view.pieceOpacity(1), 1.0);
}

// A name that looks like markup must come through character for character, neither escaped nor
// stripped, between the two isolate characters.
TEST(AttentionTimelineView, TooltipsAreShownAsTyped)
{
    AttentionTimelineInput input;
    input.segments = {segment(1, 0, 60)};
    input.segments[0].applicationName = QStringLiteral("<b>Notes</b> & more");
    Shown shown(input, AttentionTimelineOptions::sessionReview());
    EXPECT_TRUE(shown.view.pieceToolTip(shown.view.pieces()[0])
                    .startsWith(QStringLiteral("\u2066<b>Notes</b> & more\u2069 · ")));
}

namespace {

// Counts the paint events of one widget.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the watched widget still paints as usual.
        return false;
    }
};

} // namespace

// With 401 s the inner edges move from 100, 200 and 300 to about 99.8, 199.5 and 299.3, less than
// a pixel each. With 404 s the last one lands near 297. With 421 s the end reads 3:07 PM while the
// middle, 210.5 s in, still reads 3:03.
TEST(AttentionTimelineView, ARunningSessionsSecondRepaintsOnlyWhatMovedByAPixel)
{
    // The four pieces of 100 s lie 100 wide each on a 400 wide track; the
    // labels read 3:00, 3:03 and 3:06 PM.
    struct Case
    {
        const char* name;
        std::function<void(AttentionTimelineInput&)> change;
        bool trackPainted;
        bool labelsPainted;
    };
    const std::vector<Case> cases {
        {"a second more moves no edge by a pixel",
            [](AttentionTimelineInput& in) { in.segments.back() = segment(4, 300, 101, "unclassified"); },
            false, false},
        {"four seconds more move the last edge by three",
            [](AttentionTimelineInput& in) { in.segments.back() = segment(4, 300, 104, "unclassified"); },
            true, false},
        {"another class, in the same place",
            [](AttentionTimelineInput& in) { in.segments[1] = segment(2, 100, 100, "focused"); }, true,
            false},
        {"a new piece",
            [](AttentionTimelineInput& in) { in.segments.push_back(segment(5, 400, 1, "neutral")); }, true,
            false},
        {"the end reaches the next minute",
            [](AttentionTimelineInput& in) { in.segments.back() = segment(4, 300, 121, "unclassified"); },
            true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown(fourPieces(), AttentionTimelineOptions::sessionReview());
        QWidget* labels = shown.child("attentionTimelineTimeLabels");
        ASSERT_NE(labels, nullptr);
        ASSERT_EQ(shown.track()->width(), 400);
        // Lets the paints that come from showing the window pass before the counters are attached;
        // counted later, they would look like repaints caused by the new input.
        QTest::qWait(20);
        PaintCounter track, labelPaints;
        shown.track()->installEventFilter(&track);
        labels->installEventFilter(&labelPaints);
        AttentionTimelineInput input = fourPieces();
        c.change(input);
        shown.view.setInput(input);
        QCoreApplication::processEvents();
        QTest::qWait(20);
        // Only whether a paint happened is compared, because several updates may be merged into
        // one paint event or spread over more.
        EXPECT_EQ(track.paints > 0, c.trackPainted);
        EXPECT_EQ(labelPaints.paints > 0, c.labelsPainted);
    }
}
