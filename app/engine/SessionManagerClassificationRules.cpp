// The classification of applications and websites while tracking, and the
// writers of the user's rules. Lookups read memory only; each writer changes
// the stored row and its cache entry in one step and leaves saving to its caller.

#include "app/engine/SessionManager.h"
#include "app/model/AppClassification.h"
#include "app/model/ModelContext.h"
#include "app/model/WebsiteClassification.h"
#include "common/time/WallClockProviding.h"

#include <algorithm>

ActivityClassification SessionManager::classificationForApplication(
    const QString& bundleIdentifier, const QString& applicationName) const
{
    return m_rules.classificationForApplication(bundleIdentifier, applicationName);
}

ActivityClassification SessionManager::classificationForWebsite(
    const QString& hostname, const std::optional<QUuid>& tabSessionIdentifier) const
{
    return m_rules.classificationForWebsite(hostname, tabSessionIdentifier);
}

void SessionManager::setApplicationClassification(const QString& bundleIdentifier,
    const QString& applicationName, ActivityClassification classification, bool onlyIfMissing)
{
    if (onlyIfMissing && m_rules.classificationCache.contains(bundleIdentifier))
        return;
    const auto rows = m_modelContext.fetchAll<AppClassification>();
    if (!rows) {
        setLastError(QStringLiteral("The classification for ") + applicationName
            + QStringLiteral(" could not be saved."));
        return;
    }
    const Date now = m_wallClock.now();
    const auto it = std::find_if(rows->begin(), rows->end(),
        [&](const auto& row) { return row->bundleIdentifier() == bundleIdentifier; });
    if (it != rows->end()) {
        (*it)->setApplicationName(applicationName);
        (*it)->setClassification(classification, now);
    } else {
        m_modelContext.insert(
            std::make_shared<AppClassification>(bundleIdentifier, applicationName, classification, now));
    }
    m_rules.classificationCache.insert(bundleIdentifier, classification);
}

void SessionManager::setWebsiteClassification(const QString& hostname, ActivityClassification classification)
{
    const auto rows = m_modelContext.fetchAll<WebsiteClassification>();
    if (!rows) {
        setLastError(
            QStringLiteral("The classification for ") + hostname + QStringLiteral(" could not be saved."));
        return;
    }
    const Date now = m_wallClock.now();
    const auto it = std::find_if(
        rows->begin(), rows->end(), [&](const auto& row) { return row->hostname() == hostname; });
    if (it != rows->end())
        (*it)->update(classification, now);
    else
        m_modelContext.insert(std::make_shared<WebsiteClassification>(hostname, classification, now));
    m_rules.websiteClassificationCache.insert(hostname, classification);
}
