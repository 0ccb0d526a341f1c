#pragma once

#include "app/design/controls/StatusBadge.h"
#include "app/model/StudyRecordEnums.h"
#include "common/browser/BrowserActivityEnums.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class ActivityIconView;
class BrowserTrackingCoordinating;
class CurrentActivityLabel;
class ModelContext;
class StudySession;
class QHBoxLayout;
class QVBoxLayout;
class SessionControlling;
class SessionManager;
class VTTextBlock;
struct ShellPageFactories;

// The derived values of the panel's session card.
struct ActiveMenuSessionValues
{
    // Remaining seconds of a timed session (0 once past it); none when open-ended.
    std::optional<double> remaining;
    bool showsRemaining = false;
    QString clockLabel; // "REMAINING" or "ELAPSED"
    QString clockText;
    QString focusedText;
    QString badgeText;
    QuellmarchStatusTone badgeTone = QuellmarchStatusTone::neutral;
    // The icon source of the right-now row.
    bridge::ActivitySourceType iconSource = bridge::ActivitySourceType::application;

    static ActiveMenuSessionValues make(const StudySession& session, ActivityClassification classification,
        bool isInactive, bool hasHostname, bool hasPDF);
};

// The content of the status item's panel: the header, then the compact
// session setup without a session or the session card with one, then Open
// Vantorelle and Quit. It keeps no state; it is rebuilt when the session
// manager publishes a change, and its clock follows the session's timer
// once a second only while it is on screen. The card's right-now box
// follows the current application, its classification and browser tracking
// (website, local PDF) in place, without rebuilding the panel.
class MenuBarPanelView final : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> openMainWindow;
        std::function<void()> quit;
        // The session card's End Session: ends the session as the tray's
        // menu does.
        std::function<void()> endSession;
    };

    // `browserTracking` is the coordinator the session manager drives; the
    // right-now box shows its website, local PDF or private notice.
    MenuBarPanelView(SessionManager& sessionManager, SessionControlling& sessionControl,
        ModelContext& modelContext, const BrowserTrackingCoordinating& browserTracking,
        const ShellPageFactories& pages, Actions actions, QWidget* parent = nullptr);

    void rebuild();

    static constexpr int fixedWidth = 380;
    static constexpr int activityIconSize = 26;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeHeader(bool active);
    QWidget* makeCard();
    QWidget* makeFooter();
    void refreshClock();
    // The right-now box's icon, label and badge from the current activity.
    void refreshRightNow();
    ActiveMenuSessionValues currentValues() const;
    // After a rebuild of the panel that had the keyboard: the control of
    // that name again, else the session card's Pause or Resume, else the
    // setup's opening control.
    void giveKeyboardAfterRebuild(const QString& name);

    SessionManager& m_sessionManager;
    SessionControlling& m_sessionControl;
    const BrowserTrackingCoordinating& m_browserTracking;
    const ShellPageFactories& m_pages;
    Actions m_actions;
    QVBoxLayout* m_layout = nullptr;
    QPointer<VTTextBlock> m_clockLabel;
    QPointer<VTTextBlock> m_clockText;
    QPointer<VTTextBlock> m_focusedText;
    QPointer<ActivityIconView> m_activityIcon;
    QPointer<CurrentActivityLabel> m_activityLabel;
    QPointer<StatusBadge> m_stateBadge;
    QPointer<QHBoxLayout> m_nowRow;
    // The session card's Pause or Resume.
    QPointer<QWidget> m_toggle;
    QTimer m_clock;
    bool m_rebuildPending = false;
};
