// The raw log's rows and menus acting through the engine, and the grouped rows.
#include "app/design/containers/QuellmarchPage.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/review/view/GroupedActivityList.h"
#include "app/review/view/ReplayDisplaySegmentRow.h"
#include "tests/review/ReviewHarness.h"
#include "tests/support/Waiting.h"
#include "tests/support/study/StoreFixture.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

using namespace reviewtest;

namespace {

const QUuid tab = QUuid::fromString(u"{0b0c0d0e-0000-4000-8000-000000000001}"_qs);
const QUuid pdf = QUuid::fromString(u"{0b0c0d0e-0000-4000-8000-000000000002}"_qs);

Segment applicationSegment()
{
    return Segment {.length = 60, .classification = u"unclassified"_qs};
}

Segment websiteSegment(bool withTab)
{
    return Segment {.length = 60,
        .app = u"Chrome"_qs,
        .bundle = u"com.google.Chrome"_qs,
        .classification = u"unclassified"_qs,
        .source = u"website"_qs,
        .host = u"docs.example"_qs,
        .tab = withTab ? std::optional<QUuid>(tab) : std::nullopt,
        .browser = u"com.google.Chrome"_qs};
}

Segment pdfSegment()
{
    return Segment {.length = 60,
        .app = u"Chrome"_qs,
        .bundle = u"com.google.Chrome"_qs,
        .classification = u"unclassified"_qs,
        .source = u"localPDF"_qs,
        .pdf = pdf,
        .browser = u"com.google.Chrome"_qs};
}

QAction* action(QMenu* menu, const QString& name)
{
    return menu ? menu->findChild<QAction*>(name) : nullptr;
}

// The session's review in an active window of its own, its activity shown
// as the raw log and laid out.
void showRawLogActive(
    ReviewHarness& r, const std::shared_ptr<StudySession>& session, std::unique_ptr<ReplayView>& view)
{
    view = r.show(session);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), qmtest::patientWaitMs));
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    ReviewHarness::settle();
}

template<typename T> bool anyRecord(ModelContext& context, const std::function<bool(const T&)>& match)
{
    const auto all = context.fetchAll<T>().value_or(std::vector<std::shared_ptr<T>> {});
    return std::any_of(all.begin(), all.end(), [&](const auto& r) { return match(*r); });
}

} // namespace

TEST(RawLogRow, menusChangeStoredClassesRulesAndTotals)
{
    struct Case
    {
        const char* name;
        Segment segment;
        const char* item; // objectName of the chosen item
        const char* absent; // an item that must not be offered, or null
        const char* storedClass; // the segment's class afterwards
        std::function<bool(ModelContext&)> rule; // the rule afterwards
    };
    auto appRule = [](const char* c) {
        return [c](ModelContext& m) {
            return anyRecord<AppClassification>(m, [c](const AppClassification& r) {
                return r.bundleIdentifier() == u"com.apple.dt.Xcode"_qs
                    && r.classificationRawValue() == QLatin1String(c);
            });
        };
    };
    auto hostRule = [](ModelContext& m) {
        return anyRecord<WebsiteClassification>(m, [](const WebsiteClassification& r) {
            return r.hostname() == u"docs.example"_qs && r.classificationRawValue() == u"distracting"_qs;
        });
    };
    auto noHostRule = [hostRule](ModelContext& m) { return !hostRule(m); };
    auto pdfDefault = [](ModelContext& m) {
        return anyRecord<LocalPDFPreferences>(m,
            [](const LocalPDFPreferences& r) { return r.defaultClassificationRawValue() == u"neutral"_qs; });
    };
    const Case cases[] = {
        {"application in session", applicationSegment(), "menu.focused.session", nullptr, "focused",
            [appRule](ModelContext& m) { return !appRule("focused")(m); }},
        {"application always", applicationSegment(), "menu.focused.always", nullptr, "focused",
            appRule("focused")},
        {"tab in session", websiteSegment(true), "menu.distracting.session", nullptr, "distracting",
            noHostRule},
        {"website always", websiteSegment(true), "menu.distracting.always", nullptr, "distracting", hostRule},
        {"website without tab", websiteSegment(false), "menu.distracting.always", "menu.distracting.session",
            "distracting", hostRule},
        {"this PDF", pdfSegment(), "menu.focused.thisPDFInSession", "menu.showInBrowser", "focused", {}},
        {"all PDFs", pdfSegment(), "menu.ignored.allPDFsInSession", nullptr, "ignored", {}},
        {"future default", pdfSegment(), "menu.neutral.futureDefault", nullptr, "unclassified", pdfDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReviewHarness r;
        auto session = r.addSession(u"Reading"_qs, 0, 60, {c.segment});
        auto view = r.show(session);
        view->setShowsActivityDetails(true);
        view->setActivityMode(replay::ActivityMode::raw);
        ASSERT_TRUE(view->rawLog());
        std::unique_ptr<QMenu> menu(view->rawLog()->makeClassificationMenu(0, nullptr));
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->isEnabled());
        if (c.absent) {
            EXPECT_FALSE(action(menu.get(), QString::fromLatin1(c.absent)));
        }
        QAction* item = action(menu.get(), QString::fromLatin1(c.item));
        ASSERT_TRUE(item);
        item->trigger();
        ReviewHarness::settle();
        auto reopened = r.h.reopen();
        auto stored = reopened->session(session->id());
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->segments().size(), 1u);
        EXPECT_EQ(stored->segments()[0]->classificationRawValue(), QString::fromLatin1(c.storedClass));
        if (c.rule) {
            EXPECT_TRUE(c.rule(*reopened));
        }
        // The page shows the new class on its next turn, and the totals follow.
        EXPECT_EQ(view->rawLog()->row(0).segment().fields.classificationRawValue,
            QString::fromLatin1(c.storedClass));
        if (QLatin1String(c.storedClass) == QLatin1String("focused")) {
            EXPECT_EQ(stored->focusedDuration(), 60);
            EXPECT_EQ(view->derivation()->breakdown.duration(SessionBreakdown::Kind::focused), 60);
        }
    }
}

TEST(RawLogRow, aReclassificationKeepsThePageWhereItWas)
{
    // The page is rebuilt after the change: it must not jump away from the
    // row the user has just reclassified.
    ReviewHarness r;
    std::vector<Segment> segments;
    for (int i = 0; i < 40; ++i) {
        const bool notes = i % 2 == 0;
        segments.push_back(Segment {.from = i * 30.0,
            .length = 30,
            .app = notes ? u"Notes"_qs : u"Xcode"_qs,
            .bundle = notes ? u"com.apple.Notes"_qs : u"com.apple.dt.Xcode"_qs,
            .classification = u"unclassified"_qs});
    }
    auto session = r.addSession(u"Long"_qs, 0, 40 * 30, segments);
    auto view = r.show(session);
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    ReviewHarness::settle();
    ASSERT_TRUE(view->rawLog());
    QScrollBar* bar = view->page()->verticalScrollBar();
    const int rowIndex = 30;
    const QPoint rowTop = view->rawLog()->mapTo(view->page()->content(), QPoint());
    bar->setValue(rowTop.y() + 400);
    ReviewHarness::settle();
    const int before = bar->value();
    ASSERT_GT(before, 0);
    // The user's last click left the keyboard focus in the section; when the
    // old sections go, the focus must not drag the page to another control.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), qmtest::patientWaitMs));
    auto* modes = view->findChild<QWidget*>(u"review.activityMode"_qs);
    ASSERT_TRUE(modes);
    QWidget* focused = modes;
    for (QWidget* w : modes->findChildren<QWidget*>()) {
        if (w->focusPolicy() != Qt::NoFocus) {
            focused = w;
            break;
        }
    }
    focused->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(focused->hasFocus());
    ReviewHarness::settle();
    ASSERT_EQ(bar->value(), before);
    const RawLogTable* oldLog = view->rawLog();
    std::unique_ptr<QMenu> menu(view->rawLog()->makeClassificationMenu(rowIndex, nullptr));
    ASSERT_TRUE(menu);
    QAction* item = action(menu.get(), u"menu.focused.session"_qs);
    ASSERT_TRUE(item);
    item->trigger();
    // Rebuilt at once, the new sections must already have their full height:
    // the page sets its place before any layout has run again.
    view->refresh();
    auto* details = view->page()->content()->findChild<QWidget*>(u"review.activityDetails"_qs);
    ASSERT_TRUE(details);
    const int builtHeight = details->sizeHint().height();
    ReviewHarness::settle();
    QTest::qWait(20);
    EXPECT_EQ(builtHeight, details->sizeHint().height());
    ASSERT_TRUE(view->rawLog());
    // A first focused stretch adds a line to the breakdown: the page is built anew.
    EXPECT_NE(view->rawLog(), oldLog);
    EXPECT_EQ(bar->value(), before);
}

// A class chosen from a row's menu rebuilds the page; on a busy desktop the
// window may still count as inactive then (the menu's window took the
// activation as it closed), and the keyboard comes back to the row's control
// once the window is active again, as it does after any rebuild.
TEST(RawLogRow, aReclassificationWhileTheWindowIsInactiveLeavesTheKeyboardOnTheRow)
{
    ReviewHarness r;
    Segment last {.from = 240, .length = 60, .app = u"Notes"_qs, .bundle = u"com.apple.Notes"_qs};
    auto session = r.addSession(u"Keys"_qs, 0, 300, {applicationSegment(), websiteSegment(true), last});
    std::unique_ptr<ReplayView> view;
    ASSERT_NO_FATAL_FAILURE(showRawLogActive(r, session, view));
    ASSERT_TRUE(view->rawLog());
    auto* modes = find(view.get(), u"review.activityMode"_qs);
    ASSERT_TRUE(modes);
    modes->setFocus(Qt::TabFocusReason);
    QTest::keyClick(modes, Qt::Key_Tab);
    QTest::keyClick(view->rawLog(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view->rawLog());
    ASSERT_EQ(view->rawLog()->focusedRow(), 1);
    const QUuid row = session->segments()[1]->id();

    QWidget elsewhere;
    elsewhere.setGeometry(0, 0, 120, 80);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere, qmtest::patientWaitMs));
    const RawLogTable* oldLog = view->rawLog();
    std::unique_ptr<QMenu> menu(view->rawLog()->makeClassificationMenu(1, nullptr));
    ASSERT_TRUE(menu);
    QAction* item = action(menu.get(), u"menu.focused.session"_qs);
    ASSERT_TRUE(item);
    item->trigger();
    view->refresh();
    ReviewHarness::settle();
    ASSERT_NE(view->rawLog(), oldLog) << "the page was not built anew";

    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), qmtest::patientWaitMs));
    EXPECT_EQ(QApplication::focusWidget(), view->rawLog());
    EXPECT_EQ(view->rawLog()->focusedSegment(), row);
}

TEST(RawLogRow, lockedAndConfirmedRowsOfferNoWorkingMenu)
{
    ReviewHarness r;
    Segment own {.from = 0, .length = 60, .app = u"Vantorelle"_qs, .bundle = u"com.quellmarch.Quellmarch"_qs};
    Segment sleep {.from = 60, .length = 60, .app = u"Sleep"_qs, .bundle = u"com.apple.system.sleep"_qs};
    Segment away {.from = 120, .length = 60, .inactive = true};
    Segment unconfirmed {.from = 180, .length = 60, .inactive = true};
    auto session = r.addSession(u"Mixed"_qs, 0, 240, {own, sleep, away, unconfirmed});
    qmtest::addLabel(session, {.from = 120, .to = 180, .source = u"replayEdit"_qs, .createdAt = 200});
    ASSERT_TRUE(r.context().save());
    auto view = r.show(session);
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    RawLogTable* log = view->rawLog();
    ASSERT_TRUE(log);
    ASSERT_EQ(log->rowCount(), 4);
    for (int row : {0, 1}) {
        std::unique_ptr<QMenu> menu(log->makeClassificationMenu(row, nullptr));
        ASSERT_TRUE(menu);
        EXPECT_FALSE(menu->isEnabled()) << row;
        EXPECT_TRUE(log->row(row).isClassificationLocked());
    }
    const auto confirmed = log->row(2);
    EXPECT_EQ(confirmed.title(), u"Studying Away from Computer"_qs);
    EXPECT_EQ(confirmed.badgeTone(), QuellmarchStatusTone::success);
    EXPECT_TRUE(confirmed.showsResolvedStateText());
    EXPECT_EQ(log->makeClassificationMenu(2, nullptr), nullptr);
    {
        // Wider than its column, the state wraps onto a second line instead
        // of being cut: its ink spans more than one line.
        const QFont& callout = VTFont::body();
        ASSERT_GT(QFontMetrics(callout).horizontalAdvance(confirmed.resolvedState()),
            RawLogTable::classificationWidth);
        const QImage drawn = log->grab(log->classificationRect(2)).toImage();
        const int background = qGray(drawn.pixel(0, 0));
        int top = drawn.height();
        int bottom = -1;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (std::abs(qGray(drawn.pixel(x, y)) - background) > 60) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        EXPECT_GT(bottom - top, QFontMetrics(callout).height() * 3 / 2);
    }
    const auto open = log->row(3);
    EXPECT_EQ(open.badgeTitle(), u"Unconfirmed"_qs);
    EXPECT_EQ(open.badgeTone(), QuellmarchStatusTone::warning);
    EXPECT_EQ(open.dotColor(), VTColor(VTPalette::gold));
    std::unique_ptr<QMenu> menu(log->makeClassificationMenu(3, nullptr));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isEnabled());
    // Nothing happens on a click into a locked control.
    QTest::mouseClick(log, Qt::LeftButton, {}, log->classificationRect(0).center());
    EXPECT_FALSE(log->openMenu());
}

TEST(RawLogRow, tabStopsAtEachControlWithAMenuAndSpaceOpensItBesideItsRow)
{
    ReviewHarness r;
    Segment own {
        .from = 120, .length = 60, .app = u"Vantorelle"_qs, .bundle = u"com.quellmarch.Quellmarch"_qs};
    Segment away {.from = 180, .length = 60, .inactive = true};
    Segment last {.from = 240, .length = 60, .app = u"Notes"_qs, .bundle = u"com.apple.Notes"_qs};
    auto session
        = r.addSession(u"Keys"_qs, 0, 300, {applicationSegment(), websiteSegment(true), own, away, last});
    // The stretch away is confirmed: its row shows the state, no menu.
    qmtest::addLabel(session, {.from = 180, .to = 240, .source = u"replayEdit"_qs, .createdAt = 250});
    ASSERT_TRUE(r.context().save());
    std::unique_ptr<ReplayView> view;
    ASSERT_NO_FATAL_FAILURE(showRawLogActive(r, session, view));
    RawLogTable* log = view->rawLog();
    ASSERT_TRUE(log);
    auto* modes = find(view.get(), u"review.activityMode"_qs);
    ASSERT_TRUE(modes);
    modes->setFocus(Qt::TabFocusReason);

    // Down the rows with a menu, past the locked row and the confirmed one,
    // and out of the table after the last.
    std::vector<int> stops;
    QTest::keyClick(modes, Qt::Key_Tab);
    while (QApplication::focusWidget() == log && stops.size() < 6) {
        stops.push_back(log->focusedRow());
        // The page keeps the control with the keyboard in view.
        EXPECT_TRUE(log->visibleRegion().intersects(log->inputMethodQuery(Qt::ImCursorRectangle).toRect()));
        QTest::keyClick(log, Qt::Key_Tab);
    }
    EXPECT_EQ(stops, (std::vector<int> {0, 1, 4}));
    ASSERT_NE(QApplication::focusWidget(), log);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), log);
    EXPECT_EQ(log->focusedRow(), 4);
    QTest::keyClick(log, Qt::Key_Backtab);
    EXPECT_EQ(log->focusedRow(), 1);

    // Space opens the row's menu against its control and chooses the row.
    QTest::keyClick(log, Qt::Key_Space);
    QMenu* menu = log->openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->isVisible());
    const QRect control(
        log->mapToGlobal(log->classificationRect(1).topLeft()), log->classificationRect(1).size());
    EXPECT_TRUE(std::abs(menu->geometry().top() - control.bottom()) <= 2
        || std::abs(menu->geometry().bottom() - control.top()) <= 2)
        << menu->geometry().top() << " " << control.bottom();
    EXPECT_EQ(view->selectedSegmentID(), session->segments()[1]->id());
    menu->close();
    // Down opens it too.
    QTest::keyClick(log, Qt::Key_Down);
    ASSERT_TRUE(log->openMenu());
    EXPECT_TRUE(log->openMenu()->isVisible());
    log->openMenu()->close();
}

TEST(RawLogRow, pdfMenuOffersLabelsByPreferenceAndShowInBrowserOnlyWhileActive)
{
    ReviewHarness r;
    StartSessionRequest request;
    request.subject = u"Live"_qs;
    request.timingMode = SessionTimingMode::openEnded;
    ASSERT_TRUE(r.manager().startSession(request));
    auto active = r.manager().activeSession();
    Segment live = pdfSegment();
    ActivitySegment::Fields g;
    g.id = QUuid::createUuid();
    g.startDate = active->startDate();
    g.endDate = active->startDate().addingSeconds(30);
    g.duration = 30;
    g.applicationName = live.app;
    g.bundleIdentifier = live.bundle;
    g.classificationRawValue = u"unclassified"_qs;
    g.activitySourceRawValue = u"localPDF"_qs;
    g.pdfIdentifier = pdf;
    g.browserBundleIdentifier = live.browser;
    auto segment = std::make_shared<ActivitySegment>(g);
    segment->setSession(active);
    ASSERT_TRUE(r.context().save());

    std::vector<std::tuple<QUuid, QString, QUuid>> requests;
    auto services = r.services();
    services.showLocalPDFInBrowser
        = [&](const QUuid& p, const QString& b, const QUuid& s) { requests.emplace_back(p, b, s); };
    r.h.preferences.setManualPDFLabelsEnabled(false);
    auto view = r.show(
        active, {}, [] {}, services);
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    RawLogTable* log = view->rawLog();
    ASSERT_TRUE(log);
    const int row = log->rowOfSegment(g.id);
    ASSERT_GE(row, 0);
    {
        std::unique_ptr<QMenu> menu(log->makeClassificationMenu(row, nullptr));
        EXPECT_FALSE(action(menu.get(), u"menu.editPDFLabel"_qs));
        EXPECT_TRUE(menu->actions().first()->menu()); // starts with the class submenus
        QAction* show = action(menu.get(), u"menu.showInBrowser"_qs);
        ASSERT_TRUE(show);
        show->trigger();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], std::make_tuple(pdf, u"com.google.Chrome"_qs, active->id()));
    }
    r.h.preferences.setManualPDFLabelsEnabled(true);
    view->refresh();
    view->setShowsActivityDetails(true);
    std::unique_ptr<QMenu> menu(view->rawLog()->makeClassificationMenu(row, nullptr));
    QAction* edit = action(menu.get(), u"menu.editPDFLabel"_qs);
    ASSERT_TRUE(edit);
    // With its pencil, drawn by the app whatever the desktop's icons.
    const QImage pencil = edit->icon().pixmap(16).toImage();
    bool drawn = false;
    for (int y = 0; y < pencil.height() && !drawn; ++y)
        for (int x = 0; x < pencil.width() && !drawn; ++x)
            drawn = pencil.pixelColor(x, y).alpha() > 0;
    EXPECT_TRUE(drawn);
    // Once the session ended the row no longer offers it.
    r.manager().endSession();
    ReviewHarness::settle();
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    const int after = view->rawLog()->rowOfSegment(g.id);
    ASSERT_GE(after, 0);
    std::unique_ptr<QMenu> ended(view->rawLog()->makeClassificationMenu(after, nullptr));
    EXPECT_FALSE(action(ended.get(), u"menu.showInBrowser"_qs));
}

TEST(GroupedRow, summariesCountsStatesAndDisclosure)
{
    ReviewHarness r;
    Segment a {.from = 0, .length = 60};
    Segment b {.from = 60, .length = 60};
    Segment c {.from = 120, .length = 60};
    Segment away1 {.from = 180, .length = 60, .inactive = true};
    Segment away2 {.from = 240, .length = 60, .inactive = true};
    auto session = r.addSession(u"Grouped"_qs, 0, 300, {a, b, c, away1, away2});
    qmtest::addLabel(session, {.from = 240, .to = 300, .source = u"replayEdit"_qs, .createdAt = 301});
    ASSERT_TRUE(r.context().save());
    auto view = r.show(session);
    view->setShowsActivityDetails(true);
    const auto rows = view->findChildren<ReplayDisplaySegmentRow*>(u"review.groupedRow"_qs);
    ASSERT_EQ(rows.size(), 2);
    ReplayDisplaySegmentRow* xcode = rows[0];
    EXPECT_EQ(xcode->title(), u"Xcode"_qs);
    EXPECT_TRUE(xcode->detailText().endsWith(u"\u00B7 3 segments"_qs));
    EXPECT_EQ(xcode->stateText(), u"Focused"_qs);
    EXPECT_EQ(xcode->stateTone(), replay::StateTone::classification);
    EXPECT_TRUE(xcode->accessibilityLabelText().endsWith(u", 3 raw segments"_qs));
    EXPECT_EQ(xcode->accessibilityValueText(), u"Collapsed"_qs);
    EXPECT_FALSE(xcode->findChild<QWidget*>(u"review.groupedRow.content"_qs));
    xcode->setExpanded(true);
    EXPECT_EQ(xcode->accessibilityValueText(), u"Expanded"_qs);
    EXPECT_EQ(xcode->findChildren<QWidget*>(u"review.groupedRow.rawLine"_qs).size(), 3);
    ReplayDisplaySegmentRow* awayRow = rows[1];
    EXPECT_EQ(awayRow->title(), u"Mixed away states"_qs);
    EXPECT_EQ(awayRow->stateTone(), replay::StateTone::gold);
}

TEST(GroupedRow, theTimeRangeReadsWholeAndTheStateGivesWayInANarrowReview)
{
    ReviewHarness r;
    // One run of mixed classes: its state is the long mixed summary.
    auto session = r.addSession(u"Narrow"_qs, 0, 5400,
        {Segment {.from = 0, .length = 1800},
            Segment {.from = 1800, .length = 1800, .classification = u"distracting"_qs},
            Segment {.from = 3600, .length = 1800, .classification = u"neutral"_qs}});
    auto view = r.show(session);
    view->setShowsActivityDetails(true);
    for (const int width : {1100, 760, 640}) {
        SCOPED_TRACE(width);
        view->resize(width, 900);
        ReviewHarness::settle();
        const auto rows = view->findChildren<ReplayDisplaySegmentRow*>(u"review.groupedRow"_qs);
        ASSERT_FALSE(rows.isEmpty());
        auto* times = rows[0]->findChild<VTTextBlock*>(u"review.groupedRow.times"_qs);
        ASSERT_TRUE(times);
        EXPECT_GE(times->width(), times->sizeHint().width()) << times->lines().value(0).text.toStdString();
    }
}

TEST(GroupedRow, aLongListMakesRowsOnlyInViewAndKeepsOpenedRowsOpen)
{
    ReviewHarness r;
    // Two Xcode stretches make the first run (it opens), then the
    // applications alternate, one run per segment.
    std::vector<Segment> segments {Segment {.from = 0, .length = 30}, Segment {.from = 30, .length = 30}};
    for (int i = 0; i < 400; ++i) {
        const bool notes = i % 2 == 0;
        segments.push_back(Segment {.from = 60.0 + i * 30,
            .length = 30,
            .app = notes ? u"Notes"_qs : u"Xcode"_qs,
            .bundle = notes ? u"com.apple.Notes"_qs : u"com.apple.dt.Xcode"_qs});
    }
    auto session = r.addSession(u"Long"_qs, 0, 60 + 400 * 30, segments);
    auto view = r.show(session);
    view->setShowsActivityDetails(true);
    ReviewHarness::settle();
    GroupedActivityList* list = view->groupedList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rowCount(), 401);
    const auto made = [&] { return list->findChildren<ReplayDisplaySegmentRow*>().size(); };
    EXPECT_GT(made(), 0);
    EXPECT_LT(made(), 100);
    ASSERT_TRUE(list->rowWidget(0));
    EXPECT_FALSE(list->rowWidget(400));
    // Every run has its place, closed ones one above the other.
    const int closed = list->rowRect(1).height();
    EXPECT_GT(closed, 0);
    EXPECT_EQ(list->rowRect(400).top(), 400 * (closed + GroupedActivityList::rowSpacing));
    EXPECT_EQ(list->height(), list->rowRect(400).bottom() + 1);

    // Opened, the first run pushes the others down.
    list->rowWidget(0)->setExpanded(true);
    ReviewHarness::settle();
    EXPECT_GT(list->rowRect(0).height(), closed);
    EXPECT_EQ(list->rowRect(1).top(), list->rowRect(0).bottom() + 1 + GroupedActivityList::rowSpacing);
    EXPECT_EQ(list->rowWidget(1)->geometry(), list->rowRect(1));

    // Scrolled to the end, the last runs are made and the closed first ones go.
    QScrollBar* bar = view->page()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ReviewHarness::settle();
    ASSERT_TRUE(list->rowWidget(400));
    EXPECT_EQ(list->rowWidget(400)->title(), u"Xcode"_qs);
    EXPECT_FALSE(list->rowWidget(1));
    EXPECT_LT(made(), 100);
    // The opened run stays open, also with new figures of the same session.
    ASSERT_TRUE(list->rowWidget(0));
    EXPECT_TRUE(list->rowWidget(0)->isExpanded());
    view->refresh();
    ASSERT_EQ(view->groupedList(), list);
    ASSERT_TRUE(list->rowWidget(0));
    EXPECT_TRUE(list->rowWidget(0)->isExpanded());
    bar->setValue(list->mapTo(view->page()->content(), QPoint()).y());
    ReviewHarness::settle();
    ASSERT_TRUE(list->rowWidget(1));
    EXPECT_FALSE(list->rowWidget(1)->isExpanded());
}

TEST(GroupedRow, tabGoesThroughTheRowsThatOpenInListOrderAndSpaceOpensThem)
{
    ReviewHarness r;
    // Sixty runs of two stretches, one program after the other: every run
    // opens, and the list is far taller than the page.
    std::vector<Segment> segments;
    for (int run = 0; run < 60; ++run) {
        const bool notes = run % 2 == 0;
        for (int half = 0; half < 2; ++half)
            segments.push_back(Segment {.from = (run * 2 + half) * 30.0,
                .length = 30,
                .app = notes ? u"Notes"_qs : u"Xcode"_qs,
                .bundle = notes ? u"com.apple.Notes"_qs : u"com.apple.dt.Xcode"_qs});
    }
    auto session = r.addSession(u"Runs"_qs, 0, 60 * 60, segments);
    auto view = r.show(session);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), qmtest::patientWaitMs));
    view->setShowsActivityDetails(true);
    ReviewHarness::settle();
    GroupedActivityList* list = view->groupedList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rowCount(), 60);
    ASSERT_FALSE(list->rowWidget(59)) << "all rows made at once";
    auto* modes = find(view.get(), u"review.activityMode"_qs);
    modes->setFocus(Qt::TabFocusReason);
    QTest::keyClick(modes, Qt::Key_Tab);
    for (int run = 0; run < 60; ++run) {
        SCOPED_TRACE(run);
        ReplayDisplaySegmentRow* row = list->rowWidget(run);
        ASSERT_TRUE(row);
        ASSERT_EQ(QApplication::focusWidget(), row);
        EXPECT_FALSE(row->visibleRegion().isEmpty()) << "out of view";
        if (run == 30) {
            QTest::keyClick(row, Qt::Key_Space);
            EXPECT_TRUE(row->isExpanded());
            QTest::keyClick(row, Qt::Key_Return);
            EXPECT_FALSE(row->isExpanded());
        }
        if (run < 59)
            QTest::keyClick(row, Qt::Key_Tab);
        ReviewHarness::settle();
    }
    // And back up from the last, through runs made again on the way.
    for (int run = 58; run >= 0; --run) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ReviewHarness::settle();
        ASSERT_EQ(QApplication::focusWidget(), list->rowWidget(run)) << run;
        EXPECT_FALSE(list->rowWidget(run)->visibleRegion().isEmpty()) << run;
    }
}

TEST(RawLogRow, narrowerClassificationGivesItsRoomFirstAndActivityKeepsItsNamesReadable)
{
    ReviewHarness r;
    const QString longName = u"LibreOffice Writer: Organic Chemistry Lab Report, Third Draft With Figures"_qs;
    Segment wordy {
        .from = 0, .length = 60, .app = longName, .bundle = u"org.libreoffice.LibreOffice.writer"_qs};
    Segment brief {.from = 60, .length = 60, .app = u"Xcode"_qs};
    // Partly studied away, partly a break, the rest never confirmed: a
    // state that names all three.
    Segment away {.from = 120, .length = 300, .inactive = true};
    Segment unconfirmed {.from = 420, .length = 60, .inactive = true};
    auto session = r.addSession(u"Chemistry"_qs, 0, 480, {wordy, brief, away, unconfirmed});
    for (const auto& [from, to, state] : {std::tuple {150.0, 240.0, ConfirmedStudyState::passiveStudy},
             std::tuple {240.0, 330.0, ConfirmedStudyState::confirmedBreak}})
        qmtest::addLabel(session, {from, to, state, u"replayEdit"_qs, 500.0});
    ASSERT_TRUE(r.context().save());
    auto view = r.show(session);
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    ReviewHarness::settle();
    ASSERT_TRUE(view->rawLog());
    // Taken out of the page, to be given one width after another.
    auto* scroller = qobject_cast<QScrollArea*>(view->rawLog()->parentWidget()->parentWidget());
    ASSERT_TRUE(scroller);
    std::unique_ptr<QWidget> taken(scroller->takeWidget());
    auto* log = qobject_cast<RawLogTable*>(taken.get());
    ASSERT_TRUE(log);
    ASSERT_EQ(log->rowCount(), 4);
    const QString mixed = log->row(2).badgeTitle();
    ASSERT_TRUE(mixed.startsWith(u"Mixed: "_qs)) << mixed.toStdString();
    // Such a state widens its column only so far.
    EXPECT_LE(log->stateColumnWidth(), RawLogTable::stateMaximumWidth);

    enum Column { start, activity, state, classification, duration };
    const int narrowest = log->minimumWidth();
    // The names read, and the short states, in every width the table takes;
    // narrower than that it scrolls sideways.
    EXPECT_GE(narrowest,
        2 * RawLogTable::horizontalInset + RawLogTable::startWidth + RawLogTable::durationWidth
            + 4 * RawLogTable::columnSpacing + RawLogTable::activityReadableWidth
            + log->classificationColumnNeed() + RawLogTable::stateWidth);
    EXPECT_LT(narrowest, log->sizeHint().width());
    EXPECT_LT(log->classificationColumnNeed(), RawLogTable::classificationWidth)
        << "the labels need less than the column's full width";
    for (const int width : {1000, 820, 716, 660, narrowest}) {
        SCOPED_TRACE(width);
        log->resize(width, log->height());
        ASSERT_EQ(log->width(), width);
        const QList<QRect> c = log->columnRects();
        ASSERT_EQ(c.size(), 5);
        // In order, apart, and all inside the table.
        for (int i = 1; i < c.size(); ++i)
            EXPECT_EQ(c[i].left(), c[i - 1].right() + 1 + RawLogTable::columnSpacing) << i;
        EXPECT_EQ(c[start].left(), RawLogTable::horizontalInset);
        EXPECT_EQ(c[duration].right(), width - 1 - RawLogTable::horizontalInset);
        EXPECT_EQ(c[start].width(), RawLogTable::startWidth);
        EXPECT_EQ(c[duration].width(), RawLogTable::durationWidth);
        EXPECT_GE(c[activity].width(), RawLogTable::activityReadableWidth);
        EXPECT_GE(c[classification].width(), log->classificationColumnNeed());
        // Classification keeps no room its labels do not need while
        // Activity lacks any.
        if (c[activity].width() < RawLogTable::activityMinimumWidth) {
            EXPECT_EQ(c[classification].width(), log->classificationColumnNeed());
        }
        // The long state keeps its room (two lines) until Activity is down
        // to where its names still read.
        if (c[activity].width() > RawLogTable::activityReadableWidth) {
            EXPECT_EQ(c[state].width(), log->stateColumnWidth());
        }
        // The long state reads whole in its two lines at its full width; cut
        // short at the table's narrowest, whole in its tooltip.
        const QPoint mixedBadge(c[state].center().x(), log->rowRect(2).center().y());
        if (c[state].width() == log->stateColumnWidth()) {
            EXPECT_EQ(log->toolTipAt(mixedBadge), QString());
        }
        if (width == narrowest) {
            EXPECT_EQ(log->toolTipAt(mixedBadge), mixed);
        }
        ASSERT_EQ(log->row(3).badgeTitle(), u"Unconfirmed"_qs);
        EXPECT_EQ(log->toolTipAt(QPoint(c[state].center().x(), log->rowRect(3).center().y())), QString());

        // A usual name reads whole; a title cut short shows whole, with its
        // subtitle, in the tooltip.
        EXPECT_EQ(log->toolTipAt(QPoint(c[activity].center().x(), log->rowRect(1).center().y())), QString());
        const QPoint wordyTitle(c[activity].center().x(), log->rowRect(0).center().y());
        EXPECT_EQ(log->toolTipAt(wordyTitle), longName + u"\norg.libreoffice.LibreOffice.writer"_qs);
    }
    log->resize(1000, log->height());
    const QList<QRect> wide = log->columnRects();
    EXPECT_GE(wide[activity].width(), RawLogTable::activityMinimumWidth);
    const QPoint activeBadge(wide[state].center().x(), log->rowRect(1).center().y());
    EXPECT_EQ(log->toolTipAt(activeBadge), QString());
}

// At the main window's opening width (1120) a stretch's state reads whole
// in its row: as its title, in its badge and in place of its menu, however
// many states it names; the row grows to hold the lines. Narrower, a state
// may be cut short, whole in its tooltip.
TEST(RawLogRow, atTheOpeningWidthALongMixedStateReadsWholeInItsRow)
{
    ReviewHarness r;
    const QString writer = u"org.libreoffice.LibreOffice.writer.document-recovery"_qs;
    Segment before {.from = 0, .length = 60, .app = u"Visual Studio Code"_qs};
    Segment twoStates {
        .from = 60, .length = 300, .app = u"LibreOffice Writer"_qs, .bundle = writer, .inactive = true};
    Segment threeStates {
        .from = 360, .length = 300, .app = u"LibreOffice Writer"_qs, .bundle = writer, .inactive = true};
    Segment after {.from = 660, .length = 60, .app = u"Visual Studio Code"_qs};
    auto session = r.addSession(u"Chemistry"_qs, 0, 720, {before, twoStates, threeStates, after});
    for (const auto& [from, to, state] : {std::tuple {200.0, 360.0, ConfirmedStudyState::passiveStudy},
             std::tuple {400.0, 480.0, ConfirmedStudyState::passiveStudy},
             std::tuple {480.0, 560.0, ConfirmedStudyState::confirmedBreak}})
        qmtest::addLabel(session, {from, to, state, u"replayEdit"_qs, 800.0});
    ASSERT_TRUE(r.context().save());
    auto view = r.show(session);
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    // The page in a main window at its opening width: the sidebar's ideal
    // 248 and the pane's margins of 18.
    view->resize(1120 - 248 - 3 * 18, 900);
    ReviewHarness::settle();
    RawLogTable* log = view->rawLog();
    ASSERT_TRUE(log);
    ASSERT_EQ(log->rowCount(), 4);
    ASSERT_EQ(log->row(1).badgeTitle(), u"Mixed: Studying Away from Computer, Unconfirmed"_qs);
    ASSERT_EQ(log->row(2).badgeTitle(), u"Mixed: Break, Studying Away from Computer, Unconfirmed"_qs);
    const QList<QRect> c = log->columnRects();
    for (const int row : {1, 2}) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(log->isStateCut(row));
        ASSERT_TRUE(log->row(row).showsResolvedStateText());
        const int y = log->rowRect(row).center().y();
        for (const int column : {2, 3})
            EXPECT_EQ(log->toolTipAt(QPoint(c[column].center().x(), y)), QString()) << column;
        EXPECT_GE(log->rowRect(row).height(), RawLogTable::rowHeight);
    }
    // Rows lie one below the other, a divider apart, and the table is as
    // high as they are: the page shows them all.
    for (int row = 1; row < log->rowCount(); ++row)
        EXPECT_EQ(log->rowRect(row).top(), log->rowRect(row - 1).bottom() + 2) << row;
    EXPECT_EQ(log->height(), log->rowRect(3).bottom() + 2);
    EXPECT_EQ(log->rowRect(0).height(), RawLogTable::rowHeight);
    EXPECT_EQ(log->rowRect(3).height(), RawLogTable::rowHeight);
    const QPoint secondState(c[3].center().x(), log->rowRect(2).bottom() - 2);
    EXPECT_EQ(log->toolTipAt(secondState), QString());

    // At the table's narrowest the longer state may be cut: its tooltip
    // has it whole.
    auto* scroller = qobject_cast<QScrollArea*>(log->parentWidget()->parentWidget());
    ASSERT_TRUE(scroller);
    std::unique_ptr<QWidget> taken(scroller->takeWidget());
    log->resize(log->minimumWidth(), log->height());
    const QList<QRect> narrow = log->columnRects();
    const int y = log->rowRect(2).center().y();
    if (log->isStateCut(2)) {
        const QString whole = log->row(2).badgeTitle();
        const QString badge = log->toolTipAt(QPoint(narrow[2].center().x(), y));
        const QString state = log->toolTipAt(QPoint(narrow[3].center().x(), y));
        EXPECT_TRUE(badge == whole || state == whole) << badge.toStdString() << state.toStdString();
    }
}

TEST(RawLogRow, atTheMainWindowsUsualWidthsTheNamesReadOrTheTableScrollsSideways)
{
    // The review page in a main window 900 to 1120 wide: the activity names
    // read whole; where the card is too narrow for that, the table scrolls
    // sideways instead of cutting them.
    ReviewHarness r;
    const QStringList names {u"developer.apple.com"_qs, u"Visual Studio Code"_qs, u"LibreOffice Writer"_qs};
    std::vector<Segment> segments;
    for (int i = 0; i < names.size(); ++i)
        segments.push_back(Segment {.from = 60.0 * i, .length = 60, .app = names.at(i)});
    segments.push_back(Segment {.from = 180, .length = 300, .inactive = true});
    auto session = r.addSession(u"Chemistry"_qs, 0, 480, segments);
    ASSERT_TRUE(r.context().save());
    auto view = r.show(session);
    view->setShowsActivityDetails(true);
    view->setActivityMode(replay::ActivityMode::raw);
    for (const int window : {900, 940, 980, 1120}) {
        SCOPED_TRACE(window);
        // The sidebar's ideal 248 and the pane's margins of 18.
        view->resize(window - 248 - 3 * 18, 900);
        ReviewHarness::settle();
        RawLogTable* log = view->rawLog();
        ASSERT_TRUE(log);
        auto* scroller = qobject_cast<QScrollArea*>(log->parentWidget()->parentWidget());
        ASSERT_TRUE(scroller);
        const QList<QRect> c = log->columnRects();
        EXPECT_GE(c[1].width(), RawLogTable::activityReadableWidth);
        for (int row = 0; row < names.size(); ++row)
            EXPECT_EQ(log->toolTipAt(QPoint(c[1].center().x(), log->rowRect(row).center().y())), QString())
                << names.at(row).toStdString();
        // The whole table is in reach: shown, or by the sideways bar.
        if (log->width() > scroller->viewport()->width()) {
            EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
            EXPECT_GE(
                scroller->horizontalScrollBar()->maximum(), log->width() - scroller->viewport()->width());
        }
    }
}
