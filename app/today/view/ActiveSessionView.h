#pragma once

#include "app/today/BrowserStatusBanner.h"
#include "app/today/view/TodayServices.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class ActivityIconView;
class AttentionTimelineView;
class CurrentActivityLabel;
class PassiveStudyControlBar;
class QBoxLayout;
class QHBoxLayout;
class QLayout;
class QMenu;
class QShortcut;
class QSpacerItem;
class QToolButton;
class StatusBadge;
class StudySession;
class VTButton;
class VTSessionTimer;
class VTTextBlock;

// The Today screen's content while a session runs or is paused: subject and
// goal, the timer ring with Pause or Resume (Space), the current activity
// with its classification and, when allowed, a Classify menu, the
// studying-away bar, notes about browser tracking, the timeline so far and
// End Session. It keeps no state: update() reads the session and the engine
// again and changes values in place; the one-second tick builds no widget.
class QWindow;

class ActiveSessionView : public QWidget
{
    Q_OBJECT

public:
    ActiveSessionView(
        const TodayServices& services, std::shared_ptr<StudySession> session, QWidget* parent = nullptr);
    ~ActiveSessionView() override;

    const std::shared_ptr<StudySession>& session() const { return m_session; }

    VTSessionTimer* timer() const { return m_timer; }
    VTButton* primaryButton() const { return m_primary; }
    VTButton* endButton() const { return m_end; }
    StatusBadge* badge() const { return m_badge; }
    // Hidden unless the current activity may be classified.
    VTButton* classifyButton() const { return m_classify; }
    QMenu* classifyMenu() const { return m_classifyMenu; }
    PassiveStudyControlBar* passiveStudyBar() const { return m_passiveBar; }
    VTTextBlock* header() const { return m_header; }
    VTTextBlock* banner() const { return m_banner; }
    VTTextBlock* pausedNote() const { return m_pausedNote; }
    AttentionTimelineView* timeline() const { return m_timeline; }
    ActivityIconView* icon() const { return m_icon; }

public slots:
    // Reads everything again.
    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void togglePause();
    void updateActivity();
    // Puts the Classify button beside the badge where its whole name fits
    // there, otherwise on a line of its own; cuts the end of a name that
    // fits neither.
    void fitClassifyName();
    // Sizes the room kept above and below the ring (none without one).
    void updateRingRoom();
    // Whether the card's window is shown but nowhere on screen (minimised,
    // or not yet mapped): then nobody sees a new value.
    bool isOutOfSight() const;
    void followWindowExposure();

    TodayServices m_services;
    std::shared_ptr<StudySession> m_session;
    // Values changed while out of sight; read again once the window shows.
    bool m_stale = false;
    QPointer<QWindow> m_watchedWindow;
    VTTextBlock* m_header;
    VTSessionTimer* m_timer;
    QSpacerItem* m_ringRoomAbove;
    QSpacerItem* m_ringRoomBelow;
    QLayout* m_column;
    VTButton* m_primary;
    QShortcut* m_space;
    QWidget* m_activityRow;
    QHBoxLayout* m_activityLayout;
    // The row's second line, holding the Classify button when it is too
    // wide to stand beside the badge.
    QHBoxLayout* m_classifyLine;
    ActivityIconView* m_icon = nullptr;
    CurrentActivityLabel* m_label;
    StatusBadge* m_badge;
    VTButton* m_classify;
    QMenu* m_classifyMenu;
    // What the Classify button names, whole.
    QString m_classifyName;
    PassiveStudyControlBar* m_passiveBar;
    VTTextBlock* m_banner;
    VTTextBlock* m_pausedNote;
    AttentionTimelineView* m_timeline;
    VTButton* m_end;
    // The header's texts as last drawn, so that a tick leaves them alone.
    QString m_shownTitle;
    std::optional<QString> m_shownGoal;
    std::optional<BrowserStatusBanner> m_shownBanner;
    // What the timeline was last laid out for.
    std::size_t m_timelineSegmentCount = 0;
    double m_timelineTimer = -1.0;
};
