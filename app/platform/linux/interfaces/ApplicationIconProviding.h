#pragma once

#include <QIcon>
#include <QString>

namespace platform {

// Icons of applications and of document types, for the screens. Kept apart
// from ApplicationCatalogProviding because icons need QtGui, which the
// engine does not link.
class ApplicationIconProviding
{
public:
    virtual ~ApplicationIconProviding() = default;
    // The application's icon, or a null icon. For the app's own identifier
    // this is the running program's icon, not that of another copy installed
    // under the same identifier.
    virtual QIcon icon(const QString& bundleIdentifier) = 0;
    // The icon the desktop shows for documents of a MIME type, for example
    // "application/pdf"; a null icon when the icon theme has none.
    virtual QIcon contentTypeIcon(const QString& mimeType) = 0;
};

} // namespace platform
