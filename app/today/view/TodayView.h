#pragma once

#include "app/design/containers/VTAlert.h"
#include "app/engine/passivestudy/NoInputClassificationPrompt.h"
#include "app/receipts/preview/ReceiptPreviewServices.h"
#include "app/receipts/preview/ReceiptPreviewSource.h"
#include "app/session/view/NoInputClassificationPromptView.h"
#include "app/today/TodaySessions.h"
#include "app/today/view/TodayServices.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ActiveSessionView;
class QMenu;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class ReviewUnclassifiedView;
class SessionSetupView;
class StudySession;
class VTGreetingHeader;

namespace platform {
class DeadlineTimer;
}

// The main window's Today destination. While a session is active it shows
// only the live card; otherwise the idle page: a greeting with more actions,
// the compact setup form, today's summary with the daily goal and the three
// latest sessions (or a first-run sentence). It owns the sheets of this
// destination: receipts, the notice without a daily receipt, the review of
// unclassified activity, the no-input prompt and the delete confirmation.
//
// It keeps no records: every figure is worked out again from the sessions
// the main window hands it and the engine's published state whenever either
// changes, and data change only through the engine's operations.
class TodayView : public QWidget
{
    Q_OBJECT

public:
    using SessionAction = std::function<void(const std::shared_ptr<StudySession>&)>;

    TodayView(const TodayServices& services, TodaySessionList sessions, SessionAction onOpenReplay,
        std::function<void()> onViewHistory, QWidget* parent = nullptr);
    ~TodayView() override;

    // The stored sessions changed; the page is rendered again from them.
    void setSessions(TodaySessionList sessions);
    const TodaySessionList& sessions() const { return m_sessions; }

    // ---- state as the screen holds it ----------------------------------------
    bool showsReviewUnclassified() const { return m_reviewSheet != nullptr; }
    int reviewRefreshToken() const { return m_reviewRefreshToken; }
    const std::shared_ptr<StudySession>& pendingDeletion() const { return m_pendingDeletion; }
    bool showsDeleteConfirmation() const { return m_deleteConfirmation != nullptr; }
    const std::optional<ReceiptPreviewSource>& receiptSource() const { return m_receiptSource; }
    bool showsDailyReceiptEmpty() const { return m_dailyReceiptNotice != nullptr; }
    Date greetingNow() const { return m_greetingNow; }
    QString greetingTitle() const;

    // ---- derived values, recomputed at every call -----------------------------
    TodaySessionList finishedSessions() const;
    TodaySessionList todaySessions() const;
    TodaySessionList recentSessions() const;
    bool hasStudyHistory() const;

    // ---- operations -------------------------------------------------------------
    void createReceipt(const std::shared_ptr<StudySession>& session);
    void requestDeletion(const std::shared_ptr<StudySession>& session);
    void openDailyReceipt();
    void openReviewUnclassified();
    // The delete confirmation's two answers.
    void deleteSession();
    void cancelDeletion();
    // Sets the greeting's moment to now and re-arms its wait.
    void refreshGreeting();

    // ---- what is shown ------------------------------------------------------------
    ActiveSessionView* liveCard() const { return m_card; }
    QWidget* idlePage() const { return m_idlePage; }
    VTGreetingHeader* greetingHeader() const { return m_greeting; }
    SessionSetupView* setupForm() const { return m_setup; }
    QToolButton* moreActionsButton() const { return m_more; }
    // The more-actions menu as it would open now.
    QMenu* moreActionsMenu();
    QWidget* sectionsHolder() const { return m_sections; }
    QDialog* receiptSheet() const { return m_receiptSheet; }
    QDialog* dailyReceiptNotice() const { return m_dailyReceiptNotice; }
    QDialog* reviewSheet() const { return m_reviewSheet; }
    ReviewUnclassifiedView* reviewView() const;
    NoInputClassificationPromptView* promptSheet() const { return m_promptSheet; }
    VTAlert* deleteConfirmation() const { return m_deleteConfirmation; }
    platform::DeadlineTimer* greetingTimer() const { return m_greetingTimer.get(); }

    static inline const QString idleSubtitle = QStringLiteral("Nothing is being recorded right now.");
    static inline const QString firstRunSentence
        = QStringLiteral("Your first session will appear here, with its timeline and focus score.");

public slots:
    // Renders the idle sections (or switches to and from the live card) again.
    void render();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Date now() const;
    StudyCalendar calendar() const;
    void buildIdlePage();
    void renderIdleSections();
    void syncContent();
    void syncPromptSheet();
    void scheduleCardUpdate();
    void armGreetingTimer();
    void closeDailyReceiptNotice();
    ReceiptPreviewServices receiptServices() const;

    TodayServices m_services;
    TodaySessionList m_sessions;
    SessionAction m_onOpenReplay;
    std::function<void()> m_onViewHistory;

    QStackedLayout* m_stack;
    QWidget* m_idlePage = nullptr;
    VTGreetingHeader* m_greeting = nullptr;
    QToolButton* m_more = nullptr;
    SessionSetupView* m_setup = nullptr;
    QWidget* m_sections = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    ActiveSessionView* m_card = nullptr;

    int m_reviewRefreshToken = 0;
    std::shared_ptr<StudySession> m_pendingDeletion;
    std::optional<ReceiptPreviewSource> m_receiptSource;
    Date m_greetingNow;
    std::unique_ptr<platform::DeadlineTimer> m_greetingTimer;
    bool m_cardUpdatePending = false;

    QPointer<QDialog> m_receiptSheet;
    QPointer<QDialog> m_dailyReceiptNotice;
    QPointer<QDialog> m_reviewSheet;
    QPointer<NoInputClassificationPromptView> m_promptSheet;
    // Set while the screen itself closes the prompt's sheet because the
    // engine replaced or cleared the prompt: that close answers nothing.
    bool m_closingPromptForEngine = false;
    QPointer<VTAlert> m_deleteConfirmation;
};
