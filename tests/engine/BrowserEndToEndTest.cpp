// Browser activity from end to end: the real browser host, started the way
// Google Chrome starts it (found through the manifest the app wrote), queues
// the extension's events in a real bridge folder; the running engine, with
// fake clocks and a real SQLite store, records them as website and local-PDF
// segments classified by the user's rules.

#include "app/browser/BrowserEventReceiver.h"
#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/browser/NativeHostRegistrationChecker.h"
#include "app/engine/SessionManager.h"
#include "app/engine/checkpoint/InMemorySessionCheckpointStore.h"
#include "app/engine/lifecycle/StartSessionRequest.h"
#include "app/model/ActivitySegment.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/fakes/FakeFrontmostApplicationProvider.h"
#include "app/platform/fakes/FakeIdleTimeProvider.h"
#include "app/platform/fakes/FakeMonotonicClock.h"
#include "app/platform/fakes/FakeNotificationPoster.h"
#include "app/platform/fakes/FakeSystemEventSource.h"
#include "app/platform/system/ApplicationBundle.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "bridge/BridgeTime.h"
#include "bridge/BrowserBridgeCommand.h"
#include "common/time/FakeWallClock.h"
#include "common/values/Uuid.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/host/HostProcess.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

const QString chrome = QStringLiteral("com.google.Chrome");
const char pdfText[] = "0b9f3c1e-6a2d-4c7b-9e8f-1a2b3c4d5e6f";

// The JSON library works with std::string, so Qt strings are converted to UTF-8 before they go
// into a message or are compared with one.
std::string text(const QString& s)
{
    return s.toStdString();
}

// The app as it runs: browser tracking over a real bridge folder, the engine
// over a real store file, fake clocks. The wall clock starts a little behind
// the real one, so that the host, which reads the real clock, always finds
// the app's state file fresh while the test moves the fake clocks on.
struct RunningApp
{
    // The members are initialised in the order of their declaration, not of this list. The folder
    // must exist before the paths in it, both environment variables must be set before anything
    // looks them up, and the receiver, status and coordinator need the stores and clocks declared
    // before them.
    RunningApp()
        : bridgeRoot(dir.filePath(QStringLiteral("Bridge")))
        , bridgeEnv("QUELLMARCH_BRIDGE_DIR", bridgeRoot)
        , dataEnv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")))
        , store(bridgeRoot)
        , wall(Date::fromQDateTime(QDateTime::currentDateTimeUtc()).addingSeconds(-5))
        , monotonic(500.0)
        , preferences(defaults)
        , receiver(
              [&] {
                  BrowserEventReceiver::Options options;
                  options.bridgeStore = store;
                  // The test process plays the app, so the process identifier it gives belongs to
                  // a process that lives as long as the test.
                  options.applicationProcessIdentifier = ::getpid();
                  options.observesTermination = false;
                  return options;
              }(),
              wall, monotonic)
        , registration(dir.filePath(QStringLiteral("home")))
        , status(wall, store, registration)
        , coordinator(bridge::BrowserEventValidator {}, receiver, BrowserActivityResolver {}, status, wall)
    {
        // Chrome is put in front before the manager is built, so the engine finds the browser as
        // the frontmost application from its first look.
        frontmost.activate(QStringLiteral("Google Chrome"), chrome);
        // Opened in the body, when the data folder already points into the temporary folder. The
        // first test opens the same default path again to read the results.
        context = ModelContext::open(ModelContext::defaultStorePath());
        // The manager works on the objects of this struct, so it is created last. It is also
        // declared last and so destroyed first, while everything it uses still exists.
        manager = std::make_unique<SessionManager>(SessionManagerDependencies {
            .modelContext = *context,
            .monotonicTimeProvider = monotonic,
            .wallClock = wall,
            .idleTimeProvider = idle,
            .frontmostApplicationProvider = frontmost,
            .browserTracking = coordinator,
            .preferences = preferences,
            .notificationPoster = notifications,
            .checkpointStore = checkpoints,
            .systemEventSource = events,
        });
    }

    // Nothing moves by itself here. Advancing one clock alone would let wall-clock dates and
    // measured durations drift apart.
    void advance(double seconds)
    {
        wall.advance(seconds);
        monotonic.advance(seconds);
    }

    // Google Chrome's way in: the manifest's "path", started with pipes.
    std::unique_ptr<hosttest::HostProcess> startHostThroughManifest()
    {
        const QString hostFolder = QFileInfo(hosttest::hostProgramPath()).absolutePath();
        // The app's executable is named in the folder of the host program, because the
        // registration works out the host's place from the app's bundle.
        const auto bundle
            = platform::ApplicationBundle::forExecutable(hostFolder + QStringLiteral("/Quellmarch"));
        const auto written = registration.registerHost(bridge::SupportedBrowser::googleChrome, bundle);
        EXPECT_TRUE(written.ok());
        EXPECT_TRUE(registration.isRegistered(bridge::SupportedBrowser::googleChrome));
        // The path is taken from the file just written and not from the known host path, so a
        // manifest that points elsewhere makes the start fail.
        const auto manifest = nlohmann::json::parse(
            qmtest::readAll(*registration.manifestPath(bridge::SupportedBrowser::googleChrome))
                .toStdString());
        // The host is a process of its own and shares nothing with the test but this folder.
        // Without the variable it would not be sure to use the folder the app reads.
        return std::make_unique<hosttest::HostProcess>(
            QString::fromStdString(manifest.at("path").get<std::string>()),
            QList<std::pair<QByteArray, std::optional<QByteArray>>> {
                {"QUELLMARCH_BRIDGE_DIR", bridgeRoot.toLocal8Bit()}});
    }

    // Holds what website and PDF events have in common; the caller adds the host or the PDF
    // fields. The identifier is new at each call and the timestamp comes from the fake clock, so
    // advance the clock first if the event is to be later than the previous one.
    nlohmann::json event(const char* type, const char* resource) const
    {
        return {{"id", text(uuid::createText())}, {"browserDisplayName", "Google Chrome"},
            {"browserBundleIdentifier", text(chrome)},
            {"timestamp", text(bridge::formatIso8601Timestamp(wall.now()))}, {"eventType", type},
            {"isPrivate", false}, {"resourceType", resource}, {"localFilePermission", "enabled"}};
    }

    // Declared first and therefore destroyed last: the bridge, the store file and the manifest lie
    // in it, and the objects using them are gone before the folder is.
    qmtest::TemporaryFolder dir;
    QString bridgeRoot;
    qmtest::ScopedEnv bridgeEnv;
    qmtest::ScopedEnv dataEnv;
    bridge::BrowserBridgeStore store;
    FakeWallClock wall;
    platform::FakeMonotonicClock monotonic;
    platform::FakeIdleTimeProvider idle;
    platform::FakeFrontmostApplicationProvider frontmost;
    InMemoryUserDefaults defaults;
    PreferencesStore preferences;
    platform::FakeNotificationPoster notifications;
    InMemorySessionCheckpointStore checkpoints;
    platform::FakeSystemEventSource events;
    BrowserEventReceiver receiver;
    NativeHostRegistrationChecker registration;
    BrowserExtensionStatusService status;
    BrowserTrackingCoordinator coordinator;
    std::unique_ptr<ModelContext> context;
    std::unique_ptr<SessionManager> manager;
};

// Sends one frame and reads one, so requests and replies stay paired. A missing reply fails the
// expectation and gives null. Parsing runs without exceptions, so an unreadable reply comes back
// as a discarded value instead of throwing here.
nlohmann::json askHost(hosttest::HostProcess& host, const nlohmann::json& request)
{
    EXPECT_TRUE(host.writeFrame(QByteArray::fromStdString(request.dump())));
    const auto reply = host.readFrame();
    EXPECT_TRUE(reply.has_value());
    if (!reply)
        return nlohmann::json();
    return nlohmann::json::parse(reply->toStdString(), nullptr, false);
}

nlohmann::json activity(const nlohmann::json& event)
{
    return {
        {"protocolVersion", 1}, {"type", "browserActivity"}, {"event", event}, {"extensionVersion", "1.0.0"}};
}

} // namespace

TEST(BrowserEndToEnd, QueuedEventsBecomeClassifiedWebsiteAndLocalPDFSegments)
{
    RunningApp app;
    SessionManager& m = *app.manager;
    // The rule is stored in lower case, while the event below spells the host in mixed case. It
    // only applies if the name is normalised on the way.
    SessionManagerTestAccess::setWebsiteClassification(
        m, QStringLiteral("example.org"), ActivityClassification::distracting);
    // Allowed before the host is asked anything. The second test leaves this off and sees the file
    // name removed.
    m.setLocalPDFFilenameLabelsEnabled(true);
    // Distracting for the website and focused for the PDF: two different classes show which rule
    // decided at each step.
    SessionManagerTestAccess::localPDFPreferences(m)->setDefaultClassification(
        ActivityClassification::focused);
    ASSERT_TRUE(m.startSession(StartSessionRequest {.subject = QStringLiteral("Physics"),
        .goal = QString(),
        .timingMode = SessionTimingMode::timer,
        .duration = 3600}));
    const QUuid sessionID = m.activeSession()->id();
    // Starting the session must already have written the state file, since that file is how the
    // host learns that a session is running.
    ASSERT_TRUE(app.store.loadState().value().sessionRunning);

    auto host = app.startHostThroughManifest();
    ASSERT_TRUE(host->started());

    // A website in the active tab.
    app.advance(1);
    auto website = app.event("tabActivated", "website");
    website["hostname"] = "Example.ORG";
    website["temporaryTabIdentifier"] = "tab-7";
    const auto first = askHost(*host, activity(website));
    ASSERT_EQ(first.value("accepted", false), true) << first.dump();
    // The host is told the session only through the state file, so its reply shows that it read
    // the current one. The identifier is in lower case here, unlike in commands.
    EXPECT_EQ(first.value("sessionIdentifier", std::string()), text(uuid::toLowerText(sessionID)));
    app.advance(1);
    // The host has only queued the event in the folder; this tick is what makes the engine fetch
    // and record it. The clocks moved one second before it, so the event lies in the past.
    SessionManagerTestAccess::tick(m);
    EXPECT_EQ(m.currentClassification(), ActivityClassification::distracting);
    ASSERT_TRUE(SessionManagerTestAccess::openPersistedSegment(m));
    EXPECT_EQ(SessionManagerTestAccess::openPersistedSegment(m)->hostname(), QStringLiteral("example.org"));
    EXPECT_EQ(
        SessionManagerTestAccess::openPersistedSegment(m)->activitySource(), ActivitySourceType::website);

    // Then a local PDF named by its file.
    app.advance(1);
    auto pdf = app.event("tabActivated", "localPDF");
    // The same text is parsed again below, so the segment can be compared with the identifier the
    // extension sent.
    pdf["pdfIdentifier"] = pdfText;
    pdf["pdfLabel"] = "Lecture 4 notes.pdf";
    pdf["pdfLabelSource"] = "filename";
    const auto second = askHost(*host, activity(pdf));
    ASSERT_EQ(second.value("accepted", false), true) << second.dump();
    app.advance(1);
    SessionManagerTestAccess::tick(m);
    EXPECT_EQ(m.currentClassification(), ActivityClassification::focused);
    // The name has passed through the host unchanged, because file labels were allowed before the
    // event was sent.
    EXPECT_EQ(app.coordinator.currentPDFLabel(), QStringLiteral("Lecture 4 notes.pdf"));

    // "Show in Browser" reaches the extension in one of the host's next
    // replies (one command a reply; the file-label ones were queued first).
    const QUuid pdfID = *uuid::parse(QString::fromLatin1(pdfText));
    ASSERT_TRUE(app.coordinator.requestShowLocalPDF(pdfID, chrome, sessionID));
    // A ping reports no activity, so it can collect waiting commands without adding to the
    // recorded session.
    const nlohmann::json ping {{"protocolVersion", 1}, {"type", "readinessPing"},
        {"browserBundleIdentifier", text(chrome)}, {"extensionVersion", "1.0.0"}};
    std::optional<nlohmann::json> shown;
    // Commands that come first use up a reply each. The limit of four pings lets them pass and
    // still ends the loop if the expected command never comes.
    for (int i = 0; i < 4 && !shown; ++i) {
        const auto reply = askHost(*host, ping);
        if (reply.contains("command") && reply["command"].value("type", std::string()) == "showLocalPDF")
            shown = reply["command"];
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->value("pdfIdentifier", std::string()), text(uuid::toText(pdfID)));
    // The status is worked out anew against the fake clock. The host has just answered for Chrome,
    // so that browser counts as connected.
    app.status.refresh(app.wall.now());
    EXPECT_EQ(app.status.statuses().front().state, BrowserExtensionConnectionState::connected);

    app.advance(1);
    m.endSession();
    // The end of its input is the host's signal to finish, as when the browser closes the pipe. It
    // must exit by itself and not be stopped by the test.
    host->closeInput();
    EXPECT_TRUE(host->waitForExit().has_value());

    // What the store holds, read through a connection of its own.
    const auto stored = ModelContext::open(ModelContext::defaultStorePath());
    // Going through a second connection shows what was really written; the manager's own objects
    // would also show changes that were never saved.
    const auto sessions = stored->fetchSessions();
    ASSERT_TRUE(sessions && sessions->size() == 1u);
    const auto& session = *sessions->front();
    std::shared_ptr<ActivitySegment> websiteSegment;
    std::shared_ptr<ActivitySegment> pdfSegment;
    // Picks the segments by their kind and not by position, because the browser also has a stretch
    // before the first event. Should a kind occur twice, the last one is kept.
    for (const auto& segment : session.segments()) {
        if (segment->isWebsiteActivity())
            websiteSegment = segment;
        if (segment->isLocalPDFActivity())
            pdfSegment = segment;
    }
    ASSERT_TRUE(websiteSegment);
    EXPECT_EQ(websiteSegment->hostname(), QStringLiteral("example.org"));
    EXPECT_EQ(websiteSegment->classification(), ActivityClassification::distracting);
    EXPECT_EQ(websiteSegment->browserBundleIdentifier(), chrome);
    EXPECT_TRUE(websiteSegment->tabSessionIdentifier());
    ASSERT_TRUE(pdfSegment);
    EXPECT_EQ(pdfSegment->pdfIdentifier(), pdfID);
    EXPECT_EQ(pdfSegment->classification(), ActivityClassification::focused);
    EXPECT_EQ(pdfSegment->pdfDisplayLabelStorage(), QStringLiteral("Lecture 4 notes.pdf"));
    EXPECT_EQ(pdfSegment->pdfLabelSourceRawValue(), QStringLiteral("filename"));
    // The events were sent a few fake seconds apart, and the segments must keep that order after
    // backdating.
    EXPECT_LT(websiteSegment->startDate(), pdfSegment->startDate());
    ASSERT_EQ(session.localPDFIdentities().size(), 1u);
    // The identity took over the default class that was set before the session started.
    EXPECT_EQ(session.localPDFIdentities().front()->classification(), ActivityClassification::focused);
    // The state file says no session any more.
    EXPECT_FALSE(app.store.loadState().value().sessionRunning);
}

TEST(BrowserEndToEnd, WithoutAllowedFileLabelsTheHostStripsThemAndThePDFIsNumbered)
{
    RunningApp app;
    SessionManager& m = *app.manager;
    ASSERT_TRUE(m.startSession(StartSessionRequest {.subject = QStringLiteral("Physics"),
        .goal = QString(),
        .timingMode = SessionTimingMode::openEnded,
        .duration = 0}));
    // File labels were never allowed in this test, so the host starts with them forbidden.
    auto host = app.startHostThroughManifest();
    app.advance(1);
    auto pdf = app.event("tabActivated", "localPDF");
    pdf["pdfIdentifier"] = pdfText;
    // The extension sends the name all the same. Keeping it out of the records is left to the host
    // and must not depend on the sender.
    pdf["pdfLabel"] = "Private diary.pdf";
    pdf["pdfLabelSource"] = "filename";
    // The event is still accepted: only the label is removed, and the PDF counts as activity.
    ASSERT_EQ(askHost(*host, activity(pdf)).value("accepted", false), true);
    app.advance(1);
    SessionManagerTestAccess::tick(m);
    ASSERT_TRUE(SessionManagerTestAccess::openPersistedSegment(m));
    EXPECT_TRUE(SessionManagerTestAccess::openPersistedSegment(m)->isLocalPDFActivity());
    // With no name left, the session numbers its PDFs, and this is the first one.
    EXPECT_EQ(SessionManagerTestAccess::openPersistedSegment(m)->pdfDisplayLabelStorage(),
        QStringLiteral("Local PDF 1"));
    // The source goes together with the label. A source of "filename" beside a numbered label
    // would claim a name that was never stored.
    EXPECT_FALSE(SessionManagerTestAccess::openPersistedSegment(m)->pdfLabelSourceRawValue());
    // Without a default class for PDFs and without a choice by the user, the document stays
    // unclassified.
    EXPECT_EQ(m.currentClassification(), ActivityClassification::unclassified);
    host->closeInput();
    host->waitForExit();
}

// "Show in Browser" while the session is paused: the host deletes a command
// for a session that is not tracked at the first request it serves, so a
// command written now would be reported as sent and never arrive. It is
// refused instead, and asked for again after resuming it arrives.
TEST(BrowserEndToEnd, ShowInBrowserIsRefusedWhileThePausedSessionsCommandWouldBeDropped)
{
    RunningApp app;
    SessionManager& m = *app.manager;
    ASSERT_TRUE(m.startSession(StartSessionRequest {.subject = QStringLiteral("Physics"),
        .goal = QString(),
        .timingMode = SessionTimingMode::openEnded,
        .duration = 0}));
    const QUuid sessionID = m.activeSession()->id();
    const QUuid pdfID = *uuid::parse(QString::fromLatin1(pdfText));
    auto host = app.startHostThroughManifest();
    const nlohmann::json ping {{"protocolVersion", 1}, {"type", "readinessPing"},
        {"browserBundleIdentifier", text(chrome)}, {"extensionVersion", "1.0.0"}};
    // The file-label command of the launch goes out first.
    EXPECT_EQ(askHost(*host, ping)["command"].value("type", std::string()), "setFilenameLabelsEnabled");
    // Counts the waiting commands by reading the folder itself, so it sees what the host has left
    // there. Files that can't be decoded and commands of another type add zero.
    const auto showCommandCount = [&] {
        int count = 0;
        for (const QString& name : qmtest::entries(app.store.commandsPath(), false)) {
            const auto envelope = bridge::BrowserBridgeCommandEnvelope::decode(
                qmtest::readAll(app.store.commandsPath() + QLatin1Char('/') + name));
            count += envelope && envelope->command.type == bridge::BrowserBridgeCommandType::showLocalPDF;
        }
        return count;
    };

    app.advance(1);
    m.pause();
    // Pausing is written to the state file at once. For the host a paused session looks the same
    // as none.
    EXPECT_FALSE(app.store.loadState().value().sessionRunning);
    // What the host does with such a command: gone at the next request.
    ASSERT_TRUE(app.receiver
                    .sendCommand(bridge::BrowserBridgeCommandType::showLocalPDF, chrome, sessionID, pdfID,
                        std::nullopt)
                    .ok());
    // The command was sent through the receiver, past the coordinator's check. Finding it in the
    // folder first matters: only then does the zero after the ping show that the host deleted it.
    ASSERT_EQ(showCommandCount(), 1);
    // The command isn't handed over with the reply either, so it is lost and not merely delivered
    // early.
    EXPECT_FALSE(askHost(*host, ping).contains("command"));
    EXPECT_EQ(showCommandCount(), 0);

    // So the coordinator refuses it and says why.
    EXPECT_FALSE(app.coordinator.requestShowLocalPDF(pdfID, chrome, sessionID));
    EXPECT_EQ(
        app.coordinator.lastBridgeError(), BrowserTrackingCoordinator::showLocalPDFUndeliverableDescription);
    // A refusal must leave nothing in the folder, or a command would be waiting there that the
    // next request throws away.
    EXPECT_EQ(showCommandCount(), 0);

    app.advance(1);
    // Resuming makes the state file report a running session again, so the same request with the
    // same identifiers is now accepted.
    m.resume();
    ASSERT_TRUE(app.coordinator.requestShowLocalPDF(pdfID, chrome, sessionID));
    // A single ping is enough here, because the label command of the launch was already collected
    // at the beginning.
    const auto reply = askHost(*host, ping);
    ASSERT_TRUE(reply.contains("command")) << reply.dump();
    EXPECT_EQ(reply["command"].value("type", std::string()), "showLocalPDF");
    // The command carries the session it was meant for, which is what the host compares with the
    // tracked one.
    EXPECT_EQ(reply["command"].value("sessionIdentifier", std::string()), text(uuid::toText(sessionID)));
    host->closeInput();
    host->waitForExit();
}
