/*
 * Keeps a badge and one button in step with the SessionManager and adds a tip at first use.
 * Signals from the manager and the bar's own presses both end in refresh(), which reads the state
 * and relabels or hides the button. A press reaches activate() by a click, by the bar's shortcut
 * or by a menu action's key event caught in eventFilter(); adoptWindowBinding(), run at each show,
 * decides which of the two key routes is in use. The tip does not depend on the manager's state: a
 * stored preference lets it appear once, and its own button or the app hiding the bar closes it.
 */
#include "app/session/view/PassiveStudyControlBar.h"

#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/model/StudySession.h"
#include "app/preferences/PreferencesStore.h"
#include "app/session/view/PassiveStudyStateBadge.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QShortcutEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The tip's tinted, rounded background.
class TipCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, VTPalette::accent.withOpacity(0.08f).resolved());
    }
};

} // namespace

PassiveStudyControlBar::PassiveStudyControlBar(
    SessionManager& manager, PreferencesStore& preferences, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_preferences(preferences)
    , m_badge(new PassiveStudyStateBadge(this))
    , m_button(new VTButton(VTButton::Kind::secondary, startTitle, this))
    , m_tip(new TipCard(this))
{
    setObjectName(QStringLiteral("passiveStudyControlBar"));
    m_badge->setObjectName(QStringLiteral("passiveStudyBadge"));
    m_button->setObjectName(QStringLiteral("passiveStudyButton"));
    // The same key starts or ends studying away, whichever the bar offers; a
    // hidden button's key does not fire, so the menu's binding takes over.
    // (A shortcut of the button's own would click it only after its press
    // animation.)
    m_shortcut = new QShortcut(keySequence(), m_button);
    m_shortcut->setObjectName(QStringLiteral("passiveStudyShortcut"));
    connect(m_shortcut, &QShortcut::activated, this, &PassiveStudyControlBar::activate);
    // Click and key share one slot, which decides by the manager's state at that moment and not by
    // the button's text.
    connect(m_button, &QAbstractButton::clicked, this, &PassiveStudyControlBar::activate);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Badge and button side by side where both fit (the main window), else
    // the button under the badge (the narrow tray panel).
    auto* badgeHolder = new QWidget(this);
    auto* badgeRow = new QHBoxLayout(badgeHolder);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    // Takes the spare width, so that the badge keeps its own size at the leading edge.
    badgeRow->addStretch(1);
    auto* row = new QWidget(this);
    VTFitLayout::Metrics metrics;
    metrics.wideSpacing = 12;
    metrics.narrowSpacing = 8;
    new VTFitLayout(badgeHolder, m_button, metrics, row);
    column->addWidget(row);

    m_tip->setObjectName(QStringLiteral("passiveStudyTip"));
    auto* tipRow = new QHBoxLayout(m_tip);
    tipRow->setContentsMargins(10, 10, 10, 10);
    tipRow->setSpacing(9);
    auto* text = new VTTextBlock(m_tip);
    text->setObjectName(QStringLiteral("passiveStudyTipText"));
    VTTextLine line = VTTextLine::of(tipText, VTFont::system(12), VTPalette::secondaryText);
    line.systemImage = QString();
    text->setLines({line});
    text->setLeadingSymbol(VTTextBlock::LeadingSymbol {
        .name = QStringLiteral("lightbulb"), .size = 12, .color = VTPalette::accent, .spacing = 9});
    tipRow->addWidget(text, 1, Qt::AlignTop);
    tipRow->addSpacing(6);
    auto* dismiss = new QToolButton(m_tip);
    dismiss->setObjectName(QStringLiteral("dismissTipButton"));
    dismiss->setAutoRaise(true);
    dismiss->setAccessibleName(QStringLiteral("Dismiss tip"));
    dismiss->setToolTip(QStringLiteral("Dismiss tip"));
    dismiss->setIcon(VTSymbol::icon(QStringLiteral("xmark"), VTPalette::secondaryText.resolved(), 10));
    dismiss->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Drawn plain, it still shows the keyboard on it.
    VTFocusRing::drawOver(dismiss, 4);
    connect(dismiss, &QToolButton::clicked, this, [this] { setShowsFirstUseHelp(false); });
    // The icon carries a resolved colour, so it has to be made anew when the appearance changes.
    connect(&VTAppearance::instance(), &VTAppearance::changed, dismiss, [dismiss] {
        dismiss->setIcon(VTSymbol::icon(QStringLiteral("xmark"), VTPalette::secondaryText.resolved(), 10));
    });
    tipRow->addWidget(dismiss, 0, Qt::AlignTop);
    column->addWidget(m_tip);
    m_tip->setVisible(false);

    // The loop works because these signals have the same signature; one with other parameters
    // needs a connect of its own.
    for (auto signal : {&SessionManager::activeSessionChanged, &SessionManager::currentIsInactiveChanged,
             &SessionManager::pendingNoInputPromptChanged, &SessionManager::lastStudyStateEditChanged})
        connect(&manager, signal, this, &PassiveStudyControlBar::refresh);
    refresh();
}

QKeySequence PassiveStudyControlBar::keySequence()
{
    // Also the key by which adoptWindowBinding() recognises the menu's action. If the menu's key
    // is not changed along with this one, the bar no longer finds the action and keeps its own
    // binding on.
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
}

void PassiveStudyControlBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Done at each show and not in the constructor, when the bar may not yet be in its final
    // window or the menus may not exist. An action added while the bar is visible is noticed at
    // the next show.
    adoptWindowBinding();
}

void PassiveStudyControlBar::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && m_showsFirstUseHelp)
        setShowsFirstUseHelp(false);
}

void PassiveStudyControlBar::adoptWindowBinding()
{
    bool menuHoldsKey = false;
    // Goes on after a match, since every action with the key has to be watched. The list keeps an
    // action from being given the filter again at each show; its entries turn null when an action
    // is deleted, so a new action at the same address is still taken up.
    for (QAction* action : window()->findChildren<QAction*>()) {
        if (action->shortcut() != keySequence())
            continue;
        menuHoldsKey = true;
        if (!m_watchedActions.contains(action)) {
            action->installEventFilter(this);
            m_watchedActions.append(action);
        }
    }
    // Either the bar's binding is on or the menu's action is watched, so one press does not act
    // twice.
    m_shortcut->setEnabled(!menuHoldsKey);
}

bool PassiveStudyControlBar::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends a shortcut's key press to the action as this event, and the filter sees it first.
    // Choosing the menu item with the pointer sends no such event and runs the action as usual.
    if (event->type() == QEvent::Shortcut && m_button->isVisible() && window()->isActiveWindow()) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        // The key is checked again because an action stays watched even if its shortcut has
        // changed since. An ambiguous press, where several bindings match, is passed on.
        if (!shortcut->isAmbiguous() && shortcut->key() == keySequence()) {
            activate();
            // Swallows the event, so that the menu's action is not triggered as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PassiveStudyControlBar::refresh()
{
    const auto& session = m_manager.activeSession();
    // Without an active session the badge is given the computer-based mode.
    m_badge->setState(
        m_manager.liveStudyState(), session ? session->studyMode() : StudySessionMode::computerBased);
    // Asked first, so that the way back is offered whatever canStartPassiveStudy() says.
    if (m_manager.isPassiveStudyActive()) {
        m_button->setText(returnTitle);
        m_button->setSystemImage(QStringLiteral("desktopcomputer"));
        m_button->setAccessibleDescription(
            QStringLiteral("Ends the current Studying away from computer period"));
        m_button->setVisible(true);
    } else if (m_manager.canStartPassiveStudy()) {
        m_button->setText(startTitle);
        m_button->setSystemImage(QStringLiteral("book.closed"));
        m_button->setAccessibleDescription(
            QStringLiteral("Counts time away from your computer as study time"));
        m_button->setVisible(true);
    } else {
        // Hiding the button also switches off both key routes: its child shortcut no longer fires,
        // and eventFilter() lets the event through to the menu.
        m_button->setVisible(false);
    }
}

void PassiveStudyControlBar::activate()
{
    if (m_manager.isPassiveStudyActive()) {
        m_manager.returnToComputerStudy();
    } else {
        m_manager.startPassiveStudy(ConfirmedStudyStateSource::sessionControl);
        // Also when the engine declined to start: the first press explains.
        if (!m_preferences.hasSeenPassiveStudyIntroduction()) {
            // Stored before the tip is shown and whether or not it is ever dismissed, so later
            // presses do not bring it back.
            m_preferences.setHasSeenPassiveStudyIntroduction(true);
            setShowsFirstUseHelp(true);
        }
    }
    // Covers a start that was declined and may have sent no signal. Where a signal has already run
    // refresh(), a second run only sets the same state again.
    refresh();
}

void PassiveStudyControlBar::setShowsFirstUseHelp(bool shows)
{
    m_showsFirstUseHelp = shows;
    // The tip closed from the keyboard hands it to the bar's button above,
    // rather than Qt handing it on down the card (to End Session, which a
    // next Space would press).
    if (QWidget* keyboard = window()->focusWidget();
        !shows && keyboard && m_tip->isAncestorOf(keyboard) && m_button->isVisible())
        m_button->setFocus(Qt::OtherFocusReason);
    // Comes after the focus has been moved; hiding the tip first would already have made Qt pass
    // the keyboard on.
    m_tip->setVisible(shows);
}
