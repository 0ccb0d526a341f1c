#pragma once

#include "app/accounting/ProgramNaming.h"
#include "app/receipts/preview/ReceiptPreviewSource.h"
#include "app/shell/ShellPages.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class InsightDismissalStore;
class LiveSessionList;
class ModelContext;
class QDialog;
class QMenu;
class QVBoxLayout;
class WallClockProviding;
class WeeklyAnalyticsViewModel;
class QToolButton;
class VTTextBlock;

namespace platform {
class MonotonicTimeProviding;
}

// The main window's Insights destination: a fresh weekly analytics view
// model and a fresh dismissal store (which reads the dismissal file again) on
// every visit, a header with the "More actions" menu, and either the weekly
// screen or an empty state that leads to Today. The analytics load once when
// the page is built and again whenever the session list's revision moves.
class InsightsDestinationView final : public QWidget
{
    Q_OBJECT

public:
    struct Environment
    {
        ModelContext& modelContext;
        LiveSessionList& sessions;
        PreferencesStore& preferences;
        const WallClockProviding& wallClock;
        const ShellPageFactories& pages;
        // Where the dismissal file lies; empty: the standard file.
        QString dismissalFile;
        // The clock a shared receipt's removal waits on; without one the
        // weekly receipt is not offered.
        const platform::MonotonicTimeProviding* monotonicClock = nullptr;
        // A program's identifiers as one program under its present name.
        ProgramNaming programNaming = {};
    };

    explicit InsightsDestinationView(const Environment& environment, QWidget* parent = nullptr);
    ~InsightsDestinationView() override;

    WeeklyAnalyticsViewModel& analytics() const { return *m_analytics; }
    InsightDismissalStore& dismissals() const { return *m_dismissals; }
    QMenu* moreActionsMenu() const { return m_menu; }
    int loadCount() const { return m_loadCount; }
    // The week whose receipt preview is open.
    const std::optional<ReceiptPreviewSource>& receiptSource() const { return m_receiptSource; }

    // The availability of the weekly screen: counted sessions and their
    // distinct local days at `now`.
    static InsightsAvailability availability(const SessionList& sessions, Date now);

private:
    void load();
    void revisionChanged();
    void rebuildContent();
    WeeklyAnalyticsScreenInputs weeklyInputs(const WeeklyAnalytics& selected);
    void updateDismissalError();
    void presentReviewUnclassified();
    void presentWeeklyReceipt();
    void updateMenu();

    Environment m_environment;
    std::unique_ptr<WeeklyAnalyticsViewModel> m_analytics;
    std::unique_ptr<InsightDismissalStore> m_dismissals;
    std::uint64_t m_loadedRevision = 0;
    int m_loadCount = 0;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_weekly = nullptr;
    VTTextBlock* m_dismissalError = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_receiptAction = nullptr;
    std::optional<ReceiptPreviewSource> m_receiptSource;
    QPointer<QDialog> m_receiptSheet;
};
