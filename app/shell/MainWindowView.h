#pragma once

#include "app/shell/ShellPages.h"
#include "app/shell/SidebarDestination.h"
#include "app/shell/VantorelleSidebar.h"

#include <QDialog>
#include <QPointer>
#include <QUuid>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class LiveSessionList;
class ModelContext;
class QDialog;
class QVBoxLayout;
class QuellmarchErrorBanner;
class RecoveryPanel;
class SessionDeletionUndoBanner;
class VTAppShell;
class WallClockProviding;

// What the main window's content is built over.
struct MainWindowEnvironment
{
    SessionManager& sessionManager;
    SessionControlling& sessionControl;
    LiveSessionList& sessions;
    ModelContext& modelContext;
    PreferencesStore& preferences;
    VantorelleUpdateController& updateController;
    const WallClockProviding& wallClock;
    const ShellPageFactories& pages;
    // The sidebar footer's browser and version inputs (the error text and the
    // session state come from the session manager).
    std::function<void(SidebarStatusInputs&)> sidebarInputs;
    // The dismissal file of the Insights destination; empty: the standard one.
    QString dismissalFile;
};

// The content of the main window: the sidebar and the detail column (error
// banner, then the destination), the deletion-undo banner floating at the
// bottom, and three sheets that follow the session manager (recovery, setup
// assistant, post-session summary). It owns the navigation state, answers
// the navigation and session commands of the CommandBus, and rebuilds the
// destination on every switch, so each screen starts at its defaults.
class MainWindowView final : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindowView(const MainWindowEnvironment& environment, QWidget* parent = nullptr);
    ~MainWindowView() override;

    SidebarDestination destination() const { return m_destination; }
    const std::optional<QUuid>& selectedSessionID() const { return m_selectedSessionID; }
    // The selected session while it exists, else the newest, else none.
    std::shared_ptr<StudySession> selectedSession() const;

    VantorelleSidebar* sidebar() const { return m_sidebar; }
    QWidget* destinationView() const { return m_destinationView; }
    QuellmarchErrorBanner* errorBanner() const { return m_errorBanner; }
    SessionDeletionUndoBanner* undoBanner() const { return m_undoBanner; }
    QDialog* recoverySheet() const { return m_recoverySheet; }
    QDialog* onboardingSheet() const { return m_onboardingSheet; }
    QDialog* postSessionSheet() const { return m_postSessionSheet; }

    // ---- the window's operations
    // False when a sheet of the page holds what the student typed: the page
    // stays and that sheet comes forward.
    bool navigate(SidebarDestination destination);
    void selectSession(const std::shared_ptr<StudySession>& session);
    void openReplay(const std::shared_ptr<StudySession>& session);
    void showHistory();
    void dismissError();
    void startPassiveStudy();
    void togglePause();
    void performSessionAction(const std::function<void(SessionControlling&)>& action);
    void reviewPostSession(const std::shared_ptr<StudySession>& session);
    void dismissPostSessionSummary();
    void reviewRecoveredSession(const std::shared_ptr<StudySession>& session);
    void performRecoveryAction(
        const std::function<void(SessionControlling&, const std::shared_ptr<StudySession>&)>& action,
        const std::shared_ptr<StudySession>& session);

    // Handles one CommandBus name; false when it is not the window's.
    bool handleCommand(const QString& name);

    static constexpr int minimumWidth = 980;
    static constexpr int minimumHeight = 640;
    // The undo banner floats this far above the window's foot, and the page
    // ends this far above the banner.
    static constexpr int undoBannerInset = 14;
    static constexpr int undoBannerGap = 8;
    // The size the window first opens at.
    static constexpr int openingWidth = 1120;
    static constexpr int openingHeight = 780;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A control of the window the keyboard was on, told by its object name
    // and what it stands for, to find its new copy once the one it was on
    // was built anew (a restored session's row).
    struct KeyboardPlace
    {
        QString name;
        QVariant stands;
    };

    QWidget* makeDestination(SidebarDestination destination);
    void rebuildDestination();
    void syncReplayDestination();
    void refreshDestination();
    void rebuildDestinationInPlace();
    std::vector<QUuid> replayIDs();
    void syncErrorBanner();
    void syncUndoBanner();
    void placeUndoBanner();
    void followKeyboard(QWidget* now);
    void returnKeyboard(const KeyboardPlace& place, int tries);
    void syncRecoverySheet();
    void syncOnboardingSheet();
    void syncPostSessionSheet();
    SidebarStatusInputs sidebarInputs() const;

    MainWindowEnvironment m_env;
    SidebarDestination m_destination = SidebarDestination::today;
    std::optional<QUuid> m_selectedSessionID;
    // The reviewed session and the picker's sessions the review page was
    // built with; the page is built again when either changes in the store.
    std::vector<QUuid> m_replayShownIDs;

    VTAppShell* m_shell = nullptr;
    VantorelleSidebar* m_sidebar = nullptr;
    QVBoxLayout* m_detail = nullptr;
    QuellmarchErrorBanner* m_errorBanner = nullptr;
    QWidget* m_destinationView = nullptr;
    SessionDeletionUndoBanner* m_undoBanner = nullptr;
    // Where the keyboard was when the undo banner came.
    QPointer<QWidget> m_undoBannerReturn;
    // The last such place, and the one when the undo banner came.
    KeyboardPlace m_keyboardPlace;
    KeyboardPlace m_undoBannerPlace;
    QPointer<QDialog> m_recoverySheet;
    QUuid m_recoverySheetSession;
    QPointer<RecoveryPanel> m_recoveryPanel;
    QPointer<QDialog> m_onboardingSheet;
    QPointer<QDialog> m_postSessionSheet;
    QUuid m_postSessionSheetSession;
    bool m_closingSheet = false;
    // A page's rebuild waits for its sheet that holds edits.
    bool m_refreshHeld = false;
    QMetaObject::Connection m_keyboardFollow;
};
