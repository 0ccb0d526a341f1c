#pragma once

#include "app/browser/NativeHostRegistrationChecker.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VTWidget.h"
#include "app/model/StudyRecordEnums.h"
#include "app/settings/onboarding/OnboardingStep.h"

#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BrowserTrackingCoordinator;
class ModelContext;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QuellmarchNotificationService;
class SessionManager;
class StudySession;
class WallClockProviding;

// What the setup assistant works with. Everything but browser tracking must
// outlive it.
struct OnboardingServices
{
    SessionManager& sessionManager;
    // The store the test session is looked up in, by its id.
    ModelContext& modelContext;
    QuellmarchNotificationService& notifications;
    const WallClockProviding& wallClock;
    // The real browser tracking (its extension status and the user's pause);
    // absent: no status is published and browser tracking is never paused.
    const BrowserTrackingCoordinator* browserTracking = nullptr;
    // Whether Google Chrome is installed; absent: it is not.
    std::function<bool()> isChromeInstalled;
    NativeHostRegistrationChecker registration;
};

// The setup assistant: ten steps in a sheet over the main window, each with
// its badge, title, subtitle and body above a footer of Back, "Set Up Later",
// progress dots and the primary button. Every step change is stored at once;
// finishing stores completion and clears the session manager's flag, which
// closes the sheet. The test session it starts is a real one, followed
// through the engine's published state and found again by its id.
class OnboardingView final : public VTWidget
{
    Q_OBJECT

public:
    // Opens at the step `lastStep` names, or at welcome.
    OnboardingView(const OnboardingServices& services, qint64 lastStep, QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingStep step() const { return m_step; }
    int currentIndex() const { return onboardingSteps::flowIndex(m_step); }
    const std::optional<QUuid>& testSessionID() const { return m_testSessionID; }
    bool deferredNotificationChoice() const { return m_deferredNotificationChoice; }
    // The stored session the test session id names; null when none does.
    std::shared_ptr<StudySession> testSession() const;
    // A test session was started here and is the active session.
    bool isRunningTestSession() const;

    // ---- the footer's operations
    void advance();
    void goToNextStep();
    void goBack();
    void finish();

    // ---- the steps' operations
    void beginTestSession();
    void togglePauseTestSession();
    void completeTestSession();
    void classifyTestActivity(const QUuid& segmentID, ActivityClassification classification);
    void enableNotifications();
    void declineNotifications();
    void retryNotificationPermission();
    void checkBrowsersAgain();
    // The application became active: the extension status, then the permission.
    void applicationBecameActive();

    // The running test display's texts follow the engine in place.
    VTTextBlock* currentStateLabel() const { return m_currentState; }
    VTButton* pauseResumeButton() const { return m_pauseResume; }

    static constexpr int minimumWidth = 680;
    static constexpr int idealWidth = 760;
    static constexpr int minimumHeight = 560;
    static constexpr int idealHeight = 640;
    static constexpr int columnWidth = 520;

    QSize sizeHint() const override { return {idealWidth, idealHeight}; }
    bool vtIsSingleElement() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class TestDisplay { none, intro, running, result };

    void setStep(OnboardingStep step);
    // The keyboard to the step's first field, else the primary button.
    void focusOpeningControl();
    void focusNextCandidate(const QUuid& picked, const std::vector<QUuid>& following);
    void orderFooterAfterBody();
    void rebuildStep();
    void rebuildBody();
    void refreshFooter();
    void engineChanged();
    void refreshRunningDisplay();
    TestDisplay testDisplay() const;
    std::vector<QUuid> candidateIDs() const;

    QWidget* makeBody();
    QWidget* welcomeBody();
    QWidget* nameBody();
    QWidget* privacyBody();
    QWidget* studyModesBody();
    QWidget* readinessBody();
    QWidget* browsersBody();
    QWidget* preferencesBody();
    QWidget* testSessionBody();
    QWidget* classificationBody();
    QWidget* completeBody();
    QWidget* testResultCard(const StudySession& session);

    OnboardingServices m_services;
    OnboardingStep m_step;
    std::optional<QUuid> m_testSessionID;
    bool m_deferredNotificationChoice = false;
    bool m_shown = false;

    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_badge = nullptr;
    VTTextBlock* m_heading = nullptr;
    QWidget* m_body = nullptr;
    VTButton* m_back = nullptr;
    VTButton* m_later = nullptr;
    QWidget* m_dots = nullptr;
    VTButton* m_primary = nullptr;

    TestDisplay m_shownTestDisplay = TestDisplay::none;
    std::vector<QUuid> m_shownCandidates;
    bool m_shownHasTestSession = false;
    QPointer<VTTextBlock> m_currentState;
    QPointer<VTButton> m_pauseResume;
};
