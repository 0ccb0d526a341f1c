/*
 * Mirrors an updater's properties and turns its outcomes into one status, with a signal for each
 * change. The constructor loads the configuration, creates the updater, connects to it and only
 * then may start it. Afterwards values arrive two ways, through the updater's signals and through
 * refreshUpdaterState, and both end in the same setters, which ignore repeats.
 * m_isUpdaterAvailable gates checks and the download setting, so neither reaches an updater that
 * failed to start.
 */
#include "app/services/updates/VantorelleUpdateController.h"

#include "app/services/info/InfoDictionary.h"
#include "common/values/TextMetrics.h"

namespace {

constexpr qsizetype maximumFailureMessageLength = 240;

QString defaultChannelName()
{
    return QStringLiteral("Stable");
}

// The channel shown when the configuration is unusable: the dictionary's
// value as written when it is non-empty text.
QString rawChannel(const nlohmann::json& infoDictionary)
{
    if (infoDictionary.is_object()) {
        const auto found = infoDictionary.find(std::string(
            infoDictionary::updateChannelKey.data(), std::size_t(infoDictionary::updateChannelKey.size())));
        if (found != infoDictionary.end() && found->is_string()) {
            QString channel = QString::fromStdString(found->get<std::string>());
            // Not trimmed: a value of spaces only is shown as it stands here, whereas load would
            // replace it with the default name.
            if (!channel.isEmpty())
                return channel;
        }
    }
    return defaultChannelName();
}

} // namespace

VantorelleUpdateController::VantorelleUpdateController(
    const nlohmann::json& infoDictionary, bool startsUpdater, UpdaterFactory makeUpdater, QObject* parent)
    : QObject(parent)
{
    const auto loaded = VantorelleUpdateConfiguration::load(infoDictionary, defaultChannelName());
    std::optional<VantorelleUpdateConfiguration> configuration;
    if (const auto* error = std::get_if<VantorelleUpdateConfigurationError>(&loaded)) {
        // Status and channel are assigned directly in these branches, since nobody can be
        // connected to the controller's signals yet.
        m_channelDisplayName = rawChannel(infoDictionary);
        m_status = VantorelleUpdateStatus::configurationRequired(errorDescription(*error));
    } else {
        configuration = std::get<VantorelleUpdateConfiguration>(loaded);
        m_channelDisplayName = configuration->channelDisplayName;
        m_status = VantorelleUpdateStatus::ready();
    }

    // The factory is called even without a usable configuration and then gets nothing. It must
    // still return an updater, because observeUpdater calls through the pointer at once.
    m_updater = makeUpdater(configuration);
    // Connected before start, so that what the updater signals while starting is not lost.
    observeUpdater();

    if (!configuration)
        return; // never started: checks and settings stay off
    if (!startsUpdater) {
        // The updater exists and is observed but not started, and this status replaces "ready".
        setStatus(VantorelleUpdateStatus::disabledForAutomation());
        return;
    }
    if (const auto error = m_updater->start()) {
        // Set before the availability, so a slot that reacts to the updater being unavailable can
        // already read the reason.
        setStatus(VantorelleUpdateStatus::failed(failureMessage(*error)));
        setIsUpdaterAvailable(false);
    } else {
        setIsUpdaterAvailable(true);
    }
    // Needed because whether checks are possible also depends on the availability just set, and
    // changing that flag alone does not recompute it.
    refreshUpdaterState();
}

VantorelleUpdateController::~VantorelleUpdateController()
{
    // The updater may still report while it goes; nothing of it may reach a
    // half-destroyed controller.
    if (m_updater)
        m_updater->disconnect(this);
}

void VantorelleUpdateController::observeUpdater()
{
    Updater* updater = m_updater.get();
    // Each observation takes the current value now and every change later.
    setCanCheckForUpdates(updater->canCheckForUpdates() && m_isUpdaterAvailable);
    // The availability is read when the signal arrives, not when the connection is made.
    connect(updater, &Updater::canCheckForUpdatesChanged, this,
        [this](bool value) { setCanCheckForUpdates(value && m_isUpdaterAvailable); });
    setAutomaticallyChecksForUpdates(updater->automaticallyChecksForUpdates());
    connect(updater, &Updater::automaticallyChecksForUpdatesChanged, this,
        &VantorelleUpdateController::setAutomaticallyChecksForUpdates);
    setAutomaticallyDownloadsUpdatesFlag(updater->automaticallyDownloadsUpdates());
    connect(updater, &Updater::automaticallyDownloadsUpdatesChanged, this,
        &VantorelleUpdateController::setAutomaticallyDownloadsUpdatesFlag);
    setAllowsAutomaticUpdates(updater->allowsAutomaticUpdates());
    connect(updater, &Updater::allowsAutomaticUpdatesChanged, this,
        &VantorelleUpdateController::setAllowsAutomaticUpdates);
    setLastUpdateCheckDate(updater->lastUpdateCheckDate());
    connect(updater, &Updater::lastUpdateCheckDateChanged, this,
        &VantorelleUpdateController::setLastUpdateCheckDate);

    // The updater's outcomes, whether or not the user asked for the check.
    connect(updater, &Updater::foundValidUpdate, this, [this, updater](const UpdateItem&) {
        // The status is no longer "checking" after this, so a cycle that then finishes without an
        // error leaves it alone.
        setStatus(VantorelleUpdateStatus::updateAvailable());
        refreshUpdaterState(updater);
    });
    connect(updater, &Updater::foundNoUpdate, this, [this, updater](const UpdaterError&) {
        // This status shields itself from later errors until another status replaces it, as
        // checkForUpdates does with "checking".
        setStatus(VantorelleUpdateStatus::upToDate());
        refreshUpdaterState(updater);
    });
    connect(updater, &Updater::abortedWithError, this,
        [this, updater](const UpdaterError& error) { handleUpdateError(*updater, error); });
    connect(updater, &Updater::finishedUpdateCycle, this,
        [this, updater](UpdateCheckKind, const std::optional<UpdaterError>& error) {
            handleUpdateCycleFinished(*updater, error);
        });
}

void VantorelleUpdateController::checkForUpdates()
{
    // Asks the updater itself instead of relying on the mirrored m_canCheckForUpdates.
    if (!m_isUpdaterAvailable || !m_updater->canCheckForUpdates())
        return;
    // Set before the call so that an outcome replaces it and not the reverse. It also ends an
    // earlier "up to date", which would otherwise hide an error of this check.
    setStatus(VantorelleUpdateStatus::checking());
    m_updater->checkForUpdates();
    refreshUpdaterState();
}

void VantorelleUpdateController::setAutomaticallyDownloadsUpdates(bool enabled)
{
    if (!m_isUpdaterAvailable || !m_updater->allowsAutomaticUpdates())
        return;
    // The setting belongs to the updater. The mirrored flag is not set from `enabled` but follows
    // what the updater reports, so a value it does not take over is not shown.
    m_updater->setAutomaticallyDownloadsUpdates(enabled);
    refreshUpdaterState();
}

// Copies all five properties again through the setters, so only real differences are signalled.
// Signal handlers pass the updater that reported; without one, m_updater is read.
void VantorelleUpdateController::refreshUpdaterState(Updater* updater)
{
    Updater& source = updater ? *updater : *m_updater;
    setCanCheckForUpdates(m_isUpdaterAvailable && source.canCheckForUpdates());
    setAutomaticallyChecksForUpdates(source.automaticallyChecksForUpdates());
    setAutomaticallyDownloadsUpdatesFlag(source.automaticallyDownloadsUpdates());
    setAllowsAutomaticUpdates(source.allowsAutomaticUpdates());
    setLastUpdateCheckDate(source.lastUpdateCheckDate());
}

void VantorelleUpdateController::handleUpdateError(Updater& updater, const UpdaterError& error)
{
    // A check that found nothing new stays "up to date" whatever follows.
    if (m_status.kind() != VantorelleUpdateStatus::Kind::upToDate)
        setStatus(VantorelleUpdateStatus::failed(failureMessage(error)));
    refreshUpdaterState(&updater);
}

// Ends a check. From "checking", an error gives "failed" and no error gives "ready". "Update
// available" stays without an error but turns to "failed" with one, while "up to date" stays in
// both cases.
void VantorelleUpdateController::handleUpdateCycleFinished(
    Updater& updater, const std::optional<UpdaterError>& error)
{
    if (error && m_status.kind() != VantorelleUpdateStatus::Kind::upToDate) {
        setStatus(VantorelleUpdateStatus::failed(failureMessage(*error)));
        refreshUpdaterState(&updater);
        return;
    }
    // Still "checking" means the cycle ended without any outcome signal, so the status must not
    // stay stuck there.
    if (m_status.kind() == VantorelleUpdateStatus::Kind::checking)
        setStatus(VantorelleUpdateStatus::ready());
    refreshUpdaterState(&updater);
}

QString VantorelleUpdateController::failureMessage(const UpdaterError& error)
{
    QString message = error.description;
    // Line breaks become spaces before trimming, so "Timed out\nTry again" reads as one line and a
    // text of nothing but line breaks ends up empty and gets the general sentence.
    message.replace(QLatin1Char('\n'), QLatin1Char(' '));
    message = text::trimmed(message);
    if (message.isEmpty())
        return QStringLiteral("The Vantorelle Updater could not complete the update check.");
    return text::graphemePrefix(message, maximumFailureMessageLength);
}

void VantorelleUpdateController::setStatus(const VantorelleUpdateStatus& status)
{
    // An error reported by abortedWithError and again by finishedUpdateCycle yields the same
    // status twice and is signalled once.
    if (m_status == status)
        return;
    // Stored before the signal, so a slot that reads the controller back sees the new value. The
    // setters below keep the same order.
    m_status = status;
    emit statusChanged(status);
}

void VantorelleUpdateController::setIsUpdaterAvailable(bool value)
{
    if (m_isUpdaterAvailable == value)
        return;
    m_isUpdaterAvailable = value;
    emit isUpdaterAvailableChanged(value);
}

void VantorelleUpdateController::setCanCheckForUpdates(bool value)
{
    if (m_canCheckForUpdates == value)
        return;
    m_canCheckForUpdates = value;
    emit canCheckForUpdatesChanged(value);
}

// Only records what the updater reports; it does not change the updater's own setting.
void VantorelleUpdateController::setAutomaticallyChecksForUpdates(bool value)
{
    if (m_automaticallyChecksForUpdates == value)
        return;
    m_automaticallyChecksForUpdates = value;
    emit automaticallyChecksForUpdatesChanged(value);
}

// The mirror side of setAutomaticallyDownloadsUpdates: that one passes a request to the updater,
// this one records the answer. Connecting the updater's signal to the other would send each report
// back as a new request.
void VantorelleUpdateController::setAutomaticallyDownloadsUpdatesFlag(bool value)
{
    if (m_automaticallyDownloadsUpdates == value)
        return;
    m_automaticallyDownloadsUpdates = value;
    emit automaticallyDownloadsUpdatesChanged(value);
}

void VantorelleUpdateController::setAllowsAutomaticUpdates(bool value)
{
    if (m_allowsAutomaticUpdates == value)
        return;
    m_allowsAutomaticUpdates = value;
    emit allowsAutomaticUpdatesChanged(value);
}

void VantorelleUpdateController::setLastUpdateCheckDate(std::optional<Date> value)
{
    // Two empty dates count as equal, so nothing is signalled until a first date appears.
    if (m_lastUpdateCheckDate == value)
        return;
    m_lastUpdateCheckDate = value;
    emit lastUpdateCheckDateChanged(value);
}
