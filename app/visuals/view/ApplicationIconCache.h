#pragma once

#include <QCache>
#include <QMetaObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace platform {
class ApplicationCatalogProviding;
class ApplicationIconProviding;
} // namespace platform

// Application icons by bundle identifier, and the PDF document icon, each
// looked up once and kept as a 64 × 64 image (at the screen's pixel ratio).
// Applications that are not installed, or have no icon, are remembered until
// the catalog tells of a change of the installed applications, when every
// answer is looked up again. Main thread only: the icon views are its only
// callers.
class ApplicationIconCache
{
public:
    static constexpr int countLimit = 80;
    // The side of every stored image, in device-independent pixels.
    static constexpr int iconSize = 64;
    static QString pdfIconKey() { return QStringLiteral("__quellmarch_pdf_icon__"); }

    // The process-wide cache, created on first use. It asks the desktop's
    // application catalog (its own desktop-entry index) until the app hands
    // it the catalog it already has with setSources.
    static ApplicationIconCache& shared();

    // `ownBundleIdentifier` names the running program, whose icon is taken
    // without asking for an installed application of that identifier.
    ApplicationIconCache(platform::ApplicationCatalogProviding& catalog,
        platform::ApplicationIconProviding& icons,
        QString ownBundleIdentifier = defaultOwnBundleIdentifier());
    ~ApplicationIconCache();
    ApplicationIconCache(const ApplicationIconCache&) = delete;
    ApplicationIconCache& operator=(const ApplicationIconCache&) = delete;

    // Replaces where icons come from; forgets every icon and every
    // unavailable identifier, so nothing from the old sources lingers.
    void setSources(
        platform::ApplicationCatalogProviding& catalog, platform::ApplicationIconProviding& icons);

    // The icon of the application with this identifier (surrounding
    // whitespace ignored), or none: for an empty identifier (neither cached
    // nor remembered) and for one found unavailable.
    std::optional<QPixmap> icon(const QString& bundleIdentifier);
    // The icon of PDF documents; a drawn document when the icon theme has none.
    QPixmap pdfIcon();

    bool isCached(const QString& key) const { return m_cache.contains(key); }
    bool isUnavailable(const QString& bundleIdentifier) const
    {
        return m_unavailableIdentifiers.contains(bundleIdentifier);
    }

    static QString defaultOwnBundleIdentifier();

private:
    struct DefaultSources;
    ApplicationIconCache();
    QPixmap store(const QString& key, const QPixmap& image);
    // Forgets every answer whenever `catalog` tells of a change.
    void followChanges(platform::ApplicationCatalogProviding& catalog);

    platform::ApplicationCatalogProviding* m_catalog = nullptr;
    platform::ApplicationIconProviding* m_icons = nullptr;
    std::unique_ptr<DefaultSources> m_defaultSources;
    QString m_ownBundleIdentifier;
    QCache<QString, QPixmap> m_cache {countLimit};
    QSet<QString> m_unavailableIdentifiers;
    QMetaObject::Connection m_catalogChanges;
};
