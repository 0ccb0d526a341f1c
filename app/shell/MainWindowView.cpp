#include "app/shell/MainWindowView.h"

#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTTabOrder.h"
#include "app/design/rows/VTNavigationRow.h"
#include "app/design/shell/VTAppShell.h"
#include "app/engine/SessionManager.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/preferences/PreferencesStore.h"
#include "app/services/commands/CommandBus.h"
#include "app/services/commands/CommandNames.h"
#include "app/services/session/SessionControlling.h"
#include "app/shell/InsightsDestinationView.h"
#include "app/shell/LiveSessionList.h"
#include "app/shell/OnboardingSheet.h"
#include "app/shell/RecoveryPanel.h"
#include "app/shell/ShellBanners.h"
#include "app/shell/ShellSheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

MainWindowView::MainWindowView(const MainWindowEnvironment& environment, QWidget* parent)
    : QWidget(parent)
    , m_env(environment)
{
    setObjectName(QStringLiteral("mainWindowView"));
    m_sidebar = new VantorelleSidebar([this] { return sidebarInputs(); });
    m_sidebar->observe(m_env.sessionManager);
    connect(m_sidebar, &VantorelleSidebar::destinationPicked, this, &MainWindowView::navigate);

    auto* detail = new QWidget;
    detail->setObjectName(QStringLiteral("detailColumn"));
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 0, 0, 0);
    m_detail->setSpacing(0);

    m_shell = new VTAppShell(m_sidebar, detail);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);
    setMinimumSize(minimumWidth, minimumHeight);
    // The window keeps the keyboard focus itself at first, so that no row
    // shows a focus ring before the user moves focus with Tab; Tab never
    // stops on it, as it draws nothing.
    setFocusPolicy(Qt::NoFocus);
    setFocus();
    // Pages build parts again as they change; Tab goes through them as
    // they are laid out, sidebar first.
    vtTabFollowsLayout(this);

    SessionManager& manager = m_env.sessionManager;
    connect(&manager, &SessionManager::lastErrorChanged, this, &MainWindowView::syncErrorBanner);
    connect(&manager, &SessionManager::canUndoSessionDeletionChanged, this, &MainWindowView::syncUndoBanner);
    connect(&manager, &SessionManager::sessionDeletionUndoDescriptionChanged, this,
        &MainWindowView::syncUndoBanner);
    connect(
        &manager, &SessionManager::pendingRecoverySessionChanged, this, &MainWindowView::syncRecoverySheet);
    connect(&manager, &SessionManager::pendingRecoverySummaryChanged, this, [this] {
        if (m_recoveryPanel)
            m_recoveryPanel->refresh();
    });
    connect(
        &manager, &SessionManager::isOnboardingPresentedChanged, this, &MainWindowView::syncOnboardingSheet);
    connect(
        &manager, &SessionManager::pendingPostSessionChanged, this, &MainWindowView::syncPostSessionSheet);
    // A pause or resume changes the session's status, not the active session.
    connect(&m_env.modelContext, &ModelContext::recordChanged, this,
        [this](PersistentModel* record, const char* property) {
            const auto& active = m_env.sessionManager.activeSession();
            if (active && record == active.get() && (!property || qstrcmp(property, "statusRawValue") == 0))
                m_sidebar->refreshStatus();
        });
    connect(&CommandBus::instance(), &CommandBus::posted, this, &MainWindowView::handleCommand);
    connect(&m_env.sessions, &LiveSessionList::sessionsChanged, this, &MainWindowView::syncReplayDestination);
    m_keyboardFollow = connect(
        qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { followKeyboard(now); });

    syncErrorBanner();
    rebuildDestination();
    syncUndoBanner();
    syncRecoverySheet();
    syncOnboardingSheet();
    syncPostSessionSheet();
}

MainWindowView::~MainWindowView()
{
    m_closingSheet = true;
    // The sheets and pages deleted with the window move the application's
    // focus after this part of it is gone.
    disconnect(m_keyboardFollow);
}

std::shared_ptr<StudySession> MainWindowView::selectedSession() const
{
    return m_env.sessions.sessionOrNewest(m_selectedSessionID);
}

SidebarStatusInputs MainWindowView::sidebarInputs() const
{
    SidebarStatusInputs inputs;
    inputs.lastError = m_env.sessionManager.lastError();
    if (const auto& active = m_env.sessionManager.activeSession())
        inputs.activeSessionPaused = active->status() == StudySessionStatus::paused;
    inputs.browserTrackingEnabled = m_env.preferences.browserTrackingEnabled();
    inputs.pauseAllBrowserTracking = m_env.preferences.pauseAllBrowserTracking();
    if (m_env.sidebarInputs)
        m_env.sidebarInputs(inputs);
    return inputs;
}

// ---- operations -------------------------------------------------------------

bool MainWindowView::navigate(SidebarDestination destination)
{
    // The page goes with its sheets. One that holds what the student typed
    // is not dropped by a navigation from elsewhere (the settings window's
    // menu, a summary's review): the page stays, and the sheet comes
    // forward with the window, to be saved or cancelled there.
    if (m_destinationView && vtSheetsOfHoldEdits(m_destinationView)) {
        vtBringSheetsOfForward(m_destinationView);
        return false;
    }
    // With the keyboard in the sidebar, on the page that goes or nowhere
    // yet, the sidebar's keyboard place follows the page shown: the row of
    // the new page takes it (so Space there keeps the page, and the ring
    // says where the keyboard is). Elsewhere (on a banner) it stays.
    QWidget* keyboard = window()->focusWidget();
    const bool follows = !keyboard || keyboard == this || m_sidebar->isAncestorOf(keyboard)
        || (m_destinationView && m_destinationView->isAncestorOf(keyboard));
    m_destination = destination;
    m_sidebar->setDestination(destination);
    rebuildDestination();
    if (VTNavigationRow* row = m_sidebar->selectedRow(); follows && row)
        row->setFocus(Qt::OtherFocusReason);
    // The new page appears now, not once the layout gets round to showing
    // it: where it hands the keyboard on as it appears (Today's form to
    // Subject), the keys read in the same go as the shortcut that brought it
    // (typed at once, on a busy machine) reach that control instead of the
    // sidebar's row.
    if (isVisible() && m_destinationView) {
        m_detail->activate();
        m_destinationView->show();
    }
    return true;
}

void MainWindowView::selectSession(const std::shared_ptr<StudySession>& session)
{
    if (!session)
        return;
    m_selectedSessionID = session->id();
    if (m_destination == SidebarDestination::replay)
        refreshDestination();
}

void MainWindowView::openReplay(const std::shared_ptr<StudySession>& session)
{
    if (session)
        m_selectedSessionID = session->id();
    navigate(SidebarDestination::replay);
}

void MainWindowView::showHistory()
{
    navigate(SidebarDestination::history);
}

void MainWindowView::dismissError()
{
    m_env.sessionManager.clearLastError();
}

void MainWindowView::startPassiveStudy()
{
    m_env.sessionControl.startPassiveStudy(ConfirmedStudyStateSource::sessionControl);
}

void MainWindowView::togglePause()
{
    const auto& active = m_env.sessionManager.activeSession();
    if (!active)
        return;
    if (active->status() == StudySessionStatus::paused)
        m_env.sessionControl.resume();
    else
        m_env.sessionControl.pause();
}

void MainWindowView::performSessionAction(const std::function<void(SessionControlling&)>& action)
{
    action(m_env.sessionControl);
}

void MainWindowView::reviewPostSession(const std::shared_ptr<StudySession>& session)
{
    if (session)
        m_selectedSessionID = session->id();
    navigate(SidebarDestination::replay);
    dismissPostSessionSummary();
}

void MainWindowView::dismissPostSessionSummary()
{
    m_env.sessionManager.dismissPostSessionSummary();
}

void MainWindowView::reviewRecoveredSession(const std::shared_ptr<StudySession>& session)
{
    m_selectedSessionID = session->id();
    navigate(SidebarDestination::replay);
    m_env.sessionControl.reviewRecoveredSession(session);
}

void MainWindowView::performRecoveryAction(
    const std::function<void(SessionControlling&, const std::shared_ptr<StudySession>&)>& action,
    const std::shared_ptr<StudySession>& session)
{
    action(m_env.sessionControl, session);
}

bool MainWindowView::handleCommand(const QString& name)
{
    using namespace CommandNames;
    // A command that goes on after its page (Review Unclassified, New Study
    // Session) goes no further when the page stays for a sheet that holds
    // typing: it would open over that sheet, or take the keyboard from it.
    const auto go = [this](SidebarDestination destination) {
        if (!navigate(destination))
            CommandBus::instance().refuse();
    };
    if (name == navigateToday)
        go(SidebarDestination::today);
    else if (name == navigateReplay)
        go(SidebarDestination::replay);
    else if (name == navigateHistory)
        go(SidebarDestination::history);
    else if (name == navigateInsights)
        go(SidebarDestination::insights);
    else if (name == navigateSettings)
        go(SidebarDestination::settings);
    else if (name == CommandNames::startPassiveStudy)
        startPassiveStudy();
    else if (name == returnToComputerStudy)
        performSessionAction([](SessionControlling& c) { c.returnToComputerStudy(); });
    else if (name == CommandNames::togglePause)
        togglePause();
    else if (name == endSession)
        performSessionAction([](SessionControlling& c) { c.endSession(); });
    else
        return false;
    return true;
}

// ---- destinations -----------------------------------------------------------

QWidget* MainWindowView::makeDestination(SidebarDestination destination)
{
    const ShellPageFactories& pages = m_env.pages;
    auto openReplay = [this](const std::shared_ptr<StudySession>& s) { this->openReplay(s); };
    switch (destination) {
    case SidebarDestination::today:
        return pages.today(m_env.sessions.sessions(), openReplay, [this] { showHistory(); });
    case SidebarDestination::replay:
        m_replayShownIDs = replayIDs();
        return pages.replay(
            selectedSession(), m_env.sessions.sessions(),
            [this](const std::shared_ptr<StudySession>& s) { selectSession(s); }, [this] { showHistory(); });
    case SidebarDestination::history:
        return pages.history(m_env.sessions.sessions(), openReplay);
    case SidebarDestination::insights:
        return new InsightsDestinationView(InsightsDestinationView::Environment {
            .modelContext = m_env.modelContext,
            .sessions = m_env.sessions,
            .preferences = m_env.preferences,
            .wallClock = m_env.wallClock,
            .pages = m_env.pages,
            .dismissalFile = m_env.dismissalFile,
            .monotonicClock = &m_env.sessionManager.monotonicClock(),
            .programNaming = m_env.sessionManager.programNaming(),
        });
    case SidebarDestination::settings:
        return pages.settings(m_env.updateController, true);
    }
    return new QWidget;
}

void MainWindowView::rebuildDestination()
{
    if (m_destinationView) {
        // A page that goes away with the keyboard on it leaves the keyboard
        // with the window, as at its opening, rather than on whatever control
        // comes next (the sidebar's first row; the undo banner that a
        // deletion brings follows it).
        if (QWidget* keyboard = window()->focusWidget();
            keyboard && m_destinationView->isAncestorOf(keyboard))
            setFocus(Qt::OtherFocusReason);
        // Its sheets are windows of their own that hiding the page leaves
        // open: they go with it now, not when it is deleted, so that none
        // stays on screen or keeps the window modal under the next page's.
        vtCloseSheetsOf(m_destinationView);
        m_detail->removeWidget(m_destinationView);
        m_destinationView->hide();
        m_destinationView->setParent(nullptr);
        m_destinationView->deleteLater();
    }
    m_destinationView = makeDestination(m_destination);
    m_detail->addWidget(m_destinationView, 1);
    if (m_undoBanner)
        m_undoBanner->raise();
}

std::vector<QUuid> MainWindowView::replayIDs()
{
    std::vector<QUuid> ids;
    const auto reviewed = selectedSession();
    ids.push_back(reviewed ? reviewed->id() : QUuid());
    for (const auto& session : m_env.sessions.sessions())
        ids.push_back(session->id());
    return ids;
}

void MainWindowView::syncReplayDestination()
{
    // After a deletion (or an undo) the review shows what the selection now
    // names, with the picker's list as stored.
    if (m_destination == SidebarDestination::replay && replayIDs() != m_replayShownIDs)
        refreshDestination();
}

void MainWindowView::refreshDestination()
{
    // A sheet that holds what the student typed is not closed under them
    // by a change from elsewhere (a session started from the tray): the
    // page is built anew once its sheets are answered.
    if (m_destinationView && vtSheetsOfHoldEdits(m_destinationView)) {
        if (!m_refreshHeld) {
            m_refreshHeld = true;
            vtAfterSheetsOf(m_destinationView, this, [this, page = QPointer<QWidget>(m_destinationView)] {
                m_refreshHeld = false;
                if (page && page == m_destinationView)
                    rebuildDestinationInPlace();
            });
        }
        return;
    }
    rebuildDestinationInPlace();
}

void MainWindowView::rebuildDestinationInPlace()
{
    // The review of the same session built anew under the keyboard (its
    // picker's list changed; a sheet over it may hold the window's keyboard
    // meanwhile): the keyboard goes to the new copy of the control it was
    // on, rather than resting with the window, where the next Tab would take
    // it to the sidebar. The review of another session (the one shown was
    // deleted) leaves it with the window, for Undo to be the next Tab stop.
    QWidget* keyboard = window()->focusWidget();
    const bool sameSession = !m_replayShownIDs.empty() && m_replayShownIDs.front() == replayIDs().front();
    const bool onPage
        = sameSession && keyboard && m_destinationView && m_destinationView->isAncestorOf(keyboard);
    const KeyboardPlace place = onPage
        ? KeyboardPlace {keyboard->objectName(), keyboard->property(vtKeyboardPlaceProperty)}
        : KeyboardPlace {};
    // The new copy opens as the student left the old one (the review's
    // details open, scrolled to the row the keyboard was on), so that the
    // control the keyboard goes back to is there, in the same place.
    const QVariant kept = sameSession && m_destinationView
        ? m_destinationView->property(vtKeptPageStateProperty)
        : QVariant();
    rebuildDestination();
    if (kept.isValid() && m_destinationView)
        m_destinationView->setProperty(vtKeptPageStateProperty, kept);
    if (!place.name.isEmpty())
        returnKeyboard(place, 0);
}

// ---- banners ----------------------------------------------------------------

void MainWindowView::syncErrorBanner()
{
    const auto& error = m_env.sessionManager.lastError();
    if (error) {
        if (!m_errorBanner) {
            m_errorBanner = new QuellmarchErrorBanner(*error, [this] { dismissError(); });
            m_detail->insertWidget(0, m_errorBanner);
        } else {
            m_errorBanner->setMessage(*error);
        }
    } else if (m_errorBanner) {
        m_detail->removeWidget(m_errorBanner);
        m_errorBanner->hide();
        m_errorBanner->setParent(nullptr);
        m_errorBanner->deleteLater();
        m_errorBanner = nullptr;
    }
}

void MainWindowView::syncUndoBanner()
{
    const SessionManager& manager = m_env.sessionManager;
    const bool shown = manager.canUndoSessionDeletion() && manager.sessionDeletionUndoDescription();
    if (shown) {
        const QString message = *manager.sessionDeletionUndoDescription();
        if (!m_undoBanner) {
            SessionControlling* control = &m_env.sessionControl;
            // Where the keyboard is in this window (or comes back to once a
            // question over it closes).
            // Nowhere in the page (its holder went with the deleted
            // session's row): it rests with the window.
            QWidget* keyboard = window()->focusWidget();
            if (!keyboard || !(keyboard == this || isAncestorOf(keyboard)))
                keyboard = this;
            m_undoBanner = new SessionDeletionUndoBanner(
                message, [control] { control->undoSessionDeletion(); },
                [control] { control->clearPendingSessionDeletion(); }, this);
            // The next Tab from there reaches Undo; from the window itself
            // once that place goes (a page or its rows built anew).
            m_undoBanner->followInTabOrder(keyboard);
            m_undoBannerReturn = keyboard;
            m_undoBannerPlace = m_keyboardPlace;
        } else {
            m_undoBanner->setMessage(message);
        }
        placeUndoBanner();
        m_undoBanner->show();
        m_undoBanner->raise();
    } else if (m_undoBanner) {
        QWidget* keyboard = window()->focusWidget();
        // The keyboard goes back to where it came to the banner from, else
        // to the window itself, before the banner goes: hidden with the
        // keyboard, it would hand it to whatever control comes next.
        if (keyboard && m_undoBanner->isAncestorOf(keyboard)) {
            if (m_undoBannerReturn && m_undoBannerReturn != this && m_undoBannerReturn->isVisible()) {
                m_undoBannerReturn->setFocus(Qt::OtherFocusReason);
            } else {
                // What it was on went with the deletion (a session's row,
                // the review's page): once the pages show the restored
                // sessions, the keyboard goes to the new copy of that place.
                setFocus(Qt::OtherFocusReason);
                returnKeyboard(m_undoBannerPlace, 0);
            }
        }
        m_undoBanner->hide();
        m_detail->setContentsMargins(0, 0, 0, 0);
        m_undoBanner->setParent(nullptr);
        m_undoBanner->deleteLater();
        m_undoBanner = nullptr;
        m_undoBannerReturn = nullptr;
    }
}

void MainWindowView::followKeyboard(QWidget* now)
{
    // Resting with the window itself, or on the banner, the keyboard is on
    // no place of the window's own.
    if (!now || now == this || !isAncestorOf(now) || now->objectName().isEmpty()
        || (m_undoBanner && m_undoBanner->isAncestorOf(now)))
        return;
    m_keyboardPlace = {now->objectName(), now->property(vtKeyboardPlaceProperty)};
}

void MainWindowView::returnKeyboard(const KeyboardPlace& place, int tries)
{
    // The pages rebuild as the store's change reaches them, some a turn of
    // the event loop later: a few tries, and only while the keyboard still
    // rests with the window.
    constexpr int mostTries = 10;
    QTimer::singleShot(tries == 0 ? 0 : 30, this, [this, tries, place] {
        if (window()->focusWidget() != this || place.name.isEmpty())
            return;
        for (QWidget* candidate : findChildren<QWidget*>(place.name)) {
            if (candidate->isVisible() && candidate->isEnabled()
                && candidate->property(vtKeyboardPlaceProperty) == place.stands) {
                candidate->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        if (tries + 1 < mostTries)
            returnKeyboard(place, tries + 1);
    });
}

void MainWindowView::placeUndoBanner()
{
    if (!m_undoBanner)
        return;
    const QSize hint = m_undoBanner->sizeHint();
    const int width = std::min(
        {SessionDeletionUndoBanner::maximumWidth, this->width() - 28, std::max(hint.width(), 360)});
    const int height = hint.height();
    m_undoBanner->setGeometry(
        (this->width() - width) / 2, this->height() - undoBannerInset - height, width, height);
    // The page ends above the banner, so that the banner covers none of it:
    // what lay at its foot scrolls into view above.
    const int room = height + undoBannerInset + undoBannerGap;
    if (m_detail->contentsMargins().bottom() != room)
        m_detail->setContentsMargins(0, 0, 0, room);
}

bool MainWindowView::event(QEvent* event)
{
    // The window comes back (from an alert or a sheet, from another program)
    // after what had its keyboard went away meanwhile, as a deleted
    // session's row does: the keyboard rests with the window, as at its
    // opening, rather than on the first control found (the sidebar's first
    // row); the next Tab goes on from there (to Undo, while it shows).
    // Sent before the window picks where its keyboard goes.
    if (event->type() == QEvent::WindowActivate) {
        QWidget* keyboard = window()->focusWidget();
        if (!keyboard || !keyboard->isVisible())
            setFocus(Qt::OtherFocusReason);
    }
    return QWidget::event(event);
}

void MainWindowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUndoBanner();
}

void MainWindowView::keyPressEvent(QKeyEvent* event)
{
    // A page key that nothing took, with the keyboard in the sidebar or
    // nowhere: the shown page scrolls.
    if (m_destinationView) {
        for (QuellmarchPage* page : m_destinationView->findChildren<QuellmarchPage*>()) {
            if (page->isVisible() && page->scrollByKey(event->key(), event->modifiers())) {
                event->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

// ---- sheets -----------------------------------------------------------------

void MainWindowView::syncRecoverySheet()
{
    const auto& session = m_env.sessionManager.pendingRecoverySession();
    if (m_recoverySheet && (!session || session->id() != m_recoverySheetSession)) {
        m_closingSheet = true;
        m_recoverySheet->close();
        m_closingSheet = false;
        m_recoverySheet = nullptr;
    }
    if (!session || m_recoverySheet)
        return;
    SessionManager* manager = &m_env.sessionManager;
    RecoveryPanel::Actions actions;
    actions.continueFromNow = [this, session] {
        performRecoveryAction(
            [](SessionControlling& c, const auto& s) { c.continueRecoveredSession(s); }, session);
    };
    actions.review = [this, session] { reviewRecoveredSession(session); };
    actions.discard = [this, session] {
        performRecoveryAction(
            [](SessionControlling& c, const auto& s) { c.discardRecoveredSession(s); }, session);
    };
    m_recoveryPanel = new RecoveryPanel(
        session, [manager] { return manager->pendingRecoverySummary(); }, actions);
    m_recoverySheetSession = session->id();
    m_recoverySheet = presentSheet(this, m_recoveryPanel, QStringLiteral("sheet.recovery"));
    connect(m_recoverySheet, &QDialog::finished, this, [this, manager] {
        // Closed by the platform: the binding writes none.
        if (!m_closingSheet && manager->pendingRecoverySession())
            manager->clearPendingRecoverySession();
    });
}

void MainWindowView::syncOnboardingSheet()
{
    const bool presented = m_env.sessionManager.isOnboardingPresented();
    if (!presented && m_onboardingSheet) {
        m_closingSheet = true;
        // Only the presenter closes the assistant: the sheet refuses the rest.
        if (auto* sheet = qobject_cast<OnboardingSheet*>(m_onboardingSheet.data()))
            sheet->dismiss();
        else
            m_onboardingSheet->close();
        m_closingSheet = false;
        m_onboardingSheet = nullptr;
    }
    if (!presented || m_onboardingSheet)
        return;
    m_onboardingSheet
        = presentOnboardingSheet(this, m_env.pages.onboarding(m_env.preferences.onboardingLastStep()));
}

void MainWindowView::syncPostSessionSheet()
{
    const SessionManager& manager = m_env.sessionManager;
    const auto& session = manager.pendingPostSession();
    if (m_postSessionSheet && (!session || session->id() != m_postSessionSheetSession)) {
        m_closingSheet = true;
        m_postSessionSheet->close();
        m_closingSheet = false;
        m_postSessionSheet = nullptr;
    }
    if (!session || m_postSessionSheet)
        return;
    m_postSessionSheetSession = session->id();
    QWidget* content = m_env.pages.postSessionSummary(
        session, manager.pendingPostSessionPersonalBests(), manager.pendingPostSessionAllowsCelebration(),
        [this, session] { reviewPostSession(session); }, [this] { dismissPostSessionSummary(); });
    // A timer's end brings it while the student may be at work in another
    // program: it waits there, asking for attention, for the app to come forward.
    m_postSessionSheet = presentUnaskedSheet(this, content, QStringLiteral("sheet.postSessionSummary"));
    SessionManager* writable = &m_env.sessionManager;
    connect(m_postSessionSheet, &QDialog::finished, this, [this, writable] {
        // Closed by the platform: only the session is cleared.
        if (!m_closingSheet && writable->pendingPostSession())
            writable->dismissPostSessionSummary();
    });
}
