#pragma once

#include "app/today/RecentSessionRowValues.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class StudySession;

// One recent session: a row that opens the session review when clicked (or
// on Return or Space with the keyboard on it, which draws a ring round it)
// and offers the review, a receipt and deletion in its context menu.
class RecentSessionRow final : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> open;
        std::function<void()> createReceipt;
        std::function<void()> requestDeletion;
        bool canCreateReceipt = false;
    };

    RecentSessionRow(const RecentSessionRowValues& values, std::shared_ptr<StudySession> session,
        Actions actions, const StudyCalendar& calendar, QWidget* parent = nullptr);

    const RecentSessionRowValues& values() const { return m_values; }
    const std::shared_ptr<StudySession>& session() const { return m_session; }
    // The context menu as it would open now.
    QMenu* makeContextMenu();

    static constexpr qreal focusRingRadius = 8;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    RecentSessionRowValues m_values;
    std::shared_ptr<StudySession> m_session;
    Actions m_actions;
    bool m_hovered = false;
};

// "RECENT" with "All history", and the card of rows.
class RecentSessionsSection final : public QWidget
{
    Q_OBJECT

public:
    RecentSessionsSection(const std::vector<RecentSessionRow*>& rows, std::function<void()> onViewHistory,
        QWidget* parent = nullptr);
};
