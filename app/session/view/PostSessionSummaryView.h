#pragma once

#include "app/accounting/SessionAccounting.h"
#include "app/engine/summary/VantorellePersonalBest.h"
#include "app/session/SessionBreakdown.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class SessionManager;
class StudySession;
class VTButton;
class VTDisclosure;
class VTMetric;
class VantorelleConfettiOverlay;
namespace platform {
class DeadlineTimer;
}

// The sheet the main window shows when a session has been completed: the
// headline, the subject line, the personal bests, study time and focus
// score, the breakdown by kind of time, notes on what weakens the figures,
// the details of how they were obtained, and three ways out (Done, the
// session review, a receipt). It writes nothing to the session; when the
// session qualifies it opens with a short confetti burst, once per session.
class PostSessionSummaryView : public QWidget
{
    Q_OBJECT

public:
    PostSessionSummaryView(SessionManager& manager, std::shared_ptr<StudySession> session,
        std::vector<VantorellePersonalBest> personalBests, bool allowsCelebration,
        std::function<void()> onReview, std::function<void()> onDone, QWidget* parent = nullptr);
    ~PostSessionSummaryView() override;

    // ---- what the sheet shows, from the session alone
    // Every caller of the accounting on this sheet allows this much uncovered
    // or overrun time.
    static constexpr double tolerance = 1.25;

    // "Nice work." or "Nice work, <name>." from the first-name preference.
    static QString headline(const StudySession& session, const QString& firstName);
    // Subject (or "Untitled session"), goal when set, end date when set,
    // joined with " · ".
    static QString subtitle(const StudySession& session);
    // The label with the most distracting time; a tie goes to the label met
    // first in segment order.
    static std::optional<QString> mostDistractingLabel(const StudySession& session);
    // At least 5 seconds unclassified, and at least 5 % of the session.
    static bool hasNotableUnclassifiedTime(const StudySession& session);
    static bool canCreateReceipt(const StudySession& session, const SessionAccounting& accounting);
    // The score rests on less than half of the accounted time.
    static bool isLowCoverage(const SessionBreakdown& breakdown);

    struct Note
    {
        QString text;
        QString systemImage;
        enum class Tone { gold, secondary, purple } tone = Tone::gold;

        friend bool operator==(const Note&, const Note&) = default;
    };
    static std::vector<Note> notes(const StudySession& session, const SessionAccounting& accounting);

    // The "Session details" rows in order (label, value) and the method text.
    static std::vector<std::pair<QString, QString>> detailRows(
        const StudySession& session, const SessionAccounting& accounting);
    static QString recordedActivityText(const SessionAccounting& accounting);
    static QString calculationMethodText(std::optional<TrackingCalculationVersion> version);
    static QString methodExplanation(std::optional<TrackingCalculationVersion> version);

    struct KindPresentation
    {
        QString title;
        QString systemImage;
        QString description;
    };
    static KindPresentation kindPresentation(SessionBreakdown::Kind kind);

    static inline const QString incompleteRecordNote = QStringLiteral(
        "Vantorelle could not record part of this session, so a receipt is unavailable for it.");
    static inline const QString ownActivityNote
        = QStringLiteral("The only visible activity was Vantorelle itself, which is deliberately left out.");
    static inline const QString receiptHelp = QStringLiteral("Create a locally generated session receipt");
    static inline const QString receiptUnavailableHelp
        = QStringLiteral("Receipt unavailable because this session's activity record is incomplete");

    // ---- the sheet's state
    const std::shared_ptr<StudySession>& session() const { return m_session; }
    const SessionAccounting& accounting() const { return m_accounting; }
    const SessionBreakdown& breakdown() const { return m_breakdown; }
    bool showsConfetti() const { return m_showsConfetti; }
    bool hasPreparedPresentation() const { return m_hasPreparedPresentation; }
    bool isCelebrationRunning() const;
    bool showsDetails() const { return m_showsDetails; }
    bool isReceiptOpen() const { return !m_receiptSheet.isNull(); }
    QDialog* receiptSheet() const;
    bool isWideLayout() const;

    VTButton* doneButton() const { return m_done; }
    VTButton* reviewButton() const { return m_review; }
    VTButton* receiptButton() const { return m_receipt; }
    VTDisclosure* detailsDisclosure() const { return m_details; }
    VTMetric* focusScoreMetric() const { return m_focusMetric; }
    VantorelleConfettiOverlay* confettiOverlay() const { return m_confetti; }

    // The one-time celebration check; runs when the sheet is first shown.
    void preparePresentation();
    // The sheet goes away: a running celebration timer is cancelled.
    void endPresentation();
    void createReceipt();

    static constexpr double celebrationSeconds = 1.05;

    QSize sizeHint() const override { return QSize(680, 620); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeContent();
    QWidget* makeFooter();
    void endCelebration();
    void updateShortcutStates();

    SessionManager& m_manager;
    std::shared_ptr<StudySession> m_session;
    std::vector<VantorellePersonalBest> m_personalBests;
    bool m_allowsCelebration;
    std::function<void()> m_onReview;
    std::function<void()> m_onDone;
    SessionAccounting m_accounting;
    SessionBreakdown m_breakdown;

    bool m_showsConfetti = false;
    bool m_hasPreparedPresentation = false;
    bool m_showsDetails = false;
    platform::DeadlineTimer* m_celebrationTask = nullptr;
    QPointer<QDialog> m_receiptSheet;

    VTButton* m_done = nullptr;
    VTButton* m_review = nullptr;
    VTButton* m_receipt = nullptr;
    VTDisclosure* m_details = nullptr;
    VTMetric* m_focusMetric = nullptr;
    QWidget* m_actionBar = nullptr;
    VantorelleConfettiOverlay* m_confetti = nullptr;
};
