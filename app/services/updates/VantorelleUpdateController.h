#pragma once

#include "app/services/updates/Updater.h"
#include "app/services/updates/VantorelleUpdateConfiguration.h"
#include "app/services/updates/VantorelleUpdateStatus.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

// The app's one object for software updates: validates the update
// configuration of the Info dictionary, creates and starts the updater,
// mirrors the updater's state into published properties and turns the
// outcomes of checks into one published status. Nothing here throws; a bad
// configuration or a failing updater is a status with a sentence. Main
// thread only.
class VantorelleUpdateController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(VantorelleUpdateStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool isUpdaterAvailable READ isUpdaterAvailable NOTIFY isUpdaterAvailableChanged)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates NOTIFY
            automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool automaticallyDownloadsUpdates READ automaticallyDownloadsUpdates NOTIFY
            automaticallyDownloadsUpdatesChanged)
    Q_PROPERTY(bool allowsAutomaticUpdates READ allowsAutomaticUpdates NOTIFY allowsAutomaticUpdatesChanged)
    Q_PROPERTY(
        std::optional<Date> lastUpdateCheckDate READ lastUpdateCheckDate NOTIFY lastUpdateCheckDateChanged)
    Q_PROPERTY(QString channelDisplayName READ channelDisplayName CONSTANT)
public:
    // Makes the (stopped) updater; it is given the configuration when that
    // is valid and nothing otherwise, and is made in both cases.
    using UpdaterFactory = std::function<std::unique_ptr<Updater>(
        const std::optional<VantorelleUpdateConfiguration>& configuration)>;

    // `startsUpdater` false keeps the updater stopped for this run
    // (disabledForAutomation).
    VantorelleUpdateController(const nlohmann::json& infoDictionary, bool startsUpdater,
        UpdaterFactory makeUpdater, QObject* parent = nullptr);
    ~VantorelleUpdateController() override;

    VantorelleUpdateStatus status() const { return m_status; }
    bool isUpdaterAvailable() const { return m_isUpdaterAvailable; }
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }
    bool automaticallyDownloadsUpdates() const { return m_automaticallyDownloadsUpdates; }
    bool allowsAutomaticUpdates() const { return m_allowsAutomaticUpdates; }
    std::optional<Date> lastUpdateCheckDate() const { return m_lastUpdateCheckDate; }
    QString channelDisplayName() const { return m_channelDisplayName; }
    // The settings window writes the automatic-check setting here (only
    // while isUpdaterAvailable) and then calls refreshUpdaterState.
    Updater& updater() { return *m_updater; }

    // A check the user asked for: does nothing unless the updater runs and
    // can check now.
    void checkForUpdates();
    // Does nothing unless the updater runs and allows automatic updates.
    void setAutomaticallyDownloadsUpdates(bool enabled);
    // Copies the updater's flags and last check date into the published
    // properties; never changes status or isUpdaterAvailable.
    void refreshUpdaterState(Updater* updater = nullptr);

    // An error as the status shows it: one line, trimmed, at most 240
    // characters; a fixed sentence when nothing is left.
    static QString failureMessage(const UpdaterError& error);

signals:
    void statusChanged(const VantorelleUpdateStatus& status);
    void isUpdaterAvailableChanged(bool value);
    void canCheckForUpdatesChanged(bool value);
    void automaticallyChecksForUpdatesChanged(bool value);
    void automaticallyDownloadsUpdatesChanged(bool value);
    void allowsAutomaticUpdatesChanged(bool value);
    void lastUpdateCheckDateChanged(std::optional<Date> value);

private:
    void observeUpdater();
    void handleUpdateError(Updater& updater, const UpdaterError& error);
    void handleUpdateCycleFinished(Updater& updater, const std::optional<UpdaterError>& error);

    void setStatus(const VantorelleUpdateStatus& status);
    void setIsUpdaterAvailable(bool value);
    void setCanCheckForUpdates(bool value);
    void setAutomaticallyChecksForUpdates(bool value);
    void setAutomaticallyDownloadsUpdatesFlag(bool value);
    void setAllowsAutomaticUpdates(bool value);
    void setLastUpdateCheckDate(std::optional<Date> value);

    VantorelleUpdateStatus m_status;
    bool m_isUpdaterAvailable = false;
    bool m_canCheckForUpdates = false;
    bool m_automaticallyChecksForUpdates = false;
    bool m_automaticallyDownloadsUpdates = false;
    bool m_allowsAutomaticUpdates = false;
    std::optional<Date> m_lastUpdateCheckDate;
    QString m_channelDisplayName;
    std::unique_ptr<Updater> m_updater;
};
