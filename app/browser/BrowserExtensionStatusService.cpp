/*
 * Works out a status for each tracked browser from the readiness file the host leaves, the last
 * event recorded for that browser and the presence of the host manifest. refresh() reads the token
 * once, hands it to status() for each browser and announces the new list only when it differs from
 * the old one. recordEvent() and clearRecordedEvents() change only the recorded inputs, so a
 * caller must refresh afterwards for the list to show them. File contents are cached by stamp,
 * while every judgement that depends on age is made anew.
 */
#include "app/browser/BrowserExtensionStatusService.h"

#include "app/browser/NativeMessagingHosts.h"
#include "common/time/WallClockProviding.h"

#include <QFileInfo>

using bridge::SupportedBrowser;

BrowserExtensionStatusService::BrowserExtensionStatusService(const WallClockProviding& wallClock,
    std::optional<bridge::BrowserBridgeStore> bridgeStore,
    std::optional<NativeHostRegistrationChecker> registration, QObject* parent)
    : QObject(parent)
    , m_bridgeStore(bridgeStore ? *bridgeStore : bridge::BrowserBridgeStore::appDefault())
    , m_registration(registration ? *registration : NativeHostRegistrationChecker())
    , m_startedAt(wallClock.now())
{
    // The first list is filled in without a signal, so a screen must read statuses() once before
    // relying on statusesChanged. status() measures the connecting grace from m_startedAt, which
    // is therefore set before this point.
    const std::optional<QString> token = readToken();
    for (const SupportedBrowser browser : bridge::trackedBrowsers)
        m_statuses.append(status(browser, token, m_startedAt));
}

std::optional<QString> BrowserExtensionStatusService::readToken() const
{
    // Read every second while a session runs: the file is read again only
    // when its stamp says it may have changed.
    return m_token.get(m_bridgeStore.tokenPath(), [this]() -> std::optional<QString> {
        auto token = m_bridgeStore.readToken();
        // A failed read becomes an absent token; status() then looks at no readiness file and goes
        // by events and the manifest alone.
        if (!token)
            return std::nullopt;
        return std::move(token).value();
    });
}

std::optional<bridge::BrowserBridgeReadiness> BrowserExtensionStatusService::loadReadiness(
    SupportedBrowser browser, const QString& bridgeToken, Date now) const
{
    const QString identifier = bridge::bundleIdentifier(browser);
    const std::optional<QString> path = m_bridgeStore.readinessFilePath(identifier);
    if (!path)
        return std::nullopt;
    // The result may refer into the hash entry, so nothing may be inserted into m_readinessFiles
    // before the last use of bytes.
    const std::optional<QByteArray>& bytes
        = m_readinessFiles[browser].get(*path, [&path]() -> std::optional<QByteArray> {
              auto read = bridge::BrowserBridgeStore::readBoundedFile(
                  *path, bridge::BrowserBridgeStore::readinessFileLimit);
              if (!read)
                  return std::nullopt;
              return std::move(read).value();
          });
    if (!bytes)
        return std::nullopt;
    // Judged afresh each time: its age moves on with `now`.
    return bridge::BrowserBridgeStore::readinessFromBytes(
        *bytes, identifier, bridgeToken, now, readinessMaximumAge);
}

void BrowserExtensionStatusService::refresh(Date now)
{
    const std::optional<QString> token = readToken();
    QList<BrowserExtensionStatus> statuses;
    for (const SupportedBrowser browser : bridge::trackedBrowsers)
        statuses.append(status(browser, token, now));
    // The comparison covers the times and versions too, so a newer event alone causes a signal
    // even when the state stays connected.
    if (statuses == m_statuses)
        return;
    m_statuses = std::move(statuses);
    emit statusesChanged();
}

BrowserExtensionStatus BrowserExtensionStatusService::status(
    SupportedBrowser browser, const std::optional<QString>& bridgeToken, Date now) const
{
    BrowserExtensionStatus result;
    result.browser = browser;
    const auto event = m_lastEvents.constFind(browser);
    if (event != m_lastEvents.constEnd())
        result.lastEventReceived = *event;
    std::optional<bridge::BrowserBridgeReadiness> readiness;
    // A readiness record is judged against the current token, so without one there is nothing to
    // match it with.
    if (bridgeToken)
        readiness = loadReadiness(browser, *bridgeToken, now);
    result.lastResponseReceived
        = readiness ? std::optional<Date>(readiness->updatedAt) : result.lastEventReceived;
    // A response dated after now counts as fresh.
    const bool fresh
        = result.lastResponseReceived && now.secondsSince(*result.lastResponseReceived) <= freshnessInterval;
    // A valid readiness record outranks events. One 5 seconds old with the connection available
    // gives connected; the same record with it unavailable, or one 30 seconds old, gives
    // connectionProblem. With no record, an event 10 seconds old gives connected, and one 30
    // seconds old leaves the choice to the launch grace and the manifest.
    if (fresh && (!readiness || readiness->connectionAvailable))
        result.state = BrowserExtensionConnectionState::connected;
    else if (readiness)
        result.state = BrowserExtensionConnectionState::connectionProblem;
    else if (now.secondsSince(m_startedAt) <= connectingGrace && isNativeHostManifestInstalled(browser))
        result.state = BrowserExtensionConnectionState::connecting;
    else
        result.state = BrowserExtensionConnectionState::notInstalled;
    const auto permission = m_localPDFPermissions.constFind(browser);
    if (permission != m_localPDFPermissions.constEnd())
        result.localPDFPermission = *permission;
    if (readiness) {
        result.extensionVersion = readiness->extensionVersion;
        result.nativeHostVersion = readiness->nativeHostVersion;
        result.protocolVersion = readiness->protocolVersion;
    }
    return result;
}

bool BrowserExtensionStatusService::isNativeHostManifestInstalled(SupportedBrowser browser) const
{
    // Only whether the file is there: validity is the checker's business.
    const auto path = m_registration.manifestPath(browser);
    // A symbolic link whose target is gone counts as not installed, since QFileInfo::exists
    // follows links.
    return path && QFileInfo::exists(*path);
}

void BrowserExtensionStatusService::recordEvent(
    SupportedBrowser browser, Date receivedAt, std::optional<bridge::BrowserLocalFilePermission> permission)
{
    m_lastEvents.insert(browser, receivedAt);
    // An event that carries no permission leaves the last known one in place instead of erasing
    // it.
    if (permission)
        m_localPDFPermissions.insert(browser, *permission);
}

void BrowserExtensionStatusService::clearRecordedEvents()
{
    m_lastEvents.clear();
    m_localPDFPermissions.clear();
}
