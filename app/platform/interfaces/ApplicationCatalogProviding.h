#pragma once

#include "app/platform/interfaces/ApplicationInfo.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace platform {

// Installed applications by bundle identifier, and opening them and URLs.
// Their icons come from ApplicationIconProviding, which needs a GUI.
class ApplicationCatalogProviding : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ApplicationCatalogProviding() override = default;
    // Nothing when no such application is installed.
    virtual std::optional<ApplicationInfo> application(const QString& bundleIdentifier) = 0;
    // Whether such an application is installed, without reading its version
    // (which can take tens of milliseconds): for checks made again and again.
    virtual bool isInstalled(const QString& bundleIdentifier)
    {
        return application(bundleIdentifier).has_value();
    }
    // Starts the application, handing it `urls` when its entry accepts them.
    virtual bool openApplication(const QString& bundleIdentifier, const QStringList& urls = {}) = 0;
    // Opens a URL with the desktop's handler for it.
    virtual bool openUrl(const QUrl& url) = 0;

signals:
    // Applications may have been installed, removed or changed since the
    // last answers: whoever keeps one asks again.
    void applicationsChanged();
};

} // namespace platform
