#include "app/records/ClassificationRules.h"

#include "app/model/AppClassification.h"
#include "app/model/WebsiteClassification.h"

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
