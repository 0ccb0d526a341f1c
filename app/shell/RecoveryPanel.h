#pragma once

#include "app/engine/recovery/ActiveSessionRecoverySummary.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QGridLayout;
class StudySession;
class VTButton;
class VTModal;
class VTTextBlock;

// The rows of the recovery panel for an offered session and its optional
// summary, worked out afresh on every refresh.
struct RecoveryPanelRows
{
    QString subject;
    QString goal;
    QString stateBeforeInterruption;
    QString started;
    QString lastConfirmedActivity;
    QString confirmedDuration;
    QString uncertainInterval;

    static RecoveryPanelRows make(
        const StudySession& session, const std::optional<ActiveSessionRecoverySummary>& summary);
    // Long date, then the shortened time, in the current locale and zone.
    static QString dateText(Date date);
};

// The sheet offered after an unclean exit: what was recorded, what is
// uncertain, and three ways out (Continue From Now, Review Session, Discard),
// each a single action handed in by the main window.
class RecoveryPanel final : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> continueFromNow;
        std::function<void()> review;
        std::function<void()> discard;
    };

    RecoveryPanel(std::shared_ptr<StudySession> session,
        std::function<std::optional<ActiveSessionRecoverySummary>()> summary, Actions actions,
        QWidget* parent = nullptr);

    // Reads the session and the summary again.
    void refresh();
    const RecoveryPanelRows& rows() const { return m_rows; }
    // Whether the buttons stand in one row (wide) or a column (narrow).
    bool isButtonRow() const { return m_buttonRow; }

    static constexpr int minimumWidth = 560;
    static constexpr int idealWidth = 680;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrangeButtons(bool row);

    std::shared_ptr<StudySession> m_session;
    std::function<std::optional<ActiveSessionRecoverySummary>()> m_summary;
    RecoveryPanelRows m_rows;
    std::vector<VTTextBlock*> m_values;
    VTModal* m_modal = nullptr;
    QWidget* m_footer = nullptr;
    QBoxLayout* m_footerLayout = nullptr;
    VTButton* m_continue = nullptr;
    VTButton* m_review = nullptr;
    VTButton* m_discard = nullptr;
    bool m_buttonRow = true;
};
