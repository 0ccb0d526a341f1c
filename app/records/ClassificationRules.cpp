#include "app/records/ClassificationRules.h"

#include "app/model/AppClassification.h"
#include "app/model/ModelContext.h"
#include "app/model/WebsiteClassification.h"
#include "common/time/WallClockProviding.h"

#include <algorithm>

ActivityClassification ClassificationRules::classificationForApplication(
    const QString& bundleIdentifier, const QString& applicationName) const
{
    if (bundleIdentifier == m_ownBundleIdentifier || bundleIdentifier == sleepBundleIdentifier)
        return ActivityClassification::ignored;
    for (const auto& name : ownNames) {
        if (applicationName == name)
            return ActivityClassification::ignored;
    }
    if (const auto it = sessionApplicationClassificationOverrides.constFind(bundleIdentifier);
        it != sessionApplicationClassificationOverrides.cend())
        return *it;
    if (const auto it = classificationCache.constFind(bundleIdentifier); it != classificationCache.cend())
        return *it;
    const auto& builtIn = AppClassification::defaultApplicationClassifications();
    if (const auto it = builtIn.constFind(bundleIdentifier.toLower()); it != builtIn.cend())
        return *it;
    return ActivityClassification::unclassified;
}

ActivityClassification ClassificationRules::classificationForWebsite(
    const QString& hostname, const std::optional<QUuid>& tabSessionIdentifier) const
{
    if (tabSessionIdentifier) {
        if (const auto it = tabClassificationOverrides.constFind(*tabSessionIdentifier);
            it != tabClassificationOverrides.cend())
            return *it;
    }
    if (const auto it = websiteClassificationCache.constFind(hostname);
        it != websiteClassificationCache.cend())
        return *it;
    return WebsiteClassification::defaultClassification(hostname).value_or(
        ActivityClassification::unclassified);
}

Result<void, QString> ClassificationRules::loadApplicationRules(ModelContext& context)
{
    const auto rows = context.fetchAll<AppClassification>();
    if (!rows)
        return QStringLiteral("Saved app classifications could not be loaded.");
    classificationCache.clear();
    for (const auto& row : *rows)
        classificationCache.insert(row->bundleIdentifier(), row->classification());
    return {};
}

Result<void, QString> ClassificationRules::loadWebsiteRules(ModelContext& context)
{
    const auto rows = context.fetchAll<WebsiteClassification>();
    if (!rows)
        return QStringLiteral("Saved website classifications could not be loaded.");
    QHash<QString, ActivityClassification> cache;
    cache.reserve(qsizetype(rows->size()));
    for (const auto& row : *rows)
        cache.insert(row->hostname(), row->classification());
    websiteClassificationCache = std::move(cache);
    return {};
}

Result<void, QString> ClassificationRules::setApplicationRule(ModelContext& context,
    const WallClockProviding& clock, const QString& bundleIdentifier, const QString& applicationName,
    ActivityClassification classification, bool onlyIfMissing)
{
    if (onlyIfMissing && classificationCache.contains(bundleIdentifier))
        return {};
    const auto rows = context.fetchAll<AppClassification>();
    if (!rows) {
        return QStringLiteral("The classification for ") + applicationName
            + QStringLiteral(" could not be saved.");
    }
    const Date now = clock.now();
    const auto it = std::find_if(rows->begin(), rows->end(),
        [&](const auto& row) { return row->bundleIdentifier() == bundleIdentifier; });
    if (it != rows->end()) {
        (*it)->setApplicationName(applicationName);
        (*it)->setClassification(classification, now);
    } else {
        context.insert(
            std::make_shared<AppClassification>(bundleIdentifier, applicationName, classification, now));
    }
    classificationCache.insert(bundleIdentifier, classification);
    return {};
}

Result<void, QString> ClassificationRules::setWebsiteRule(ModelContext& context,
    const WallClockProviding& clock, const QString& hostname, ActivityClassification classification)
{
    const auto rows = context.fetchAll<WebsiteClassification>();
    if (!rows)
        return QStringLiteral("The classification for ") + hostname + QStringLiteral(" could not be saved.");
    const Date now = clock.now();
    const auto it = std::find_if(
        rows->begin(), rows->end(), [&](const auto& row) { return row->hostname() == hostname; });
    if (it != rows->end())
        (*it)->update(classification, now);
    else
        context.insert(std::make_shared<WebsiteClassification>(hostname, classification, now));
    websiteClassificationCache.insert(hostname, classification);
    return {};
}

void ClassificationRules::clearSessionChoices()
{
    sessionApplicationClassificationOverrides.clear();
    tabClassificationOverrides.clear();
}
