// The classification of applications and websites while tracking, and the
// writers of the user's rules: the rules and their rows are the manager's
// ClassificationRules; a failure here shows in the error banner.

#include "app/engine/SessionManager.h"
#include "app/platform/interfaces/FrontmostApplicationProviding.h"

ActivityClassification SessionManager::classificationForApplication(
    const QString& bundleIdentifier, const QString& applicationName) const
{
    const ActivityClassification own
        = m_rules.classificationForApplication(bundleIdentifier, applicationName);
    if (own != ActivityClassification::unclassified || bundleIdentifier.isEmpty())
        return own;
    // The program in front also answers to the identifier its desktop entry
    // gives it, which a rule made before, or the built-in table, may name.
    const auto frontmost = m_frontmostApplicationProvider.frontmostApplication();
    if (!frontmost || frontmost->bundleIdentifier != bundleIdentifier
        || frontmost->entryBundleIdentifier.isEmpty())
        return own;
    return m_rules.classificationForApplication(frontmost->entryBundleIdentifier, applicationName);
}

ActivityClassification SessionManager::classificationForWebsite(
    const QString& hostname, const std::optional<QUuid>& tabSessionIdentifier) const
{
    return m_rules.classificationForWebsite(hostname, tabSessionIdentifier);
}

void SessionManager::setApplicationClassification(const QString& bundleIdentifier,
    const QString& applicationName, ActivityClassification classification, bool onlyIfMissing)
{
    if (const auto set = m_rules.setApplicationRule(
            m_modelContext, m_wallClock, bundleIdentifier, applicationName, classification, onlyIfMissing);
        !set)
        setLastError(set.error());
}

void SessionManager::setWebsiteClassification(const QString& hostname, ActivityClassification classification)
{
    if (const auto set = m_rules.setWebsiteRule(m_modelContext, m_wallClock, hostname, classification); !set)
        setLastError(set.error());
}

void SessionManager::loadApplicationClassifications()
{
    if (const auto loaded = m_rules.loadApplicationRules(m_modelContext); !loaded)
        setLastError(loaded.error());
}

void SessionManager::loadWebsiteClassifications()
{
    if (const auto loaded = m_rules.loadWebsiteRules(m_modelContext); !loaded)
        setLastError(loaded.error());
}
