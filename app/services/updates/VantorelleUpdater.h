#pragma once

#include "app/services/updates/UpdateFeedTransport.h"
#include "app/services/updates/Updater.h"
#include "app/services/updates/VantorelleUpdateConfiguration.h"
#include "app/services/updates/VantorelleUpdateController.h"

#include <QLatin1StringView>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

class UserDefaults;
class WallClockProviding;

// The app's own updater. A check fetches the feed from the configured HTTPS
// URL, compares its releases with the running version and build, and reports
// found, none or aborted. It downloads and installs nothing, so automatic
// downloads and updates are never allowed. Automatic checks are off unless
// the user switches them on, and then run at most once a day (looked at
// hourly and at start). Both that switch and the date of the last check are
// kept in the user defaults.
class VantorelleUpdater final : public Updater
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView automaticChecksKey {"updates.automaticallyChecksForUpdates"};
    // Seconds since 2001-01-01, as every stored date.
    static constexpr QLatin1StringView lastCheckKey {"updates.lastUpdateCheckDate"};
    static constexpr double automaticCheckIntervalSeconds = 24 * 60 * 60;
    static constexpr std::chrono::minutes dueCheckInterval {60};

    // Without a configuration the updater never starts. The defaults and the
    // clock must outlive it.
    VantorelleUpdater(std::optional<VantorelleUpdateConfiguration> configuration, QString currentVersion,
        QString currentBuild, UserDefaults& defaults, const WallClockProviding& clock,
        std::unique_ptr<UpdateFeedTransport> transport, QObject* parent = nullptr);
    ~VantorelleUpdater() override;

    // What the app hands the update controller: updaters that compare with
    // the version and build of `infoDictionary` and fetch over QtNetwork with
    // the system's trusted authorities.
    static VantorelleUpdateController::UpdaterFactory factory(
        const nlohmann::json& infoDictionary, UserDefaults& defaults, const WallClockProviding& clock);

    std::optional<UpdaterError> start() override;
    void checkForUpdates() override;

    bool canCheckForUpdates() const override { return m_started && !m_checking; }
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool enabled) override;
    bool automaticallyDownloadsUpdates() const override { return false; }
    // There is nothing to download: the setting stays off.
    void setAutomaticallyDownloadsUpdates(bool) override { }
    bool allowsAutomaticUpdates() const override { return false; }
    std::optional<Date> lastUpdateCheckDate() const override;

    // Starts an automatic check when automatic checks are on, no check is
    // running and a day has passed since the last one (or the clock was set
    // back before it). Its timer calls it; tests call it with a fake clock.
    void checkIfDue();

private:
    void beginCheck(UpdateCheckKind kind);
    void finishCheck(UpdateCheckKind kind, const FeedFetchResult& result);

    std::optional<VantorelleUpdateConfiguration> m_configuration;
    QString m_currentVersion;
    QString m_currentBuild;
    UserDefaults& m_defaults;
    const WallClockProviding& m_clock;
    std::unique_ptr<UpdateFeedTransport> m_transport;
    QTimer m_dueTimer;
    bool m_started = false;
    bool m_checking = false;
};
