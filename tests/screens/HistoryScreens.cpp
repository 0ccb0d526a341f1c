// The History destination in light and dark over a real engine in a
// temporary folder: no sessions, nothing matching, a large varied history,
// filters with low coverage, selection mode, a narrow window, a hovered
// row's receipt link and a 200-character subject.
#include "app/accounting/FocusCalculator.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/model/ActivitySegment.h"
#include "app/review/view/HistorySessionList.h"
#include "app/review/view/HistorySessionRow.h"
#include "app/review/view/HistoryView.h"
#include "app/shell/ShellAppearance.h"
#include "tests/engine/EngineHarness.h"
#include "tests/screens/LayoutCheck.h"
#include "tests/screens/ScreenshotWriter.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <functional>

namespace {

// The first argument of every picture written and every failure reported below, so both carry the
// same area name.
const QString area = QStringLiteral("history");
// Wednesday 14 January 2026, 15:00 UTC.
const double nowOffset = 13 * 86400.0 + 15 * 3600.0;

// One engine with its store and clock for a group of pictures. Add sessions, call recalculate(),
// then take a view(): the view is given the list as it stands at that moment. Its services point
// into the engine, so declare the stage before the view, which then goes first at the end of the
// scope.
struct HistoryStage
{
    HistoryStage()
    {
        engine.useMemoryCheckpoints = true;
        engine.preferences.setOnboardingCompletedVersion(1);
        engine.build();
        // add() counts its start times back from this same offset, so ages and date filters come
        // out alike on whatever day the run takes place.
        engine.wall.setNow(enginetest::wallAt(nowOffset));
    }

    // A session of `timer` seconds whose segments cycle through the given
    // classes; the engine's totals are written afterwards by recalculate().
    void add(const QString& subject, const QString& goal, double hoursAgo, double timer,
        const std::vector<const char*>& classes, const QString& status = QStringLiteral("completed"),
        std::optional<int> version = 3)
    {
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = subject;
        f.goal = goal;
        f.plannedDuration = timer;
        f.timingModeStorage = QStringLiteral("timer");
        // `hoursAgo` is the age of the start, not of the end: 2 hours and a timer of 5400 seconds
        // give 13:00 to 14:30. Keep the timer within `hoursAgo`, or the session ends after the
        // stage's present.
        f.startDate = enginetest::wallAt(nowOffset - hoursAgo * 3600.0);
        f.endDate = f.startDate.addingSeconds(timer);
        f.statusRawValue = status;
        f.timerDuration = timer;
        f.calculationVersionStorage = version;
        f.studyModeStorage = QStringLiteral("computerBased");
        f.schemaVersionStorage = 2;
        auto session = engine.context->insert(std::make_shared<StudySession>(f));
        // The pattern of classes runs three times over the session. Five classes make 15 segments,
        // 120 seconds each in a session of 1800. No classes make a count of 0, so the loop and its
        // divisions are not reached and the session has no segments.
        const int count = static_cast<int>(classes.size()) * 3;
        for (int i = 0; i < count && !classes.empty(); ++i) {
            ActivitySegment::Fields g;
            g.id = QUuid::createUuid();
            // `timer` is a double and is multiplied first, so nothing is cut to whole numbers. One
            // segment's end and the next one's start come from the same expression, which leaves
            // no gap between them.
            g.startDate = f.startDate.addingSeconds(timer * i / count);
            g.endDate = f.startDate.addingSeconds(timer * (i + 1) / count);
            g.duration = timer / count;
            g.applicationName = QStringLiteral("Editor");
            g.bundleIdentifier = QStringLiteral("com.example.editor");
            g.classificationRawValue
                = QString::fromLatin1(classes[static_cast<std::size_t>(i) % classes.size()]);
            g.activitySourceRawValue = QStringLiteral("application");
            // No other reference to the segment is kept here; the link to its session is what ties
            // it to the store.
            std::make_shared<ActivitySegment>(g)->setSession(session);
        }
    }

    void recalculate()
    {
        // The sessions and segments are saved before the totals are worked out, and the totals are
        // saved after. The first step to fail ends the run, as pictures of half-written figures
        // would mislead.
        if (!engine.context->save() || !FocusCalculator::recalculateAllTotals(*engine.context)
            || !engine.context->save())
            std::abort();
    }

    std::vector<std::shared_ptr<StudySession>> sessions()
    {
        // A failed fetch gives an empty list, which looks the same as a store without sessions.
        auto list = engine.context->fetchSessions().value_or(std::vector<std::shared_ptr<StudySession>> {});
        // Newest start first, whatever order the store returns. Sessions with equal starts would
        // have no fixed order, so give each its own.
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a->startDate().secondsSinceReferenceDate() > b->startDate().secondsSinceReferenceDate();
        });
        return list;
    }

    std::unique_ptr<HistoryView> view()
    {
        HistoryViewServices services {
            .sessionManager = *engine.manager, .modelContext = engine.context.get()};
        services.wallClock = &engine.wall;
        // Time zone, first weekday and locale are fixed, so that dates and numbers do not follow
        // the settings of the machine.
        services.calendar = [] { return AnalyticsCalendar(QTimeZone::utc(), Qt::Monday); };
        services.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        return std::make_unique<HistoryView>(services, sessions(), [](const auto&) {});
    }

    enginetest::EngineHarness engine;
};

// Segments are equally long, so these shares are shares of time: three fifths focused, one
// distracting, one neutral. A session of 1800 seconds has 1080 focused.
const std::vector<const char*> steady {"focused", "focused", "focused", "distracting", "neutral"};
// Only one fifth is focused here, two are neutral and one is unclassified.
const std::vector<const char*> scattered {"distracting", "neutral", "neutral", "unclassified", "focused"};

// With `keptFigures` the store keeps every session's figures, as once
// History was shown before; without, as right after a restore.
void fill(HistoryStage& stage, int count, bool keptFigures = true)
{
    // Awkward names on purpose: an ampersand, which Qt menus read as a shortcut mark, numbers of
    // one and two digits that differ between text and number order, and an empty subject.
    const QString subjects[] = {QStringLiteral("Organic Chemistry"), QStringLiteral("Linear Algebra"),
        QStringLiteral("Art & Design"), QStringLiteral("Chapter 9 review"),
        QStringLiteral("Chapter 10 review"), QStringLiteral("History of Rome"), QStringLiteral("")};
    // Four goals against seven subjects: a pair comes back only after 28 sessions.
    const QString goals[] = {QStringLiteral("Problems 1–12"), QString(), QStringLiteral("Flash cards"),
        QStringLiteral("Read and annotate the lecture notes")};
    for (int i = 0; i < count; ++i) {
        // Starts lie 7.5 hours apart, and the longest session lasts 80 minutes, so none overlap.
        // With 240 sessions the oldest began 1793.5 hours ago, about 75 days.
        const double hoursAgo = 1.0 + i * 7.5;
        // One interrupted session near the top of the list, where a picture of the newest rows can
        // show it.
        const QString status = i == 3 ? QStringLiteral("interrupted") : QStringLiteral("completed");
        const std::optional<int> version = i == 5 ? std::optional<int> {8} : std::optional<int> {3};
        // Lengths go round from 1200 to 4800 seconds in steps of 900, and every third session is a
        // scattered one.
        stage.add(subjects[i % 7], goals[i % 4], hoursAgo, 1200 + (i % 5) * 900,
            i % 3 == 2 ? scattered : steady, status, version);
    }
    // Started at 14:42, after all the others, so it comes first in sessions().
    stage.add(QStringLiteral("Thesis writing"), QStringLiteral("Section 3"), 0.3, 900, steady,
        QStringLiteral("running"));
    stage.recalculate();
    // This has to follow recalculate(), so that the figures are prepared from saved totals. The
    // metrics object lasts for this statement only; the view is not given it.
    if (keptFigures)
        HistorySessionMetrics(stage.engine.context.get()).prepare(stage.sessions());
}

void hover(QWidget* row)
{
    if (!row)
        return;
    // The row gets the event directly, without a pointer being moved. sendEvent() returns once it
    // is handled, so the event can live on the stack.
    QEnterEvent enter(QPointF(20, 10), QPointF(20, 10), QPointF(20, 10));
    QCoreApplication::sendEvent(row, &enter);
}

// A menu the page opens, drawn in both looks as it opens at `at` (a submenu
// beside the menu it opens from): made again in each look, as the page makes
// it when asked. What the menu check finds fails the run, and so does a menu
// drawn lighter than the look's own windows in the dark look, or a submenu
// over the menu it opened from.
void writeMenu(ScreenshotWriter& writer, const QString& name, const std::function<QMenu*()>& open, int widest,
    QMenu* parentMenu = nullptr)
{
    for (const auto& [mode, suffix] : {std::pair {VTAppearance::Mode::light, QStringLiteral("-light")},
             std::pair {VTAppearance::Mode::dark, QStringLiteral("-dark")}}) {
        // Mode and palette are set before the menu is made, so that it opens in the look's colours
        // and the dark check below compares it with the same palette.
        VTAppearance::instance().setMode(mode);
        ShellAppearance::applyPalette();
        QMenu* menu = open();
        if (!menu) {
            writer.fail(area, name, QStringLiteral("no menu"));
            // Leaves the loop rather than the function, so that the light look is still restored
            // at the end.
            break;
        }
        QApplication::processEvents();
        writer.write(area, name + suffix, ScreenshotWriter::png(menu));
        QStringList findings = layoutCheck::menuFindings(menu, widest);
        // A submenu meets its menu's frame; more is over its items. Only on
        // a real display does the window system place it as the app sees it.
        if (writer.checksLayout() && parentMenu && parentMenu->isVisible()
            && menu->geometry().intersected(parentMenu->geometry()).width() > 8)
            findings << QStringLiteral("%1 at %2,%3 %4 wide covers the menu it opened from at %5,%6 %7 wide")
                            .arg(menu->objectName())
                            .arg(menu->x())
                            .arg(menu->y())
                            .arg(menu->width())
                            .arg(parentMenu->x())
                            .arg(parentMenu->y())
                            .arg(parentMenu->width());
        if (mode == VTAppearance::Mode::dark) {
            const QImage drawn = menu->grab().toImage();
            // A point beside the items' text, three pixels in from the right edge at half height.
            // Lightness runs from 0 to 255: with windows at 30 a menu at 78 passes and one at 79
            // is reported. A darker menu is not.
            const QColor seen = drawn.pixelColor(drawn.width() - 3, drawn.height() / 2);
            const QColor look = QApplication::palette().color(QPalette::Window);
            if (seen.lightness() - look.lightness() > 48)
                findings << QStringLiteral("%1 is drawn in %2, the dark look's windows in %3")
                                .arg(menu->objectName(), seen.name(), look.name());
        }
        for (const QString& finding : findings)
            writer.fail(area, name + suffix, finding);
        // Closed before the other look is set, so that the next round opens it anew.
        menu->hide();
        QApplication::processEvents();
    }
    // The loop ends in the dark look; what is drawn next starts from the light one.
    VTAppearance::instance().setMode(VTAppearance::Mode::light);
    ShellAppearance::applyPalette();
}

void writeMenus(ScreenshotWriter& writer)
{
    HistoryStage stage;
    // A subject of 100 characters, one written right to left, and a few short.
    stage.add(QString(100, u'W'), QString(), 2, 1800, steady);
    // 19 characters with the closing space, five times over: 95, nearly as long as the subject
    // above.
    stage.add(QStringLiteral("\u05D4\u05D9\u05E1\u05D8\u05D5\u05E8\u05D9\u05D4 \u05E9\u05DC "
                             "\u05D0\u05D9\u05E8\u05D5\u05E4\u05D4 ")
                  .repeated(5),
        QString(), 5, 1800, steady);
    stage.add(QStringLiteral("Linear Algebra"), QString(), 9, 1800, scattered);
    stage.recalculate();
    auto view = stage.view();
    view->resize(1180, 860);
    view->show();
    QApplication::processEvents();
    // Taken once the view is shown and its events are handled, because a place on the screen
    // depends on where the window came to stand.
    const QPoint corner = view->mapToGlobal(QPoint(40, 40));
    const auto sessions = view->filtered();
    writeMenu(
        writer, QStringLiteral("row-menu"),
        [&]() -> QMenu* {
            // Without a session there is no row to ask for a menu; the null is then reported as
            // "no menu".
            QMenu* menu = sessions.empty() ? nullptr : view->makeRowMenu(sessions.front());
            if (menu)
                menu->popup(corner);
            return menu;
        },
        400);
    writeMenu(
        writer, QStringLiteral("sort-menu"),
        [&] {
            view->sortMenu()->popup(corner);
            return view->sortMenu();
        },
        400);
    QMenu* filter = view->filterMenu();
    writeMenu(
        writer, QStringLiteral("filter-menu"),
        [&] {
            filter->popup(corner);
            return filter;
        },
        400);
    // writeMenu() hid the filter menu after its last picture, and the submenu can only open from a
    // visible one.
    filter->popup(corner);
    QApplication::processEvents();
    writeMenu(
        writer, QStringLiteral("filter-subject-menu"),
        [&]() -> QMenu* {
            // Hiding the submenu after the light picture may have closed its parent too, so this
            // is asked again for each look.
            if (!filter->isVisible())
                filter->popup(corner);
            QMenu* subjects = filter->findChild<QMenu*>(QStringLiteral("history.filter.subject"));
            if (!subjects || !subjects->menuAction())
                return nullptr;
            // Opened as a person opens it, with the keyboard.
            filter->setActiveAction(subjects->menuAction());
            QTest::keyClick(filter, Qt::Key_Right);
            QApplication::processEvents();
            // A submenu that the key did not open counts as missing, so the run fails instead of
            // drawing a menu nobody could reach.
            return subjects->isVisible() ? subjects : nullptr;
        },
        400, filter);
    // writeMenu() hides the submenu it was given, not the parent, so that is closed here.
    filter->hide();
    view->hide();
}

} // namespace

// Each block has a stage of its own, so no session carries over. Within the large store one view
// goes through several states, and each step first undoes what the one before it set.
void writeHistoryScreens(ScreenshotWriter& writer)
{
    writeMenus(writer);
    const QSize wide(1180, 860);
    {
        HistoryStage stage;
        auto view = stage.view();
        writer.writeLightAndDark(area, QStringLiteral("no-sessions"), view.get(), QSize(1000, 700));
    }
    {
        HistoryStage stage;
        fill(stage, 240);
        auto view = stage.view();
        writer.writeLightAndDark(area, QStringLiteral("reference-store"), view.get(), wide);

        view->setSearchText(QStringLiteral("no such subject"));
        writer.writeLightAndDark(area, QStringLiteral("nothing-matches"), view.get(), wide);

        // The search has to go first, or the subject filter below would still find nothing.
        view->clearFilters();
        view->setSubjectFilter(QStringLiteral("Art & Design"));
        view->setDateFilter(HistoryView::DateFilter::month);
        view->setSortOrder(HistoryView::SortOrder::focus);
        writer.writeLightAndDark(area, QStringLiteral("filters-low-coverage"), view.get(), wide);

        view->clearFilters();
        // Set apart from the filters, as the picture before changed the order as well.
        view->setSortOrder(HistoryView::SortOrder::newest);
        view->enterSelectionMode();
        const auto& shown = view->filtered();
        // Activates the second to fourth sessions, or fewer if the list is short. The first stays
        // as it was, so both states of a row are in the picture.
        for (std::size_t i = 1; i < shown.size() && i < 4; ++i)
            view->activate(shown[i]);
        writer.writeLightAndDark(area, QStringLiteral("selection-mode"), view.get(), wide);
        view->exitSelectionMode();

        writer.writeLightAndDark(area, QStringLiteral("narrow"), view.get(), QSize(640, 860));

        // The size comes before the rows are asked for, since the list's height decides which are
        // visible. The picture before was narrow.
        view->resize(wide);
        view->show();
        QCoreApplication::processEvents();
        const auto rows = view->list()->visibleRows();
        // With fewer than three rows none is hovered and the picture is taken all the same.
        if (rows.size() > 2)
            hover(rows[2]);
        writer.writeLightAndDark(area, QStringLiteral("hovered-receipt-link"), view.get(), wide);
    }
    {
        // The summary while the figures the store did not keep are worked out.
        HistoryStage stage;
        fill(stage, 240, false);
        auto view = stage.view();
        writer.writeLightAndDark(area, QStringLiteral("figures-pending"), view.get(), wide);
    }
    {
        HistoryStage stage;
        const QString longSubject = QStringLiteral(
            "Comparative constitutional law across twelve jurisdictions with a focus on judicial review, "
            "federalism, emergency powers and the protection of minority rights in post-war democracies "
            "today");
        // left() is an upper bound: a shorter text passes whole.
        stage.add(longSubject.left(200),
            QStringLiteral("A goal that is also rather long so that it has to be cut "
                           "at the end of its column in the row"),
            2, 5400, steady, QStringLiteral("interrupted"));
        // No classes, so this session has no segments at all, and its brief subject stands beside
        // the long one.
        stage.add(QStringLiteral("Short"), QString(), 30, 600, {});
        stage.recalculate();
        auto view = stage.view();
        writer.writeLightAndDark(area, QStringLiteral("long-subject"), view.get(), QSize(1000, 700));
    }
}
