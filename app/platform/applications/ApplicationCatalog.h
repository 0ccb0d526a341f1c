#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace platform {

// An installed application found by bundle identifier.
struct ApplicationInfo
{
    QString bundleIdentifier;
    QString desktopEntryId;
    QString displayName;
    // Icon theme name or absolute file path, from the desktop entry.
    QString iconName;
    // Absolute path of the program the entry runs.
    QString executable;
    // The application's version where it can be read (AppStream metadata or
    // the package database), without a Debian epoch or revision.
    std::optional<QString> version;
    QString desktopFilePath;
};

// Installed applications by bundle identifier, and opening them and URLs.
class ApplicationCatalog
{
public:
    virtual ~ApplicationCatalog() = default;
    // Nothing when no such application is installed.
    virtual std::optional<ApplicationInfo> application(const QString& bundleIdentifier) = 0;
    // The application's icon, or a null icon. For the app's own identifier
    // this is the running program's icon, not that of another copy installed
    // under the same identifier.
    virtual QIcon icon(const QString& bundleIdentifier) = 0;
    // The icon the desktop shows for documents of a MIME type, for example
    // "application/pdf"; a null icon when the icon theme has none.
    virtual QIcon contentTypeIcon(const QString& mimeType) = 0;
    // Starts the application, handing it `urls` when its entry accepts them.
    virtual bool openApplication(const QString& bundleIdentifier, const QStringList& urls = {}) = 0;
    // Opens a URL with the desktop's handler for it.
    virtual bool openUrl(const QUrl& url) = 0;
};

// Applications registered by hand; records what was opened.
class FakeApplicationCatalog final : public ApplicationCatalog
{
public:
    std::optional<ApplicationInfo> application(const QString& bundleIdentifier) override
    {
        auto it = m_apps.constFind(bundleIdentifier);
        return it == m_apps.constEnd() ? std::nullopt : std::optional<ApplicationInfo>(*it);
    }
    QIcon icon(const QString& bundleIdentifier) override { return m_icons.value(bundleIdentifier); }
    QIcon contentTypeIcon(const QString& mimeType) override { return m_contentTypeIcons.value(mimeType); }
    bool openApplication(const QString& bundleIdentifier, const QStringList& urls = {}) override
    {
        m_openedApplications << bundleIdentifier;
        m_openedApplicationUrls << urls;
        return m_apps.contains(bundleIdentifier);
    }
    bool openUrl(const QUrl& url) override
    {
        m_openedUrls << url;
        return m_openUrlSucceeds;
    }

    void install(const ApplicationInfo& info, const QIcon& icon = {})
    {
        m_apps.insert(info.bundleIdentifier, info);
        if (!icon.isNull())
            m_icons.insert(info.bundleIdentifier, icon);
    }
    void uninstall(const QString& bundleIdentifier)
    {
        m_apps.remove(bundleIdentifier);
        m_icons.remove(bundleIdentifier);
    }
    void setContentTypeIcon(const QString& mimeType, const QIcon& icon)
    {
        m_contentTypeIcons.insert(mimeType, icon);
    }
    void setOpenUrlSucceeds(bool succeeds) { m_openUrlSucceeds = succeeds; }
    const QStringList& openedApplications() const { return m_openedApplications; }
    const QList<QStringList>& openedApplicationUrls() const { return m_openedApplicationUrls; }
    const QList<QUrl>& openedUrls() const { return m_openedUrls; }

private:
    QHash<QString, ApplicationInfo> m_apps;
    QHash<QString, QIcon> m_icons;
    QHash<QString, QIcon> m_contentTypeIcons;
    QStringList m_openedApplications;
    QList<QStringList> m_openedApplicationUrls;
    QList<QUrl> m_openedUrls;
    bool m_openUrlSucceeds = true;
};

} // namespace platform
