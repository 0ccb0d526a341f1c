/*
 * Builds a temporary bridge folder and data home, starts the host program against them, and makes
 * the JSON requests and events that tests feed to it. The environment writes through a store
 * rooted in the same folder the started process is told to use, so both sides work on the same
 * files. launchApp has to run before the calls that pass on the token, because it is what fills
 * it. A setup step that fails is recorded as a non-fatal test failure, and the test carries on.
 */
#include "tests/host/HostTestSupport.h"

#include "bridge/BridgeTime.h"
#include "common/time/SystemWallClock.h"
#include "common/values/Uuid.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace hosttest {

namespace {

Date now()
{
    return SystemWallClock().now();
}

std::string text(const QString& s)
{
    return s.toStdString();
}

} // namespace

// Members are built in the order the class declares them, so dir must stay above the paths derived
// from it, and bridgeRoot above store.
HostEnvironment::HostEnvironment()
    : bridgeRoot(dir.path() + QStringLiteral("/bridge"))
    , dataHome(dir.path() + QStringLiteral("/data"))
    , launchMarker(dir.path() + QStringLiteral("/launched"))
    , store(bridgeRoot)
{
    EXPECT_TRUE(dir.isValid());
    const QString script = dir.path() + QStringLiteral("/fake-app");
    // The script appends with >> so that repeated launches leave one line each for launchCount; a
    // single > would keep just the last one.
    EXPECT_TRUE(qmtest::writeExecutable(script,
        "#!/bin/sh\necho 'not a frame'\necho launched >> \"" + QFile::encodeName(launchMarker) + "\"\n"));
    // The quotes around the program path keep a folder name with spaces in one piece when the Exec
    // line is split.
    EXPECT_TRUE(qmtest::writeAll(dataHome + QStringLiteral("/applications/com.quellmarch.Quellmarch.desktop"),
        "[Desktop Entry]\nType=Application\nName=Vantorelle\nExec=\"" + QFile::encodeName(script)
            + "\" %U\n"));
}

// A process that failed to start is still returned; the expectation only records the failure with
// the program's path.
std::unique_ptr<HostProcess> HostEnvironment::start() const
{
    auto process = std::make_unique<HostProcess>(hostProgramPath(),
        QList<std::pair<QByteArray, std::optional<QByteArray>>> {
            {"QUELLMARCH_BRIDGE_DIR", QFile::encodeName(bridgeRoot)},
            {"XDG_DATA_HOME", QFile::encodeName(dataHome)},
            // No system-wide entry may be found instead of ours.
            {"XDG_DATA_DIRS", QFile::encodeName(dir.path() + QStringLiteral("/none"))},
        });
    EXPECT_TRUE(process->started()) << hostProgramPath().toStdString();
    return process;
}

QString HostEnvironment::launchApp()
{
    const auto made = store.resetForLaunch();
    EXPECT_TRUE(made.ok());
    // A failed reset leaves an empty token instead of reading a value that is not there.
    token = made ? made.value() : QString();
    return token;
}

void HostEnvironment::writeState(const AppState& s) const
{
    bridge::BrowserBridgeState state;
    state.appProcessIdentifier = s.processIdentifier ? s.processIdentifier : ::getpid();
    state.sessionRunning = s.sessionRunning;
    state.sessionIdentifier = s.sessionIdentifier;
    state.browserTrackingPaused = s.browserTrackingPaused;
    state.frontmostBrowserBundleIdentifier = s.frontmost;
    // Age counts backwards: 10 stamps the state ten seconds in the past, a negative age stamps it
    // in the future.
    state.updatedAt = now().addingSeconds(-s.age);
    EXPECT_TRUE(store.writeState(state).ok());
}

void HostEnvironment::writePreferences(bool filenameLabelsEnabled) const
{
    EXPECT_TRUE(store.writePreferences(token, filenameLabelsEnabled).ok());
}

bridge::BrowserBridgeCommand HostEnvironment::writeCommand(double age, const QString& browser,
    std::optional<QUuid> session, std::optional<QString> commandToken) const
{
    bridge::BrowserBridgeCommand command;
    command.id = uuid::create();
    command.type = bridge::BrowserBridgeCommandType::setFilenameLabelsEnabled;
    command.browserBundleIdentifier = browser;
    command.sessionIdentifier = session;
    command.filenameLabelsEnabled = true;
    command.createdAt = now().addingSeconds(-age);
    // A token given by the caller wins even if it is empty; the launch token fills in only for
    // nullopt. The returned command carries its fresh id, so a test can match it later.
    EXPECT_TRUE(store.writeCommand(command, commandToken.value_or(token)).ok());
    return command;
}

QList<nlohmann::json> HostEnvironment::queuedEvents(const QUuid& session) const
{
    QList<nlohmann::json> events;
    // Data that is not JSON shows up as a discarded value in the list, because parse does not
    // throw.
    for (const auto& payload : store.drainEvents(token, session))
        events.append(parse(payload.eventData));
    return events;
}

QStringList HostEnvironment::inboxNames() const
{
    // Hidden files are listed too, so a dot-named leftover does not go unnoticed, and sorting by
    // name makes the result comparable.
    return QDir(store.inboxPath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList HostEnvironment::commandNames() const
{
    return QDir(store.commandsPath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

std::optional<nlohmann::json> HostEnvironment::chromeReadiness() const
{
    QFile file(store.readinessPath() + QStringLiteral("/googleChrome.readiness"));
    // No file gives nullopt, while a file with broken JSON gives a discarded value, so the two can
    // be told apart.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.readAll());
}

int HostEnvironment::launchCount() const
{
    return static_cast<int>(qmtest::readAll(launchMarker).count("launched"));
}

nlohmann::json pingRequest(const char* extensionVersion)
{
    // A braced list whose items are all pairs starting with a string becomes a JSON object, not an
    // array.
    return {{"protocolVersion", 1}, {"type", "readinessPing"}, {"browserBundleIdentifier", chrome},
        {"extensionVersion", extensionVersion}};
}

nlohmann::json activityRequest(const nlohmann::json& event, std::optional<const char*> extensionVersion)
{
    nlohmann::json request {{"protocolVersion", 1}, {"type", "browserActivity"}, {"event", event}};
    // Without a version the key is left out altogether rather than sent as null.
    if (extensionVersion)
        request["extensionVersion"] = *extensionVersion;
    return request;
}

nlohmann::json pauseRequest(bool paused)
{
    return {{"protocolVersion", 1}, {"type", "trackingPauseChanged"}, {"browserBundleIdentifier", chrome},
        {"paused", paused}};
}

nlohmann::json openRequest(const char* type)
{
    return {{"protocolVersion", 1}, {"type", type}, {"browserBundleIdentifier", chrome}};
}

nlohmann::json websiteEvent(double age)
{
    // Each call makes a new id, so two events built alike are still distinct. The stamp comes from
    // the real clock.
    return {{"id", text(uuid::createText())}, {"browserDisplayName", "Google Chrome"},
        {"browserBundleIdentifier", chrome}, {"hostname", "example.org"}, {"temporaryTabIdentifier", "tab-7"},
        {"timestamp", text(bridge::formatIso8601Timestamp(now().addingSeconds(-age)))},
        {"eventType", "tabActivated"}, {"isPrivate", false}, {"resourceType", "website"},
        {"localFilePermission", "enabled"}};
}

nlohmann::json localPDFEvent(const char* labelSource, double age)
{
    return {{"id", text(uuid::createText())}, {"browserDisplayName", "Google Chrome"},
        {"browserBundleIdentifier", chrome},
        {"timestamp", text(bridge::formatIso8601Timestamp(now().addingSeconds(-age)))},
        {"eventType", "tabActivated"}, {"isPrivate", false}, {"resourceType", "localPDF"},
        {"pdfIdentifier", "0b9f3c1e-6a2d-4c7b-9e8f-1a2b3c4d5e6f"}, {"pdfLabel", "Lecture 4 notes.pdf"},
        {"pdfLabelSource", labelSource}, {"localFilePermission", "enabled"}};
}

QByteArray bytes(const nlohmann::json& document)
{
    return QByteArray::fromStdString(document.dump());
}

nlohmann::json parse(const QByteArray& body)
{
    // The last argument turns exceptions off, so malformed input yields a discarded value. Passing
    // both ends of the range lets the body contain zero bytes.
    return nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

} // namespace hosttest
