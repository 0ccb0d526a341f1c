/*
 * Builds the tray panel from the session manager's current state and keeps it up to date in two
 * ways. A change to the session or the current activity queues a rebuild, which throws away the
 * header, body and footer and makes them anew. The passing of time rewrites the clock texts in
 * place, once a second while the panel is visible and a session is active. Both ways take their
 * texts from ActiveMenuSessionValues::make, so card and clock follow the same rules. Buttons call
 * the session control or the actions given at construction, and changes come back as signals.
 */
#include "app/shell/ui/MenuBarPanelView.h"

#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VantorelleAppIcon.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/format/VTFormat.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/session/view/PassiveStudyControlBar.h"
#include "app/shell/core/session/SessionControlling.h"
#include "app/shell/ui/ShellPages.h"
#include "app/shell/ui/ShellText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <cmath>

// Works out what the card shows from the session and the activity state passed in, without
// touching either. It can therefore be called again on every tick.
ActiveMenuSessionValues ActiveMenuSessionValues::make(const StudySession& session,
    ActivityClassification classification, bool isInactive, bool hasHostname, bool hasPDF)
{
    ActiveMenuSessionValues v;
    if (const auto planned = session.effectivePlannedDuration()) {
        // Clamped so that overrunning the plan reads as zero: a plan of 3000 with 1200 on the
        // timer leaves 1800, and with 3100 on the timer leaves 0 instead of -100. The NaN test is
        // needed because NaN < 0 is false and would slip past the comparison.
        const double left = *planned - session.timerDuration();
        v.remaining = std::isnan(left) || left < 0 ? 0.0 : left;
    }
    // Tests whether a remaining time exists, not whether it is above zero, so a session that has
    // used up its plan still reads REMAINING. A paused session, or one without a plan, shows the
    // elapsed time. The dereference two lines below relies on this flag.
    v.showsRemaining = v.remaining && session.status() != StudySessionStatus::paused;
    v.clockLabel = v.showsRemaining ? QStringLiteral("REMAINING") : QStringLiteral("ELAPSED");
    v.clockText = VTFormat::clockDuration(v.showsRemaining ? *v.remaining : session.timerDuration());
    v.focusedText = VTFormat::compactDuration(session.focusedDuration());
    // A PDF wins over a hostname, so a PDF opened from a website counts as a PDF; with neither,
    // the source is the application.
    v.iconSource = hasPDF
        ? bridge::ActivitySourceType::localPDF
        : (hasHostname ? bridge::ActivitySourceType::website : bridge::ActivitySourceType::application);
    // Inactivity outranks the classification: an application classified as focused still reads
    // Unconfirmed while the user is inactive.
    if (isInactive) {
        v.badgeText = QStringLiteral("Unconfirmed");
        v.badgeTone = QuellmarchStatusTone::warning;
    } else {
        switch (classification) {
        case ActivityClassification::focused:
            v.badgeText = QStringLiteral("Focused");
            v.badgeTone = QuellmarchStatusTone::focused;
            break;
        case ActivityClassification::distracting:
            v.badgeText = QStringLiteral("Distracted");
            v.badgeTone = QuellmarchStatusTone::distracted;
            break;
        case ActivityClassification::neutral:
            v.badgeText = QStringLiteral("Neutral");
            v.badgeTone = QuellmarchStatusTone::neutral;
            break;
        case ActivityClassification::unclassified:
            v.badgeText = QStringLiteral("Unclassified");
            v.badgeTone = QuellmarchStatusTone::unclassified;
            break;
        case ActivityClassification::ignored:
            v.badgeText = QStringLiteral("Ignored");
            v.badgeTone = QuellmarchStatusTone::neutral;
            break;
        }
    }
    return v;
}

namespace {

// A line drawn in the divider colour.
class Divider final : public QWidget
{
public:
    Divider()
    {
        setFixedHeight(1);
        vtFollowAppearance(this);
    }

protected:
    // The colour is resolved at each paint and not stored, so a repaint is enough to pick up a
    // changed appearance.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), VTPalette::divider.resolved()); }
};

// The right-now box: a rounded muted fill behind its content.
class RightNowBox final : public QWidget
{
public:
    RightNowBox() { vtFollowAppearance(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        vtPaintShape(
            p, QRectF(rect()), 10, VTPalette::mutedFill.withOpacity(0.55f).resolved(), Qt::transparent, 0);
    }
};

// Returns a block without a parent; the layout it is added to hands it to the widget that owns the
// layout. refreshClock sets the same font, colour and tracking again for the clock label, so a
// change of style here has to be made there too.
VTTextBlock* eyebrow(const QString& text)
{
    VTTextLine line = VTTextLine::of(text, VTFont::eyebrow(), VTPalette::secondaryText);
    line.style.tracking = 0.6;
    auto* block = new VTTextBlock;
    block->setLines({line});
    return block;
}

} // namespace

// The session manager is kept by reference and must outlive the panel. The model context is used
// just for its change signal.
MenuBarPanelView::MenuBarPanelView(SessionManager& sessionManager, SessionControlling& sessionControl,
    ModelContext& modelContext, const ShellPageFactories& pages, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_sessionManager(sessionManager)
    , m_sessionControl(sessionControl)
    , m_pages(pages)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("menuBarPanel"));
    setFixedWidth(fixedWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(14);

    // Merges a burst of changes into one rebuild: if a switch of application changes the name, the
    // identifier and the classification in one go, the first signal queues the rebuild and the
    // other two return at the flag. Queuing also lets a button's click handler finish before the
    // rebuild removes that button. With the panel as context object, Qt drops the pending call if
    // the panel is destroyed first.
    auto scheduleRebuild = [this] {
        if (m_rebuildPending)
            return;
        m_rebuildPending = true;
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    };
    connect(&sessionManager, &SessionManager::activeSessionChanged, this, scheduleRebuild);
    connect(&sessionManager, &SessionManager::currentApplicationNameChanged, this, scheduleRebuild);
    connect(&sessionManager, &SessionManager::currentBundleIdentifierChanged, this, scheduleRebuild);
    connect(&sessionManager, &SessionManager::currentClassificationChanged, this, scheduleRebuild);
    connect(&sessionManager, &SessionManager::currentIsInactiveChanged, this, scheduleRebuild);
    connect(&modelContext, &ModelContext::recordChanged, this,
        [this, scheduleRebuild](PersistentModel* record, const char* property) {
            const auto& active = m_sessionManager.activeSession();
            // The context reports changes to other records too; those must not rebuild the panel.
            if (!active || record != active.get())
                return;
            // The names are compared by content, as equal literals from different places need not
            // share an address. A null property names no field, so it is treated like any other
            // change and leads to a rebuild.
            if (property
                && (qstrcmp(property, "timerDuration") == 0 || qstrcmp(property, "focusedDuration") == 0)) {
                // The engine's tick: the clock follows without a rebuild, and
                // the studying-away bar reads the engine again.
                if (auto* bar = findChild<PassiveStudyControlBar*>())
                    bar->refresh();
                return;
            }
            scheduleRebuild();
        });
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &MenuBarPanelView::refreshClock);

    // Quit with Ctrl+Q while the panel has the keyboard.
    auto* quitShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quitShortcut, &QShortcut::activated, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
    // The panel is not yet visible here, so this first build leaves the clock stopped; showEvent
    // starts it.
    rebuild();
}

void MenuBarPanelView::rebuild()
{
    // Cleared before the work, so that a change signalled during the rebuild queues another one.
    // Cleared at the end, it would swallow that change and leave the panel out of date.
    m_rebuildPending = false;
    // takeAt hands over the layout item but not the widget inside it, so the two are disposed of
    // separately. The loop ends when the empty layout returns null.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once, so that nothing finds the old view.
            w->hide();
            w->setParent(nullptr);
            // Deferred, because the widget may still have events or a handler of its own in
            // progress.
            w->deleteLater();
        }
        delete item;
    }
    const auto& active = m_sessionManager.activeSession();
    m_layout->addWidget(makeHeader(active != nullptr));
    if (active) {
        if (active->status() != StudySessionStatus::paused)
            m_layout->addWidget(m_pages.passiveStudyControlBar(active));
        m_layout->addWidget(makeCard());
    } else {
        m_layout->addWidget(m_pages.compactSessionSetup());
    }
    m_layout->addWidget(new Divider);
    m_layout->addWidget(makeFooter());
    // Decided afresh on each rebuild, since the session may have begun or ended. For a hidden
    // panel the clock stays off.
    if (isVisible() && active)
        m_clock.start();
    else
        m_clock.stop();
}

QWidget* MenuBarPanelView::makeHeader(bool active)
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("panel.header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new VantorelleAppIcon(34));
    auto* titles = new VTTextBlock;
    titles->setObjectName(QStringLiteral("panel.header.titles"));
    titles->setLines({VTTextLine::of(QStringLiteral("Vantorelle"), VTFont::bodyMedium()),
        VTTextLine::of(active ? QStringLiteral("Session in progress") : QStringLiteral("Ready to study"),
            VTFont::footnote(), VTPalette::secondaryText)});
    // The stretch gives the titles all spare width, which keeps the badge at the right edge.
    row->addWidget(titles, 1);
    if (active) {
        auto* badge = new StatusBadge(
            QStringLiteral("Tracking"), QStringLiteral("record.circle.fill"), QuellmarchStatusTone::success);
        badge->setObjectName(QStringLiteral("panel.trackingBadge"));
        row->addWidget(badge);
    }
    return header;
}

// Needs an active session, which it dereferences unchecked; rebuild calls it inside that test. It
// stores the clock label, clock and focused blocks in members so that refreshClock can rewrite
// them later without building a new card.
QWidget* MenuBarPanelView::makeCard()
{
    const auto& session = m_sessionManager.activeSession();
    // The two false flags affect just the icon source, which the card does not read.
    const auto values = ActiveMenuSessionValues::make(*session, m_sessionManager.currentClassification(),
        m_sessionManager.currentIsInactive(), false, false);

    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("panel.sessionCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* titles = new VTTextBlock;
    titles->setObjectName(QStringLiteral("panel.sessionTitles"));
    VTTextLine subject = VTTextLine::of(session->subject(), VTFont::bodyMedium());
    // Subject and goal are limited to one and two lines, so that long texts do not stretch the
    // card at its fixed width.
    subject.style.maxLines = 1;
    VTTextLine goal = VTTextLine::of(session->goal(), VTFont::caption(), VTPalette::secondaryText);
    goal.style.maxLines = 2;
    titles->setLines({subject, goal});
    column->addWidget(titles);

    auto* metrics = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    m_clockLabel = eyebrow(values.clockLabel);
    m_clockLabel->setObjectName(QStringLiteral("panel.clockLabel"));
    // Left empty here, as is the focused block below; the refreshClock call at the end of this
    // method fills both.
    m_clockText = new VTTextBlock;
    m_clockText->setObjectName(QStringLiteral("panel.clock"));
    left->addWidget(m_clockLabel);
    left->addWidget(m_clockText);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    auto* focusedLabel = eyebrow(QStringLiteral("FOCUSED"));
    right->addWidget(focusedLabel, 0, Qt::AlignRight);
    m_focusedText = new VTTextBlock;
    m_focusedText->setObjectName(QStringLiteral("panel.focused"));
    right->addWidget(m_focusedText, 0, Qt::AlignRight);
    metrics->addLayout(left);
    // Pushes the clock to the left edge and the focused time to the right.
    metrics->addStretch(1);
    metrics->addLayout(right);
    column->addLayout(metrics);

    auto* box = new RightNowBox;
    box->setObjectName(QStringLiteral("panel.rightNow"));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(11, 11, 11, 11);
    boxColumn->setSpacing(4);
    boxColumn->addWidget(eyebrow(QStringLiteral("RIGHT NOW")));
    auto* nowRow = new QHBoxLayout;
    nowRow->setSpacing(9);
    auto* app = new VTTextBlock;
    app->setObjectName(QStringLiteral("panel.currentActivity"));
    VTTextLine appLine = VTTextLine::of(m_sessionManager.currentApplicationName(), VTFont::body());
    appLine.style.maxLines = 1;
    app->setLines({appLine});
    nowRow->addWidget(app, 1);
    // Fixed until the next rebuild, as refreshClock leaves it alone. Changes of classification and
    // inactivity each schedule a rebuild, which makes a new badge.
    auto* badge = new StatusBadge(values.badgeText, QString(), values.badgeTone);
    badge->setObjectName(QStringLiteral("panel.stateBadge"));
    nowRow->addWidget(badge);
    boxColumn->addLayout(nowRow);
    column->addWidget(box);

    auto* controls = new QHBoxLayout;
    const bool paused = session->status() == StudySessionStatus::paused;
    auto* toggle
        = new VTButton(VTButton::Kind::primary, paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    toggle->setObjectName(paused ? QStringLiteral("panel.resume") : QStringLiteral("panel.pause"));
    // Captures the state the label was made from, so the click does what the button says: a button
    // reading Resume resumes, even if the status has changed and the rebuild is still queued.
    connect(toggle, &QAbstractButton::clicked, this, [this, paused] {
        if (paused)
            m_sessionControl.resume();
        else
            m_sessionControl.pause();
    });
    controls->addWidget(toggle);
    controls->addStretch(1);
    auto* end = new VTButton(VTButton::Kind::link, QStringLiteral("End Session"));
    end->setObjectName(QStringLiteral("panel.endSession"));
    end->setTint(VTPalette::amber);
    connect(end, &QAbstractButton::clicked, this, [this] { m_sessionControl.endSession(); });
    controls->addWidget(end);
    column->addLayout(controls);

    // Has to come after the three blocks are created, since it writes to them. Without it the card
    // would show no times until the next tick.
    refreshClock();
    return card;
}

QWidget* MenuBarPanelView::makeFooter()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    auto* open = new QPushButton(QStringLiteral("Open Vantorelle"));
    open->setObjectName(QStringLiteral("panel.open"));
    open->setIcon(VTSymbol::icon(QStringLiteral("macwindow"), VTPalette::primaryText.resolved()));
    // The action may be unset, and calling an empty std::function throws, hence the test here and
    // for Quit.
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_actions.openMainWindow)
            m_actions.openMainWindow();
    });
    row->addWidget(open);
    row->addStretch(1);
    auto* quit = new QPushButton(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("panel.quit"));
    connect(quit, &QPushButton::clicked, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
    row->addWidget(quit);
    return footer;
}

// Runs on each tick, whenever the panel is shown and at the end of makeCard. It replaces texts in
// existing blocks, so the buttons and the rest of the card stay as they are.
void MenuBarPanelView::refreshClock()
{
    const auto& session = m_sessionManager.activeSession();
    if (!session || !m_clockText)
        return;
    // Computed from the session each time instead of counting down from the last value, so a late
    // or missed tick cannot make the clock drift.
    const auto values = ActiveMenuSessionValues::make(*session, m_sessionManager.currentClassification(),
        m_sessionManager.currentIsInactive(), false, false);
    VTTextLine clock = VTTextLine::of(
        values.clockText, VTFont::system(22, VTFont::Weight::semibold, VTFont::Design::rounded, true));
    m_clockText->setLines({clock});
    // The label is rewritten along with the time because the two belong together: when the clock
    // changes from remaining to elapsed time, a label left behind would misname the number.
    m_clockLabel->setLines({[&] {
        VTTextLine l = VTTextLine::of(values.clockLabel, VTFont::eyebrow(), VTPalette::secondaryText);
        l.style.tracking = 0.6;
        return l;
    }()});
    m_focusedText->setLines({VTTextLine::of(values.focusedText, VTFont::metricSecondary())});
}

void MenuBarPanelView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The clock was stopped while the panel was hidden, so the texts may be old. Refreshing at
    // once avoids showing them for up to a second before the first tick.
    refreshClock();
    if (m_sessionManager.activeSession())
        m_clock.start();
}

void MenuBarPanelView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Nobody sees the texts while the panel is hidden, so the timer need not wake the app. Queued
    // rebuilds still run then, and their visibility test keeps the clock stopped.
    m_clock.stop();
}
