// The end of a session: the summary wide and narrow (two badges, low
// coverage, notes, details open, a long subject), one confetti frame, the
// no-input periods section with its banner, and the period editor, in light
// and dark, over a real engine in a temporary folder.
#include "app/design/controls/VTDisclosure.h"
#include "app/design/tokens/VTPalette.h"
#include "app/engine/passivestudy/SessionStudyStateEditor.h"
#include "app/session/view/NoInputPeriodEditor.h"
#include "app/session/view/NoInputPeriodsSection.h"
#include "app/session/view/PostSessionSummaryView.h"
#include "app/session/view/VantorelleConfettiOverlay.h"
#include "tests/engine/EngineHarness.h"
#include "tests/screens/ScreenshotWriter.h"
#include "tests/session/StoredSessionShape.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// Stores a made-up session in a real engine, builds the widgets that show it and hands each to the
// ScreenshotWriter for its light and dark pictures. A SessionShape lists the session's stretches
// in seconds from its start, and Engine::store() turns it into a stored session. Summary and
// section are wrapped in a Backdrop, while the period editor and the confetti frame are passed as
// they are. Each function declares its Engine before the widgets, so that they are destroyed
// first.
const QString area = QStringLiteral("session-end");

using namespace sessiontest;

struct Engine
{
    // The preferences are set before build(), so the engine finds them in place when it starts.
    Engine()
    {
        h.useMemoryCheckpoints = true;
        h.preferences.setOnboardingCompletedVersion(1);
        h.preferences.setFirstName(QStringLiteral("Ada"));
        h.build();
    }

    // Dates the session from the harness clock, not the real one. For a timer of 3600 the date is
    // 3720 seconds back, so a session of that length ends two minutes before now.
    std::shared_ptr<StudySession> store(const SessionShape& shape)
    {
        auto session = insertSession(*h.context, h.wall.now().addingSeconds(-shape.timer - 120), shape);
        h.context->save();
        return session;
    }

    enginetest::EngineHarness h;
};

// A session whose score rests on little of its time, with unclassified time
// and a gap in its record: every note and the low-coverage line show.
SessionShape lowCoverageSession(const QString& subject)
{
    // The stretches cover 0 to 3000 without a break: 600 seconds of the default kind, 180
    // distracting, 1020 neutral, 600 inactive and 600 unclassified. Nothing covers 3000 to 3600,
    // which is the gap in the record.
    SessionShape shape;
    shape.subject = subject;
    shape.goal = QStringLiteral("Chapters 4 and 5");
    shape.timer = 3600;
    // Equals the length of the unclassified stretch, 2400 to 3000; change the two together.
    shape.unclassified = 600.0;
    Stretch video {600, 780, QStringLiteral("distracting"), QStringLiteral("Firefox")};
    video.source = QStringLiteral("website");
    video.hostname = QStringLiteral("video.example.com");
    Stretch away {1800, 2400};
    away.inactive = true;
    shape.stretches = {{0, 600}, video, {780, 1800, QStringLiteral("neutral"), QStringLiteral("Finder")},
        away, {2400, 3000, QStringLiteral("unclassified"), QStringLiteral("Notes")}};
    return shape;
}

// The sheet as the main window shows it: on the window colour.
class Backdrop : public QWidget
{
public:
    // The layout makes the content a child of the backdrop, which then deletes it. Callers can
    // therefore pass a bare new widget.
    explicit Backdrop(QWidget* content)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The colour is resolved at each paint, so one widget can serve both looks.
        QPainter(this).fillRect(rect(), VTPalette::windowBackground.resolved());
    }
};

void writeSummary(
    ScreenshotWriter& writer, const QString& name, QSize size, const QString& subject, bool details)
{
    Engine engine;
    const auto session = engine.store(lowCoverageSession(subject));
    auto* view = new PostSessionSummaryView(
        *engine.h.manager, session,
        {VantorellePersonalBest::longestFocus, VantorellePersonalBest::longestSession}, false, [] {}, [] {});
    // An explicit minimum on the view would pass through the layout and could keep the backdrop
    // wider than the narrow picture's 420.
    view->setMinimumSize(0, 0);
    if (details)
        view->detailsDisclosure()->setExpanded(true);
    Backdrop backdrop(view);
    writer.writeLightAndDark(area, name, &backdrop, size);
}

// The pieces a third of the way through their flight, over a card.
class ConfettiFrame : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VTPalette::cardBackground.resolved());
        // Progress is passed in as a fixed 0.33, so no animation has to run or be timed.
        VantorelleConfettiOverlay::paintParticles(painter, QSizeF(size()), 0.33);
    }
};

void writeSection(ScreenshotWriter& writer)
{
    Engine engine;
    // Fills the gap that lowCoverageSession() leaves: active to 3100, inactive to 3250, active to
    // 3300, inactive to 3600. The inactive stretches then last 600, 150 and 300 seconds.
    SessionShape shape = lowCoverageSession(QStringLiteral("Organic chemistry"));
    Stretch shortGap {3100, 3250};
    shortGap.inactive = true;
    Stretch pause {3300, 3600};
    pause.inactive = true;
    shape.stretches.push_back({3000, 3100});
    shape.stretches.push_back(shortGap);
    shape.stretches.push_back({3250, 3300});
    shape.stretches.push_back(pause);
    const auto session = engine.store(shape);
    auto& manager = *engine.h.manager;
    const auto periods = SessionStudyStateEditor::noInputPeriods(*session);
    // front() below needs at least one period, so an empty list is reported as a failed picture
    // and the editor is left out too.
    if (periods.empty()) {
        writer.fail(area, QStringLiteral("periods-section"), QStringLiteral("no periods"));
        return;
    }
    manager.relabelNoInputPeriod(session, periods.front(), ConfirmedStudyState::passiveStudy);
    auto* section = new NoInputPeriodsSection(manager, session->id());
    section->refresh();
    Backdrop backdrop(section);
    writer.writeLightAndDark(area, QStringLiteral("periods-section"), &backdrop, QSize(680, 420));

    // The periods are read again because the relabelling came after the first list was taken.
    NoInputPeriodEditor editor(manager, session, SessionStudyStateEditor::noInputPeriods(*session).front());
    writer.writeLightAndDark(area, QStringLiteral("period-editor"), &editor, QSize(520, 440));
}

} // namespace

void writeSessionEndScreens(ScreenshotWriter& writer)
{
    writeSummary(
        writer, QStringLiteral("summary-wide"), QSize(680, 900), QStringLiteral("Organic chemistry"), true);
    writeSummary(writer, QStringLiteral("summary-narrow"), QSize(420, 1100),
        QStringLiteral("Organic chemistry"), false);
    // The phrase has 66 characters, so three copies give 198 and the fourth is needed to reach the
    // cut at 200.
    writeSummary(writer, QStringLiteral("summary-long-subject"), QSize(680, 620),
        QStringLiteral("Organic chemistry, reaction mechanisms and stereochemistry review ")
            .repeated(4)
            .left(200),
        false);
    ConfettiFrame frame;
    writer.writeLightAndDark(area, QStringLiteral("confetti-frame"), &frame, QSize(680, 420));
    writeSection(writer);
}
