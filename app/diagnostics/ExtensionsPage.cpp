/*
 * Maps a browser to the address of its extensions page and has the browser itself open it. The
 * address is parsed first, then the catalog is asked for the browser, and only then is it started,
 * so a failed check returns false before anything is launched.
 */
#include "app/diagnostics/ExtensionsPage.h"

#include "app/platform/interfaces/ApplicationCatalogProviding.h"

#include <QUrl>

QString extensionsPageAddress(bridge::SupportedBrowser browser)
{
    using B = bridge::SupportedBrowser;
    switch (browser) {
    case B::googleChrome:
        return QStringLiteral("chrome") + QStringLiteral("://extensions");
    case B::microsoftEdge:
        return QStringLiteral("edge") + QStringLiteral("://extensions");
    case B::brave:
        return QStringLiteral("brave") + QStringLiteral("://extensions");
    case B::arc:
        return QStringLiteral("arc") + QStringLiteral("://extensions");
    case B::opera:
        return QStringLiteral("opera") + QStringLiteral("://extensions");
    case B::vivaldi:
        return QStringLiteral("vivaldi") + QStringLiteral("://extensions");
    case B::safari:
        return QStringLiteral("x-safari-extension://");
    case B::firefox:
        return QStringLiteral("about:addons");
    }
    // Reached only by a value outside the enumerators; the empty text then fails the URL test in
    // openExtensionsPage().
    return {};
}

bool openExtensionsPage(bridge::SupportedBrowser browser, platform::ApplicationCatalogProviding& catalog)
{
    const QUrl url(extensionsPageAddress(browser), QUrl::StrictMode);
    // "about:addons" passes although it has no "//" part, since only a scheme is required.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString identifier = bridge::bundleIdentifier(browser);
    if (!catalog.application(identifier))
        return false;
    return catalog.openApplication(identifier, {url.toString()});
}
