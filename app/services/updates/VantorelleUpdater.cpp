/*
 * Decides when an update check may run, has the transport fetch the feed, and turns the answer
 * into signals. Control goes from start to an hourly timer and a queued first look, both ending in
 * checkIfDue; a user's request enters through checkForUpdates instead. Both ways meet in
 * beginCheck, and the transport's callback leads to finishCheck. The m_started and m_checking
 * flags gate both entries, so two checks don't overlap. The switch and the last check date are
 * read from the defaults at each use, not cached in members.
 */
#include "app/services/updates/VantorelleUpdater.h"

#include "app/preferences/defaults/UserDefaults.h"
#include "app/services/info/InfoDictionary.h"
#include "app/services/updates/NetworkUpdateFeedTransport.h"
#include "app/services/updates/UpdateFeed.h"
#include "common/time/WallClockProviding.h"

#include <QPointer>
#include <cmath>

namespace {
// The size of an Ed25519 public key.
constexpr qsizetype publicKeyBytes = 32;
} // namespace

VantorelleUpdater::VantorelleUpdater(std::optional<VantorelleUpdateConfiguration> configuration,
    QString currentVersion, QString currentBuild, UserDefaults& defaults, const WallClockProviding& clock,
    std::unique_ptr<UpdateFeedTransport> transport, QObject* parent)
    : Updater(parent)
    , m_configuration(std::move(configuration))
    , m_currentVersion(std::move(currentVersion))
    , m_currentBuild(std::move(currentBuild))
    , m_defaults(defaults)
    , m_clock(clock)
    , m_transport(std::move(transport))
{
    // The timer is set up here but runs only after a successful start, so a refused configuration
    // causes no ticks.
    m_dueTimer.setInterval(dueCheckInterval);
    connect(&m_dueTimer, &QTimer::timeout, this, &VantorelleUpdater::checkIfDue);
}

VantorelleUpdater::~VantorelleUpdater() = default;

VantorelleUpdateController::UpdaterFactory VantorelleUpdater::factory(
    const nlohmann::json& infoDictionary, UserDefaults& defaults, const WallClockProviding& clock)
{
    const QString version
        = infoDictionary::textOrDevelopment(infoDictionary, infoDictionary::shortVersionKey);
    const QString build = infoDictionary::textOrDevelopment(infoDictionary, infoDictionary::buildVersionKey);
    // The two strings are copied into the closure, so the dictionary may go away after this call.
    // The defaults and the clock are held by reference and must outlive the returned factory as
    // well as the updaters it makes.
    return [version, build, &defaults, &clock](
               const std::optional<VantorelleUpdateConfiguration>& configuration) {
        return std::make_unique<VantorelleUpdater>(
            configuration, version, build, defaults, clock, std::make_unique<NetworkUpdateFeedTransport>());
    };
}

// Each test returns its error before m_started is set, so a refused start leaves the updater
// stopped and start may be called again. A second call on a running updater reports success and
// changes nothing.
std::optional<UpdaterError> VantorelleUpdater::start()
{
    if (m_started)
        return std::nullopt;
    if (!m_configuration)
        return UpdaterError {QStringLiteral("The Vantorelle Updater has no update configuration.")};
    if (m_configuration->feedURL.scheme().toLower() != QLatin1StringView("https"))
        return UpdaterError {QStringLiteral("The configured update feed must be a valid HTTPS URL.")};
    // The abort option makes a character outside the Base64 alphabet an error instead of being
    // skipped, so a damaged key can't pass by happening to decode to the right size.
    const auto key = QByteArray::fromBase64Encoding(
        m_configuration->publicKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != publicKeyBytes)
        return UpdaterError {QStringLiteral("The Vantorelle Updater's configured public key is invalid.")};
    if (!updateFeed::parseVersion(m_currentVersion))
        return UpdaterError {QStringLiteral("The Vantorelle Updater cannot compare versions: \"%1\" is not a "
                                            "release version.")
                                 .arg(m_currentVersion)};
    if (const auto reason = m_transport->unavailableReason())
        return UpdaterError {*reason};

    m_started = true;
    // Set the flag before the signal: a listener that asks canCheckForUpdates in its slot then
    // already gets true.
    emit canCheckForUpdatesChanged(canCheckForUpdates());
    m_dueTimer.start();
    // Not inside start itself: whoever started the updater hears of the
    // check through the signals, as of any other.
    QTimer::singleShot(0, this, &VantorelleUpdater::checkIfDue);
    return std::nullopt;
}

bool VantorelleUpdater::automaticallyChecksForUpdates() const
{
    return m_defaults.boolValue(automaticChecksKey).value_or(false);
}

void VantorelleUpdater::setAutomaticallyChecksForUpdates(bool enabled)
{
    // The old value has to be read before the write, or nothing would ever count as changed. A
    // missing entry reads as false, so switching off a setting that was never stored writes it but
    // emits nothing.
    const bool changed = automaticallyChecksForUpdates() != enabled;
    m_defaults.setBool(automaticChecksKey, enabled);
    if (changed)
        emit automaticallyChecksForUpdatesChanged(enabled);
    // Looks at once instead of waiting for the next tick. Before start this does nothing, because
    // checkIfDue first asks canCheckForUpdates.
    if (enabled)
        checkIfDue();
}

std::optional<Date> VantorelleUpdater::lastUpdateCheckDate() const
{
    const auto seconds = m_defaults.numberValue(lastCheckKey);
    // An unusable number counts as no earlier check, which makes an automatic check due.
    if (!seconds || !std::isfinite(*seconds))
        return std::nullopt;
    return Date(*seconds);
}

void VantorelleUpdater::checkForUpdates()
{
    if (!canCheckForUpdates())
        return;
    // The interval isn't consulted here, but beginCheck stores the date, so a check by hand also
    // postpones the next automatic one.
    beginCheck(UpdateCheckKind::userInitiated);
}

void VantorelleUpdater::checkIfDue()
{
    if (!canCheckForUpdates() || !automaticallyChecksForUpdates())
        return;
    const auto last = lastUpdateCheckDate();
    const Date now = m_clock.now();
    // With a last check 86,340 seconds ago the answer is still no; at 86,400 it is yes. As ticks
    // come hourly, a check can start up to about an hour after it falls due.
    if (last && *last <= now && now.secondsSince(*last) < automaticCheckIntervalSeconds)
        return;
    beginCheck(UpdateCheckKind::automatic);
}

void VantorelleUpdater::beginCheck(UpdateCheckKind kind)
{
    // Goes up before the first signal, so a slot that asks for another check from there is turned
    // away by canCheckForUpdates.
    m_checking = true;
    emit canCheckForUpdatesChanged(false);
    // The attempt counts as the last check, so a feed that keeps failing is
    // still asked at most once a day.
    const Date now = m_clock.now();
    m_defaults.setNumber(lastCheckKey, now.secondsSinceReferenceDate());
    emit lastUpdateCheckDateChanged(now);
    // The configuration is dereferenced untested because start sets m_started only when there is
    // one, and both callers require that flag. The QPointer lets an answer that arrives after the
    // updater's destruction be dropped.
    m_transport->fetch(m_configuration->feedURL, updateFeed::maximumBytes,
        [updater = QPointer(this), kind](const FeedFetchResult& result) {
            if (updater)
                updater->finishCheck(kind, result);
        });
}

void VantorelleUpdater::finishCheck(UpdateCheckKind kind, const FeedFetchResult& result)
{
    m_checking = false;
    emit canCheckForUpdatesChanged(canCheckForUpdates());

    // A failure is told twice, first as the error and then as the end of the cycle carrying the
    // same error.
    auto abort = [&](const QString& description) {
        const UpdaterError error {description};
        emit abortedWithError(error);
        emit finishedUpdateCycle(kind, error);
    };
    if (!result.body) {
        abort(result.error);
        return;
    }
    const auto parsed = updateFeed::parse(*result.body);
    if (const auto* problem = std::get_if<QString>(&parsed)) {
        abort(*problem);
        return;
    }
    const auto newest
        = updateFeed::newestAfter(std::get<QList<UpdateItem>>(parsed), m_currentVersion, m_currentBuild);
    // Having no newer release is reported through an UpdaterError that holds a sentence, yet the
    // cycle below still ends without an error.
    if (newest)
        emit foundValidUpdate(*newest);
    else
        emit foundNoUpdate(
            UpdaterError {QStringLiteral("Vantorelle %1 is the newest version.").arg(m_currentVersion)});
    emit finishedUpdateCycle(kind, std::nullopt);
}
