#pragma once

#include "bridge/BrowserBridgeStore.h"
#include "common/values/Date.h"
#include "tests/host/HostProcess.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/types.h>

namespace hosttest {

inline constexpr char chrome[] = "com.google.Chrome";

// What the app last published in "state.json".
struct AppState
{
    bool sessionRunning = true;
    bool browserTrackingPaused = false;
    std::optional<QString> frontmost = QString::fromLatin1(chrome);
    std::optional<QUuid> sessionIdentifier = QUuid::fromString(u"6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b");
    pid_t processIdentifier = 0; // 0: this test process
    double age = 0; // seconds before now
};

// A private bridge folder and data home for host runs; the data home holds a
// desktop entry for the app whose program only leaves a mark (and prints to
// its standard output, which must not reach the browser).
class HostEnvironment
{
public:
    HostEnvironment();

    std::unique_ptr<HostProcess> start() const;

    // The app's launch: a fresh token and empty folders.
    QString launchApp();
    void writeState(const AppState& state) const;
    void writePreferences(bool filenameLabelsEnabled) const;
    // A command file for `browser`, `age` seconds old, under the launch token
    // unless another is given.
    bridge::BrowserBridgeCommand writeCommand(double age,
        const QString& browser = QString::fromLatin1(chrome), std::optional<QUuid> session = std::nullopt,
        std::optional<QString> token = std::nullopt) const;

    // The events queued for the session, oldest first, decoded.
    QList<nlohmann::json> queuedEvents(const QUuid& session) const;
    QStringList inboxNames() const;
    QStringList commandNames() const;
    // The readiness envelope written for Google Chrome, if any.
    std::optional<nlohmann::json> chromeReadiness() const;
    int launchCount() const;

    qmtest::TemporaryFolder dir;
    QString bridgeRoot;
    QString dataHome;
    QString launchMarker;
    bridge::BrowserBridgeStore store;
    QString token;
};

// Requests.
nlohmann::json pingRequest(const char* extensionVersion = "1.2.3");
nlohmann::json activityRequest(const nlohmann::json& event, std::optional<const char*> extensionVersion = {});
nlohmann::json pauseRequest(bool paused);
nlohmann::json openRequest(const char* type);

// Events from Google Chrome, stamped `age` seconds before now.
nlohmann::json websiteEvent(double age = 0);
nlohmann::json localPDFEvent(const char* labelSource, double age = 0);

QByteArray bytes(const nlohmann::json& document);
nlohmann::json parse(const QByteArray& body);

} // namespace hosttest
