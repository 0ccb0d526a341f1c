// The History destination over the real engine and an SQLite store, offscreen:
// its three states, the toolbar, selection and deletion, reconciliation, the
// row's menu and link, the export line, and that the figures are those of
// the calculation, whatever the stored totals say.
#include "app/review/view/HistoryView.h"

#include "app/accounting/FocusCalculator.h"
#include "app/accounting/TrackingCalculationService.h"
#include "app/design/containers/PageHeader.h"
#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/VTAlert.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTMenu.h"
#include "app/design/controls/VTMenuButton.h"
#include "app/design/controls/VTMetric.h"
#include "app/design/tokens/VTFont.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/review/view/HistorySessionList.h"
#include "app/review/view/HistorySessionRow.h"
#include "app/services/commands/CommandBus.h"
#include "app/services/commands/CommandNames.h"
#include "app/session/SessionBreakdown.h"
#include "tests/review/ReviewHarness.h"
#include "tests/support/Waiting.h"
#include "tests/support/study/StoreFixture.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

using namespace reviewtest;

namespace {

// Day 10 of 2026 (a Saturday), noon UTC.
const double nowOffset = 9 * 86400.0 + 12 * 3600.0;

// Stands in for the real exporter and succeeds at once: both calls finish before they return, so a
// test can read the view's export message straight after triggering the menu item, with no
// waiting.
class FakeExporter final : public SessionExporting
{
public:
    // The session and the format are ignored. The bytes are a fixed marker, so the tests that use
    // this say nothing about the content of an exported file.
    Result<QByteArray, QString> encode(const StudySession&, Format, bool, Date) override
    {
        return Result<QByteArray, QString>::success(QByteArray("bytes"));
    }
    // Calls done inside save itself with the Saved outcome and writes nothing to disk. The path is
    // just a value to carry in the outcome.
    void save(QByteArray, const QString&, Format, std::function<void(SaveOutcome)> done) override
    {
        done(Saved {QStringLiteral("/tmp/x.json")});
    }
};

// One test's world: the harness with its store and clock, plus what the view reports back. The
// view is given raw pointers into this object and callbacks that capture it, so a History has to
// outlive the views it shows. The tests declare it before the view, which destroys the view first.
struct History
{
    // Sets the wall clock to the same instant that add counts back from, so "hoursAgo" and the
    // view's idea of now agree. Nine days plus twelve hours is 820800 seconds, which is noon on
    // January 10.
    History() { r.h.wall.setNow(wallAt(nowOffset)); }

    // Stores a session of 600 seconds that began hoursAgo before the fixed now: 2 gives 10:00 on
    // January 10, and 26 gives 10:00 on January 9. By default it is completed, of calculation
    // version 3, and one segment covers its whole length, which is where the "10m" in later
    // expectations comes from.
    std::shared_ptr<StudySession> add(const QString& subject, double hoursAgo,
        const QString& status = u"completed"_qs, std::optional<int> version = 3,
        const std::vector<Segment>& segments = {{.from = 0, .length = 600}})
    {
        auto s = r.addSession(subject, nowOffset - hoursAgo * 3600.0, 600, segments, version, status);
        return s;
    }

    // Builds the page from the sessions in the store at this moment, so sessions are added first,
    // and later changes to the list go through reload. The calendar, time zone and locale are
    // fixed, because several tests compare dates and numbers as text and would otherwise depend on
    // the machine. Events are processed before returning, so a test starts from a page that has
    // been laid out.
    std::unique_ptr<HistoryView> show(int width = 1100)
    {
        HistoryViewServices services {.sessionManager = r.manager(), .modelContext = &r.context()};
        // offersExport and metrics are read here, once for each page. Setting either after show
        // has no effect on the page already built.
        services.exporter = offersExport ? &exporter : nullptr;
        services.reportFailure = [this](const QString& s) { failures << s; };
        services.wallClock = &r.h.wall;
        services.calendar = [] { return AnalyticsCalendar(QTimeZone::utc(), Qt::Monday); };
        services.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        services.metrics = metrics;
        // Opening a review is replaced by recording the session's id, so a test can tell a click
        // that opens from a click that selects by the length of opened.
        auto view = std::make_unique<HistoryView>(services, r.sessions(),
            [this](const std::shared_ptr<StudySession>& s) { opened.push_back(s->id()); });
        view->resize(width, 800);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }

    // The store changed: the main window hands over the new list.
    void reload(HistoryView& view)
    {
        // Pending work is let through before the sessions are read, so that the list handed over
        // is the one after the change and not the one before it.
        ReviewHarness::settle();
        view.setSessions(r.sessions());
    }

    ReviewHarness r;
    // Always there, handed over only when a test asks: an optional one set
    // late made GCC 12 see a read of the unset payload.
    FakeExporter exporter;
    bool offersExport = false;
    // Handed over when set: the figures kept from one page to the next.
    std::shared_ptr<HistorySessionMetrics> metrics;
    QStringList failures;
    std::vector<QUuid> opened;
};

// Finds a descendant by its object name and type. The result is null when there is none, or when
// the widget of that name is not a T. Many callers use it without a check, so a renamed widget
// shows up as a crash in the test rather than a failed expectation.
template<typename T = QWidget> T* child(const QWidget& root, const char* name)
{
    return root.findChild<T*>(QString::fromLatin1(name));
}

// isVisibleTo asks whether the widget would show if root did, so the answer does not depend on the
// window really being on a screen. A widget that does not exist counts as not shown: EXPECT_FALSE
// on this passes for a hidden widget and for a missing one alike.
bool shown(const QWidget& root, const char* name)
{
    const QWidget* w = child(root, name);
    return w && w->isVisibleTo(&root);
}

// Null means that no such alert exists, which the Delete key test uses as its proof that nothing
// was asked. The lookup goes by name alone, so a closed alert that has not been destroyed yet
// could be found in place of a new one. Tests that open a second alert wait for the first to go.
VTAlert* openDialog(const HistoryView& view, const char* name)
{
    // The alert belongs to the view's window.
    return view.window()->findChild<VTAlert*>(QString::fromLatin1(name));
}

} // namespace

// With an empty store there is nothing to sum up or to filter, so the summary and the toolbar are
// hidden while the header's Select button stays. The one way forward offered in the page is the
// start button, which posts a command for navigation instead of calling another page directly.
TEST(HistoryView, showsNoSessionsWithHeaderActionsButNoSummaryOrToolbar)
{
    History h;
    auto view = h.show();
    EXPECT_EQ(view->state(), HistoryView::State::noSessions);
    EXPECT_TRUE(shown(*view, "history.noSessions"));
    EXPECT_TRUE(shown(*view, "history.select"));
    EXPECT_FALSE(shown(*view, "history.summary"));
    EXPECT_FALSE(shown(*view, "history.toolbar"));

    // The bus is a single shared instance, so the spy is attached just before the click. Commands
    // posted earlier, while the page was built, cannot then enter the count.
    QSignalSpy posted(&CommandBus::instance(), &CommandBus::posted);
    child<VTButton>(*view, "history.startSession")->click();
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.front().front().toString(), QString(CommandNames::navigateToday));
}

// Follows one filter from typing to clearing. While it is active the summary describes the
// matches, so with two sessions stored and none matching the count goes from 2 to 0 and the label
// changes to the "Matching" form. Clearing undoes the search but not the order, because the order
// is not a filter.
TEST(HistoryView, nothingMatchesUntilClearFiltersKeepingTheSortOrder)
{
    History h;
    h.add(u"Biology"_qs, 2);
    h.add(u"Chemistry"_qs, 30);
    auto view = h.show();
    EXPECT_EQ(view->state(), HistoryView::State::list);
    EXPECT_EQ(child<VTMetric>(*view, "history.summary.sessions")->value(), u"2"_qs);
    EXPECT_EQ(child<VTMetric>(*view, "history.summary.studyTime")->label(), u"Study time"_qs);

    view->setSortOrder(HistoryView::SortOrder::focus);
    // The sort order has just been changed, and the offer to clear filters must still be absent: a
    // new order hides no session.
    EXPECT_FALSE(shown(*view, "history.clearFilters"));
    auto* search = child<QLineEdit>(*view, "history.search");
    // Typed into the field itself rather than set through setSearchText, so the link from field to
    // model is tested as well. The check after clearing then covers the way back, from model to
    // field.
    QTest::keyClicks(search, u"zz"_qs);
    EXPECT_EQ(view->state(), HistoryView::State::nothingMatches);
    EXPECT_TRUE(shown(*view, "history.nothingMatches"));
    EXPECT_TRUE(shown(*view, "history.summary"));
    EXPECT_TRUE(shown(*view, "history.clearFilters"));
    EXPECT_EQ(child<VTMetric>(*view, "history.summary.studyTime")->label(), u"Matching study time"_qs);
    EXPECT_EQ(child<VTMetric>(*view, "history.summary.sessions")->value(), u"0"_qs);

    child<VTButton>(*view, "history.clearFiltersButton")->click();
    EXPECT_EQ(view->state(), HistoryView::State::list);
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(view->model().sortOrder, HistoryView::SortOrder::focus);
    EXPECT_EQ(child<QToolButton>(*view, "history.sortMenuButton")->text(), u"Highest focus"_qs);
}

// The subject's name exists in two forms. The model holds "Art & Design" as stored, while menu and
// button texts hold "Art && Design", because Qt takes a single ampersand in such texts as the mark
// of a keyboard shortcut. Mixing the two up would either lose the ampersand on screen or filter by
// a name that no session has.
TEST(HistoryView, filterMenuPickersAreExclusiveAndEscapeTheSubject)
{
    History h;
    h.add(u"Art & Design"_qs, 2);
    h.add(u"Biology"_qs, 3, u"interrupted"_qs);
    auto view = h.show();
    QMenu* subjects = view->filterMenu()->findChild<QMenu*>(u"history.filter.subject"_qs);
    ASSERT_TRUE(subjects);
    QStringList texts;
    for (QAction* a : subjects->actions())
        texts << a->text();
    // "All subjects" comes first, so the stored subjects start at index 1. The triggers and checks
    // below count on these positions.
    EXPECT_EQ(texts, (QStringList {u"All subjects"_qs, u"Art && Design"_qs, u"Biology"_qs}));
    subjects->actions()[1]->trigger();
    EXPECT_EQ(view->model().subjectFilter, u"Art & Design"_qs);
    EXPECT_EQ(child<QToolButton>(*view, "history.filterMenuButton")->text(), u"Art && Design"_qs);
    EXPECT_EQ(view->filtered().size(), 1u);

    // Announces the menu as if it were about to open, which is when its check marks have to be
    // current. The submenu is looked up again afterwards instead of keeping the old pointer, so
    // the test does not depend on the submenu surviving that step.
    view->filterMenu()->aboutToShow();
    subjects = view->filterMenu()->findChild<QMenu*>(u"history.filter.subject"_qs);
    EXPECT_TRUE(subjects->actions()[1]->isChecked());
    EXPECT_FALSE(subjects->actions()[0]->isChecked());
    QMenu* statuses = view->filterMenu()->findChild<QMenu*>(u"history.filter.status"_qs);
    // Art & Design is completed and Biology is the interrupted one, so the two filters together
    // match nothing. With two parts in the button's text, the subject is wrapped in the Unicode
    // isolates U+2066 and U+2069. These keep a name written from right to left from reordering the
    // separator and the status after it. A subject standing alone needs none.
    statuses->actions()[2]->trigger(); // Interrupted
    EXPECT_EQ(child<QToolButton>(*view, "history.filterMenuButton")->text(),
        u"\u2066Art && Design\u2069 · Interrupted"_qs);
    EXPECT_EQ(view->state(), HistoryView::State::nothingMatches);
}

// Uses two names of 100 characters, one of the widest Latin letter and one of Hebrew letters (60 +
// a space + 39), so that shortening is checked in both writing directions. The filter has to keep
// working with the whole name although the menu shows just a part of it.
TEST(HistoryView, aLongSubjectIsShortenedInTheFilterMenuAndWholeInItsTooltip)
{
    History h;
    const QString subject = QString(100, u'M');
    const QString rightToLeft = QString(60, QChar(0x05D0)) + u" "_qs + QString(39, QChar(0x05D1));
    h.add(subject, 2);
    h.add(rightToLeft, 3);
    h.add(u"Biology"_qs, 4);
    auto view = h.show();
    view->filterMenu()->aboutToShow();
    QMenu* subjects = view->filterMenu()->findChild<QMenu*>(u"history.filter.subject"_qs);
    ASSERT_TRUE(subjects);
    // No wider than a column of the screen beside the menu it opens from.
    EXPECT_LE(subjects->sizeHint().width(), 400);
    // QMenu does not show the tooltips of its actions unless this property is turned on. Without
    // it the whole name would be set on the action but could not be read by the user.
    EXPECT_TRUE(subjects->toolTipsVisible());
    // The actions are found by the data they carry, which is the whole name. Their text is the
    // very thing being shortened, so it cannot serve as the key.
    QHash<QString, QAction*> byName;
    for (QAction* a : subjects->actions())
        byName.insert(a->data().toString(), a);
    for (const QString& name : {subject, rightToLeft}) {
        ASSERT_TRUE(byName.value(name));
        EXPECT_NE(byName.value(name)->text(), name);
        EXPECT_EQ(byName.value(name)->toolTip(), name);
    }
    EXPECT_EQ(byName.value(u"Biology"_qs)->text(), u"Biology"_qs);
    byName.value(subject)->trigger();
    EXPECT_EQ(view->model().subjectFilter, subject);
    EXPECT_EQ(view->filtered().size(), 1u);
}

// The button gives up label text before anything else as the page narrows. At each width tried, it
// must stay inside the page and show either the whole subject or a beginning of it followed by an
// ellipsis.
TEST(HistoryView, theFilterButtonShortensALongSubjectWithAnEllipsisAndKeepsItsChevronAtEveryWidth)
{
    History h;
    const QString subject
        = u"Comparative constitutional law and the history of parliamentary procedure in Europe"_qs;
    h.add(subject, 2);
    h.add(u"Biology"_qs, 3);
    auto view = h.show();
    view->filterMenu()->aboutToShow();
    QMenu* subjects = view->filterMenu()->findChild<QMenu*>(u"history.filter.subject"_qs);
    ASSERT_TRUE(subjects);
    for (QAction* a : subjects->actions()) {
        if (a->data().toString() == subject)
            a->trigger();
    }
    ASSERT_EQ(view->model().subjectFilter, subject);
    auto* button = child<VTMenuButton>(*view, "history.filterMenuButton");
    ASSERT_TRUE(button);
    // The tooltip may be rich text, so it is read through a text document and compared as plain
    // text. A name containing characters that HTML escapes would otherwise differ from the stored
    // subject.
    QTextDocument tip;
    tip.setHtml(button->toolTip());
    EXPECT_EQ(tip.toPlainText(), subject);
    bool shortened = false;
    // From the main window at its narrowest to a wide screen.
    for (int width = 640; width <= 1600; width += 20) {
        SCOPED_TRACE(width);
        view->resize(width, 800);
        QCoreApplication::processEvents();
        // The whole button lies inside the page, chevron included.
        EXPECT_LE(button->mapTo(view.get(), QPoint(button->width(), 0)).x(), view->width());
        EXPECT_GE(button->width(), button->minimumSizeHint().width());
        const QString shown = button->shownLabel();
        // The size hint is the width that the whole label needs, so a narrower button has to
        // shorten. What the hint holds beyond the subject's own text width is the room for the
        // chevron and the padding. With a hint of 600 and a text of 560, for instance, 40 are kept
        // for them, and a button 300 wide may draw a label of 260 at most.
        if (button->width() < button->sizeHint().width()) {
            shortened = true;
            EXPECT_TRUE(shown.endsWith(u'\u2026')) << shown.toStdString();
            EXPECT_TRUE(subject.startsWith(shown.chopped(1))) << shown.toStdString();
            // The label as drawn leaves the chevron its room.
            EXPECT_LE(button->fontMetrics().horizontalAdvance(shown),
                button->width()
                    - (button->sizeHint().width() - button->fontMetrics().horizontalAdvance(subject)));
        } else {
            EXPECT_EQ(shown, subject);
        }
    }
    // Proves that the loop really met a width that forced shortening; otherwise the checks for the
    // ellipsis would pass without having run. The last width tried is 1600, where the whole
    // subject must be back.
    EXPECT_TRUE(shortened);
    EXPECT_EQ(button->shownLabel(), subject);
}

// Qt can hold a separate palette for one widget class, and a desktop theme uses that for menus.
// The row's menu and its Export submenu must keep the application's colours even when such a
// palette is in force.
TEST(HistoryView, theRowMenuIsDrawnInTheAppsLookWhateverTheDesktopKeepsForMenus)
{
    History h;
    h.add(u"Biology"_qs, 2);
    auto view = h.show();
    const QPalette app = QApplication::palette();
    // A desktop theme's menu palette, as a change of theme hands Qt's menus.
    QPalette theme = app;
    theme.setColor(QPalette::Window, QColor(0xf6, 0xf5, 0xf4));
    theme.setColor(QPalette::WindowText, QColor(0x2e, 0x34, 0x36));
    theme.setColor(QPalette::Base, QColor(0xff, 0xff, 0xff));
    theme.setColor(QPalette::Text, QColor(0x2e, 0x34, 0x36));
    // Applies to QMenu and the classes derived from it. It is set before the menu is built, so the
    // menu meets the foreign palette from the start.
    QApplication::setPalette(theme, "QMenu");
    std::unique_ptr<QMenu> menu(view->makeRowMenu(view->filtered().front()));
    ASSERT_TRUE(menu);
    auto* exportMenu = menu->findChild<QMenu*>(u"history.row.export"_qs);
    for (QMenu* m : {menu.get(), exportMenu}) {
        ASSERT_TRUE(m);
        // As it opens: a widget takes the palette kept for its kind then.
        m->ensurePolished();
        EXPECT_EQ(m->palette().color(QPalette::Window), app.color(QPalette::Window))
            << m->objectName().toStdString();
        EXPECT_EQ(m->palette().color(QPalette::Text), app.color(QPalette::Text))
            << m->objectName().toStdString();
    }
    // Palettes set per class belong to the application and outlast the view, so the application's
    // own colours are put back for the tests that run later in the same process.
    QApplication::setPalette(app, "QMenu");
}

// The heading is a disabled action at the top of the menu rather than a separator, and it must not
// look squeezed beside the choices below it. The first checkable action stands for those choices.
TEST(HistoryView, theSortMenusHeadingIsAsHighAsItsItems)
{
    History h;
    h.add(u"Biology"_qs, 2);
    auto view = h.show();
    QMenu* sort = view->sortMenu();
    // The menu has to be laid out before its actions have a geometry. popup returns at once,
    // whereas exec would block the test in its own event loop.
    sort->popup(view->mapToGlobal(QPoint(20, 20)));
    QApplication::processEvents();
    QAction* heading = sort->actions().value(0);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), u"Sort"_qs);
    EXPECT_FALSE(heading->isEnabled());
    QAction* first = nullptr;
    for (QAction* a : sort->actions()) {
        if (a->isCheckable()) {
            first = a;
            break;
        }
    }
    ASSERT_TRUE(first);
    EXPECT_GE(sort->actionGeometry(heading).height(), sort->actionGeometry(first).height());
    sort->hide();
}

// Runs the whole way of a bulk deletion: mode on, selection, question, confirmation, engine, new
// list. The engine is the real one, so the end of the test also shows that the deletion can be
// undone.
TEST(HistoryView, selectSelectAllAndDeleteSelectedThroughTheEngine)
{
    History h;
    auto a = h.add(u"Biology"_qs, 2);
    auto b = h.add(u"Chemistry"_qs, 26);
    auto c = h.add(u"Biophysics"_qs, 50);
    auto view = h.show();
    child<VTButton>(*view, "history.select")->click();
    EXPECT_TRUE(view->model().isSelecting);
    EXPECT_EQ(child<QLabel>(*view, "history.selectionCount")->text(), u"0 selected"_qs);
    EXPECT_FALSE(child<VTButton>(*view, "history.deleteSelected")->isEnabled());

    // Select All takes only the matching sessions.
    view->setSearchText(u"bio"_qs);
    // Biology and Biophysics contain "bio" and Chemistry does not. After the filter is cleared
    // Chemistry is listed again but stays unselected, so the question speaks of 2 sessions, not 3.
    child<VTButton>(*view, "history.selectAll")->click();
    EXPECT_EQ(view->model().selectedIDs, (QSet<QUuid> {a->id(), c->id()}));
    view->clearFilters();
    ASSERT_TRUE(child<VTButton>(*view, "history.deleteSelected")->isEnabled());
    child<VTButton>(*view, "history.deleteSelected")->click();
    VTAlert* dialog = openDialog(*view, "history.bulkDeleteConfirmation");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), u"Delete Selected Sessions?"_qs);
    EXPECT_EQ(dialog->windowTitle(), u"Delete Selected Sessions?"_qs);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog->message().startsWith(u"This removes 2 sessions from "_qs));
    auto* confirm = dialog->findChild<VTButton*>(u"history.confirmBulkDelete"_qs);
    EXPECT_EQ(confirm->text(), u"Delete 2 Sessions"_qs);
    confirm->click();
    EXPECT_FALSE(view->model().isSelecting);
    EXPECT_TRUE(view->model().selectedIDs.isEmpty());
    // The view works on the list it was given. Confirming ends the selection at once, but the
    // sessions it holds are checked only after the new list has been handed over, as the main
    // window would do.
    h.reload(*view);
    ASSERT_EQ(view->model().sessions().size(), 1u);
    EXPECT_EQ(view->model().sessions().front()->id(), b->id());
    EXPECT_TRUE(h.r.manager().canUndoSessionDeletion());
}

// The number goes into two texts, the button and the message, and both need their own singular.
// With one session the message also names the date of that session, January 10, two hours before
// the fixed now.
TEST(HistoryView, oneSelectedSessionTakesTheSingular)
{
    History h;
    auto a = h.add(u"Biology"_qs, 2);
    auto view = h.show();
    view->enterSelectionMode();
    // In selection mode activate toggles the session's selection; outside it the same action opens
    // the review. The order of these calls therefore matters.
    view->activate(a);
    view->requestBulkDeletion();
    VTAlert* dialog = openDialog(*view, "history.bulkDeleteConfirmation");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<VTButton*>(u"history.confirmBulkDelete"_qs)->text(), u"Delete 1 Session"_qs);
    EXPECT_TRUE(dialog->message().startsWith(u"This removes 1 session from Jan 10, 2026,"_qs));
}

// The engine decides again when the deletion is confirmed, not just when the question is opened. A
// refusal leaves the session in place and its reason in lastError, while the view leaves selection
// mode and empties the selection just as after a success.
TEST(HistoryView, aRefusedBulkDeletionStillEndsSelectionMode)
{
    History h;
    auto a = h.add(u"Biology"_qs, 2);
    auto view = h.show();
    view->enterSelectionMode();
    view->activate(a);
    view->requestBulkDeletion();
    ASSERT_TRUE(openDialog(*view, "history.bulkDeleteConfirmation"));
    // The session is resumed elsewhere while the dialog is open.
    a->setStatusRawValue(u"running"_qs);
    ASSERT_TRUE(h.r.context().save());
    openDialog(*view, "history.bulkDeleteConfirmation")
        ->findChild<VTButton*>(u"history.confirmBulkDelete"_qs)
        ->click();
    EXPECT_EQ(h.r.manager().lastError(), u"End the active session before deleting session history."_qs);
    EXPECT_FALSE(a->isDeleted());
    EXPECT_FALSE(view->model().isSelecting);
    EXPECT_TRUE(view->model().selectedIDs.isEmpty());
}

TEST(HistoryView, bothDeleteAlertsAnswerReturnAndEscapeWithCancel)
{
    // Cancel is the default: neither key deletes, and each closes the alert.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // Four combinations of key and alert, each with a store and a view of its own, so an alert
        // or a selection left by one round cannot affect the next.
        for (const bool bulk : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (bulk ? "bulk " : "single ") << key);
            History h;
            auto a = h.add(u"Biology"_qs, 2);
            auto view = h.show();
            const char* name = bulk ? "history.bulkDeleteConfirmation" : "history.deleteConfirmation";
            if (bulk) {
                view->enterSelectionMode();
                view->activate(a);
                view->requestBulkDeletion();
            } else {
                view->requestDeletion(a);
            }
            // Held through a QPointer because a closed alert may be destroyed while events are
            // processed. The last check of the round accepts either outcome, destroyed or hidden.
            QPointer<VTAlert> dialog = openDialog(*view, name);
            ASSERT_TRUE(dialog);
            // Return presses the default button and Escape the escape button. That both are one
            // and the same button is what makes the two keys harmless here.
            EXPECT_EQ(dialog->defaultButton(), dialog->escapeButton());
            QTest::keyClick(dialog, key);
            ReviewHarness::settle();
            EXPECT_FALSE(a->isDeleted());
            EXPECT_FALSE(view->pendingDeletionID().has_value());
            EXPECT_TRUE(!dialog || !dialog->isVisible());
        }
    }
}

// The key raises the question under three conditions together: selection mode is on, something is
// selected, and nothing in the selection is still active. One paused session among finished ones
// is enough to stop it.
TEST(HistoryView, deleteKeyAsksOnlyInSelectionModeForFinishedSessions)
{
    struct Case
    {
        const char* name;
        bool selecting;
        std::vector<int> selected;
        bool asks;
    };
    const Case cases[] = {
        {"outside selection mode", false, {0}, false},
        {"nothing selected", true, {}, false},
        {"a paused session selected", true, {0, 1}, false},
        {"finished sessions", true, {0, 2}, true},
    };
    for (const Case& c : cases) {
        History h;
        // The third session has a status that the program does not know. The last case expects
        // such a session to count as finished, so that an odd value in the store does not make a
        // session impossible to delete.
        std::vector<std::shared_ptr<StudySession>> sessions {
            h.add(u"Done"_qs, 2), h.add(u"Paused"_qs, 1, u"paused"_qs), h.add(u"Odd"_qs, 3, u"weird"_qs)};
        auto view = h.show();
        view->setFocus();
        if (c.selecting)
            view->enterSelectionMode();
        QSet<QUuid> ids;
        for (int i : c.selected)
            ids.insert(sessions[static_cast<std::size_t>(i)]->id());
        // Sessions are activated only while selecting, because outside that mode activate would
        // open the review. In the first case the key therefore meets a page with sessions but no
        // selection.
        for (const QUuid& id : ids) {
            for (const auto& s : sessions) {
                if (s->id() == id && c.selecting)
                    view->activate(s);
            }
        }
        QTest::keyClick(view.get(), Qt::Key_Delete);
        EXPECT_EQ(openDialog(*view, "history.bulkDeleteConfirmation") != nullptr, c.asks) << c.name;
    }
}

// The single deletion goes from the row's menu to its own alert. pendingDeletionID tells which
// session the question is about: set while it is open, and empty again after Cancel as well as
// after Delete.
TEST(HistoryView, singleDeletionNamesTheSessionAndDeletesOnConfirm)
{
    History h;
    auto a = h.add(u"Biology"_qs, 2);
    // An empty goal makes the message use its fallback line, "No goal", instead of leaving a blank
    // line between the subject and the date.
    a->setGoal(QString());
    ASSERT_TRUE(h.r.context().save());
    auto view = h.show();
    std::unique_ptr<QMenu> menu(view->makeRowMenu(a));
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? u"-"_qs : action->text());
    EXPECT_EQ(items,
        (QStringList {
            u"Create Receipt"_qs, u"Export"_qs, u"Edit Session"_qs, u"-"_qs, u"Delete Session"_qs}));
    menu->findChild<QAction*>(u"history.row.delete"_qs)->trigger();
    VTAlert* dialog = openDialog(*view, "history.deleteConfirmation");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(view->pendingDeletionID(), a->id());
    EXPECT_EQ(dialog->message(),
        u"\u2066Biology\u2069\nNo goal\nJanuary 10, 2026 · 10m\nThe recorded activity segments will also be deleted."_qs);
    dialog->findChild<VTButton*>(u"history.cancelDelete"_qs)->click();
    EXPECT_FALSE(view->pendingDeletionID().has_value());
    EXPECT_FALSE(a->isDeleted());
    // A second alert with the same name is about to open, and openDialog finds alerts by name.
    // Settling gives the cancelled one time to go first.
    ReviewHarness::settle();

    view->requestDeletion(a);
    openDialog(*view, "history.deleteConfirmation")
        ->findChild<VTButton*>(u"history.confirmDelete"_qs)
        ->click();
    EXPECT_TRUE(a->isDeleted());
    EXPECT_FALSE(view->pendingDeletionID().has_value());
}

// Tells apart two ways in which a filtered subject can vanish. After the rename no session is
// called Chemistry any more, yet the filter stays and the list shows no match, with both sessions
// still selected. Only when a session leaves the list is the filter checked against the remaining
// subjects and reset, and the deleted id dropped from the selection.
TEST(HistoryView, deletionReconcilesTheSubjectFilterButARenameDoesNot)
{
    History h;
    auto chem = h.add(u"Chemistry"_qs, 2);
    auto bio = h.add(u"Biology"_qs, 3);
    auto view = h.show();
    view->enterSelectionMode();
    view->activate(chem);
    view->activate(bio);
    view->setSubjectFilter(u"Chemistry"_qs);

    ASSERT_TRUE(h.r.manager().updateSessionDetails(*chem, u"Organic"_qs, QString(), QString()));
    h.reload(*view);
    EXPECT_EQ(view->model().subjectFilter, u"Chemistry"_qs);
    EXPECT_EQ(view->state(), HistoryView::State::nothingMatches);
    EXPECT_EQ(view->model().selectedIDs.size(), 2);

    ASSERT_TRUE(h.r.manager().deleteSessions({chem}));
    h.reload(*view);
    EXPECT_EQ(view->model().subjectFilter, u"All subjects"_qs);
    EXPECT_EQ(view->model().selectedIDs, QSet<QUuid> {bio->id()});
    EXPECT_EQ(view->state(), HistoryView::State::list);
}

// One click has two meanings, chosen by the mode. Outside selection it opens the review; inside,
// it toggles the row, so the second click takes the selection back. opened staying at one entry
// shows that a selecting click does not open the review too.
TEST(HistoryView, clickOpensTheReviewOrTogglesWhileSelecting)
{
    History h;
    auto a = h.add(u"Biology"_qs, 2);
    auto view = h.show();
    HistorySessionRow* row = view->list()->rowFor(a->id());
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, 10));
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_EQ(h.opened.front(), a->id());

    view->enterSelectionMode();
    // The row is fetched from the list again after the mode changes, and again after each click,
    // instead of trusting the earlier pointer: the list manages its row widgets and may put a
    // session in another one.
    row = view->list()->rowFor(a->id());
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(h.opened.size(), 1u);
    EXPECT_TRUE(view->model().selectedIDs.contains(a->id()));
    EXPECT_TRUE(view->list()->rowFor(a->id())->content().isSelected);
    QTest::mouseClick(view->list()->rowFor(a->id()), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_TRUE(view->model().selectedIDs.isEmpty());
}

// A running session offers neither menu nor receipt link. For a finished one the link depends on
// three more things: the pointer over the row, the wide arrangement, and selection mode being off.
TEST(HistoryView, activeRowsHaveNoMenuAndNoReceiptLink)
{
    History h;
    auto running = h.add(u"Live"_qs, 0.1, u"running"_qs);
    auto done = h.add(u"Done"_qs, 2);
    auto view = h.show(1200);
    EXPECT_EQ(view->makeRowMenu(running), nullptr);
    for (const auto& [session, link] : {std::pair {running, false}, std::pair {done, true}}) {
        HistorySessionRow* row = view->list()->rowFor(session->id());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->arrangement(), HistorySessionRow::Arrangement::wide);
        // The enter event is sent straight to the row, so the hover does not depend on where the
        // real pointer happens to be.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(row, &enter);
        EXPECT_EQ(row->showsReceiptLink(), link) << session->subject().toStdString();
        EXPECT_EQ(row->receiptLink()->isVisibleTo(row), link);
    }
    view->enterSelectionMode();
    HistorySessionRow* row = view->list()->rowFor(done->id());
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_FALSE(row->showsReceiptLink());
    EXPECT_FALSE(row->content().showsChevron);

    // Under the compact arrangement the start text stays under the pointer.
    view->exitSelectionMode();
    // At 640 the page is too narrow for the wide row, and the header folds its actions into one
    // menu button. That button's text follows the mode, "Actions" or "Selection".
    view->resize(640, 800);
    QCoreApplication::processEvents();
    row = view->list()->rowFor(done->id());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->arrangement(), HistorySessionRow::Arrangement::compact);
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_FALSE(row->showsReceiptLink());
    EXPECT_TRUE(row->showsStartText());
    EXPECT_TRUE(view->actionsFolded());
    EXPECT_EQ(child<QToolButton>(*view, "history.actionsMenuButton")->text(), u"Actions"_qs);
    view->enterSelectionMode();
    EXPECT_EQ(child<QToolButton>(*view, "history.actionsMenuButton")->text(), u"Selection"_qs);
}

TEST(HistoryView, exportShowsTheSuccessLine)
{
    History h;
    // Has to be set before show, which is where the exporter is handed to the view.
    h.offersExport = true;
    auto a = h.add(u"Biology"_qs, 2);
    auto view = h.show();
    EXPECT_FALSE(shown(*view, "history.exportMessage"));
    std::unique_ptr<QMenu> menu(view->makeRowMenu(a));
    QAction* json = menu->findChild<QAction*>(u"history.row.exportJSON"_qs);
    ASSERT_TRUE(json && json->isEnabled());
    // The fake exporter reports its outcome during the call, so the message can be checked on the
    // next line without waiting.
    json->trigger();
    EXPECT_EQ(view->exportMessage(), u"Export saved successfully."_qs);
    EXPECT_TRUE(shown(*view, "history.exportMessage"));
}

// Hiding the page stands for going to another destination. The selection is dropped, since a later
// Delete could otherwise act on a choice made before leaving and no longer remembered. The search
// text stays, so the user returns to the same list.
TEST(HistoryView, leavingTheScreenEndsSelectionButKeepsFilters)
{
    History h;
    auto a = h.add(u"Biology"_qs, 2);
    auto view = h.show();
    view->enterSelectionMode();
    view->activate(a);
    view->setSearchText(u"bio"_qs);
    view->hide();
    EXPECT_FALSE(view->model().isSelecting);
    EXPECT_TRUE(view->model().selectedIDs.isEmpty());
    EXPECT_EQ(view->model().searchText, u"bio"_qs);
}

// Rows, the "Highest focus" order and the summary, over every calculation
// version (and one this build does not know, shown by its stored totals),
// equal what the calculation gives.
TEST(HistoryView, storedTotalsGiveTheFiguresOfTheCalculation)
{
    History h;
    // The four segments follow one another without a gap: 0 to 400 focused, 400 to 550
    // distracting, 550 to 1450 neutral and 1450 to 1750 away from the computer. The sets below
    // pick from them, which leaves holes in some sessions on purpose of variety in the figures.
    const Segment focused {.from = 0, .length = 400};
    const Segment distracted {.from = 400, .length = 150, .classification = u"distracting"_qs};
    const Segment neutral {.from = 550, .length = 900, .classification = u"neutral"_qs};
    const Segment away {.from = 1450, .length = 300, .classification = u"unclassified"_qs, .inactive = true};
    int n = 0;
    for (const std::optional<int> version : {std::optional<int> {}, std::optional<int> {1},
             std::optional<int> {2}, std::optional<int> {3}, std::optional<int> {9}}) {
        for (const auto& segments : {std::vector {focused, distracted}, std::vector {focused, neutral},
                 std::vector {distracted, away}, std::vector {focused, distracted, neutral, away}}) {
            // n numbers the sessions and moves each start one hour further back, so no two starts
            // are equal and ties in the score have one right order. Five versions times four sets
            // make the 20 sessions expected in the summary at the end.
            ++n;
            auto s = h.r.addSession(
                QStringLiteral("S%1").arg(n), nowOffset - 3600.0 * n, 1800, segments, version);
            // Only the full set gets a label, from 1450 to 1650. It covers 200 of the 300 seconds
            // away, so the figures must cope with time away that is partly labelled and partly
            // not.
            if (segments.size() == 4) {
                qmtest::addLabel(
                    s, {.from = 1450, .to = 1650, .source = u"replayEdit"_qs, .createdAt = 1700});
            }
            if (version == 9) {
                s->setFocusedDuration(300);
                s->setDistractedDuration(200);
                s->setFocusScore(60);
            }
        }
    }
    ASSERT_TRUE(h.r.context().save());
    ASSERT_TRUE(FocusCalculator::recalculateAllTotals(h.r.context()));
    ASSERT_TRUE(h.r.context().save());
    auto view = h.show();
    view->setSortOrder(HistoryView::SortOrder::focus);

    const AnalyticsCalendar calendar(QTimeZone::utc(), Qt::Monday);
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    std::vector<ReceiptMetrics> calculated;
    std::vector<std::pair<double, Date>> expectedOrder;
    for (const auto& s : view->filtered()) {
        const ReceiptMetrics metrics = ReceiptMetrics::forSession(*s);
        calculated.push_back(metrics);
        const SessionBreakdown breakdown(
            metrics, TrackingCalculationVersion::resolve(s->calculationVersionStorage()));
        const auto row = HistoryRowValues::make(*s, calendar, locale);
        // A score is shown from 60 scored seconds upwards; below that the row must have none. Both
        // sides have to agree on whether there is a score before their values can be compared.
        const std::optional<double> score
            = breakdown.scoredDuration() >= 60 ? breakdown.focusScore() : std::optional<double> {};
        ASSERT_EQ(row.shownScore.has_value(), score.has_value()) << s->subject().toStdString();
        if (score) {
            EXPECT_NEAR(*row.shownScore, *score, 1e-9) << s->subject().toStdString();
        }
        EXPECT_EQ(row.scoreTooltip, breakdown.scoreCoverageExplanation()) << s->subject().toStdString();
        // A session without a score is entered as -1, below the lowest real score of 0, so it is
        // expected after all sessions that have one.
        expectedOrder.emplace_back(score.value_or(-1), s->startDate());
    }
    // The listed order is the order by calculated scores.
    for (std::size_t i = 1; i < expectedOrder.size(); ++i) {
        // Neighbours are compared pair by pair: the higher score first and, where scores are
        // equal, the later start first. If this holds for each neighbouring pair, the whole list
        // is in order.
        const auto& [a, aStart] = expectedOrder[i - 1];
        const auto& [b, bStart] = expectedOrder[i];
        EXPECT_TRUE(
            a > b || (a == b && aStart.secondsSinceReferenceDate() > bStart.secondsSinceReferenceDate()))
            << i;
    }
    // The expected summary is computed from the metrics gathered above and not from the rows'
    // texts, so it does not inherit a mistake made in the rows.
    const ReceiptMetrics combined = TrackingCalculationService::aggregateBreakdown(calculated);
    const auto expected = HistorySummaryValues::make(combined, calculated.size(), false);
    EXPECT_EQ(child<VTMetric>(*view, "history.summary.studyTime")->value(), expected.studyTimeText);
    EXPECT_EQ(child<VTMetric>(*view, "history.summary.focusScore")->value(), expected.scoreText);
    EXPECT_EQ(child<VTMetric>(*view, "history.summary.sessions")->value(), u"20"_qs);
}

// The list makes widgets for the rows near the screen and reuses them while scrolling, and it
// limits how many timelines it keeps. With 150 sessions, fewer than 30 row widgets may exist, both
// at the start and after a pass over the whole list.
TEST(HistoryView, rowsExistOnlyOnScreen)
{
    History h;
    for (int i = 0; i < 150; ++i)
        h.add(QStringLiteral("Session %1").arg(i), 1 + i * 5.0);
    auto view = h.show();
    HistorySessionList* list = view->list();
    const int onScreen = static_cast<int>(list->visibleRows().size());
    EXPECT_GT(onScreen, 3);
    EXPECT_LT(list->rowWidgetCount(), 30);
    // The steps of 300 are shorter than the window's 800, so the pass goes through the list in
    // overlapping views. The scroll bar limits values beyond its maximum, which leaves the list at
    // its end and the last session on screen for the checks below.
    for (int y = 0; y <= list->contentHeight(); y += 300) {
        list->verticalScrollBar()->setValue(y);
        QCoreApplication::processEvents();
    }
    EXPECT_LT(list->rowWidgetCount(), 30);
    EXPECT_LE(list->cachedPieceCount(), HistorySessionList::pieceCacheSize);
    // The last session is on screen, with its timeline read.
    HistorySessionRow* last = list->rowFor(view->filtered().back()->id());
    ASSERT_TRUE(last);
    ASSERT_TRUE(last->pieces().has_value());
    EXPECT_FALSE(last->pieces()->empty());
}

TEST(HistoryView, theHoverFollowsAStillPointerWhenTheListScrollsUnderIt)
{
    // The wheel moves and recycles rows under a pointer that does not move;
    // no row away from the pointer may keep the hover or its receipt link.
    for (const int rowsScrolled : {2, 40}) {
        History h;
        for (int i = 0; i < 80; ++i)
            h.add(QStringLiteral("Session %1").arg(i), 1 + i * 5.0);
        auto view = h.show(1200);
        HistorySessionList* list = view->list();
        // A row in the middle of the screen, which a short scroll keeps on it.
        HistorySessionRow* first = list->rowFor(view->filtered().at(5)->id());
        ASSERT_TRUE(first);
        // The pointer's place is kept in global coordinates, because the row under it moves with
        // the list and can no longer say where the pointer was.
        const QPoint pointer = first->mapToGlobal(first->rect().center());
        // Both are needed: setPos puts the pointer where code that asks for its position will find
        // it, and mouseMove delivers the event to the row.
        QCursor::setPos(pointer);
        QTest::mouseMove(first, first->rect().center());
        QCoreApplication::processEvents();
        ASSERT_TRUE(first->showsReceiptLink());

        // A row's height plus the gap of 2 is the distance from one row to the next. Scrolling by
        // whole steps puts the centre of another row exactly under the pointer and not a gap,
        // which is why exactly one hovered row can be expected below.
        const int rowStep = first->height() + 2;
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + rowsScrolled * rowStep);
        QCoreApplication::processEvents();
        int hovered = 0;
        for (HistorySessionRow* row : list->visibleRows()) {
            const bool underPointer = row->geometry().contains(row->parentWidget()->mapFromGlobal(pointer));
            EXPECT_EQ(row->isHovering(), underPointer)
                << rowsScrolled << " " << row->content().session->subject().toStdString();
            EXPECT_EQ(row->showsReceiptLink(), underPointer);
            hovered += row->isHovering() ? 1 : 0;
        }
        EXPECT_EQ(hovered, 1) << rowsScrolled;

        // And when the pointer then leaves the list, no row keeps the hover.
        QWidget* search = child(*view, "history.search");
        ASSERT_TRUE(search);
        QCursor::setPos(search->mapToGlobal(search->rect().center()));
        QTest::mouseMove(search, search->rect().center());
        QCoreApplication::processEvents();
        for (HistorySessionRow* row : list->visibleRows())
            EXPECT_FALSE(row->isHovering())
                << rowsScrolled << " " << row->content().session->subject().toStdString();
    }
}

TEST(HistoryView, aStoredSleepSegmentOfAnOlderStoreShowsTheNewNameInTheRowsTimeline)
{
    // The row reads its segments as stored values; the sleep segment keeps
    // the name an older version wrote, and the timeline shows today's.
    History h;
    // Ten minutes in two halves: an ordinary segment, then one carrying the marks of a sleep
    // segment, with the system's bundle and source, and the older name. The new name must appear
    // in the pieces, and the stored one must not appear beside it.
    h.add(u"Slept"_qs, 2, u"completed"_qs, 3,
        {{.from = 0, .length = 300},
            {.from = 300,
                .length = 300,
                .app = u"Mac asleep"_qs,
                .bundle = u"com.apple.system.sleep"_qs,
                .classification = u"ignored"_qs,
                .inactive = true,
                .source = u"system"_qs}});
    auto view = h.show();
    HistorySessionRow* row = view->list()->rowFor(view->filtered().front()->id());
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->pieces().has_value());
    QStringList names;
    for (const TimelinePiece& piece : *row->pieces())
        names << piece.applicationName;
    EXPECT_TRUE(names.contains(u"Computer asleep"_qs)) << names.join(u", "_qs).toStdString();
    EXPECT_FALSE(names.contains(u"Mac asleep"_qs));
}

// Stored totals are a cache that a path into the store may leave stale: the
// summary, each row and the "Highest focus" order still show what the review
// computes from the activity (here 4 minutes studied away from the computer
// and the focused time that the stored totals lack).
TEST(HistoryView, staleStoredTotalsDoNotChangeTheFiguresOfTheReview)
{
    History h;
    const Segment focused {.from = 0, .length = 900};
    const Segment distracted {.from = 900, .length = 300, .classification = u"distracting"_qs};
    const Segment away {.from = 1200, .length = 240, .classification = u"unclassified"_qs, .inactive = true};
    const Segment neutral {.from = 1440, .length = 360, .classification = u"neutral"_qs};
    // The label covers exactly the stretch away, 1200 to 1440, so session A has 240 seconds
    // studied away from the computer in addition to its 900 focused ones.
    auto a = h.r.addSession(u"A"_qs, nowOffset - 3600.0, 1800, {focused, distracted, away, neutral}, 3);
    qmtest::addLabel(a, {.from = 1200, .to = 1440, .source = u"replayEdit"_qs, .createdAt = 1500});
    auto b = h.r.addSession(u"B"_qs, nowOffset - 7200.0, 1800,
        {{.from = 0, .length = 600}, {.from = 600, .length = 1200, .classification = u"distracting"_qs}}, 3);
    ASSERT_TRUE(h.r.context().save());
    // Totals as an older path left them: nothing of the label, and B's
    // score above A's.
    for (const auto& [s, focusedTotal, score] : {std::tuple {a, 100.0, 40.0}, std::tuple {b, 1200.0, 90.0}}) {
        // The false totals are chosen to change each figure if they were used. The stored scores
        // of 40 and 90 would put B first, and the stored focused time of 100 + 1200 seconds would
        // give a summary of 21 minutes instead of 29.
        s->setFocusedDuration(focusedTotal);
        s->setDistractedDuration(150);
        s->setInactiveDuration(240);
        s->setPassiveStudyDurationStorage(0.0);
        s->setFocusScore(score);
    }
    ASSERT_TRUE(h.r.context().save());

    auto view = h.show();
    view->setSortOrder(HistoryView::SortOrder::focus);
    ReviewHarness::settle();

    const ReceiptMetrics reviewA = ReceiptMetrics::forSession(*a);
    const ReceiptMetrics reviewB = ReceiptMetrics::forSession(*b);
    // Checks the starting point of the test: the calculation itself must see the label and the
    // focused time before its figures can serve as the expected ones. A's score is then 900 of 900
    // + 300 scored seconds, and B's is 600 of 600 + 1200.
    ASSERT_DOUBLE_EQ(reviewA.passiveStudyDuration, 240.0);
    ASSERT_DOUBLE_EQ(reviewA.focusedDuration, 900.0);
    // A scores 75 %, B 33 %: A comes first.
    ASSERT_EQ(view->filtered().size(), 2u);
    EXPECT_EQ(view->filtered()[0]->id(), a->id());
    for (const auto& [s, review] : {std::pair {a, reviewA}, std::pair {b, reviewB}}) {
        const SessionBreakdown breakdown(review, TrackingCalculationVersion::v3);
        HistorySessionRow* row = view->list()->rowFor(s->id());
        ASSERT_TRUE(row) << s->subject().toStdString();
        const HistoryRowValues& values = row->content().values;
        ASSERT_TRUE(values.shownScore) << s->subject().toStdString();
        EXPECT_NEAR(*values.shownScore, *breakdown.focusScore(), 1e-9) << s->subject().toStdString();
        EXPECT_EQ(values.scoreTooltip, breakdown.scoreCoverageExplanation()) << s->subject().toStdString();
    }
    const auto expected = HistorySummaryValues::make(
        TrackingCalculationService::aggregateBreakdown(std::vector {reviewA, reviewB}), 2, false);
    // 900 + 600 s focused and 240 s away: 29 minutes.
    EXPECT_EQ(expected.studyTimeText, u"29m"_qs);
    EXPECT_EQ(child<VTMetric>(*view, "history.summary.studyTime")->value(), expected.studyTimeText);
    EXPECT_EQ(child<VTMetric>(*view, "history.summary.focusScore")->value(), expected.scoreText);
}

// The figures kept from one History page to the next follow what changed
// while no page was shown: a stretch reclassified, a label of time away.
TEST(HistoryView, figuresKeptForTheNextPageFollowChangesMadeWhileNoPageIsShown)
{
    History h;
    auto s = h.r.addSession(u"A"_qs, nowOffset - 3600.0, 1200,
        {{.from = 0, .length = 600},
            {.from = 600, .length = 600, .classification = u"unclassified"_qs, .inactive = true}},
        3);
    ASSERT_TRUE(h.r.context().save());
    // The figures live in an object of the test's own, shared with each page it shows, so they
    // survive the page that filled them. That is what could make them stale between two pages.
    h.metrics = std::make_shared<HistorySessionMetrics>(&h.r.context());
    // Builds a page, reads one figure and destroys the page on return. The edits made between two
    // calls therefore happen while no page is listening.
    const auto studyTime = [&] {
        auto view = h.show();
        return child<VTMetric>(*view, "history.summary.studyTime")->value();
    };
    // The focused 600 seconds count and the 600 away do not, as nothing says yet that they were
    // study time.
    EXPECT_EQ(studyTime(), u"10m"_qs);

    // Edited with no page shown.
    qmtest::addLabel(s, {.from = 600, .to = 1200, .source = u"replayEdit"_qs, .createdAt = 1300});
    ASSERT_TRUE(h.r.context().save());
    // The new label joined without a change signal of its own; the session's
    // totals, which the engine writes after such an edit, bring one.
    FocusCalculator::recalculateTotals(*s);
    ASSERT_TRUE(h.r.context().save());
    // The label turns the 600 seconds away into study time: 600 + 600 = 1200 seconds, or 20
    // minutes.
    EXPECT_EQ(studyTime(), u"20m"_qs);

    // The first half is no longer focused, so just the labelled half remains. The result is 10
    // minutes as at the beginning, but from the other half of the session. No totals are
    // recalculated this time: the change to the segment has to be noticed by itself.
    s->segments().front()->setClassificationRawValue(u"distracting"_qs);
    ASSERT_TRUE(h.r.context().save());
    EXPECT_EQ(studyTime(), u"10m"_qs);
}

// "No timeline" depends on whether the session has segments, not on whether they have any length.
// The session with one segment of zero seconds is the case that tells the two rules apart.
TEST(HistoryView, noTimelineOnlyForASessionWithoutSegments)
{
    History h;
    h.add(u"Without segments"_qs, 2, u"completed"_qs, 3, {});
    h.add(u"One segment of no time"_qs, 3, u"completed"_qs, 3, {{.from = 0, .length = 0}});
    h.add(u"Ten minutes"_qs, 4);
    auto view = h.show();
    const std::pair<const char*, bool> expected[]
        = {{"Without segments", true}, {"One segment of no time", false}, {"Ten minutes", false}};
    for (const auto& entry : expected) {
        const char* const subject = entry.first;
        const bool noTimeline = entry.second;
        SCOPED_TRACE(subject);
        const auto& sessions = view->filtered();
        // Looked up by subject, so the expectations do not depend on the order in which the list
        // shows the sessions.
        const auto it = std::find_if(sessions.begin(), sessions.end(),
            [&](const auto& s) { return s->subject() == QString::fromUtf8(subject); });
        ASSERT_NE(it, sessions.end());
        HistorySessionRow* row = view->list()->rowFor((*it)->id());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->showsNoTimeline(), noTimeline);
    }
}

TEST(HistoryView, aRowsTimelineIsNeverNarrowerThanItsMinimumAndNoTimelineIsNeverCut)
{
    History h;
    h.add(u"Without segments"_qs, 2, u"completed"_qs, 3, {});
    h.add(u"Ten minutes"_qs, 4);
    auto view = h.show();
    const QFontMetricsF footnote(VTFont::footnote());
    // Measured in the font used for the text, because the width needed differs between machines
    // and a fixed number of pixels would not hold on each of them.
    const qreal noTimeline = footnote.horizontalAdvance(u"No timeline"_qs);
    // From the main window at its narrowest to a wide screen, with and
    // without the selection indicator beside each row.
    for (const bool selecting : {false, true}) {
        if (selecting)
            view->enterSelectionMode();
        for (int width = 640; width <= 1600; width += 15) {
            SCOPED_TRACE(::testing::Message() << width << (selecting ? " selecting" : ""));
            view->resize(width, 800);
            QCoreApplication::processEvents();
            const std::vector<HistorySessionRow*> rows = view->list()->visibleRows();
            // Both rows have to be on screen at each width. Otherwise the session without
            // segments, which carries the text being protected, could drop out of the checks
            // unnoticed.
            ASSERT_EQ(rows.size(), 2u);
            for (HistorySessionRow* row : rows) {
                // Two lower limits apply to the slot: the fixed minimum for a timeline and the
                // width of the text shown in its place. The slot must also stay within the row, so
                // the minimum cannot be reached by running over an edge.
                EXPECT_GE(row->timelineSlot().width(), HistorySessionRow::timelineMinimum);
                EXPECT_GE(row->timelineSlot().width(), noTimeline);
                EXPECT_GE(row->timelineSlot().left(), 0);
                EXPECT_LE(row->timelineSlot().right(), row->width());
                // The list lays its rows out at the height of the row's own arrangement.
                EXPECT_EQ(row->height(), HistorySessionRow::heightFor(row->arrangement()));
            }
        }
        // A wide page keeps the wide row.
        EXPECT_EQ(view->list()->visibleRows().front()->arrangement(), HistorySessionRow::Arrangement::wide);
    }
}

TEST(HistoryView, theListsScrollBarStopsShortOfThePanesRoundedCorner)
{
    History h;
    for (int i = 0; i < 40; ++i)
        h.add(QStringLiteral("Session %1").arg(i), 1 + i * 5.0);
    auto view = h.show();
    HistorySessionList* list = view->list();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The bar's own geometry is relative to its parent, which in a scroll area need not be the
    // list, so its position is mapped to the list first. QRect's bottom is the last row of pixels
    // inside the rectangle, hence the + 1 in the comparison with a height.
    const QRect barInList(bar->mapTo(list, QPoint(0, 0)), bar->size());
    EXPECT_LE(barInList.bottom() + 1, list->height() - QuellmarchPage::scrollBarEndGap);
}

TEST(HistoryView, theDeletionItemsOfItsMenusAreDestructive)
{
    History h;
    auto a = h.add(u"Biology"_qs, 2);
    // The narrow width is needed for the second half of the test, where the header's actions are
    // folded into a menu.
    auto view = h.show(640);
    std::unique_ptr<QMenu> menu(view->makeRowMenu(a));
    ASSERT_TRUE(menu);
    // Checked in both directions: the delete item is marked and no other item of the row's menu
    // is, the separator included.
    for (QAction* action : menu->actions())
        EXPECT_EQ(VTMenu::isDestructive(action), action->objectName() == u"history.row.delete"_qs)
            << action->text().toStdString();
    view->enterSelectionMode();
    QCoreApplication::processEvents();
    auto* actions = child<QToolButton>(*view, "history.actionsMenuButton");
    ASSERT_TRUE(actions && actions->menu());
    // Opens the menu as far as its contents are concerned, without showing it, so that its items
    // can be looked up in their current state.
    emit actions->menu()->aboutToShow();
    QAction* remove = actions->menu()->findChild<QAction*>(u"history.menu.deleteSelected"_qs);
    ASSERT_TRUE(remove);
    EXPECT_TRUE(VTMenu::isDestructive(remove));
    EXPECT_TRUE(qobject_cast<VTMenu*>(actions->menu()));
    EXPECT_TRUE(qobject_cast<VTMenu*>(menu.get()));
}

TEST(HistoryView, aResizeThatChangesTheActionsFormLaysTheHeaderOutAtOnce)
{
    // The page's layout places the header before the view's resize handler
    // picks the actions' form, so the header must follow the new form within
    // the same resize, not on a request left for later.
    struct Case
    {
        const char* name;
        int from;
        int to;
        bool selecting;
    };
    for (const Case& c :
        {Case {"unfolds", 640, 1180, false}, Case {"unfolds while selecting", 640, 1180, true},
            Case {"folds", 1180, 640, false}, Case {"folds while selecting", 1180, 640, true}}) {
        History h;
        for (int i = 1; i <= 5; ++i)
            h.add(u"Biology"_qs, i);
        auto view = h.show(c.from);
        if (c.selecting)
            view->enterSelectionMode();
        QCoreApplication::processEvents();
        // The form before the resize is remembered, so the test can insist that the form really
        // changed. If the breakpoint moved beyond these widths, the case would stop here instead
        // of passing without testing anything.
        const bool folded = view->actionsFolded();
        // No events are processed after this resize, on purpose. A layout request left in the
        // queue would be carried out by processEvents and would hide the very delay that the test
        // is looking for.
        view->resize(c.to, 800);
        ASSERT_NE(view->actionsFolded(), folded) << c.name;
        // folded is the state before the resize, so the widget looked up is the one of the
        // opposite form, which should be showing now.
        QWidget* shownForm = child(*view, folded ? "history.selectionBar" : "history.actionsMenuButton");
        QWidget* host = shownForm->parentWidget();
        // The parent must have exactly the width that its new content asks for. A parent still
        // laid out for the old form would be too narrow when unfolding and too wide when folding.
        EXPECT_EQ(host->width(), host->sizeHint().width()) << c.name;
        EXPECT_GE(shownForm->width(), shownForm->sizeHint().width()) << c.name;
    }
}

TEST(HistoryView, aNewSortFilterOrSearchShowsTheListFromItsTop)
{
    // Chosen in the menus as a person does, or typed into the search field;
    // each leaves a list long enough to scroll.
    struct Change
    {
        const char* name;
        std::function<void(HistoryView&)> make;
    };
    // Picks an item as a user would: the menu is first told that it is about to open, then the
    // item is found by its visible text. A missing item is reported as a failure, since silently
    // doing nothing would look like a change that had no effect.
    const auto choose = [](QMenu* menu, const QString& text) {
        Q_EMIT menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no item " << text.toStdString();
    };
    const auto filterPicker = [](HistoryView& view, const char* name) {
        Q_EMIT view.filterMenu()->aboutToShow();
        return view.filterMenu()->findChild<QMenu*>(QString::fromLatin1(name));
    };
    const std::vector<Change> changes {
        {"sort", [&](HistoryView& v) { choose(v.sortMenu(), u"Oldest first"_qs); }},
        {"date", [&](HistoryView& v) { choose(filterPicker(v, "history.filter.date"), u"Last 7 days"_qs); }},
        {"subject",
            [&](HistoryView& v) { choose(filterPicker(v, "history.filter.subject"), u"Physics"_qs); }},
        {"status",
            [&](HistoryView& v) { choose(filterPicker(v, "history.filter.status"), u"Completed"_qs); }},
        {"search", [](HistoryView& v) { v.setSearchText(u"Phys"_qs); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        History h;
        // Sixty sessions, five hours apart, span more than twelve days, so the date filter leaves
        // some out. Half of them are Physics, and 48 are completed because one in five is
        // interrupted. Each choice thus removes or reorders sessions and still leaves a list that
        // scrolls.
        for (int i = 0; i < 60; ++i)
            h.add(i % 2 ? u"Physics"_qs : u"Chemistry"_qs, 1 + i * 5.0,
                i % 5 ? u"completed"_qs : u"interrupted"_qs);
        auto view = h.show();
        HistorySessionList* list = view->list();
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QCoreApplication::processEvents();
        ASSERT_GT(bar->value(), 0);
        // A copy of the list, taken before the change, so that it can be compared with the new
        // one. Together with the check on the bar's maximum, it makes sure that position 0 is the
        // result of a decision and not of an unchanged or too short list.
        const auto before = view->filtered();
        change.make(*view);
        QCoreApplication::processEvents();
        ASSERT_NE(view->filtered(), before) << "the change changed nothing";
        ASSERT_GT(bar->maximum(), 0) << "too short a list to tell";
        EXPECT_EQ(bar->value(), 0);
        // And clearing the filters shows the whole list from its top again.
        if (view->model().hasActiveFilters()) {
            // The sort case does not reach this, since an order is not an active filter. The
            // others scroll away from the top again, so that clearing has something to reset.
            bar->setValue(bar->maximum() / 2);
            QCoreApplication::processEvents();
            view->clearFilters();
            QCoreApplication::processEvents();
            EXPECT_EQ(bar->value(), 0) << "after Clear";
        }
    }
}

TEST(HistoryView, theRowInViewKeepsItsPlaceWhenSelectionModeChangesTheRowsHeight)
{
    // At a width where the wide row fits only without the selection
    // indicator, Select makes every row taller. The row the student was
    // looking at stays where it was on screen, both ways: the first one in
    // view, or the one with the ring while the list has the keyboard.
    struct Case
    {
        const char* name;
        // Where the list is scrolled, as a share of how far it goes.
        double scrolled;
        bool byKeyboard;
    };
    const Case cases[] = {
        {"at the top", 0.0, false},
        {"in the middle", 0.5, false},
        {"near the end", 0.9, false},
        {"at the end", 1.0, false},
        {"the row with the ring", 0.5, true},
    };
    History h;
    for (int i = 0; i < 300; ++i)
        h.add(QStringLiteral("Session %1").arg(i), 1 + i * 7.0);
    auto view = h.show();
    HistorySessionList* list = view->list();
    QScrollBar* bar = list->verticalScrollBar();
    int width = 0;
    // The width is searched for because it depends on fonts and margins. The loop ends at the
    // first match, which also leaves the view at that width for all the cases below.
    for (int w = 700; w <= 1600 && width == 0; w += 5) {
        view->resize(w, 800);
        QCoreApplication::processEvents();
        const int column = list->columnRect().width();
        if (HistorySessionRow::arrangementFor(column, false) == HistorySessionRow::Arrangement::wide
            && HistorySessionRow::arrangementFor(column, true) == HistorySessionRow::Arrangement::compact)
            width = w;
    }
    ASSERT_GT(width, 0) << "no width where selection changes the row's arrangement";
    // Empty when the session has no row widget. A row that has left the view therefore compares
    // unequal to its earlier top, and the check fails instead of crashing.
    const auto rowTop = [&](const QUuid& id) {
        HistorySessionRow* row = list->rowFor(id);
        return row ? std::optional<int>(row->geometry().top()) : std::nullopt;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setValue(static_cast<int>(bar->maximum() * c.scrolled));
        QCoreApplication::processEvents();
        QUuid watched;
        if (c.byKeyboard) {
            list->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(list, Qt::Key_Down);
            QCoreApplication::processEvents();
            ASSERT_TRUE(list->currentSession());
            watched = list->currentSession()->id();
        } else {
            // The first row wholly in view.
            std::optional<int> best;
            // The smallest top that is not negative. Going through all the visible rows avoids
            // relying on the order in which the list returns them.
            for (HistorySessionRow* row : list->visibleRows()) {
                const int top = row->geometry().top();
                if (top >= 0 && (!best || top < *best)) {
                    best = top;
                    watched = row->content().session->id();
                }
            }
            ASSERT_TRUE(best);
        }
        // Keeping this number constant means that the scroll position has to move. If the rows'
        // distance grew from 60 to 80, for instance, a row with 100 others above it would start
        // 2000 further down, and the list must scroll by the same amount.
        const std::optional<int> before = rowTop(watched);
        ASSERT_TRUE(before);
        const int heightBefore = list->rowFor(watched)->height();

        view->enterSelectionMode();
        QCoreApplication::processEvents();
        ASSERT_FALSE(list->visibleRows().empty());
        // A guard: with rows of unchanged height, the top would stay in place without the list
        // doing anything for it.
        ASSERT_GT(list->visibleRows().front()->height(), heightBefore)
            << "selection mode did not make the rows taller";
        EXPECT_EQ(rowTop(watched), before) << "entering selection mode";

        // The way back must lead to the same place, so switching the mode on and off cannot make
        // the list drift.
        view->exitSelectionMode();
        QCoreApplication::processEvents();
        EXPECT_EQ(rowTop(watched), before) << "leaving selection mode";
        if (c.byKeyboard) {
            ASSERT_TRUE(list->currentSession());
            EXPECT_EQ(list->currentSession()->id(), watched);
        }
    }
}

TEST(HistoryView, aClickOnARowWhileSelectingShowsNoRingUntilTheNextKey)
{
    // The list is one Tab stop whose current row carries the ring: a click
    // on a row while the list has the keyboard is pointer input there, as a
    // click on any control is.
    History h;
    for (int i = 0; i < 8; ++i)
        h.add(QStringLiteral("Session %1").arg(i), 1 + i * 5.0);
    auto view = h.show();
    HistorySessionList* list = view->list();
    view->enterSelectionMode();
    QCoreApplication::processEvents();
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    // Collects each visible row that shows the ring. Comparing the whole collection checks two
    // things at once: the right row has the ring, and no second row has one.
    const auto ringed = [&] {
        std::vector<QUuid> rows;
        for (HistorySessionRow* row : list->visibleRows()) {
            if (row->showsFocusRing())
                rows.push_back(row->content().session->id());
        }
        return rows;
    };
    ASSERT_TRUE(list->currentSession());
    ASSERT_EQ(ringed(), std::vector<QUuid> {list->currentSession()->id()});

    const auto clickedSession = view->filtered().at(4);
    HistorySessionRow* row = list->rowFor(clickedSession->id());
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(row->width() / 2, row->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->model().selectedIDs.contains(clickedSession->id()));
    // The click does not take the keyboard away from the list. It moves the current row to the
    // clicked one and hides the ring, while the position for the next key is kept.
    ASSERT_TRUE(list->hasFocus());
    ASSERT_TRUE(list->currentSession());
    EXPECT_EQ(list->currentSession()->id(), clickedSession->id());
    EXPECT_EQ(ringed(), std::vector<QUuid> {}) << "a ring after the click";

    // The clicked session is at index 4, so Down goes to index 5. Had the click not moved the
    // current row, the ring would appear near the top of the list instead.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(ringed(), std::vector<QUuid> {view->filtered().at(5)->id()}) << "the next key";
}

TEST(HistoryView, theRowWithTheRingStaysWhollyInViewWhenTheRowsGetTallerOrTheListShorter)
{
    // A resize to a width too narrow for the wide row, or Select where the
    // indicator leaves too little room for it, makes every row taller; a
    // shorter window leaves less room below. The row with the keyboard's
    // ring stays wholly in view: where its top kept in place would leave its
    // lower part below the list's edge, the list goes on far enough to show
    // it all.
    struct Case
    {
        const char* name;
        bool bySelect;
        // The ring's row, counted up from the last row wholly in view.
        int fromLast;
        // The window made narrow enough for the rows to grow.
        bool narrower;
        // Pixels the window loses in height.
        int shorterBy;
    };
    const Case cases[] = {
        {"a resize, the last row in view", false, 0, true, 0},
        {"a resize, the row above it", false, 1, true, 0},
        {"Select, the last row in view", true, 0, false, 0},
        {"a shorter window, the last row in view", false, 0, false, 39},
        {"a shorter window, the row above it", false, 1, false, 39},
        {"narrower and shorter, the last row in view", false, 0, true, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        History h;
        for (int i = 0; i < 120; ++i)
            h.add(QStringLiteral("Session %1").arg(i), 1 + i * 7.0);
        auto view = h.show();
        HistorySessionList* list = view->list();
        QScrollBar* bar = list->verticalScrollBar();
        // The widths at which the rows are wide, and the one at which they
        // grow: narrower, or with the selection indicator.
        int wide = 0;
        int taller = 0;
        // Scans from wide to narrow. For Select, one width serves as both values: wide without the
        // indicator but not with it. For a resize, wide follows the narrowest width at which both
        // forms fit, and taller is the first one at which neither does. Widths in between, where
        // just the indicator makes the difference, are passed over.
        for (int w = 1600; w >= 600 && taller == 0; w -= 5) {
            view->resize(w, 800);
            QCoreApplication::processEvents();
            const int column = list->columnRect().width();
            const bool wideNow
                = HistorySessionRow::arrangementFor(column, false) == HistorySessionRow::Arrangement::wide;
            const bool wideSelecting
                = HistorySessionRow::arrangementFor(column, true) == HistorySessionRow::Arrangement::wide;
            if (c.bySelect && wideNow && !wideSelecting)
                wide = taller = w;
            else if (!c.bySelect && wideNow && wideSelecting)
                wide = w;
            else if (!c.bySelect && !wideNow && wide > 0)
                taller = w;
        }
        ASSERT_GT(taller, 0) << "no width where the rows grow";
        view->resize(wide, 800);
        QCoreApplication::processEvents();
        // A third of the way down leaves rows above and below, so neither end of the list limits
        // how far it can scroll.
        bar->setValue(bar->maximum() / 3);
        QCoreApplication::processEvents();
        list->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Down to the wanted row from the first in view: the keys' own way.
        std::vector<HistorySessionRow*> whole;
        for (HistorySessionRow* row : list->visibleRows()) {
            if (row->geometry().top() >= 0 && row->geometry().bottom() < list->viewport()->height())
                whole.push_back(row);
        }
        // At least one whole row must lie above the wanted one, so that the row with the ring is
        // not also the first in view.
        ASSERT_GT(whole.size(), static_cast<std::size_t>(c.fromLast + 1));
        std::sort(
            whole.begin(), whole.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
        // Counted from the bottom: with 8 whole rows, fromLast 0 is index 7 and fromLast 1 is
        // index 6. These are the rows that a taller layout or a shorter window pushes past the
        // lower edge first.
        const QUuid watched
            = whole[whole.size() - 1 - static_cast<std::size_t>(c.fromLast)]->content().session->id();
        // The limit of 40 keys ends the loop if the row is never reached, and the assertion after
        // it then reports the failure.
        for (int guard = 0; guard < 40 && list->currentSession()->id() != watched; ++guard)
            QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(list->currentSession()->id(), watched);
        const int heightBefore = list->rowFor(watched)->height();
        const int topBefore = list->rowFor(watched)->y();

        const int listHeightBefore = list->viewport()->height();
        if (c.bySelect)
            view->enterSelectionMode();
        else
            view->resize(c.narrower ? taller : wide, 800 - c.shorterBy);
        QCoreApplication::processEvents();
        HistorySessionRow* row = list->rowFor(watched);
        ASSERT_TRUE(row) << "the ring's row went out of view";
        // Each case first proves that its disturbance took place, rows that grew or a list that
        // got shorter. Without that, a ring still in view would show nothing.
        if (c.bySelect || c.narrower) {
            ASSERT_GT(row->height(), heightBefore) << "the rows did not grow";
        }
        if (c.shorterBy > 0) {
            ASSERT_LT(list->viewport()->height(), listHeightBefore) << "the list did not get shorter";
        }
        EXPECT_TRUE(row->showsFocusRing());
        EXPECT_GE(row->y(), 0) << "its top above the list's edge";
        // The row's bottom is its last line of pixels, so in a list 500 high it may be 499 at
        // most. The check that follows allows two results: the row rests exactly on that edge, or
        // its top has not moved at all.
        EXPECT_LE(row->geometry().bottom(), list->viewport()->height() - 1)
            << "its lower part below the list's edge, " << row->geometry().bottom() << " of "
            << list->viewport()->height();
        // No further than it takes.
        EXPECT_EQ(row->geometry().bottom() == list->viewport()->height() - 1 || row->y() == topBefore, true)
            << "moved further than it takes: top " << row->y() << ", was " << topBefore;
    }
}

TEST(HistoryView, deleteRightAfterAClickOnARowOpensItsQuestionWithTheRingOnCancel)
{
    // Delete acts through a shortcut and never reaches the list as a key
    // press; it is the keyboard's input all the same: the question opens
    // with the ring on Cancel, as after any other key.
    History h;
    for (int i = 0; i < 8; ++i)
        h.add(QStringLiteral("Session %1").arg(i), 1 + i * 5.0);
    auto view = h.show();
    HistorySessionList* list = view->list();
    view->enterSelectionMode();
    QCoreApplication::processEvents();
    // The second round checks that the first left the page usable: Cancel keeps selection mode on,
    // so the click on row 5 adds to a selection that already holds row 2.
    for (const int clicked : {2, 5}) {
        SCOPED_TRACE(clicked);
        HistorySessionRow* row = list->rowFor(view->filtered().at(static_cast<std::size_t>(clicked))->id());
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(row->width() / 2, row->height() / 2));
        QCoreApplication::processEvents();
        ASSERT_TRUE(list->hasFocus());
        ASSERT_FALSE(view->model().selectedIDs.isEmpty());
        QTest::keyClick(list, Qt::Key_Delete);
        QPointer<VTAlert> dialog = openDialog(*view, "history.bulkDeleteConfirmation");
        ASSERT_TRUE(dialog);
        // The alert gets the keyboard once its window has become active, which happens through
        // events, so the focus is waited for and not read at once.
        ASSERT_TRUE(qmtest::waitUntil([&] { return dialog->cancelButton()->hasFocus(); }));
        EXPECT_TRUE(VTFocusRing::isVisible(dialog->cancelButton())) << "no ring on Cancel";
        dialog->cancelButton()->click();
        // Waits until the alert is destroyed, not merely hidden, because the next round looks for
        // one with the same name.
        ASSERT_TRUE(qmtest::waitUntil([&] { return !dialog; }));
        EXPECT_TRUE(view->model().isSelecting);
        // The alert was the active window. The view has to be active again before the next round,
        // or the click on a row could not give the list the keyboard focus that is asserted there.
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
}
