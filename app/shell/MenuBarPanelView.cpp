#include "app/shell/MenuBarPanelView.h"

#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTOpeningFocus.h"
#include "app/design/controls/VTTabOrder.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VantorelleAppIcon.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/format/VTFormat.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/services/session/SessionControlling.h"
#include "app/session/view/PassiveStudyControlBar.h"
#include "app/shell/ShellPages.h"
#include "app/shell/ShellText.h"
#include "app/visuals/view/ActivityIconView.h"
#include "app/visuals/view/CurrentActivityLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {

// The corners of the platform's push buttons, which the ring follows.
constexpr qreal panelButtonFocusRadius = 5;

} // namespace

ActiveMenuSessionValues ActiveMenuSessionValues::make(const StudySession& session,
    ActivityClassification classification, bool isInactive, bool hasHostname, bool hasPDF)
{
    ActiveMenuSessionValues v;
    if (const auto planned = session.effectivePlannedDuration()) {
        const double left = *planned - session.timerDuration();
        v.remaining = std::isnan(left) || left < 0 ? 0.0 : left;
    }
    v.showsRemaining = v.remaining && session.status() != StudySessionStatus::paused;
    v.clockLabel = v.showsRemaining ? QStringLiteral("REMAINING") : QStringLiteral("ELAPSED");
    v.clockText = VTFormat::clockDuration(v.showsRemaining ? *v.remaining : session.timerDuration());
    v.focusedText = VTFormat::compactDuration(session.focusedDuration());
    v.iconSource = hasPDF
        ? bridge::ActivitySourceType::localPDF
        : (hasHostname ? bridge::ActivitySourceType::website : bridge::ActivitySourceType::application);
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
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), VTPalette::divider.resolved()); }
};

// The header, read out as one element: the name, the state and the badge.
class PanelHeader final : public VTWidget
{
public:
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }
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

// Whether a change of the active session's `property` changes what the
// panel is built from: the card's titles, the kind of clock, the pause
// button and whether studying away is offered. The engine writes the timer
// and the totals every second; those never rebuild the panel (which would
// take its focus and the studying-away tip away each time). Null: an insert
// rewrote the whole record.
bool rebuildsPanel(const char* property)
{
    static constexpr const char* built[] = {"statusRawValue", "subject", "goal", "plannedDuration",
        "timingModeStorage", "studyModeStorage", "calculationVersionStorage"};
    return !property || std::any_of(std::begin(built), std::end(built), [property](const char* name) {
        return qstrcmp(property, name) == 0;
    });
}

VTTextBlock* eyebrow(const QString& text)
{
    VTTextLine line = VTTextLine::of(text, VTFont::eyebrow(), VTPalette::secondaryText);
    line.style.tracking = 0.6;
    auto* block = new VTTextBlock;
    block->setLines({line});
    return block;
}

} // namespace

MenuBarPanelView::MenuBarPanelView(SessionManager& sessionManager, SessionControlling& sessionControl,
    ModelContext& modelContext, const BrowserTrackingCoordinating& browserTracking,
    const ShellPageFactories& pages, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_sessionManager(sessionManager)
    , m_sessionControl(sessionControl)
    , m_browserTracking(browserTracking)
    , m_pages(pages)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("menuBarPanel"));
    setFixedWidth(fixedWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(14);

    auto scheduleRebuild = [this] {
        if (m_rebuildPending)
            return;
        m_rebuildPending = true;
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    };
    connect(&sessionManager, &SessionManager::activeSessionChanged, this, scheduleRebuild);
    // What is tracked right now changes often: only the right-now box
    // follows it, so that the rest of the panel keeps its focus and hover.
    for (auto signal :
        {&SessionManager::currentApplicationNameChanged, &SessionManager::currentBundleIdentifierChanged,
            &SessionManager::currentClassificationChanged, &SessionManager::currentIsInactiveChanged})
        connect(&sessionManager, signal, this, &MenuBarPanelView::refreshRightNow);
    // The app's coordinator announces its changes; the label follows the
    // PDF's label and the private notice itself.
    if (const auto* published = dynamic_cast<const BrowserTrackingCoordinator*>(&browserTracking)) {
        connect(published, &BrowserTrackingCoordinator::currentHostnameChanged, this,
            &MenuBarPanelView::refreshRightNow);
        connect(published, &BrowserTrackingCoordinator::currentPDFIdentifierChanged, this,
            &MenuBarPanelView::refreshRightNow);
    }
    connect(&modelContext, &ModelContext::recordChanged, this,
        [this, scheduleRebuild](PersistentModel* record, const char* property) {
            const auto& active = m_sessionManager.activeSession();
            if (!active || record != active.get())
                return;
            if (rebuildsPanel(property)) {
                scheduleRebuild();
                return;
            }
            // The engine's tick and its totals: the clock follows without a
            // rebuild, and the studying-away bar reads the engine again.
            if (auto* bar = findChild<PassiveStudyControlBar*>())
                bar->refresh();
        });
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &MenuBarPanelView::refreshClock);

    // Parts of the panel are built again while it shows (the setup's rows
    // as its templates change): Qt puts a new control after the footer's,
    // and Tab would go round without ever reaching Open or Quit.
    vtTabFollowsLayout(this);

    rebuild();
}

void MenuBarPanelView::rebuild()
{
    m_rebuildPending = false;
    // The control with the keyboard goes with the rebuild (Start, once the
    // session it started is shown; Pause, once it paused). Let go now, so
    // that no other control takes it as the old ones go, and given to the
    // new panel below: a pop-up has no window manager to hand it on.
    QWidget* keyboard = window()->focusWidget();
    const bool hadKeyboard = isVisible() && (!keyboard || keyboard == window() || isAncestorOf(keyboard));
    const QString keyboardName = keyboard && isAncestorOf(keyboard) ? keyboard->objectName() : QString();
    if (keyboard && isAncestorOf(keyboard))
        keyboard->clearFocus();
    m_activityIcon = nullptr;
    m_activityLabel = nullptr;
    m_stateBadge = nullptr;
    m_nowRow = nullptr;
    m_toggle = nullptr;
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once, so that nothing finds the old view.
            w->hide();
            w->setParent(nullptr);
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
    if (isVisible() && active)
        m_clock.start();
    else
        m_clock.stop();
    if (hadKeyboard) {
        // Shown now rather than at the next turn of the event loop: a
        // control that is not shown yet cannot take the keyboard.
        for (int i = 0; i < m_layout->count(); ++i) {
            if (QWidget* part = m_layout->itemAt(i)->widget())
                part->show();
        }
        giveKeyboardAfterRebuild(keyboardName);
    }
}

void MenuBarPanelView::giveKeyboardAfterRebuild(const QString& name)
{
    QWidget* target = name.isEmpty() ? nullptr : findChild<QWidget*>(name);
    // The session card's own control once a session shows (Start gone,
    // Pause become Resume); the setup takes its field itself.
    if (!target || !(target->focusPolicy() & Qt::TabFocus))
        target = m_toggle;
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget* focus = window()->focusWidget(); !focus || !isAncestorOf(focus))
        vtFocusOpeningControl(this);
}

QWidget* MenuBarPanelView::makeHeader(bool active)
{
    auto* header = new PanelHeader;
    header->setObjectName(QStringLiteral("panel.header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new VantorelleAppIcon(34));
    auto* titles = new VTTextBlock;
    titles->setObjectName(QStringLiteral("panel.header.titles"));
    const QString state = active ? QStringLiteral("Session in progress") : QStringLiteral("Ready to study");
    titles->setLines({VTTextLine::of(QStringLiteral("Vantorelle"), VTFont::bodyMedium()),
        VTTextLine::of(state, VTFont::footnote(), VTPalette::secondaryText)});
    row->addWidget(titles, 1);
    header->setAccessibleName(vtJoinedLabel(
        {QStringLiteral("Vantorelle"), state, active ? QStringLiteral("Tracking") : QString()}));
    if (active) {
        auto* badge = new StatusBadge(
            QStringLiteral("Tracking"), QStringLiteral("record.circle.fill"), QuellmarchStatusTone::success);
        badge->setObjectName(QStringLiteral("panel.trackingBadge"));
        row->addWidget(badge);
    }
    return header;
}

QWidget* MenuBarPanelView::makeCard()
{
    const auto& session = m_sessionManager.activeSession();
    const auto values = currentValues();

    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("panel.sessionCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* titles = new VTTextBlock;
    titles->setObjectName(QStringLiteral("panel.sessionTitles"));
    VTTextLine subject = VTTextLine::of(session->subject(), VTFont::bodyMedium());
    subject.style.maxLines = 1;
    QList<VTTextLine> lines {subject};
    // A session without a goal keeps no empty line for it.
    if (!session->goal().trimmed().isEmpty()) {
        VTTextLine goal = VTTextLine::of(session->goal(), VTFont::caption(), VTPalette::secondaryText);
        goal.style.maxLines = 2;
        lines << goal;
    }
    titles->setLines(lines);
    column->addWidget(titles);

    auto* metrics = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    m_clockLabel = eyebrow(values.clockLabel);
    m_clockLabel->setObjectName(QStringLiteral("panel.clockLabel"));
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
    metrics->addStretch(1);
    metrics->addLayout(right);
    column->addLayout(metrics);

    auto* box = new RightNowBox;
    box->setObjectName(QStringLiteral("panel.rightNow"));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(11, 11, 11, 11);
    boxColumn->setSpacing(4);
    boxColumn->addWidget(eyebrow(QStringLiteral("RIGHT NOW")));
    m_nowRow = new QHBoxLayout;
    m_nowRow->setSpacing(9);
    // The icon comes first; refreshRightNow puts it in.
    m_activityLabel = new CurrentActivityLabel(
        m_browserTracking, m_sessionManager.currentApplicationName(), Qt::AlignLeft, std::nullopt);
    m_activityLabel->setObjectName(QStringLiteral("panel.currentActivity"));
    m_nowRow->addWidget(m_activityLabel);
    m_nowRow->addStretch(1);
    m_stateBadge = new StatusBadge(values.badgeText, QString(), values.badgeTone);
    m_stateBadge->setObjectName(QStringLiteral("panel.stateBadge"));
    m_nowRow->addWidget(m_stateBadge);
    boxColumn->addLayout(m_nowRow);
    column->addWidget(box);
    refreshRightNow();

    auto* controls = new QHBoxLayout;
    const bool paused = session->status() == StudySessionStatus::paused;
    auto* toggle
        = new VTButton(VTButton::Kind::primary, paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    toggle->setObjectName(paused ? QStringLiteral("panel.resume") : QStringLiteral("panel.pause"));
    m_toggle = toggle;
    toggle->setSystemImage(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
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
    connect(end, &QAbstractButton::clicked, this, [this] {
        if (m_actions.endSession)
            m_actions.endSession();
    });
    controls->addWidget(end);
    column->addLayout(controls);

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
    const auto drawOpenSymbol = [open] {
        // The default button sets its symbol close against the label: the
        // symbol is drawn with room after it.
        constexpr int textSize = 13;
        constexpr int room = 4;
        const QSize box = VTSymbol::size(textSize).toSize();
        QIcon spaced;
        for (const qreal scale : {1.0, 2.0}) {
            QPixmap pixmap((QSizeF(box.width() + room, box.height()) * scale).toSize());
            pixmap.setDevicePixelRatio(scale);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            VTSymbol::paint(painter, QRectF(QPointF(0, 0), QSizeF(box)), QStringLiteral("macwindow"),
                VTPalette::primaryText.resolved(), textSize);
            painter.end();
            spaced.addPixmap(pixmap);
        }
        open->setIconSize(QSize(box.width() + room, box.height()));
        open->setIcon(spaced);
    };
    drawOpenSymbol();
    // The symbol is a picture in the label's colour: drawn again with the look.
    connect(&VTAppearance::instance(), &VTAppearance::changed, open, drawOpenSymbol);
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
    // The platform's buttons show the keyboard with the app's ring, not the
    // style's thin frame.
    for (QPushButton* button : {open, quit})
        VTFocusRing::drawOver(button, panelButtonFocusRadius);
    return footer;
}

void MenuBarPanelView::refreshClock()
{
    const auto& session = m_sessionManager.activeSession();
    if (!session || !m_clockText)
        return;
    const auto values = currentValues();
    VTTextLine clock = VTTextLine::of(
        values.clockText, VTFont::system(22, VTFont::Weight::semibold, VTFont::Design::rounded, true));
    m_clockText->setLines({clock});
    m_clockLabel->setLines({[&] {
        VTTextLine l = VTTextLine::of(values.clockLabel, VTFont::eyebrow(), VTPalette::secondaryText);
        l.style.tracking = 0.6;
        return l;
    }()});
    m_focusedText->setLines({VTTextLine::of(values.focusedText, VTFont::metricSecondary())});
}

ActiveMenuSessionValues MenuBarPanelView::currentValues() const
{
    return ActiveMenuSessionValues::make(*m_sessionManager.activeSession(),
        m_sessionManager.currentClassification(), m_sessionManager.currentIsInactive(),
        m_browserTracking.currentHostname().has_value(),
        m_browserTracking.currentPDFIdentifier().has_value());
}

void MenuBarPanelView::refreshRightNow()
{
    if (!m_sessionManager.activeSession() || !m_nowRow || !m_activityLabel || !m_stateBadge)
        return;
    const auto values = currentValues();
    const std::optional<QString> hostname = m_browserTracking.currentHostname();
    const QString& bundle = m_sessionManager.currentBundleIdentifier();
    const QString& name = m_sessionManager.currentApplicationName();
    // The icon has no setters: a new one only when what it shows changed.
    if (!m_activityIcon || m_activityIcon->source() != values.iconSource
        || m_activityIcon->bundleIdentifier() != bundle || m_activityIcon->hostname() != hostname
        || m_activityIcon->applicationName() != name) {
        auto* icon = new ActivityIconView(values.iconSource, bundle, hostname, name, activityIconSize);
        icon->setObjectName(QStringLiteral("panel.activityIcon"));
        if (m_activityIcon) {
            delete m_nowRow->replaceWidget(m_activityIcon, icon);
            m_activityIcon->hide();
            m_activityIcon->setParent(nullptr);
            m_activityIcon->deleteLater();
        } else {
            m_nowRow->insertWidget(0, icon);
        }
        m_activityIcon = icon;
    }
    m_activityLabel->setApplicationName(name);
    m_activityLabel->refresh();
    m_stateBadge->setTitle(values.badgeText);
    m_stateBadge->setTone(values.badgeTone);
}

void MenuBarPanelView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshClock();
    if (m_sessionManager.activeSession())
        m_clock.start();
}

void MenuBarPanelView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_clock.stop();
}
