// The studying-away control bar in each state with its tip, and both
// variants of the no-input prompt, in light and dark, over a real engine in a
// temporary folder.
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTPalette.h"
#include "app/session/view/NoInputClassificationPromptView.h"
#include "app/session/view/PassiveStudyControlBar.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/screens/ScreenshotWriter.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QString area = QStringLiteral("studying-away");

// The bar sits on a card, as the live card and the tray panel give it.
class CardBackdrop : public QWidget
{
public:
    // The bar becomes a child of the backdrop and is deleted with it. The stretch takes the height
    // left over, so the bar keeps its own height at the top instead of filling the card.
    explicit CardBackdrop(QWidget* content)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(content);
        layout->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VTPalette::cardBackground.resolved());
    }
};

// A running session of the given mode in a fresh engine.
struct Running
{
    // The preferences and the checkpoint choice are set before build(), so the engine is made with
    // them; the session starts last.
    explicit Running(StudySessionMode mode)
    {
        engine.useMemoryCheckpoints = true;
        engine.preferences.setOnboardingCompletedVersion(1);
        engine.build();
        StartSessionRequest request;
        request.subject = QStringLiteral("Organic chemistry");
        request.timingMode = SessionTimingMode::timer;
        // Four hours, far longer than the longest run staged below (60 + 3000 + 1 seconds), so the
        // timer cannot run out during a scene.
        request.duration = 4 * 3600;
        request.studyMode = mode;
        engine.manager->startSession(request);
    }

    // Moves both clocks by the same amount, so they stay in step and the engine sees time pass,
    // not a changed clock. Nothing reacts until the next tick.
    void advance(double seconds)
    {
        engine.monotonic.advance(seconds);
        engine.wall.setNow(engine.wall.now().addingSeconds(seconds));
    }

    // A run without input that ends with input coming back: the prompt.
    void runWithoutInput(double seconds)
    {
        // Three ticks tell the story. For 420 seconds: at 60 input is fresh, at 480 there has been
        // none for 420 seconds, and at 481 the idle time is back to zero, which ends the run.
        auto& m = *engine.manager;
        engine.idle.setSeconds(0);
        advance(60);
        SessionManagerTestAccess::tick(m);
        advance(seconds);
        engine.idle.setSeconds(seconds);
        SessionManagerTestAccess::tick(m);
        advance(1);
        engine.idle.setSeconds(0);
        SessionManagerTestAccess::tick(m);
    }

    enginetest::EngineHarness engine;
};

void writeBar(ScreenshotWriter& writer, const QString& name, StudySessionMode mode,
    const std::function<void(Running&, PassiveStudyControlBar&)>& prepare)
{
    Running running(mode);
    auto* bar = new PassiveStudyControlBar(*running.engine.manager, running.engine.preferences);
    CardBackdrop backdrop(bar);
    backdrop.resize(560, 200);
    backdrop.show();
    if (prepare)
        prepare(running, *bar);
    // Read again after prepare has changed the engine, so the picture shows the bar's current
    // state.
    bar->refresh();
    writer.writeLightAndDark(area, name, &backdrop, QSize(560, 200));
}

void writePrompt(ScreenshotWriter& writer, const QString& name, double gap, bool expand)
{
    Running running(StudySessionMode::mixedStudy);
    running.runWithoutInput(gap);
    // Without a prompt there is nothing to build the view from, so the scene is recorded as failed
    // and left before the dereference below.
    if (!running.engine.manager->pendingNoInputPrompt()) {
        writer.fail(area, name, QStringLiteral("no prompt was raised"));
        return;
    }
    NoInputClassificationPromptView view(
        *running.engine.manager, *running.engine.manager->pendingNoInputPrompt());
    if (expand) {
        if (auto* disclosure = view.findChild<VTDisclosure*>(QStringLiteral("adjustRangeDisclosure")))
            disclosure->setExpanded(true);
    }
    // The opened range needs more room, hence 560 instead of 440 in height.
    writer.writeLightAndDark(area, name, &view, QSize(600, expand ? 560 : 440));
}

} // namespace

void writeStudyingAwayScreens(ScreenshotWriter& writer)
{
    writeBar(writer, QStringLiteral("bar-computer"), StudySessionMode::mixedStudy, {});
    // One tick after 400 seconds without input, and no input afterwards, so the run is still open
    // and no prompt ends it.
    writeBar(writer, QStringLiteral("bar-unconfirmed"), StudySessionMode::mixedStudy,
        [](Running& running, PassiveStudyControlBar&) {
            running.advance(400);
            running.engine.idle.setSeconds(400);
            SessionManagerTestAccess::tick(*running.engine.manager);
        });
    // A fresh engine has not used the control before, so the first press also brings up the tip.
    writeBar(writer, QStringLiteral("bar-away-with-tip"), StudySessionMode::mixedStudy,
        [](Running&, PassiveStudyControlBar& bar) { bar.button()->click(); });
    writeBar(writer, QStringLiteral("bar-offline"), StudySessionMode::offlineBookStudy, {});

    // 420 seconds are 7 minutes and 3000 are 50; the length of the gap alone decides between the
    // two variants of the prompt.
    writePrompt(writer, QStringLiteral("prompt-short"), 420, false);
    writePrompt(writer, QStringLiteral("prompt-short-range"), 420, true);
    writePrompt(writer, QStringLiteral("prompt-left-running"), 3000, false);
}
