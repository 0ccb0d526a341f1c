#pragma once

#include "app/platform/interfaces/FrontmostApplication.h"

#include <QHash>
#include <QString>

namespace platform {

class DesktopEntryIndex;

// What a window says about its owner.
struct WindowFacts
{
    qint64 processId = 0; // _NET_WM_PID, 0 when absent
    QString wmClassInstance; // first WM_CLASS string, e.g. "google-chrome"
    QString wmClassClass; // second WM_CLASS string, e.g. "Google-chrome"
};

// How the app's own windows are reported.
struct OwnApplicationIdentity
{
    QString name = QStringLiteral("Vantorelle");
    QString bundleIdentifier = QStringLiteral("com.quellmarch.Quellmarch");
    qint64 processId = 0; // 0: this process
};

// Turns a window's facts into the application's name and bundle identifier:
// our own process is "com.quellmarch.Quellmarch"; otherwise the identifier
// comes from the window alone (Flatpak id, the alias table, WM_CLASS, the
// executable's name), so that it stays the same when a desktop entry for the
// program appears or goes while it runs. The desktop entry found by Flatpak id,
// StartupWMClass, desktop id equal to the WM_CLASS, or the executable's name
// gives the name, and its own identifier where that differs.
class ApplicationResolver
{
public:
    explicit ApplicationResolver(DesktopEntryIndex& index);
    ApplicationResolver(DesktopEntryIndex& index, OwnApplicationIdentity own);

    FrontmostApplication resolve(const WindowFacts& facts);

private:
    FrontmostApplication resolveUncached(const WindowFacts& facts);

    DesktopEntryIndex& m_index;
    OwnApplicationIdentity m_own;
    int m_cacheGeneration = -1;
    QHash<QString, FrontmostApplication> m_cache;
};

} // namespace platform
