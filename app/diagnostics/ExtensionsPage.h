#pragma once

#include "common/browser/SupportedBrowser.h"

#include <QString>

namespace platform {
class ApplicationCatalogProviding;
}

// The address of a browser's extensions page, e.g. "chrome://extensions".
QString extensionsPageAddress(bridge::SupportedBrowser browser);

// Starts the browser through the catalog with its extensions page as the
// address to show: no desktop handler opens "chrome://" addresses, only the
// browser itself. Nothing happens, and false comes back, when the browser is
// not installed or the address does not parse.
bool openExtensionsPage(bridge::SupportedBrowser browser, platform::ApplicationCatalogProviding& catalog);
