// The app's windows over fakes on a real display, for the keyboard tests:
// it shows a screen or sheet as a student meets it, and follows the
// keyboard while the test presses keys with xdotool. A stop that draws no
// focus ring, a stop the page does not bring into view and a control that
// Tab never reaches are what it reports.
// Commands on stdin, one per line:
//   scene <name>     shows the screen or sheet (today, today-running,
//                    history, review-grouped, review-raw, insights, settings,
//                    unclassified, receipt, recovery, prompt, summary,
//                    onboarding); prints "ready <window id>" for the window
//                    the keys go to
//   look             prints "at <stop>" for where the keyboard is now
//   report           prints "blank <stop> (<what was grabbed>)" for each
//                    stop that drew no ring in the accent colour,
//                    "upwards <stop> then <stop>" where
//                    Tab went back up the page (or sheet), "hidden <stop>"
//                    for each that was out of view when it had the keyboard,
//                    "covered <stop>" for each that was not wholly in view
//                    then (its leading edge, where it is larger than the
//                    view): partly outside what its window shows round it,
//                    or under a page's scroll bar laid over the page,
//                    "missed <control>" for each control of the window Tab
//                    never reached, then "end"
//   rawcontrol <n>   prints "rect <x> <y> <width> <height>": where the n-th
//                    raw-log row's classification control is on the screen
//   rawfocus         prints "rawfocus <n>" for the raw row whose control has
//                    the keyboard, or "rawfocus none"
//   subject          prints "subject <text>" of Today's Subject field
//   defaultsubject <text>  sets the subject new sessions start with;
//                    prints "set"
//   rawmenu          prints "menu <x> <y> <width> <height>" for the open
//                    classification menu, or "menu none"
//   classification <n>  prints "class <raw value>" of the n-th raw row
//   unclassified     prints "groups <count> focus <name> <index>": the
//                    groups left and the Classify button (by its place in
//                    the list) or other control with the keyboard
//   active           prints "active <0|1> modal <0|1>": whether the app has
//                    the keyboard, and whether the scene's sheet is modal
//   where <name>     prints "rect <x> <y> <width> <height>" for the shown
//                    widget of that name in the scene's window
//   ring             prints "ring <stop>" for the control that shows the
//                    focus ring, or "ring none"
//   page             prints "page <value> <maximum>" for the shown page's
//                    vertical scroll bar
//   onboarding       prints "onboarding <0|1>": whether the setup assistant
//                    is presented (the scene "onboarding" presents it)
//   step             prints "step <raw value>": the assistant's step as stored
//   waits            prints "waits <0|1> shown <n>": whether the scene's sheet
//                    waits for the student, and how often it has been shown
//   settled          prints "settled <0|1>": whether the scene's sheet is
//                    shown modal, has the keyboard as the toolkit tells it,
//                    and the toolkit has read that it is on the screen since
//                    it was last shown
// Prints "started" once its main window is shown; exits when stdin closes.
#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/UnaskedWindows.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/model/ActivitySegment.h"
#include "app/preferences/PreferencesStore.h"
#include "app/review/view/RawLogTable.h"
#include "app/review/view/ReplayDisplaySegmentRow.h"
#include "app/review/view/ReplayView.h"
#include "app/shell/DesktopWindowHooks.h"
#include "app/shell/LiveSessionList.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/QuellmarchApp.h"
#include "app/today/view/ReviewUnclassifiedView.h"
#include "app/today/view/TodayView.h"
#include "app/visuals/view/AttentionTimelineView.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/shell/ShellHarness.h"
#include "tests/support/ProbeProcess.h"
#include "tests/support/study/StoreFixture.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <cstdio>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Lets repaints and animations end: every look compares settled pictures.
void settle()
{
    QTest::qWait(200);
}

bool isRingColour(const QColor& c)
{
    const QColor ring = VTFocusRing::color.resolved();
    return std::abs(c.red() - ring.red()) <= 8 && std::abs(c.green() - ring.green()) <= 8
        && std::abs(c.blue() - ring.blue()) <= 8;
}

// How many pixels of `image` have the ring's colour.
int ringPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += isRingColour(image.pixelColor(x, y)) ? 1 : 0;
    }
    return count;
}

// How many pixels have the ring's colour in `focused` and not in `unfocused`
// (a ring may lie over a part in that colour, such as a switch that is on).
int ringPixelsAdded(const QImage& focused, const QImage& unfocused)
{
    if (focused.size() != unfocused.size())
        return 0;
    int count = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (isRingColour(focused.pixelColor(x, y)) && !isRingColour(unfocused.pixelColor(x, y)))
                ++count;
        }
    }
    return count;
}

bool takesText(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
        || qobject_cast<const QComboBox*>(w);
}

QString plainNameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The widget's name, with its place among the widgets of its window named
// alike where there are several (the rows of a list).
QString nameOf(QWidget* w)
{
    const QString name = plainNameOf(w);
    int place = 0;
    int alike = 0;
    for (QWidget* other : w->window()->findChildren<QWidget*>()) {
        if (plainNameOf(other) != name)
            continue;
        if (other == w)
            place = alike;
        ++alike;
    }
    return alike > 1 ? name + QStringLiteral("[%1]").arg(place) : name;
}

// One place the keyboard stops at: a widget, or a part of one that says
// where its focus is (its micro focus, as a scroll area reads it).
struct Stop
{
    QPointer<QWidget> widget;
    std::optional<QRect> part;
    QString name;
    QImage focused;
    // Whether the control said, as it was grabbed, that it showed its focus.
    bool showedFocus = false;

    QRect region() const { return part ? part->adjusted(-3, -3, 3, 3) & widget->rect() : widget->rect(); }
    bool same(const Stop& other) const { return widget == other.widget && part == other.part; }
};

Stop stopAt(QWidget* w)
{
    Stop stop;
    stop.widget = w;
    const QRect micro = w->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (!takesText(w) && micro != w->QWidget::inputMethodQuery(Qt::ImCursorRectangle).toRect())
        stop.part = micro;
    stop.name = nameOf(w) + (stop.part ? QStringLiteral("#%1").arg(stop.part->top()) : QString());
    return stop;
}

// A control a person can operate in `window`: it must be reachable by Tab.
bool isControl(QWidget* w, QWidget* window)
{
    if (!w->isVisibleTo(window) || !w->isEnabled() || w->width() <= 0 || w->height() <= 0)
        return false;
    if (qobject_cast<QMenuBar*>(w) || qobject_cast<QScrollBar*>(w) || qobject_cast<QMenu*>(w))
        return false;
    // The parts Qt builds inside a field (its clear button, arrows).
    for (QWidget* up = w->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (takesText(up))
            return false;
    }
    if (qobject_cast<QAbstractButton*>(w) || takesText(w) || qobject_cast<QTabBar*>(w)
        || qobject_cast<QAbstractSlider*>(w))
        return true;
    if (auto* row = qobject_cast<ReplayDisplaySegmentRow*>(w))
        return row->isDisclosable();
    if (auto* timeline = qobject_cast<AttentionTimelineView*>(w)) {
        for (const TimelinePiece& piece : timeline->pieces()) {
            if (timeline->isSelectable(piece))
                return true;
        }
        return false;
    }
    return static_cast<bool>(w->focusPolicy() & Qt::TabFocus);
}

// Whether the stop (its part, where it tells one) lies wholly in what its
// window shows round it: inside every widget that holds it, and left of a
// scroll bar that lies over the view of an area holding it (a page wider
// than its window keeps its bar at the window's edge, over the page). Along
// a side where the stop is larger than that, its leading edge must show.
bool wholeInView(const Stop& stop)
{
    QWidget* window = stop.widget->window();
    const QRect local = stop.part ? *stop.part : stop.widget->rect();
    const QRect place(stop.widget->mapTo(window, local.topLeft()), local.size());
    QRect shown = window->rect();
    for (QWidget* up = stop.widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        shown &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
        auto* area = qobject_cast<QAbstractScrollArea*>(up);
        QWidget* bar = area ? area->verticalScrollBar()->parentWidget() : nullptr;
        if (bar && bar->parentWidget() == area && bar->isVisible()
            && bar->geometry().intersects(area->viewport()->geometry()))
            shown.setRight(std::min(shown.right(), bar->mapTo(window, QPoint(0, 0)).x() - 1));
    }
    const auto along = [](int start, int length, int from, int room) {
        if (length <= room)
            return start >= from && start + length <= from + room;
        return start >= from && start < from + room;
    };
    return along(place.x(), place.width(), shown.x(), shown.width())
        && along(place.y(), place.height(), shown.y(), shown.height());
}

class Probe : public QObject
{
public:
    Probe()
    {
        stage();
        m_app = &m_harness.launch();
        m_harness.manager().setOnboardingPresented(false);
        m_app->start();
        view()->navigate(SidebarDestination::today);
    }

    MainWindowView* view() const { return m_app->mainWindowView(); }
    QWidget* mainWindow() const { return view()->window(); }

    void command(const QByteArray& line)
    {
        // The keys and clicks the test sent to the display before asking
        // have reached the program first, however busy the machine is.
        QGuiApplication::sync();
        const QList<QByteArray> words = line.trimmed().split(' ');
        const QByteArray& verb = words.value(0);
        if (verb == "scene")
            scene(QString::fromUtf8(words.value(1)));
        else if (verb == "look")
            look();
        else if (verb == "report")
            report();
        else if (verb == "rawcontrol")
            rawControl(words.value(1).toInt());
        else if (verb == "rawmenu")
            rawMenu();
        else if (verb == "classification")
            classification(words.value(1).toInt());
        else if (verb == "unclassified")
            unclassified();
        else if (verb == "active")
            active();
        else if (verb == "where")
            where(QString::fromUtf8(words.value(1)));
        else if (verb == "ring")
            ring();
        else if (verb == "page")
            page();
        else if (verb == "rawfocus")
            rawFocus();
        else if (verb == "subject")
            subject();
        else if (verb == "onboarding")
            say(QStringLiteral("onboarding %1").arg(m_harness.manager().isOnboardingPresented() ? 1 : 0));
        else if (verb == "settled")
            settled();
        else if (verb == "waits")
            say(QStringLiteral("waits %1 shown %2")
                    .arg(vtWaitsForTheStudent(m_sheet) ? 1 : 0)
                    .arg(m_sheetShown));
        else if (verb == "step")
            say(QStringLiteral("step %1").arg(m_harness.manager().preferences().onboardingLastStep()));
        else if (verb == "defaultsubject") {
            m_harness.manager().preferences().setDefaultSubject(QString::fromUtf8(words.value(1)));
            say(QStringLiteral("set"));
        }
    }

private:
    // A history of three weeks with today's sessions, one session whose
    // activity has every kind of raw row, and unclassified activity of
    // three programs.
    void stage()
    {
        auto context = m_harness.openStore();
        const Date now = m_harness.wall.now();
        for (int day = 14; day >= 1; --day) {
            qmtest::SessionSpec spec;
            spec.start = now.addingSeconds(-day * 86400.0 - 7200);
            spec.length = 1800;
            spec.subject = day % 2 ? QStringLiteral("Linear algebra") : QStringLiteral("Organic chemistry");
            auto session = qmtest::addSession(*context, spec);
            qmtest::addSegment(session, {.from = 0, .to = 1200, .classification = "focused"});
            qmtest::addSegment(session,
                {.from = 1200,
                    .to = 1800,
                    .classification = "unclassified",
                    .applicationName = QStringLiteral("Terminal"),
                    .bundleIdentifier = QStringLiteral("org.gnome.Terminal")});
        }
        qmtest::SessionSpec spec;
        spec.start = now.addingSeconds(-3 * 3600);
        spec.length = 1600;
        spec.subject = QStringLiteral("Thesis chapter 3");
        spec.goal = QStringLiteral("Finish the related work");
        m_rich = qmtest::addSession(*context, spec);
        m_richID = m_rich->id();
        qmtest::addSegment(m_rich, {.from = 0, .to = 300, .classification = "focused"});
        qmtest::addSegment(m_rich,
            {.from = 300,
                .to = 420,
                .classification = "distracting",
                .source = QStringLiteral("website"),
                .applicationName = QStringLiteral("Firefox"),
                .bundleIdentifier = QStringLiteral("org.mozilla.firefox"),
                .hostname = QStringLiteral("news.example")});
        qmtest::addSegment(
            m_rich, {.from = 420, .to = 600, .classification = "unclassified", .inactive = true});
        qmtest::addSegment(m_rich,
            {.from = 600,
                .to = 700,
                .classification = "ignored",
                .applicationName = QStringLiteral("Vantorelle"),
                .bundleIdentifier = QStringLiteral("com.quellmarch.Quellmarch")});
        qmtest::addSegment(m_rich,
            {.from = 700,
                .to = 900,
                .classification = "unclassified",
                .applicationName = QStringLiteral("Spotify"),
                .bundleIdentifier = QStringLiteral("com.spotify.Client")});
        qmtest::addSegment(m_rich,
            {.from = 900,
                .to = 1000,
                .classification = "neutral",
                .applicationName = QStringLiteral("Example Game"),
                .bundleIdentifier = QStringLiteral("org.example.Game")});
        qmtest::addSegment(m_rich, {.from = 1000, .to = 1200, .classification = "neutral"});
        // Two neighbouring stretches of one program: a grouped row that opens.
        qmtest::addSegment(m_rich, {.from = 1200, .to = 1400, .classification = "focused"});
        qmtest::addSegment(m_rich, {.from = 1400, .to = 1600, .classification = "focused"});
        context->save();
    }

    std::shared_ptr<StudySession> rich() const
    {
        for (const auto& session : m_app->sessions()->sessions()) {
            if (session->id() == m_richID)
                return session;
        }
        return nullptr;
    }

    TodayView* today() const { return qobject_cast<TodayView*>(view()->destinationView()); }
    ReplayView* review() const { return qobject_cast<ReplayView*>(view()->destinationView()); }

    void closeSheets()
    {
        SessionManager& manager = m_harness.manager();
        SessionManagerTestAccess::setPendingNoInputPrompt(manager, std::nullopt);
        SessionManagerTestAccess::setPendingPostSession(manager, nullptr);
        SessionManagerTestAccess::setPendingRecovery(manager, nullptr, std::nullopt);
        manager.setOnboardingPresented(false);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                dialog->reject();
        }
        if (m_running) {
            SessionManagerTestAccess::setActiveSession(manager, nullptr);
            m_running->setStatusRawValue(QStringLiteral("completed"));
            m_running = nullptr;
        }
        settle();
    }

    void scene(const QString& name)
    {
        closeSheets();
        m_walked.clear();
        m_parts.clear();
        m_current.reset();
        m_blank.clear();
        m_hidden.clear();
        m_covered.clear();
        m_order.clear();
        m_previousHolder = nullptr;
        m_sheet = nullptr;
        SessionManager& manager = m_harness.manager();
        if (name == QStringLiteral("today") || name == QStringLiteral("today-running")) {
            if (name == QStringLiteral("today-running")) {
                m_running = rich();
                m_running->setStatusRawValue(QStringLiteral("running"));
                SessionManagerTestAccess::setActiveSession(manager, m_running);
                SessionManagerTestAccess::updateCurrentActivity(
                    manager, QStringLiteral("Text Editor"), QStringLiteral("org.gnome.TextEditor"), false);
            }
            view()->navigate(SidebarDestination::today);
        } else if (name.startsWith(QStringLiteral("review"))) {
            view()->openReplay(rich());
            ReplayView* page = review();
            page->setShowsActivityDetails(true);
            page->setActivityMode(name == QStringLiteral("review-raw") ? replay::ActivityMode::raw
                                                                       : replay::ActivityMode::grouped);
        } else if (name == QStringLiteral("history")) {
            view()->navigate(SidebarDestination::history);
        } else if (name == QStringLiteral("insights")) {
            view()->navigate(SidebarDestination::insights);
        } else if (name == QStringLiteral("settings")) {
            view()->navigate(SidebarDestination::settings);
        } else if (name == QStringLiteral("unclassified")) {
            view()->navigate(SidebarDestination::today);
            today()->openReviewUnclassified();
            m_sheet = today()->reviewSheet();
        } else if (name == QStringLiteral("receipt")) {
            view()->navigate(SidebarDestination::today);
            today()->createReceipt(rich());
            m_sheet = today()->receiptSheet();
        } else if (name == QStringLiteral("recovery")) {
            view()->navigate(SidebarDestination::today);
            ActiveSessionRecoverySummary summary;
            summary.sessionID = m_richID;
            summary.originalState = ActiveSessionCheckpointState::recording;
            summary.startTime = rich()->startDate();
            summary.lastConfirmedActivityAt = rich()->startDate().addingSeconds(1600);
            summary.confirmedDuration = 1600;
            summary.uncertainDuration = 300;
            summary.recoveredAt = m_harness.wall.now();
            SessionManagerTestAccess::setPendingRecovery(manager, rich(), summary);
            m_sheet = view()->recoverySheet();
        } else if (name == QStringLiteral("prompt")) {
            view()->navigate(SidebarDestination::today);
            NoInputClassificationPrompt prompt;
            prompt.id = QUuid::createUuid();
            prompt.sessionID = m_richID;
            prompt.startDate = m_harness.wall.now().addingSeconds(-600);
            prompt.endDate = m_harness.wall.now();
            SessionManagerTestAccess::setPendingNoInputPrompt(manager, prompt);
            m_sheet = today()->promptSheet();
        } else if (name == QStringLiteral("onboarding")) {
            view()->navigate(SidebarDestination::today);
            manager.setOnboardingPresented(true);
            m_sheet = view()->onboardingSheet();
        } else if (name == QStringLiteral("summary")) {
            view()->navigate(SidebarDestination::today);
            SessionManagerTestAccess::setPendingPostSession(manager, rich());
            m_sheet = view()->postSessionSheet();
        }
        settle();
        if (m_sheet)
            m_sheet->installEventFilter(this);
        QWidget* target = m_sheet ? static_cast<QWidget*>(m_sheet) : mainWindow();
        say(QStringLiteral("ready %1").arg(target->winId()));
    }

    QWidget* target() const { return m_sheet ? static_cast<QWidget*>(m_sheet) : mainWindow(); }

    // The stop and a few pixels round it, from its window: a ring may lie
    // outside the control (a switch's, on the room round it).
    QImage grab(const Stop& stop) const
    {
        QWidget* window = stop.widget->window();
        const QRect region = stop.region();
        return window
            ->grab(QRect(stop.widget->mapTo(window, region.topLeft()), region.size()).adjusted(-4, -4, 4, 4))
            .toImage();
    }

    void look()
    {
        settle();
        QWidget* focus = QApplication::focusWidget();
        if (!focus) {
            say(QStringLiteral("at none"));
            return;
        }
        Stop stop = stopAt(focus);
        if (m_current && !m_current->same(stop) && m_current->widget && m_current->widget->isVisible()) {
            // Left now: it must look otherwise than while it had the keyboard.
            const QImage left = grab(*m_current);
            if (ringPixelsAdded(m_current->focused, left) < 20)
                m_blank << QStringLiteral(
                    "%1 (with the keyboard %2x%3, %4 pixels of the ring's colour, %8; left %5x%6, %7)")
                               .arg(m_current->name)
                               .arg(m_current->focused.width())
                               .arg(m_current->focused.height())
                               .arg(ringPixels(m_current->focused))
                               .arg(left.width())
                               .arg(left.height())
                               .arg(ringPixels(left))
                               .arg(m_current->showedFocus ? QStringLiteral("showing its focus")
                                                           : QStringLiteral("not showing its focus"));
        }
        if (!m_current || !m_current->same(stop)) {
            stop.focused = grab(stop);
            stop.showedFocus = VTFocusRing::isVisible(stop.widget);
            QRegion shown = stop.widget->visibleRegion();
            if (!shown.intersects(stop.part ? *stop.part : stop.widget->rect()))
                m_hidden << stop.name;
            else if (!wholeInView(stop))
                m_covered << stop.name;
            // Back at the first stop, the round is closed.
            if (!m_walked.contains(stop.widget)
                || (stop.part && !m_parts.value(stop.widget).contains(*stop.part)))
                checkOrder(stop);
            m_walked << stop.widget;
            if (stop.part)
                m_parts[stop.widget] << *stop.part;
            m_current = stop;
        }
        say(QStringLiteral("at ") + stop.name);
    }

    // Where a stop lies in the page that scrolls it, or in its sheet; no
    // place elsewhere (the sidebar and a page beside it are read apart).
    static std::pair<QWidget*, QRect> placeOf(const Stop& stop)
    {
        QWidget* holder = qobject_cast<QDialog*>(stop.widget->window());
        for (QWidget* up = stop.widget->parentWidget(); up; up = up->parentWidget()) {
            if (auto* page = qobject_cast<QuellmarchPage*>(up)) {
                holder = page->widget();
                break;
            }
        }
        const QRect local = stop.part ? *stop.part : stop.widget->rect();
        return {holder, QRect(stop.widget->mapTo(holder, local.topLeft()), local.size())};
    }

    // Tab goes on down the page, or along a line of it; never back up.
    void checkOrder(const Stop& stop)
    {
        const auto [holder, place] = placeOf(stop);
        if (holder && m_previousHolder == holder && place.top() < m_previousPlace.top() - orderSlack
            && place.bottom() < m_previousPlace.bottom())
            m_order << m_previousName + QStringLiteral(" then ") + stop.name;
        m_previousHolder = holder;
        m_previousPlace = place;
        m_previousName = stop.name;
    }

    void report()
    {
        for (const QString& name : std::as_const(m_blank))
            say(QStringLiteral("blank ") + name);
        for (const QString& pair : std::as_const(m_order))
            say(QStringLiteral("upwards ") + pair);
        for (const QString& name : std::as_const(m_hidden))
            say(QStringLiteral("hidden ") + name);
        for (const QString& name : std::as_const(m_covered))
            say(QStringLiteral("covered ") + name);
        QWidget* window = target();
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (auto* table = qobject_cast<RawLogTable*>(w); table && table->isVisibleTo(window)) {
                // Each row's classification control with a menu to open.
                for (int row = 0; row < table->rowCount(); ++row) {
                    std::unique_ptr<QMenu> menu(table->makeClassificationMenu(row, nullptr));
                    if (!menu || !menu->isEnabled())
                        continue;
                    bool reached = false;
                    for (const QRect& part : m_parts.value(table))
                        reached = reached || table->classificationRect(row).contains(part.center());
                    if (!reached)
                        say(QStringLiteral("missed review.rawLog#row%1").arg(row));
                }
                continue;
            }
            if (isControl(w, window) && !reached(w))
                say(QStringLiteral("missed ") + nameOf(w));
        }
        say(QStringLiteral("end"));
    }

    // The control, or a part of it, had the keyboard.
    bool reached(QWidget* control) const
    {
        for (const QPointer<QWidget>& walked : m_walked) {
            if (walked && control->isAncestorOf(walked))
                return true;
        }
        return false;
    }

    RawLogTable* rawLog() const { return review() ? review()->rawLog() : nullptr; }

    void rawControl(int row)
    {
        RawLogTable* table = rawLog();
        if (!table || row >= table->rowCount()) {
            say(QStringLiteral("rect none"));
            return;
        }
        const QRect r = table->classificationRect(row);
        const QPoint at = table->mapToGlobal(r.topLeft());
        say(QStringLiteral("rect %1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(r.width()).arg(r.height()));
    }

    // The raw row whose control has the keyboard, told by the part of the
    // table that says where its focus is.
    void rawFocus()
    {
        RawLogTable* table = rawLog();
        if (!table || QApplication::focusWidget() != table) {
            say(QStringLiteral("rawfocus none"));
            return;
        }
        const QRect part = table->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->classificationRect(row).contains(part.center())) {
                say(QStringLiteral("rawfocus %1").arg(row));
                return;
            }
        }
        say(QStringLiteral("rawfocus none"));
    }

    void subject()
    {
        settle();
        auto* field = today() ? today()->findChild<QLineEdit*>(QStringLiteral("subjectField")) : nullptr;
        say(QStringLiteral("subject ") + (field ? field->text() : QStringLiteral("(none)")));
    }

    void rawMenu()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()
                && menu->objectName() == QStringLiteral("review.classificationMenu")) {
                const QRect g = menu->geometry();
                say(QStringLiteral("menu %1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
                return;
            }
        }
        say(QStringLiteral("menu none"));
    }

    void classification(int row)
    {
        RawLogTable* table = rawLog();
        if (!table || row >= table->rowCount()) {
            say(QStringLiteral("class none"));
            return;
        }
        say(QStringLiteral("class ") + toRawValue(table->row(row).segment().classification()));
    }

    void unclassified()
    {
        auto* sheet = today() ? today()->reviewView() : nullptr;
        if (!sheet) {
            say(QStringLiteral("groups none"));
            return;
        }
        QWidget* focus = QApplication::focusWidget();
        const QList<VTButton*> buttons
            = sheet->findChildren<VTButton*>(QStringLiteral("reviewUnclassified.classify"));
        const auto index = buttons.indexOf(qobject_cast<VTButton*>(focus));
        say(QStringLiteral("groups %1 focus %2 %3")
                .arg(sheet->shownGroups().size())
                .arg(focus ? plainNameOf(focus) : QStringLiteral("none"))
                .arg(index));
    }

    void where(const QString& name)
    {
        for (QWidget* w : target()->findChildren<QWidget*>(name)) {
            if (!w->isVisible())
                continue;
            const QPoint at = w->mapToGlobal(QPoint());
            say(QStringLiteral("rect %1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height()));
            return;
        }
        say(QStringLiteral("rect none"));
    }

    void ring()
    {
        // A section built anew leaves the old one hidden until the event
        // loop deletes it: gone first, so that the focused widget is named
        // as `look` names it (among the widgets of its name that remain).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* focus = QApplication::focusWidget();
        say(QStringLiteral("ring ")
            + (focus && VTFocusRing::isVisible(focus) ? nameOf(focus) : QStringLiteral("none")));
    }

    // The shown page's scroll position and its end.
    void page()
    {
        for (QuellmarchPage* page : view()->destinationView()->findChildren<QuellmarchPage*>()) {
            if (page->isVisible()) {
                say(QStringLiteral("page %1 %2")
                        .arg(page->verticalScrollBar()->value())
                        .arg(page->verticalScrollBar()->maximum()));
                return;
            }
        }
        say(QStringLiteral("page none"));
    }

    void settled()
    {
        const bool holds = m_sheet && m_sheet->isVisible() && m_sheet->windowModality() != Qt::NonModal
            && m_sheet->windowHandle() && QGuiApplication::focusWindow() == m_sheet->windowHandle();
        say(QStringLiteral("settled %1").arg(holds && m_sheetOnScreen ? 1 : 0));
    }

    void active()
    {
        QWidget* sheet = target();
        say(QStringLiteral("active %1 modal %2")
                .arg(QGuiApplication::applicationState() == Qt::ApplicationActive ? 1 : 0)
                .arg(sheet->isVisible() && sheet->windowModality() != Qt::NonModal ? 1 : 0));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type first: a sheet being deleted is no dialog any more, and
        // its pointer is not read then.
        if (event->type() == QEvent::Show && watched == m_sheet) {
            ++m_sheetShown;
            m_sheetOnScreen = false;
            if (QWindow* handle = m_sheet->windowHandle())
                handle->installEventFilter(this);
        } else if (event->type() == QEvent::Expose && m_sheet && watched == m_sheet->windowHandle()) {
            // Told once the toolkit has read that the window is mapped.
            m_sheetOnScreen = static_cast<QWindow*>(watched)->isExposed();
        }
        return QObject::eventFilter(watched, event);
    }

    shelltest::ShellHarness m_harness;
    int m_sheetShown = 0;
    bool m_sheetOnScreen = false;
    QuellmarchApp* m_app = nullptr;
    std::shared_ptr<StudySession> m_rich;
    QUuid m_richID;
    std::shared_ptr<StudySession> m_running;
    QPointer<QDialog> m_sheet;
    std::optional<Stop> m_current;
    QList<QPointer<QWidget>> m_walked;
    QHash<QWidget*, QList<QRect>> m_parts;
    QStringList m_blank;
    QStringList m_hidden;
    QStringList m_covered;
    QStringList m_order;
    QPointer<QWidget> m_previousHolder;
    QRect m_previousPlace;
    QString m_previousName;
    // Controls of one line differ a little in height.
    static constexpr int orderSlack = 8;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The windows that open by themselves ask the desktop as in the app.
    connectUnaskedWindowsToTheDesktop();
    // Every change of look is drawn at once: the pictures compare end states.
    VTAppearance::instance().setReduceMotion(true);
    Probe probe;
    QTest::qWait(500);
    say(QStringLiteral("started"));
    qmtest::readStandardInputLines(
        &app, [&](const QByteArray& line) { probe.command(line); }, [&] { app.quit(); });
    return app.exec();
}
