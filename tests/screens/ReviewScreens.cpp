// The session review in light and dark over a real engine in a temporary
// folder: a version 3 session with time studied away, a break, unconfirmed
// time, website and PDF rows (grouped, raw, the selection card), a session
// with gaps in its record, a running one, the empty page, both sheets, the
// delete confirmation, a session that recorded nothing (both empty activity
// lists) and a 200-character subject.
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/review/view/RawLogTable.h"
#include "app/review/view/ReplayView.h"
#include "app/shell/ShellAppearance.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/screens/LayoutCheck.h"
#include "tests/screens/ScreenshotWriter.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>

namespace {

const QString area = QStringLiteral("review");
// Ties the PDF segment of studyDay() to the identity made by addIdentity(): both have to carry
// this same id.
const QUuid pdf = QUuid::fromString(QStringLiteral("{5c1d2e3f-0000-4000-8000-00000000f00d}"));

// One segment to be stored, with `from` and `length` in seconds counted from the session's start.
// The lists below fill it by position, so the order of the fields matters; the defaults describe
// an active stretch in a plain application, which lets such rows stop after the classification.
struct Seg
{
    double from;
    double length;
    QString app;
    QString bundle;
    QString classification;
    bool inactive = false;
    QString source = QStringLiteral("application");
    std::optional<QString> host = std::nullopt;
    std::optional<QUuid> pdfID = std::nullopt;
    std::optional<QString> label = std::nullopt;
};

struct Stage
{
    Stage()
    {
        // These settings come before build(), so that the engine is built with them.
        engine.useMemoryCheckpoints = true;
        engine.preferences.setOnboardingCompletedVersion(1);
        engine.preferences.setManualPDFLabelsEnabled(true);
        engine.build();
    }

    // Stores a finished session straight through the context, without running the manager.
    // `startOffset` is in seconds from the harness's wall time: -86400 is a day earlier, 86400 a
    // day later. `timer` serves as planned length, timer and span alike, so the session has no
    // overrun.
    std::shared_ptr<StudySession> add(const QString& subject, double startOffset, double timer,
        const std::vector<Seg>& segments, const QString& notes = QString())
    {
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = subject;
        f.goal = QStringLiteral("Finish chapter 4 problems");
        f.notesStorage = notes;
        f.plannedDuration = timer;
        f.timingModeStorage = QStringLiteral("timer");
        f.startDate = enginetest::wallAt(startOffset);
        f.endDate = enginetest::wallAt(startOffset + timer);
        f.statusRawValue = QStringLiteral("completed");
        f.timerDuration = timer;
        f.calculationVersionStorage = 3;
        f.studyModeStorage = QStringLiteral("mixedStudy");
        f.schemaVersionStorage = 2;
        // The session is inserted first and the pointer that insert() returns is used from here
        // on, so the segments are attached to the stored object.
        auto session = engine.context->insert(std::make_shared<StudySession>(f));
        for (const auto& s : segments) {
            ActivitySegment::Fields g;
            g.id = QUuid::createUuid();
            // Offsets become dates here: a segment {900, 420} runs from 900 s to 1320 s after the
            // start.
            g.startDate = f.startDate.addingSeconds(s.from);
            g.endDate = f.startDate.addingSeconds(s.from + s.length);
            g.duration = s.length;
            g.applicationName = s.app;
            g.bundleIdentifier = s.bundle;
            g.classificationRawValue = s.classification;
            g.isInactive = s.inactive;
            g.activitySourceRawValue = s.source;
            g.hostname = s.host;
            g.pdfIdentifier = s.pdfID;
            g.pdfDisplayLabelStorage = s.label;
            // Website and PDF segments name a browser as well; application segments leave that
            // field unset.
            if (s.source != QLatin1String("application"))
                g.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
            // No pointer to the segment is kept here, so joining the session is what keeps it.
            // Segments join in the order of the list, which callers count on when they pick one by
            // index.
            std::make_shared<ActivitySegment>(g)->setSession(session);
        }
        // Saved once, when the session is complete, and not after each segment.
        engine.context->save();
        return session;
    }

    // Confirms what a stretch without input was. `from` and `to` are seconds from the session's
    // start, like those of Seg, so a stretch can be labelled with the same numbers. The record is
    // dated one second after the stretch ends, and saving the context also stores earlier changes
    // that are still pending.
    void label(const std::shared_ptr<StudySession>& session, double from, double to, const QString& state)
    {
        ConfirmedNoInputInterval::Fields f;
        f.id = QUuid::createUuid();
        f.startDate = session->startDate().addingSeconds(from);
        f.endDate = session->startDate().addingSeconds(to);
        f.stateRawValue = state;
        f.sourceRawValue = QStringLiteral("replayEdit");
        f.createdAt = session->startDate().addingSeconds(to + 1);
        std::make_shared<ConfirmedNoInputInterval>(f)->setSession(session);
        engine.context->save();
    }

    std::vector<std::shared_ptr<StudySession>> sessions()
    {
        // A failed fetch counts as an empty list, so the view is then built without other
        // sessions. The list is ordered by start, newest first.
        auto list = engine.context->fetchSessions().value_or(std::vector<std::shared_ptr<StudySession>> {});
        std::sort(list.begin(), list.end(),
            [](const auto& a, const auto& b) { return a->startDate() > b->startDate(); });
        return list;
    }

    // Builds a page over the sessions stored at this moment; one added afterwards needs a new view
    // to be in its list. A null `session` gives the empty page. The view works with the engine's
    // own objects, so the stage has to outlive it. Both callbacks do nothing.
    std::unique_ptr<ReplayView> view(const std::shared_ptr<StudySession>& session)
    {
        ReplayViewServices services {.sessionManager = *engine.manager,
            .preferences = engine.preferences,
            .modelContext = engine.context.get()};
        // Fixed language and time zone keep the written times the same on every machine.
        services.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        services.timeZone = QTimeZone::utc();
        return std::make_unique<ReplayView>(
            services, session, sessions(), [](const auto&) {}, [] {});
    }

    enginetest::EngineHarness engine;
};

// The rows follow one another without a gap and end at 4020 + 780 = 4800 s, the length the caller
// gives the session. Three stretches in a row have no input: 2220 to 3120, 3120 to 3720 and 3720
// to 4020 s. The caller labels the first two and leaves the third unconfirmed. The PDF row has
// index 3, which the caller uses to select it, so a row put in before it would change what is
// selected.
std::vector<Seg> studyDay()
{
    const QString xcode = QStringLiteral("Xcode");
    const QString xcodeID = QStringLiteral("com.apple.dt.Xcode");
    const QString chrome = QStringLiteral("Google Chrome");
    const QString chromeID = QStringLiteral("com.google.Chrome");
    return {
        {0, 900, xcode, xcodeID, QStringLiteral("focused")},
        {900, 420, chrome, chromeID, QStringLiteral("focused"), false, QStringLiteral("website"),
            QStringLiteral("developer.apple.com")},
        {1320, 300, chrome, chromeID, QStringLiteral("distracting"), false, QStringLiteral("website"),
            QStringLiteral("video.example")},
        {1620, 600, chrome, chromeID, QStringLiteral("focused"), false, QStringLiteral("localPDF"),
            std::nullopt, pdf, QStringLiteral("Lecture 4 slides")},
        {2220, 900, xcode, xcodeID, QStringLiteral("unclassified"), true},
        {3120, 600, xcode, xcodeID, QStringLiteral("unclassified"), true},
        {3720, 300, xcode, xcodeID, QStringLiteral("unclassified"), true},
        {4020, 780, QStringLiteral("Notes"), QStringLiteral("com.apple.Notes"), QStringLiteral("neutral")},
    };
}

// A long evening: ninety rows of programs and sites with long names, and a
// stretch without input that was partly studying away, partly a break and
// partly never confirmed (a state that names all three).
std::vector<Seg> longEvening()
{
    const QString firefox = QStringLiteral("Firefox Web Browser (Developer Edition, Nightly Channel)");
    const QString firefoxID = QStringLiteral("org.mozilla.firefox.developer-edition.nightly");
    const QString writer = QStringLiteral("LibreOffice Writer: Organic Chemistry Lab Report Draft");
    const QString writerID = QStringLiteral("org.libreoffice.LibreOffice.writer.document-recovery");
    std::vector<Seg> segments;
    // Running start of the next row. Each row begins where the last one ended, so the record has
    // no gaps.
    double at = 0;
    for (int i = 0; i < 89; ++i) {
        if (i == 40) {
            // Forty rows of 60 s come before this one, so it starts at 2400 s and lasts to 3300 s.
            // The caller labels 2400 to 2700 and 2700 to 3000 s; the last 300 s stay without a
            // label.
            segments.push_back({at, 900, writer, writerID, QStringLiteral("unclassified"), true});
            at += 900;
            continue;
        }
        // Three kinds of row take turns: a focused website, then the writer focused, then the
        // writer distracting. No two neighbours are alike in both program and classification.
        if (i % 3 == 0)
            segments.push_back(
                {at, 60, firefox, firefoxID, QStringLiteral("focused"), false, QStringLiteral("website"),
                    QStringLiteral("lecture-notes.department-of-chemistry.university-of-somewhere.example")});
        else
            segments.push_back({at, 60, writer, writerID,
                i % 3 == 1 ? QStringLiteral("focused") : QStringLiteral("distracting")});
        at += 60;
    }
    return segments;
}

// Every column of each raw log on screen lies inside its card where it can
// be seen without scrolling sideways.
void checkRawLogColumns(QWidget* window, QStringList& findings)
{
    for (const RawLogTable* log : window->findChildren<RawLogTable*>()) {
        // False as well when a parent is hidden, so a log in a closed section is passed over.
        if (!log->isVisible())
            continue;
        // Climbs from the log to the card by object name and ends with null when there is none.
        // Finding the card this way also shows that it is an ancestor, which mapTo() below
        // requires.
        const QWidget* card = log;
        while (card && card->objectName() != QLatin1String("review.activityDetails"))
            card = card->parentWidget();
        const QWidget* viewport = log->parentWidget();
        // A log outside its card is reported rather than skipped, since a changed object name
        // would otherwise silence this check.
        if (!card || !viewport) {
            findings << QStringLiteral("review.rawLog: not inside its card");
            continue;
        }
        // Narrower than its names need, the table scrolls sideways: what
        // lies beyond is reached by the bar.
        const auto* scroller = qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget());
        // A visible bar is not enough: its range has to cover the whole overflow. A table 900 wide
        // in a viewport of 700 needs a maximum of at least 200 for its last column to be reached.
        if (scroller && scroller->horizontalScrollBar()->isVisible()
            && scroller->horizontalScrollBar()->maximum() >= log->width() - viewport->width())
            continue;
        // Used only to name a column in a finding, in the order of columnRects().
        const QStringList titles {QStringLiteral("Start"), QStringLiteral("Activity"),
            QStringLiteral("State"), QStringLiteral("Classification"), QStringLiteral("Duration")};
        const QList<QRect> columns = log->columnRects();
        for (int i = 0; i < columns.size(); ++i) {
            // Column and viewport are both brought into the card's coordinates so that they can be
            // compared.
            const int left = log->mapTo(card, columns[i].topLeft()).x();
            const int right = log->mapTo(card, columns[i].topRight()).x();
            const int seenLeft = viewport->mapTo(card, QPoint(0, 0)).x();
            // QRect's right edge is its last pixel, hence the -1. With a viewport 700 wide at 20
            // in a card 760 wide, the last seen pixel is min(760, 720) - 1 = 719: a column ending
            // at 719 passes, one ending at 720 is a finding.
            const int seenRight = std::min(card->width(), seenLeft + viewport->width()) - 1;
            if (left < std::max(0, seenLeft) || right > seenRight)
                findings << QStringLiteral(
                    "review.rawLog: column %1 at %2 to %3 outside %4 to %5 of its card")
                                .arg(titles.value(i))
                                .arg(left)
                                .arg(right)
                                .arg(std::max(0, seenLeft))
                                .arg(seenRight);
        }
    }
}

// At the main window's opening width (and wider) every stretch's state
// reads whole in its row of each raw log: its title, its badge and the text
// in place of its menu. Narrower, its tooltip may hold it.
void checkRawLogStates(QWidget* window, QStringList& findings)
{
    // The + 1 allows one pixel: a window that is one pixel short of the opening width is still
    // checked, a narrower one is not.
    if (window->width() + 1 < ScreenshotWriter::pageOpeningSize().width())
        return;
    for (const RawLogTable* log : window->findChildren<RawLogTable*>()) {
        if (!log->isVisible())
            continue;
        for (int row = 0; row < log->rowCount(); ++row) {
            // The log itself decides whether the state fits. The finding gives the row, the
            // badge's text and the log's width, enough to see the case again.
            if (log->isStateCut(row))
                findings << QStringLiteral("review.rawLog: row %1, its state \"%2\" is cut short at %3 wide")
                                .arg(row)
                                .arg(log->row(row).badgeTitle())
                                .arg(log->width());
        }
    }
}

// Each grouped row's time range (and its count of segments) reads whole: the
// state after it gives way first.
void checkGroupedRowTimes(QWidget* window, QStringList& findings)
{
    for (const VTTextBlock* times :
        window->findChildren<VTTextBlock*>(QStringLiteral("review.groupedRow.times"))) {
        // The size hint is the width the text asks for, so a block narrower than that cannot show
        // it whole. Hidden blocks are passed over, as their width need not have been laid out.
        // value(0) gives an empty line when the block has none.
        if (times->isVisible() && times->width() < times->sizeHint().width())
            findings << QStringLiteral("review.groupedRow.times: \"%1\" is cut short at %2 wide, needs %3")
                            .arg(times->lines().value(0).text)
                            .arg(times->width())
                            .arg(times->sizeHint().width());
    }
}

// The raw log's tooltips (a name or a state cut short) in the dark look: the
// first row of each log in view that shows one.
void checkRawLogToolTips(QWidget* window, QStringList& findings)
{
    // Showing a tooltip runs events, and the page may rebuild its sections meanwhile and delete a
    // log. Guarded pointers turn null then, where plain ones would dangle.
    QList<QPointer<RawLogTable>> logs;
    for (RawLogTable* log : window->findChildren<RawLogTable*>())
        logs << log;
    for (const QPointer<RawLogTable>& log : logs) {
        // A log can count as visible and still be scrolled out of sight; its visible region is
        // empty then and no pointer could rest on it.
        if (!log || !log->isVisible() || log->visibleRegion().isEmpty())
            continue;
        const QRect seen = log->visibleRegion().boundingRect();
        const QList<QRect> columns = log->columnRects();
        bool shown = false;
        // `log` is tested before its rows are counted, because the last turn may have deleted it.
        // The search ends with the first tooltip that showed; after one that did not, it goes on
        // with the next row.
        for (int row = 0; log && row < log->rowCount() && !shown; ++row) {
            const QRect r = log->rowRect(row);
            if (!seen.intersects(r))
                continue;
            for (const QRect& column : columns) {
                // The middle of the cell. A row may be only partly in view, so the point itself is
                // tested against the seen area as well.
                const QPoint at(column.center().x(), r.center().y());
                if (seen.contains(at) && !log->toolTipAt(at).isEmpty()) {
                    shown = layoutCheck::checkToolTip(log, at, findings);
                    // Leaves the columns at once, so the log is not used again before the outer
                    // loop has tested it.
                    break;
                }
            }
        }
    }
}

// Gives the session its record of the PDF, with the same id and label as the segment in
// studyDay(). It does not save the context; in writeReviewScreens() the label() calls that follow
// do.
void addIdentity(const std::shared_ptr<StudySession>& session)
{
    LocalPDFIdentity::Fields p;
    p.id = pdf;
    p.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
    p.displayLabelStorage = QStringLiteral("Lecture 4 slides");
    p.labelSourceRawValue = QStringLiteral("manual");
    p.classificationRawValue = QStringLiteral("focused");
    p.createdAt = session->startDate();
    std::make_shared<LocalPDFIdentity>(p)->setSession(session);
}

// Both looks as the app draws them: the shell sets the application palette
// of each look, which the desktop's own controls on the page (the actions
// button, the picker, the notes editor's scroll bars) draw with.
struct Looks
{
    ScreenshotWriter& writer;

    // On a real display a page is shown as the main window opens it and a
    // sheet at the size it takes; `size` is for the pictures of whole pages.
    void writeLightAndDark(
        const QString& where, const QString& name, QWidget* widget, QSize size, const QString& reveal = {})
    {
        // When the layout is checked, the writer does the showing and drawing itself. Sheets keep
        // the size they were given, pages take the main window's opening size whatever `size`
        // says. `reveal`, the object name of a part lower down, is passed on only here; the
        // pictures below show the whole page and scroll to nothing.
        if (writer.checksLayout()) {
            const bool sheet = qobject_cast<QDialog*>(widget) != nullptr;
            writer.writeLightAndDark(
                where, name, widget, sheet ? size : ScreenshotWriter::pageOpeningSize(), reveal);
            return;
        }
        widget->resize(size);
        widget->show();
        // The page builds its sections again over the next turns of the
        // event loop (a new mode, a selection): drawn before, a section
        // showed at the height of its former content, cut off.
        QElapsedTimer laidOut;
        // Runs for at least 150 ms even when no event is waiting, so that work posted a few turns
        // later is done too. The 20 bounds a single call in milliseconds.
        laidOut.start();
        while (laidOut.elapsed() < 150)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        for (const auto& [mode, suffix] : {std::pair {VTAppearance::Mode::light, QStringLiteral("-light")},
                 std::pair {VTAppearance::Mode::dark, QStringLiteral("-dark")}}) {
            // The palette is applied after the mode because it is made for the mode in force.
            VTAppearance::instance().setMode(mode);
            ShellAppearance::applyPalette();
            writer.write(where, name + suffix, ScreenshotWriter::png(widget));
        }
        // Back to light, so that the next picture and the page's further changes start from the
        // same look.
        VTAppearance::instance().setMode(VTAppearance::Mode::light);
        ShellAppearance::applyPalette();
        // The widget ends up hidden, so a caller that wants to examine it afterwards has to show
        // it again.
        widget->hide();
    }

    void fail(const QString& where, const QString& name, const QString& why)
    {
        writer.fail(where, name, why);
    }
};

} // namespace

void writeReviewScreens(ScreenshotWriter& shots)
{
    Looks writer {shots};
    // A static initialiser runs once per process. The registered checks stay, so registering them
    // on every call would run them several times and repeat their findings.
    static const bool statesChecked = [] {
        layoutCheck::addCheck(checkRawLogStates);
        layoutCheck::addCheck(checkGroupedRowTimes);
        layoutCheck::addDarkCheck(checkRawLogToolTips);
        return true;
    }();
    Q_UNUSED(statesChecked);
    // Tall enough for a whole page in one picture, with no scrolling.
    const QSize page(1180, 2300);
    // One engine serves all the scenes. Sessions added further down join the list of the views
    // built after them.
    Stage stage;
    // 1200 of 3600 s have a segment, so 2400 s are missing from the record. The session lies a day
    // before the main one.
    auto gaps = stage.add(QStringLiteral("Statistics"), -86400, 3600,
        {{0, 1200, QStringLiteral("Xcode"), QStringLiteral("com.apple.dt.Xcode"),
            QStringLiteral("focused")}});
    auto session = stage.add(QStringLiteral("Organic chemistry"), 0, 4800, studyDay(),
        QStringLiteral("Went through the reaction mechanisms twice; the PDF examples helped."));
    addIdentity(session);
    // These are exactly the bounds of the first two stretches without input in studyDay(). The
    // third, 3720 to 4020 s, gets no label and stays unconfirmed.
    stage.label(session, 2220, 3120, QStringLiteral("passiveStudy"));
    stage.label(session, 3120, 3720, QStringLiteral("confirmedBreak"));

    {
        auto view = stage.view(session);
        writer.writeLightAndDark(area, QStringLiteral("overview"), view.get(), page);
        // The same view is used for the next pictures as well, so the sections opened here stay
        // open in them.
        view->setShowsMethodDetail(true);
        view->setShowsActivityDetails(true);
        writer.writeLightAndDark(area, QStringLiteral("grouped"), view.get(), QSize(1180, 2900));
        // As a window 980 wide holds the page: the time ranges read whole.
        if (!shots.checksLayout()) {
            writer.writeLightAndDark(area, QStringLiteral("grouped-narrow"), view.get(), QSize(700, 2900));
            // The page was hidden after its picture, and the check passes over hidden blocks:
            // without showing it again there would be no findings at all. It still has the width
            // of 700.
            view->show();
            QApplication::processEvents();
            QStringList findings;
            checkGroupedRowTimes(view.get(), findings);
            view->hide();
            if (!findings.isEmpty())
                writer.fail(area, QStringLiteral("grouped-narrow"), findings.join(u'\n'));
        }
        view->setActivityMode(replay::ActivityMode::raw);
        // Index 3 is the PDF row, 1620 to 2220 s. Selecting it brings up the card that `reveal`
        // names.
        view->selectSegment(session->segments()[3]->id());
        writer.writeLightAndDark(area, QStringLiteral("raw-with-card"), view.get(), QSize(1180, 2900),
            QStringLiteral("review.selectionCard"));
        // On a real display the page is also checked at its narrowest.
        if (!shots.checksLayout())
            writer.writeLightAndDark(area, QStringLiteral("raw-narrow"), view.get(), QSize(760, 2900));
    }
    {
        // Registered only now, after the pages above have been written, and once per process like
        // the checks at the top.
        static const bool checked = [] {
            layoutCheck::addCheck(checkRawLogColumns);
            return true;
        }();
        Q_UNUSED(checked);
        auto evening
            = stage.add(QStringLiteral("Organic chemistry lab report"), -3 * 86400, 6120, longEvening());
        // The stretch without input of row 41: a third studied away, a third
        // a break, the rest never confirmed.
        stage.label(evening, 2400, 2700, QStringLiteral("passiveStudy"));
        stage.label(evening, 2700, 3000, QStringLiteral("confirmedBreak"));
        auto view = stage.view(evening);
        view->setShowsActivityDetails(true);
        view->setActivityMode(replay::ActivityMode::raw);
        // 6000 high, so that the long list of rows fits into one picture.
        writer.writeLightAndDark(area, QStringLiteral("raw-long-evening"), view.get(), QSize(1180, 6000),
            QStringLiteral("review.rawLog"));
    }
    {
        auto view = stage.view(gaps);
        // The method's details are opened as well, so that the picture shows them for a record
        // with gaps.
        view->setShowsMethodDetail(true);
        writer.writeLightAndDark(area, QStringLiteral("gap-warning"), view.get(), page);
    }
    {
        // No session is chosen although the stage holds several: this is the page before a choice,
        // not one without any data.
        auto view = stage.view(nullptr);
        writer.writeLightAndDark(area, QStringLiteral("empty"), view.get(), QSize(1000, 700));
    }
    {
        // Twenty groups of ten S become twenty times the ten letters "Subjectful", so the length
        // stays 200. There is no space in it, so the page cannot break the line between words.
        auto longSubject = stage.add(
            QString(200, QLatin1Char('S'))
                .replace(QRegularExpression(QStringLiteral("S{10}")), QStringLiteral("Subjectful")),
            3 * 86400, 1800,
            {{0, 1800, QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"),
                QStringLiteral("focused")}});
        auto view = stage.view(longSubject);
        writer.writeLightAndDark(area, QStringLiteral("long-subject"), view.get(), QSize(1000, 1400));
    }
    {
        auto view = stage.view(session);
        view->resize(1180, 900);
        // The page is shown first, as the sheets opened below belong to it.
        view->show();
        view->editDetails();
        // editDetails() returns while its sheet is open, so the sheet can be fetched here. If none
        // came up, that is recorded as a failure and the scene goes on.
        if (QDialog* sheet = view->editorSheet())
            writer.writeLightAndDark(area, QStringLiteral("editor-sheet"), sheet, QSize(560, 560));
        else
            writer.fail(area, QStringLiteral("editor-sheet"), QStringLiteral("no sheet"));
        // Asked for again because the sheet may be gone after its pictures. It is closed before
        // the next sheet is opened over the same page.
        if (view->editorSheet())
            view->editorSheet()->close();
        // Index 3 again: the row that carries the PDF's id, and so the one whose label can be
        // edited.
        view->editPDFLabel(session->segments()[3]->id());
        if (QDialog* sheet = view->pdfLabelSheet())
            writer.writeLightAndDark(area, QStringLiteral("pdf-label-sheet"), sheet, QSize(470, 320));
        else
            writer.fail(area, QStringLiteral("pdf-label-sheet"), QStringLiteral("no sheet"));
        if (view->pdfLabelSheet())
            view->pdfLabelSheet()->close();
        // Only brings up the question. It is answered with cancelDeletion() below, so the session
        // stays in the store for the scenes that follow.
        view->requestDeletion();
        if (QDialog* box = view->deleteConfirmation())
            writer.writeLightAndDark(area, QStringLiteral("delete-confirmation"), box, box->sizeHint());
        else
            writer.fail(area, QStringLiteral("delete-confirmation"), QStringLiteral("no confirmation"));
        view->cancelDeletion();
        view->hide();
    }
    {
        // A session that recorded nothing: both activity lists empty.
        auto nothing = stage.add(QStringLiteral("Reading week: Renaissance and Reformation sources"),
            5 * 86400, 2700, {}, QString());
        auto view = stage.view(nothing);
        // The activity lists are part of the details, so these have to be open for the empty lists
        // to show.
        view->setShowsActivityDetails(true);
        writer.writeLightAndDark(area, QStringLiteral("no-activity-grouped"), view.get(), QSize(1000, 1600),
            QStringLiteral("review.groupedEmpty"));
        view->setActivityMode(replay::ActivityMode::raw);
        writer.writeLightAndDark(area, QStringLiteral("no-activity-raw"), view.get(), QSize(1000, 1600),
            QStringLiteral("review.rawEmpty"));
    }
    {
        // This session runs through the manager instead of being stored ready-made. It comes last
        // because it moves the clocks that the whole stage shares.
        StartSessionRequest request;
        request.subject = QStringLiteral("Linear algebra");
        request.timingMode = SessionTimingMode::openEnded;
        stage.engine.manager->startSession(request);
        // Three steps of 300 s make 900 s. Both clocks move together, and each step is followed by
        // a tick, so the manager takes in the time piece by piece and not in one jump.
        for (int i = 0; i < 3; ++i) {
            stage.engine.monotonic.advance(300);
            stage.engine.wall.setNow(stage.engine.wall.now().addingSeconds(300));
            SessionManagerTestAccess::tick(*stage.engine.manager);
        }
        // Built after the last tick, so that the page shows the session with its 900 s.
        auto view = stage.view(stage.engine.manager->activeSession());
        writer.writeLightAndDark(area, QStringLiteral("running"), view.get(), page);
        // Ends the session only after its picture, and before the stage is taken down.
        stage.engine.manager->endSession();
    }
}
