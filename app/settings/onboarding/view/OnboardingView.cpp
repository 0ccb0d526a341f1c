/*
 * Runs the setup assistant's sheet: a scrolling column of badge, heading and step body above a
 * footer that stays put. The constructor builds the frame and connects the services' signals, then
 * rebuildStep fills in the opening step. Footer clicks change the step through setStep, which
 * stores it and rebuilds badge, heading, body and footer. Service signals leave the step alone and
 * replace only the body, or just refresh its running texts, when the current step shows what
 * changed. The m_shown... members record what the present body displays, so that engineChanged can
 * tell whether a rebuild is needed.
 */
#include "app/settings/onboarding/view/OnboardingView.h"

#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTOpeningFocus.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VantorelleAppIcon.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/preferences/PreferencesStore.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "app/settings/onboarding/OnboardingRules.h"
#include "app/settings/onboarding/view/OnboardingDivider.h"
#include "app/settings/onboarding/view/OnboardingProgressDots.h"
#include "common/time/WallClockProviding.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The step badge: the symbol in amber on a filled circle of the accent tint.
class StepBadge final : public VTWidget
{
public:
    StepBadge(const QString& symbol, QWidget* parent = nullptr)
        : VTWidget(parent)
        , m_symbol(symbol)
    {
        setFixedSize(side, side);
    }
    // The badge is decoration: the heading beside it in the column carries the step's title and
    // subtitle as text.
    bool vtIsHiddenFromAccessibility() const override { return true; }
    const QString& symbol() const { return m_symbol; }
    static constexpr int side = 46;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(VTPalette::accentTint.resolved());
        painter.drawEllipse(QRectF(rect()));
        VTSymbol::paint(
            painter, QRectF(rect()), m_symbol, VTPalette::amber.resolved(), 22, VTFont::Weight::medium);
    }

private:
    QString m_symbol;
};

// The button is made without a parent; adding it to the footer's layout gives it one, and with
// that an owner.
VTButton* linkButton(const QString& objectName, const QString& title)
{
    auto* button = new VTButton(VTButton::Kind::link, title);
    button->setObjectName(objectName);
    button->setTint(VTPalette::amber);
    return button;
}

} // namespace

OnboardingView::OnboardingView(const OnboardingServices& services, qint64 lastStep, QWidget* parent)
    : VTWidget(parent)
    , m_services(services)
    , m_step(onboardingSteps::opening(lastStep))
{
    setObjectName(u"onboarding.view"_s);
    setMinimumSize(minimumWidth, minimumHeight);
    // The keyboard goes to the step's controls; Return reaches the view from
    // whichever of them has it.
    setFocusPolicy(Qt::NoFocus);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"onboarding.scroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes from control to control; the scrolling area follows the focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Neither the viewport nor the canvas fills itself, so the colour painted by the view's own
    // paintEvent shows through behind the column.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(44, 52, 44, 32);
    centring->setSpacing(0);
    auto* column = new QWidget;
    column->setObjectName(u"onboarding.column"_s);
    column->setMaximumWidth(columnWidth);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(24);
    centring->addStretch(1);
    // The column outweighs the stretches 100 to 1, so it takes the width it can up to columnWidth
    // and the stretches share the rest. At the ideal width of 760 the margins leave 672: the
    // column gets 520 and each side 76, as long as no scroll bar takes room.
    centring->addWidget(column, 100);
    centring->addStretch(1);
    m_scroll->setWidget(canvas);
    // The scroll area gives its content the window colour; the sheet's own shows.
    canvas->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);

    auto* divider = new OnboardingDivider;
    divider->setObjectName(u"onboarding.divider"_s);
    outer->addWidget(divider);

    auto* footer = new QWidget;
    footer->setObjectName(u"onboarding.footer"_s);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(24, 16, 24, 16);
    footerLayout->setSpacing(10);
    m_back = linkButton(u"onboarding.back"_s, u"Back"_s);
    m_later = linkButton(u"onboarding.later"_s, u"Set Up Later"_s);
    m_dots = new OnboardingProgressDots(onboardingSteps::count, currentIndex());
    m_dots->setObjectName(u"onboarding.dots"_s);
    // The text is left to refreshFooter, which picks it by step.
    m_primary = new VTButton(VTButton::Kind::primary, QString());
    m_primary->setObjectName(u"onboarding.primary"_s);
    footerLayout->addWidget(m_back);
    footerLayout->addWidget(m_later);
    // This stretch and its twin after the dots are equal, so the dots sit midway between the link
    // buttons and the primary button rather than at the centre of the sheet. They shift when Back
    // is hidden or the primary button's text changes width.
    footerLayout->addStretch(1);
    footerLayout->addSpacing(16);
    footerLayout->addWidget(m_dots);
    footerLayout->addSpacing(16);
    footerLayout->addStretch(1);
    footerLayout->addWidget(m_primary);
    outer->addWidget(footer);
    connect(m_back, &VTButton::clicked, this, &OnboardingView::goBack);
    connect(m_later, &VTButton::clicked, this, &OnboardingView::finish);
    connect(m_primary, &VTButton::clicked, this, &OnboardingView::advance);

    // The bodies follow what they show.
    SessionManager& manager = m_services.sessionManager;
    connect(&manager, &SessionManager::activeSessionChanged, this, &OnboardingView::engineChanged);
    connect(&manager, &SessionManager::currentClassificationChanged, this, &OnboardingView::engineChanged);
    connect(&manager, &SessionManager::objectWillChange, this, &OnboardingView::engineChanged);
    connect(&m_services.modelContext, &ModelContext::recordChanged, this,
        [this](PersistentModel* record, const char* property) {
            // Of the named properties only the status matters here; a change reported without a
            // property name passes too. The record must then be the active session or the test
            // session, so edits to other records do not rebuild the body.
            if (property && qstrcmp(property, "statusRawValue") != 0)
                return;
            const auto& active = m_services.sessionManager.activeSession();
            if ((active && record == active.get()) || (m_testSessionID && testSession().get() == record))
                engineChanged();
        });
    connect(&m_services.modelContext, &ModelContext::didSave, this, [this] {
        // A deletion elsewhere takes the test session away.
        if (m_step == OnboardingStep::testSession && testDisplay() != m_shownTestDisplay)
            rebuildBody();
        else if (m_step == OnboardingStep::classification)
            engineChanged();
    });
    connect(
        &m_services.notifications, &QuellmarchNotificationService::authorizationStateChanged, this, [this] {
            if (m_step == OnboardingStep::readiness)
                rebuildBody();
        });
    connect(&manager.preferences(), &PreferencesStore::notificationsEnabledChanged, this, [this] {
        if (m_step == OnboardingStep::readiness)
            rebuildBody();
    });
    // Without browser tracking there is nothing to connect, and the browsers step is rebuilt only
    // through engineChanged and step changes.
    if (const BrowserTrackingCoordinator* tracking = m_services.browserTracking) {
        connect(&tracking->statusService(), &BrowserExtensionStatusService::statusesChanged, this, [this] {
            if (m_step == OnboardingStep::browsers || m_step == OnboardingStep::complete)
                rebuildBody();
        });
        connect(tracking, &BrowserTrackingCoordinator::browserTrackingPausedChanged, this, [this] {
            if (m_step == OnboardingStep::browsers)
                rebuildBody();
        });
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationBecameActive();
        });
    }

    // This comes last because it uses the column, the scroll area and the footer's widgets made
    // above.
    rebuildStep();
}

OnboardingView::~OnboardingView() = default;

// The session is looked up afresh on each call instead of being held, so one that has left the
// store is simply no longer found.
std::shared_ptr<StudySession> OnboardingView::testSession() const
{
    if (!m_testSessionID)
        return nullptr;
    return m_services.modelContext.session(*m_testSessionID);
}

// Only the ids are compared, so a paused test session counts as running for as long as it is the
// active one.
bool OnboardingView::isRunningTestSession() const
{
    const auto& active = m_services.sessionManager.activeSession();
    return m_testSessionID && active && active->id() == *m_testSessionID;
}

// ---- navigation -------------------------------------------------------------------

void OnboardingView::advance()
{
    if (m_step == OnboardingStep::complete)
        finish();
    else
        goToNextStep();
}

void OnboardingView::goToNextStep()
{
    setStep(onboardingSteps::atFlowIndex(currentIndex() + 1));
}

void OnboardingView::goBack()
{
    setStep(onboardingSteps::atFlowIndex(currentIndex() - 1));
}

void OnboardingView::setStep(OnboardingStep step)
{
    // Staying on the same step stores nothing and keeps the body with whatever was typed or
    // focused in it.
    if (step == m_step)
        return;
    m_step = step;
    // Stored at once, so that a quit or crash resumes here.
    m_services.sessionManager.preferences().setOnboardingLastStep(onboardingSteps::rawValue(step));
    rebuildStep();
}

// Both "Set Up Later" and the last step's primary button end here, so postponing stores the same
// completion as going through to the end. The preferences are written before the flag is cleared,
// because clearing it closes the sheet.
void OnboardingView::finish()
{
    PreferencesStore& preferences = m_services.sessionManager.preferences();
    preferences.setOnboardingCompletedVersion(1);
    preferences.setOnboardingLastStep(0);
    // The presenter closes the sheet when the flag goes.
    m_services.sessionManager.setOnboardingPresented(false);
}

// Either state may have changed while another application was in front. The results come back
// through the signals connected in the constructor, which rebuild the steps that show them.
void OnboardingView::applicationBecameActive()
{
    if (const BrowserTrackingCoordinator* tracking = m_services.browserTracking)
        tracking->statusService().refresh(m_services.wallClock.now());
    m_services.notifications.refreshAuthorization();
}

void OnboardingView::showEvent(QShowEvent* event)
{
    VTWidget::showEvent(event);
    // A sheet can be shown more than once; only the first showing moves the focus and asks for the
    // permission state. Until m_shown is set, rebuilds leave the focus alone, including the one
    // made by the constructor.
    if (m_shown)
        return;
    m_shown = true;
    focusOpeningControl();
    m_services.notifications.refreshAuthorization();
}

void OnboardingView::focusOpeningControl()
{
    vtFocusOpeningControl(m_body, m_primary);
}

void OnboardingView::keyPressEvent(QKeyEvent* event)
{
    // Return is the primary button's, wherever the focus is but on a
    // button that shows the ring, which takes Return itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_primary->click();
        return;
    }
    VTWidget::keyPressEvent(event);
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VTPalette::contentBackground.resolved());
}

// ---- building ---------------------------------------------------------------------

void OnboardingView::rebuildStep()
{
    // Painting is held off until badge, heading, body and footer all belong to the new step, so
    // that no mixture of two steps appears.
    setUpdatesEnabled(false);
    if (m_badge) {
        m_column->removeWidget(m_badge);
        // The badge can go at once, unlike the old body, since it has no controls whose signal
        // handler might be what led here.
        delete m_badge;
    }
    if (m_step == OnboardingStep::welcome) {
        m_badge = new VantorelleAppIcon(64);
        m_badge->setObjectName(u"onboarding.appIcon"_s);
    } else {
        m_badge = new StepBadge(onboardingSteps::badgeSymbol(m_step));
        m_badge->setObjectName(u"onboarding.badge"_s);
        m_badge->setProperty("symbol", onboardingSteps::badgeSymbol(m_step));
    }
    // The column's order is badge, heading, body, stretch. The badge is put back at 0 each time,
    // which keeps the heading at 1 and the body after it.
    m_column->insertWidget(0, m_badge, 0, Qt::AlignLeft);

    // The heading is made once and keeps its place; later steps only replace its lines.
    if (!m_heading) {
        m_heading = new VTTextBlock;
        m_heading->setObjectName(u"onboarding.heading"_s);
        m_heading->setSpacing(10);
        m_heading->setAccessibleRole(QAccessible::Heading);
        m_column->insertWidget(1, m_heading);
    }
    VTTextLine title
        = VTTextLine::of(onboardingSteps::title(m_step), VTFont::system(28, VTFont::Weight::semibold));
    VTTextLine subtitle = VTTextLine::of(onboardingSteps::subtitle(m_step),
        VTFont::system(15, VTFont::Weight::regular), VTPalette::secondaryText);
    m_heading->setLines({title, subtitle});

    rebuildBody();
    refreshFooter();
    // The scroll area is shared by the steps, so a position scrolled to in the last one would
    // otherwise carry over.
    m_scroll->verticalScrollBar()->setValue(0);
    setUpdatesEnabled(true);
    // Each step starts where a new sheet does: typing goes to its field.
    if (m_shown)
        focusOpeningControl();
}

void OnboardingView::rebuildBody()
{
    // These describe the old body and are cleared before makeBody, so that afterwards they hold
    // only what the new body has set. A label left over here would belong to a body about to be
    // deleted.
    m_currentState = nullptr;
    m_pauseResume = nullptr;
    m_shownTestDisplay = TestDisplay::none;
    m_shownCandidates.clear();
    QWidget* body = makeBody();
    body->setObjectName(u"onboarding.body"_s);
    const QWidget* focus = QApplication::focusWidget();
    // This has to be found out before the old body is hidden, because hiding it takes the focus
    // away from its controls.
    const bool focusInBody = m_body && focus && m_body->isAncestorOf(focus);
    if (m_body) {
        // The layout item handed back is ours; the widget goes below.
        delete m_column->replaceWidget(m_body, body);
        m_body->hide();
        // Deletion waits for the event loop, since the rebuild may have been set off by a click on
        // one of this body's own buttons, whose handler must still be able to return.
        m_body->deleteLater();
        // Shown now rather than after the layout's queued show, so that the
        // keyboard can go to its field at once.
        if (!body->testAttribute(Qt::WA_WState_ExplicitShowHide))
            body->show();
    } else {
        m_column->addWidget(body);
        m_column->addStretch(1);
    }
    // Both steps below read m_body, so it must already name the new body.
    m_body = body;
    orderFooterAfterBody();
    // A body rebuilt under the keyboard (a status that changed) hands it on.
    if (focusInBody && m_shown)
        focusOpeningControl();
}

void OnboardingView::orderFooterAfterBody()
{
    // A new body joins the end of the focus chain, after the footer; Tab
    // goes through the step's controls first, then Back, "Set Up Later" and
    // the primary button.
    QWidget* last = nullptr;
    // The walk follows the focus chain from the body and stops at the first widget outside it,
    // leaving the last control that accepts focus in `last`. With fields A and B in the body, Tab
    // then goes A, B, Back, "Set Up Later", primary button.
    for (QWidget* w = m_body->nextInFocusChain(); w && m_body->isAncestorOf(w); w = w->nextInFocusChain()) {
        if (w->focusPolicy() != Qt::NoFocus)
            last = w;
    }
    // A body without focusable controls has nothing to put ahead of the footer, so the chain stays
    // as it is.
    if (!last)
        return;
    QWidget::setTabOrder(last, m_back);
    QWidget::setTabOrder(m_back, m_later);
    QWidget::setTabOrder(m_later, m_primary);
}

void OnboardingView::refreshFooter()
{
    m_back->setVisible(m_step != OnboardingStep::welcome);
    m_primary->setText(m_step == OnboardingStep::complete ? u"Start Studying"_s : u"Continue"_s);
    // The member is declared as a plain QWidget, but the constructor gives it an
    // OnboardingProgressDots, which is what makes the cast valid.
    static_cast<OnboardingProgressDots*>(m_dots)->setCurrent(currentIndex());
}

// Steps not listed here show nothing that follows the engine and are left alone.
void OnboardingView::engineChanged()
{
    switch (m_step) {
    case OnboardingStep::testSession:
        // While the test stays in its running display, a pause or a new state changes texts in
        // place, so the buttons and the focus survive. Any other case, such as running to result,
        // needs a different body.
        if (testDisplay() == m_shownTestDisplay && m_shownTestDisplay == TestDisplay::running)
            refreshRunningDisplay();
        else
            rebuildBody();
        break;
    case OnboardingStep::classification:
        // The list alone is not enough: it is empty both without a test session and with one that
        // has no candidates, so the session's presence is compared as well.
        if (candidateIDs() != m_shownCandidates || (testSession() != nullptr) != m_shownHasTestSession)
            rebuildBody();
        break;
    case OnboardingStep::browsers:
        rebuildBody();
        break;
    default:
        break;
    }
}

// A stored session that is neither running nor paused gives the result, even if it is still the
// active one. One that is running or paused but not active gives the intro, as does having no test
// session.
OnboardingView::TestDisplay OnboardingView::testDisplay() const
{
    if (const auto session = testSession()) {
        const StudySessionStatus status = session->status();
        if (status != StudySessionStatus::running && status != StudySessionStatus::paused)
            return TestDisplay::result;
    }
    return isRunningTestSession() ? TestDisplay::running : TestDisplay::intro;
}

// The order counts in the comparison with m_shownCandidates: going from A, B to B, or to B, A,
// both call for a rebuild.
std::vector<QUuid> OnboardingView::candidateIDs() const
{
    std::vector<QUuid> ids;
    if (const auto session = testSession()) {
        for (const auto& segment : onboardingClassificationCandidates(*session))
            ids.push_back(segment->id());
    }
    return ids;
}
