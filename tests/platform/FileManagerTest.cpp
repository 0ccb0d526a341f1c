// Revealing a file where no file manager answers on the bus opens its
// folder instead; opening a folder hands its file URL to the desktop.
#include "app/platform/linux/filemanager/DesktopFileManager.h"

#include <QUrl>
#include <gtest/gtest.h>

TEST(DesktopFileManager, RevealingWithoutAFileManagerOnTheBusOpensTheFilesFolder)
{
    QList<QUrl> opened;
    platform::DesktopFileManager manager(
        [&](const QUrl& url) {
            opened << url;
            return true;
        },
        QDBusConnection(QStringLiteral("qm-no-bus")));
    EXPECT_TRUE(
        manager.revealFile(QStringLiteral("/home/ada/Backups/Vantorelle History Backup.quellmarchbackup")));
    EXPECT_TRUE(manager.openFolder(QStringLiteral("/home/ada/Exports")));
    EXPECT_EQ(opened,
        QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/home/ada/Backups")),
            QUrl::fromLocalFile(QStringLiteral("/home/ada/Exports"))}));
}

TEST(DesktopFileManager, AFolderTheDesktopCannotOpenIsReported)
{
    platform::DesktopFileManager manager(
        [](const QUrl&) { return false; }, QDBusConnection(QStringLiteral("qm-no-bus")));
    EXPECT_FALSE(manager.revealFile(QStringLiteral("/tmp/x/file.txt")));
}
