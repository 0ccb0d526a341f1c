#include "app/platform/system/ApplicationBundle.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace platform;

TEST(ApplicationBundle, TheHostProgramLiesInsideTheBundleInBothLayouts)
{
    qmtest::TemporaryFolder root;
    const QString base = QDir(root.path()).canonicalPath();
    struct Layout
    {
        QStringList files; // relative to the temporary folder
        QString app;
        QString expectedRoot;
        QString expectedHost;
    };
    const Layout layouts[] = {
        // The build tree: both programs side by side, even in a folder named bin.
        {{"build/bin/Quellmarch", "build/bin/QuellmarchBrowserHost"}, "build/bin/Quellmarch", "build/bin",
            "build/bin/QuellmarchBrowserHost"},
        // The install tree.
        {{"usr/bin/Quellmarch", "usr/libexec/quellmarch/QuellmarchBrowserHost"}, "usr/bin/Quellmarch", "usr",
            "usr/libexec/quellmarch/QuellmarchBrowserHost"},
        // An install whose host is missing still names where it belongs.
        {{"opt/v/bin/Quellmarch"}, "opt/v/bin/Quellmarch", "opt/v",
            "opt/v/libexec/quellmarch/QuellmarchBrowserHost"},
        // A lone program outside any bin/ folder.
        {{"tools/Quellmarch"}, "tools/Quellmarch", "tools", "tools/QuellmarchBrowserHost"},
    };
    for (const Layout& layout : layouts) {
        for (const QString& file : layout.files)
            ASSERT_TRUE(qmtest::writeAll(base + "/" + file, "#!/bin/sh\n"));
        const auto bundle = ApplicationBundle::forExecutable(base + "/" + layout.app);
        EXPECT_EQ(bundle.executablePath, base + "/" + layout.app);
        EXPECT_EQ(bundle.rootPath, base + "/" + layout.expectedRoot) << layout.app.toStdString();
        EXPECT_EQ(bundle.hostProgramPath, base + "/" + layout.expectedHost) << layout.app.toStdString();
        EXPECT_TRUE(bundle.hostProgramPath.startsWith(bundle.rootPath + "/"));
        EXPECT_EQ(bundle.iconFolderPath, bundle.rootPath + "/share/quellmarch/icons")
            << layout.app.toStdString();
    }
    EXPECT_EQ(ApplicationBundle::running().executablePath, QCoreApplication::applicationFilePath());
}
