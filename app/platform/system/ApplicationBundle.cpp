/*
 * Derives the bundle's folders from the program's path, telling a side-by-side layout from an
 * installed one by the host file and the folder's name. The host path is filled in without a check
 * that an installed host exists.
 */
#include "app/platform/system/ApplicationBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
const QString iconFolderInRoot = QStringLiteral("share/quellmarch/icons");
} // namespace

ApplicationBundle ApplicationBundle::forExecutable(const QString& executablePath)
{
    ApplicationBundle bundle;
    const QFileInfo program(executablePath);
    bundle.executablePath = program.absoluteFilePath();
    const QDir folder = program.absoluteDir();
    const QString besideUs = folder.filePath(hostProgramName);
    // A host beside the app wins even in a folder named bin. With none there, /usr/bin/Quellmarch
    // gives the root /usr and the host below /usr/libexec/quellmarch.
    if (QFileInfo(besideUs).isFile() || folder.dirName() != QLatin1String("bin")) {
        // The build tree (or a folder that is not an install prefix's bin/):
        // the host belongs next to the app.
        bundle.rootPath = folder.absolutePath();
        bundle.hostProgramPath = besideUs;
    } else {
        QDir prefix = folder;
        prefix.cdUp();
        bundle.rootPath = prefix.absolutePath();
        bundle.hostProgramPath = prefix.filePath(QStringLiteral("libexec/quellmarch/") + hostProgramName);
    }
    bundle.iconFolderPath = QDir(bundle.rootPath).filePath(iconFolderInRoot);
    return bundle;
}

ApplicationBundle ApplicationBundle::running()
{
    return forExecutable(QCoreApplication::applicationFilePath());
}

} // namespace platform
