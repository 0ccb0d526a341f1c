/*
 * Answers application lookups from a map filled by hand and logs open requests without starting
 * anything. The same map decides whether openApplication() succeeds, while openUrl() answers a
 * preset flag. Editing the map emits nothing; a test that needs listeners to react calls
 * announceChange() after install() or uninstall().
 */
#pragma once

#include "app/platform/interfaces/ApplicationCatalogProviding.h"

#include <QHash>
#include <QList>

namespace platform {

// Applications registered by hand; records what was opened.
class FakeApplicationCatalog final : public ApplicationCatalogProviding
{
public:
    std::optional<ApplicationInfo> application(const QString& bundleIdentifier) override
    {
        auto it = m_apps.constFind(bundleIdentifier);
        return it == m_apps.constEnd() ? std::nullopt : std::optional<ApplicationInfo>(*it);
    }
    bool openApplication(const QString& bundleIdentifier, const QStringList& urls = {}) override
    {
        // Logged before the answer, so a request for an application that is not installed is
        // recorded too. Both lists grow together, and equal indexes belong to one call.
        m_openedApplications << bundleIdentifier;
        m_openedApplicationUrls << urls;
        return m_apps.contains(bundleIdentifier);
    }
    bool openUrl(const QUrl& url) override
    {
        m_openedUrls << url;
        return m_openUrlSucceeds;
    }

    // Installing an identifier again replaces its earlier entry.
    void install(const ApplicationInfo& info) { m_apps.insert(info.bundleIdentifier, info); }
    void uninstall(const QString& bundleIdentifier) { m_apps.remove(bundleIdentifier); }
    // Tells of installs and removals, as the desktop's catalog does when its
    // folders change.
    void announceChange() { emit applicationsChanged(); }
    void setOpenUrlSucceeds(bool succeeds) { m_openUrlSucceeds = succeeds; }
    const QStringList& openedApplications() const { return m_openedApplications; }
    const QList<QStringList>& openedApplicationUrls() const { return m_openedApplicationUrls; }
    const QList<QUrl>& openedUrls() const { return m_openedUrls; }

private:
    QHash<QString, ApplicationInfo> m_apps;
    QStringList m_openedApplications;
    QList<QStringList> m_openedApplicationUrls;
    QList<QUrl> m_openedUrls;
    bool m_openUrlSucceeds = true;
};

} // namespace platform
