#pragma once

#include <QString>

namespace platform {

// Where the app's two programs lie: the stand-in for the app bundle. Installed,
// the app is <prefix>/bin/Quellmarch and the browser host
// <prefix>/libexec/quellmarch/QuellmarchBrowserHost, the prefix being the
// bundle's root; in the build tree both programs sit side by side in one
// folder, which is then the root. The host program and the app's icon folder
// always lie below the root.
struct ApplicationBundle
{
    // The bundle's root folder (absolute, no trailing slash).
    QString rootPath;
    // The app's own program.
    QString executablePath;
    // Where the browser host belongs; it may be missing from a damaged install.
    QString hostProgramPath;
    // The app's own icons (the tray item's symbols by name), in both layouts
    // <root>/share/quellmarch/icons; it may be missing too.
    QString iconFolderPath;

    static inline const QString hostProgramName = QStringLiteral("QuellmarchBrowserHost");

    // The bundle of the app program at `executablePath`.
    static ApplicationBundle forExecutable(const QString& executablePath);
    // The bundle of the running program.
    static ApplicationBundle running();
};

} // namespace platform
