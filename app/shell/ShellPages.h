#pragma once

#include "app/engine/summary/VantorellePersonalBest.h"
#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/AnalyticsModels.h"
#include "app/insights/InsightsAvailability.h"
#include "app/insights/WeeklyComparison.h"
#include "app/insights/facts/LocalInsightFact.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BrowserTrackingCoordinating;
class BrowserTrackingCoordinator;
class FileChooser;
class LiveSessionList;
class ModelContext;
class PreferencesStore;
class QuellmarchNotificationService;
class SessionControlling;
class SessionExporting;
class SessionManager;
class SessionTemplateStore;
class StudySession;
class VantorelleUpdateController;
class WallClockProviding;

namespace platform {
class MonotonicTimeProviding;
class SystemClockChangeProviding;
} // namespace platform

namespace platform {
class ApplicationCatalogProviding;
class FrontmostApplicationProviding;
class LoginItemRegistering;
} // namespace platform

using SessionList = std::vector<std::shared_ptr<StudySession>>;
using SessionAction = std::function<void(const std::shared_ptr<StudySession>&)>;

// What the weekly screen is given by the Insights destination.
struct WeeklyAnalyticsScreenInputs
{
    WeeklyAnalytics analytics;
    std::optional<WeeklyComparison> comparison;
    std::vector<LocalInsightFact> localInsights;
    InsightsAvailability availability;
    PreferencesStore* preferences = nullptr; // the AI-phrasing switch, bound both ways
    bool canGoNext = false;
    std::function<void()> onPrevious;
    std::function<void()> onNext;
    std::function<void()> onReviewUnclassified;
    std::function<void(const LocalInsightFact&)> onDismissInsight;
    // The calendar the analytics were counted in (the page names its days
    // in it); absent: the user's current one.
    std::optional<AnalyticsCalendar> calendar;
};

// One factory for each screen that other parts of the app provide: the main
// window, the panel and the sheets build those screens only through these,
// with exactly what each is handed. Each returns a new widget that the
// caller owns. Screens find the session manager and the template store in
// the ShellPageContext they were made with.
struct ShellPageFactories
{
    std::function<QWidget*(
        const SessionList& sessions, SessionAction onOpenReplay, std::function<void()> onViewHistory)>
        today;
    std::function<QWidget*(const std::shared_ptr<StudySession>& session, const SessionList& sessions,
        SessionAction onSelect, std::function<void()> onBack)>
        replay;
    std::function<QWidget*(const SessionList& sessions, SessionAction onOpenReplay)> history;
    std::function<QWidget*(VantorelleUpdateController& updateController, bool embedded)> settings;
    // The setup assistant, resuming at the stored step; it clears the
    // session manager's onboarding flag itself when it finishes.
    std::function<QWidget*(qint64 lastStep)> onboarding;
    std::function<QWidget*(const std::shared_ptr<StudySession>& session,
        const std::vector<VantorellePersonalBest>& personalBests, bool allowsCelebration,
        std::function<void()> onReview, std::function<void()> onDone)>
        postSessionSummary;
    std::function<QWidget*()> compactSessionSetup;
    std::function<QWidget*(const std::shared_ptr<StudySession>& session)> passiveStudyControlBar;
    std::function<QWidget*(const WeeklyAnalyticsScreenInputs& inputs)> weeklyAnalytics;
    // Gives a weekly screen made by `weeklyAnalytics` new inputs while it
    // keeps its own state (expanded lists and details, scroll position);
    // false, or no function: the destination builds a new screen instead.
    std::function<bool(QWidget* screen, const WeeklyAnalyticsScreenInputs& inputs)> updateWeeklyAnalytics;
    std::function<QWidget*()> reviewUnclassified;
};

// What the screens built by the factories reach.
struct ShellPageContext
{
    SessionManager& sessionManager;
    SessionControlling& sessionControl;
    SessionTemplateStore& templateStore;
    PreferencesStore& preferences;
    // What the Today screen reads besides: without the store, the clocks and
    // browser tracking it is a plain page. The live list keeps the screen's
    // sessions current.
    ModelContext* modelContext = nullptr;
    const WallClockProviding* wallClock = nullptr;
    const platform::MonotonicTimeProviding* monotonicClock = nullptr;
    const BrowserTrackingCoordinating* browserTracking = nullptr;
    platform::SystemClockChangeProviding* clockChanges = nullptr;
    LiveSessionList* liveSessions = nullptr;
    // What the settings need besides; the settings stay a plain page without them.
    QuellmarchNotificationService* notifications = nullptr;
    platform::LoginItemRegistering* loginItem = nullptr;
    // The settings' browsers pane, diagnostics and data actions; without
    // them those parts are left out.
    BrowserTrackingCoordinator* browserCoordinator = nullptr;
    // "Show in Browser" of a local PDF: pdf, browser bundle, session.
    std::function<void(const QUuid&, const QString&, const QUuid&)> showLocalPDFInBrowser = {};
    // Installed applications (the setup assistant asks after Google Chrome);
    // absent: nothing counts as installed.
    platform::ApplicationCatalogProviding* applications = nullptr;
    // The frontmost application as the engine sees it, for the settings'
    // setup test; absent: the setup test cannot be run from the settings.
    const platform::FrontmostApplicationProviding* frontmostApplication = nullptr;
    // Saving one session to a file from the review and the history list;
    // absent: their export items stay disabled.
    SessionExporting* sessionExporter = nullptr;
    // The app's save and open panels; absent: Qt's dialog.
    FileChooser* fileChooser = nullptr;
    // Whether the desktop shows the app's tray item; absent: it does.
    std::function<bool()> trayAvailable = {};
};

// The screens as far as they exist: the compact setup form, the
// studying-away bar, the post-session summary, the Today destination, the
// review of unclassified activity, the settings and the weekly Insights page
// are the real ones; plain pages stand in for the others, each showing its
// title, so that navigation, sheets and the panel can be used and tested.
ShellPageFactories placeholderPages(ShellPageContext context);
