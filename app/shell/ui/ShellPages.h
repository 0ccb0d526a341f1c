#pragma once

#include "app/engine/summary/VantorellePersonalBest.h"
#include "app/insights/AnalyticsModels.h"
#include "app/insights/InsightsAvailability.h"
#include "app/insights/WeeklyComparison.h"
#include "app/insights/facts/LocalInsightFact.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ModelContext;
class PreferencesStore;
class SessionControlling;
class SessionManager;
class SessionTemplateStore;
class StudySession;
class VantorelleUpdateController;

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
    std::function<QWidget*()> reviewUnclassified;
    std::function<QWidget*(const WeeklyAnalytics& week)> weeklyReceiptPreview;
};

// What the screens built by the factories reach.
struct ShellPageContext
{
    SessionManager& sessionManager;
    SessionControlling& sessionControl;
    SessionTemplateStore& templateStore;
    PreferencesStore& preferences;
    // The store's change signals, for screens that follow their records.
    ModelContext* modelContext = nullptr;
    // "Show in Browser" of a local PDF: pdf, browser bundle, session.
    std::function<void(const QUuid&, const QString&, const QUuid&)> showLocalPDFInBrowser = {};
};

// The screens as far as they exist: the compact setup form and the
// studying-away bar are the real ones; plain pages stand in for the others,
// each showing its title, so that navigation, sheets and the panel can be
// used and tested.
ShellPageFactories placeholderPages(ShellPageContext context);
