/*
 * Wires the shell's pages to the app's services. placeholderPages() returns a set of factories,
 * functions that build a page when called; most capture a copy of the context, so the objects it
 * refers to have to outlive the set. Where the context lacks what a view needs, several factories
 * build a plain page with page() instead. The Today and History views follow LiveSessionList's
 * signal for as long as they exist, and the History pages share their figures. The settings page
 * brings its own helper objects, which live and die with it.
 */
#include "app/shell/ShellPages.h"

#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/browser/fakes/FakeBrowserTrackingCoordinator.h"
#include "app/design/containers/PageHeader.h"
#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/SectionCard.h"
#include "app/design/controls/VTButton.h"
#include "app/design/panels/FileChooser.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/diagnostics/view/FeedbackMail.h"
#include "app/diagnostics/view/SystemClipboard.h"
#include "app/engine/SessionManager.h"
#include "app/format/VTFormat.h"
#include "app/insights/view/WeeklyAnalyticsView.h"
#include "app/model/StudySession.h"
#include "app/platform/interfaces/ApplicationCatalogProviding.h"
#include "app/platform/linux/filemanager/DesktopFileManager.h"
#include "app/platform/linux/opener/DesktopOpener.h"
#include "app/platform/system/ApplicationBundle.h"
#include "app/preferences/PreferencesStore.h"
#include "app/review/HistoryMetricsWarmUp.h"
#include "app/review/view/HistoryView.h"
#include "app/review/view/ReplayView.h"
#include "app/services/info/InfoDictionary.h"
#include "app/session/view/PassiveStudyControlBar.h"
#include "app/session/view/PostSessionSummaryView.h"
#include "app/session/view/SessionSetupView.h"
#include "app/settings/onboarding/view/OnboardingView.h"
#include "app/settings/view/AppSettingsDataActions.h"
#include "app/settings/view/QuellmarchSettingsView.h"
#include "app/shell/LiveSessionList.h"
#include "app/shell/ShellText.h"
#include "app/today/view/ReviewUnclassifiedView.h"
#include "app/today/view/TodayView.h"
#include "common/values/TextMetrics.h"

#include <QPointer>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace {

// An export that fails shows its sentence in the main window's error banner.
std::function<void(const QString&)> reportToEngine(SessionManager& manager)
{
    // The manager is held by reference, so it has to outlive the pages that hold this function.
    return [&manager](const QString& sentence) { manager.reportError(sentence); };
}

// The settings' clipboard, file manager and data actions, alive as long as
// the settings view that owns it. The save panels are the app's own chooser;
// without one (a shell made only of pages) Qt's dialog.
class SettingsDataParts : public QObject
{
public:
    SettingsDataParts(SessionManager& sessionManager, FileChooser* appChooser)
        : chooser(appChooser ? *appChooser : ownChooser)
        , dataActions(sessionManager, chooser, clipboard)
    { }

    // Members are made in the order declared here, whatever the constructor's list says: `chooser`
    // may refer to `ownChooser`, and `dataActions` takes the chooser and the clipboard, so it
    // comes last.
    SystemClipboard clipboard;
    QtFileChooser ownChooser;
    FileChooser& chooser;
    platform::DesktopFileManager fileManager;
    AppSettingsDataActions dataActions;
};

// Where the platform offers no launch at login.
class UnavailableLoginItem final : public platform::LoginItemRegistering
{
public:
    // The state says unavailable and both requests answer false without doing anything, so the
    // settings can be given a login item in either case.
    platform::LoginItemState state() override { return platform::LoginItemState::unavailable; }
    bool registerItem() override { return false; }
    bool unregisterItem() override { return false; }
};

// Links handed to xdg-open, whose exit status tells whether a program took
// them: Qt's own opening counts any started opener as success.
LinkOpening desktopLinkOpening()
{
    return [](const QString& link, std::function<void(bool)> answered) {
        platform::DesktopOpener::open(link, std::move(answered));
    };
}

// A page with a header and the given lines in one card.
QWidget* page(
    const QString& objectName, const QString& title, const QStringList& lines, QWidget* action = nullptr)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    layout->addWidget(new PageHeader(title, std::nullopt, nullptr));
    // With no lines and no action the card is left out, as an empty one would show below the
    // header.
    if (!lines.isEmpty() || action) {
        auto* body = new QWidget;
        auto* bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        bodyLayout->setSpacing(8);
        for (const QString& line : lines)
            bodyLayout->addWidget(shellText(line, VTFont::body(), VTPalette::secondaryText));
        if (action)
            bodyLayout->addWidget(action, 0, Qt::AlignLeft);
        layout->addWidget(new SectionCard(
            std::nullopt, std::nullopt, QString(), SectionCard::Style::primary, nullptr, body));
    }
    layout->addStretch(1);
    auto* result = new QuellmarchPage(column);
    result->setObjectName(objectName);
    return result;
}

// Takes the first `count` sessions in the order of the list: with 3, a list of five gives three
// lines, a list of two gives two, and an empty one none.
QStringList recentSessions(const SessionList& sessions, int count)
{
    QStringList lines;
    for (const auto& session : sessions) {
        if (lines.size() == count)
            break;
        lines << text::isolated(session->subject()) + QStringLiteral(" · ")
                + VTFormat::compactDuration(session->timerDuration());
    }
    return lines;
}

// An empty `action` gives a button that does nothing when clicked.
VTButton* button(const QString& objectName, const QString& title, std::function<void()> action)
{
    auto* b = new VTButton(VTButton::Kind::primary, title);
    b->setObjectName(objectName);
    QObject::connect(b, &QAbstractButton::clicked, b, [action = std::move(action)] {
        if (action)
            action();
    });
    return b;
}

// The banner's inputs from whichever browser tracking the app runs with.
LiveBrowserStatus liveBrowserStatus(const BrowserTrackingCoordinating* tracking)
{
    // A null `tracking` stays null through both casts and gives the default status, as does a
    // tracking of neither kind. For the fake, `statuses` is left at its default.
    LiveBrowserStatus status;
    if (const auto* real = dynamic_cast<const BrowserTrackingCoordinator*>(tracking)) {
        status.resolution = real->currentResolution();
        status.statuses = real->statusService().statuses();
        status.browserTrackingPaused = real->browserTrackingPaused();
    } else if (const auto* fake = dynamic_cast<const FakeBrowserTrackingCoordinator*>(tracking)) {
        status.resolution = fake->currentResolution();
        status.browserTrackingPaused = fake->browserTrackingPaused();
    }
    return status;
}

// The real Today destination and review sheet, where the context has all
// they read.
void addTodayPages(ShellPageFactories& f, const ShellPageContext& context)
{
    // Returning here leaves both factories as placeholderPages() set them. The check also covers
    // the dereferences in the lambda below, which works on a copy of the same pointers.
    if (!context.modelContext || !context.wallClock || !context.monotonicClock || !context.browserTracking)
        return;
    f.today = [context](const SessionList& sessions, SessionAction onOpenReplay,
                  std::function<void()> onViewHistory) -> QWidget* {
        const BrowserTrackingCoordinating* tracking = context.browserTracking;
        // The browser status is passed as a function, so the view gets the present state at each
        // call and not the one from when it was made.
        TodayServices services {
            .sessionManager = context.sessionManager,
            .templateStore = context.templateStore,
            .preferences = context.preferences,
            .modelContext = *context.modelContext,
            .wallClock = *context.wallClock,
            .monotonicClock = *context.monotonicClock,
            .browserTracking = *tracking,
            .browserStatus = [tracking] { return liveBrowserStatus(tracking); },
            .clockChanges = context.clockChanges,
        };
        auto* view = new TodayView(services, sessions, std::move(onOpenReplay), std::move(onViewHistory));
        // The list passed in is that of the moment; this connection brings the later changes. The
        // view is its context, so Qt drops the connection with the page and `view` is not used
        // after that.
        if (LiveSessionList* live = context.liveSessions) {
            QObject::connect(live, &LiveSessionList::sessionsChanged, view,
                [view, live] { view->setSessions(live->sessions()); });
        }
        return view;
    };
    f.reviewUnclassified = [context] { return new ReviewUnclassifiedView(context.sessionManager); };
}

// The weekly screen's inputs as the destination hands them over, with the
// AI-phrasing preference bound both ways.
WeeklyAnalyticsViewInputs weeklyViewInputs(const WeeklyAnalyticsScreenInputs& inputs)
{
    WeeklyAnalyticsViewInputs view;
    view.analytics = inputs.analytics;
    view.comparison = inputs.comparison;
    view.localInsights = inputs.localInsights;
    view.availability = inputs.availability;
    // Without preferences both functions stay empty. With them the store is asked at each call, so
    // a change made elsewhere is seen.
    if (PreferencesStore* preferences = inputs.preferences) {
        view.aiPhrasingEnabled = [preferences] { return preferences->insightsAIPhrasingEnabled(); };
        view.setAiPhrasingEnabled = [preferences](bool on) { preferences->setInsightsAIPhrasingEnabled(on); };
    }
    view.canGoNext = inputs.canGoNext;
    view.onPrevious = inputs.onPrevious;
    view.onNext = inputs.onNext;
    view.onReviewUnclassified = inputs.onReviewUnclassified;
    view.onDismissInsight = inputs.onDismissInsight;
    // Inputs without a calendar of their own are shown by the system's.
    view.calendar = inputs.calendar.value_or(AnalyticsCalendar::system());
    return view;
}

} // namespace

// The name fits only part of the result: most factories build the app's real views, and plain
// pages remain for a context that lacks services. The pages are built when a factory is called,
// but the History warm-up is already scheduled by this call.
ShellPageFactories placeholderPages(ShellPageContext context)
{
    ShellPageFactories f;
    f.today = [](const SessionList& sessions, SessionAction onOpenReplay, std::function<void()>) {
        QWidget* action = nullptr;
        // With no sessions there is neither a line nor a button, and the page is its header alone.
        // The first session is copied out, so the button opens that one even if the list has
        // changed by then.
        if (!sessions.empty()) {
            const auto newest = sessions.front();
            action = button(QStringLiteral("today.openNewest"), QStringLiteral("Review"),
                [onOpenReplay, newest] { onOpenReplay(newest); });
        }
        return page(
            QStringLiteral("page.today"), QStringLiteral("Today"), recentSessions(sessions, 3), action);
    };
    f.replay = [context](const std::shared_ptr<StudySession>& session, const SessionList& sessions,
                   SessionAction onSelect, std::function<void()> onBack) -> QWidget* {
        // This factory does not connect the view to the live list; it passes on the sessions it is
        // called with.
        return new ReplayView(
            ReplayViewServices {
                .sessionManager = context.sessionManager,
                .preferences = context.preferences,
                .modelContext = context.modelContext,
                .exporter = context.sessionExporter,
                .reportFailure = reportToEngine(context.sessionManager),
                .showLocalPDFInBrowser = context.showLocalPDFInBrowser,
            },
            session, sessions, std::move(onSelect), std::move(onBack));
    };
    // Kept from one History page to the next, so that only the sessions that
    // changed in between are worked out again.
    auto historyMetrics = std::make_shared<HistorySessionMetrics>(context.modelContext);
    // Their kept figures are brought up to date while History is not shown:
    // a few seconds after launch and after every change of the list (a
    // restore puts back records whose figures the store dropped), but not
    // after the saves of a running session, which would wake the app after
    // every switch for sessions it knows already.
    std::shared_ptr<HistoryMetricsWarmUp> warmUp;
    // Without a live list or a model context `warmUp` stays null and no figures are worked out
    // ahead.
    if (LiveSessionList* live = context.liveSessions; live && context.modelContext) {
        // The warm-up may outlive the list, hence the QPointer: once the list is gone, it gets an
        // empty one.
        warmUp = std::make_shared<HistoryMetricsWarmUp>(historyMetrics,
            [list = QPointer<LiveSessionList>(live)] { return list ? list->sessions() : SessionList {}; });
        // The lambda holds the warm-up by plain pointer. A shared one would let the connection
        // keep the warm-up alive, and the warm-up, as the context, keep the connection. Qt drops
        // the connection when the warm-up goes.
        QObject::connect(live, &LiveSessionList::sessionsChanged, warmUp.get(),
            [w = warmUp.get(), manager = &context.sessionManager] {
                if (!manager->activeSession())
                    w->schedule(HistoryMetricsWarmUp::changeDelay);
            });
        warmUp->schedule(HistoryMetricsWarmUp::launchDelay);
    }
    // `warmUp` is not used in the body; it is captured so that it lives as long as the factory.
    // Left out, it would be destroyed when placeholderPages() returns, and its connection with it.
    f.history = [context, historyMetrics, warmUp](
                    const SessionList& sessions, SessionAction onOpenReplay) -> QWidget* {
        HistoryViewServices services {
            .sessionManager = context.sessionManager,
            .modelContext = context.modelContext,
            .exporter = context.sessionExporter,
            .reportFailure = reportToEngine(context.sessionManager),
            .wallClock = context.wallClock,
            .metrics = historyMetrics,
        };
        auto* view = new HistoryView(services, sessions, std::move(onOpenReplay));
        if (LiveSessionList* live = context.liveSessions) {
            QObject::connect(live, &LiveSessionList::sessionsChanged, view,
                [view, live] { view->setSessions(live->sessions()); });
        }
        return view;
    };
    f.settings = [context](VantorelleUpdateController& updateController, bool embedded) -> QWidget* {
        // Without notifications the page is a header alone. The object name still tells the page
        // in the main window from the one in a window of its own.
        if (!context.notifications)
            return page(embedded ? QStringLiteral("page.settings") : QStringLiteral("page.settingsWindow"),
                QStringLiteral("Settings"), {});
        // Static, so that it outlives the views that are given it. It holds no state, so they can
        // share it.
        static UnavailableLoginItem unavailable;
        // What the settings' data and diagnostics actions use, owned by the
        // settings view made here.
        auto* parts = new SettingsDataParts(context.sessionManager, context.fileChooser);
        // Read once, when the first settings view is built, and kept for later ones.
        static const nlohmann::json info = infoDictionary::bundled();
        // An absent key or a value that is not a string gives nullopt, so the views can tell that
        // there is no version. The About panel asks textOrDevelopment() for the same keys instead.
        const auto text = [](QLatin1StringView key) -> std::optional<QString> {
            const auto it = info.find(std::string(key.data(), key.size()));
            if (it == info.end() || !it->is_string())
                return std::nullopt;
            return QString::fromStdString(it->get<std::string>());
        };
        const std::optional<QString> shortVersion = text(infoDictionary::shortVersionKey);
        const std::optional<QString> buildVersion = text(infoDictionary::buildVersionKey);
        // Both are filled only as far as the context allows: the browser diagnostics need the
        // catalog and the clock, the setup test also the frontmost application. With a clock but
        // no catalog both stay empty.
        std::optional<BrowserDiagnosticsViewModel::Environment> diagnostics;
        std::optional<SetupDiagnosticsViewModel::Environment> setupTest;
        if (context.applications && context.wallClock) {
            diagnostics.emplace(BrowserDiagnosticsViewModel::Environment {
                .catalog = *context.applications,
                .wallClock = *context.wallClock,
                .clipboard = parts->clipboard,
                .bundle = platform::ApplicationBundle::running(),
                .appVersion = shortVersion,
                .system = SystemDescription::current(),
                .registration = NativeHostRegistrationChecker(),
            });
            // The setup test reads the engine's own store and preferences.
            if (context.frontmostApplication) {
                setupTest.emplace(SetupDiagnosticsViewModel::Environment {
                    .catalog = *context.applications,
                    .frontmost = *context.frontmostApplication,
                    .notifications = *context.notifications,
                    .preferences = context.sessionManager.preferences(),
                    .modelContext = context.sessionManager.modelContext(),
                    .clipboard = parts->clipboard,
                    .wallClock = *context.wallClock,
                    .registration = NativeHostRegistrationChecker(),
                    .appVersion = shortVersion,
                    .appBuild = buildVersion,
                    .system = SystemDescription::current(),
                });
            }
        }
        auto* view = new QuellmarchSettingsView(
            SettingsSectionsState::Services {
                .sessionManager = context.sessionManager,
                .preferences = context.preferences,
                .notifications = *context.notifications,
                .updateController = updateController,
                .loginItem = context.loginItem ? *context.loginItem : unavailable,
                .browserCoordinator = context.browserCoordinator,
                .diagnostics = std::move(diagnostics),
                .setupTest = std::move(setupTest),
                .buildVersion = buildVersion,
                .dataActions = &parts->dataActions,
                .fileManager = &parts->fileManager,
                .openFeedbackMail =
                    [shortVersion, buildVersion](std::function<void(bool)> answered) {
                        // The versions are captured by value, as this runs after the factory has
                        // returned. The system description is taken when the mail is asked for.
                        openFeedbackMail(shortVersion, buildVersion, SystemDescription::current(),
                            desktopLinkOpening(), std::move(answered));
                    },
                .trayAvailable = context.trayAvailable,
                .tipPage = VTLinks::tipPage(),
            },
            embedded);
        // The view needs the parts in its constructor, so they are made first and get their parent
        // only here. As a child object they are deleted by the view's base class, after the view's
        // own members, which can thus refer to them to the end.
        parts->setParent(view);
        return view;
    };
    f.onboarding = [context](qint64 lastStep) -> QWidget* {
        // One null among the three is enough for the plain page. Its Done button still ends the
        // onboarding through the manager, so the user is not held on a sheet without steps.
        if (!context.notifications || !context.modelContext || !context.wallClock) {
            SessionManager* manager = &context.sessionManager;
            return page(QStringLiteral("sheet.onboarding"), QStringLiteral("Welcome to Vantorelle"), {},
                button(QStringLiteral("onboarding.done"), QStringLiteral("Done"),
                    [manager] { manager->setOnboardingPresented(false); }));
        }
        // The catalog pointer may be null; Chrome then counts as not installed. Otherwise the
        // catalog is asked at each call and not once here.
        platform::ApplicationCatalogProviding* applications = context.applications;
        const QString chrome = bridge::bundleIdentifier(bridge::SupportedBrowser::googleChrome);
        // The cast gives null for a tracking that is not the real coordinator, the fake included,
        // and onboarding then gets none.
        return new OnboardingView(
            OnboardingServices {
                .sessionManager = context.sessionManager,
                .modelContext = *context.modelContext,
                .notifications = *context.notifications,
                .wallClock = *context.wallClock,
                .browserTracking = dynamic_cast<const BrowserTrackingCoordinator*>(context.browserTracking),
                .isChromeInstalled
                = [applications,
                      chrome] { return applications && applications->application(chrome).has_value(); },
                .registration = NativeHostRegistrationChecker(),
            },
            lastStep);
    };
    f.postSessionSummary
        = [context](const std::shared_ptr<StudySession>& session,
              const std::vector<VantorellePersonalBest>& personalBests, bool allowsCelebration,
              std::function<void()> onReview, std::function<void()> onDone) -> QWidget* {
        return new PostSessionSummaryView(context.sessionManager, session, personalBests, allowsCelebration,
            std::move(onReview), std::move(onDone));
    };
    f.compactSessionSetup = [context] {
        QWidget* w = makeCompactSessionSetupView(
            SessionSetupServices {context.sessionManager, context.templateStore, context.preferences});
        w->setObjectName(QStringLiteral("panel.sessionSetup"));
        return w;
    };
    // The session handed over is not used; the bar is given the manager and the preferences
    // instead.
    f.passiveStudyControlBar = [context](const std::shared_ptr<StudySession>&) {
        QWidget* w = new PassiveStudyControlBar(context.sessionManager, context.preferences);
        w->setObjectName(QStringLiteral("panel.passiveStudyBar"));
        return w;
    };
    f.weeklyAnalytics = [](const WeeklyAnalyticsScreenInputs& inputs) -> QWidget* {
        auto* view = new WeeklyAnalyticsView(weeklyViewInputs(inputs));
        // The Insights destination's page header above it holds the title.
        view->setShowsTitle(false);
        return view;
    };
    // False means that `screen` is null or another kind of widget and nothing was changed, so the
    // caller can tell that the update did not take place.
    f.updateWeeklyAnalytics = [](QWidget* screen, const WeeklyAnalyticsScreenInputs& inputs) {
        auto* view = qobject_cast<WeeklyAnalyticsView*>(screen);
        if (!view)
            return false;
        view->setInputs(weeklyViewInputs(inputs));
        return true;
    };
    f.reviewUnclassified = [] {
        auto* done = new VTButton(VTButton::Kind::primary, QStringLiteral("Done"));
        done->setObjectName(QStringLiteral("reviewUnclassified.done"));
        QWidget* result = page(
            QStringLiteral("sheet.reviewUnclassified"), QStringLiteral("Review Unclassified"), {}, done);
        // The window is looked up at the click. At this point the page has no parent yet, and
        // window() would return the page itself.
        QObject::connect(done, &QAbstractButton::clicked, result, [result] { result->window()->close(); });
        return result;
    };
    // This has to come after `today` and `reviewUnclassified` are set above, since it overwrites
    // both when the context has the model, both clocks and the browser tracking. Called earlier,
    // its views would be replaced by the plain pages.
    addTodayPages(f, context);
    return f;
}
